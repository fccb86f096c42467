/*
 * Keeps ordered lists that own one reference to each entry. The CFArray functions check for null,
 * range and mutability, then call ArrayObject, whose methods check none of these themselves. New
 * code that calls those methods directly must do the same checks first.
 */
#include "Platform/CoreFoundation/CFArray.h"

const CFArrayCallBacks kCFTypeArrayCallBacks = {0};

namespace ZT_CF {

ArrayObject::~ArrayObject() {
    clear();
}

void ArrayObject::append(CFTypeRef value) {
    m_values.reserve(m_values.size() + 1);  // so that a throwing push_back leaks no reference
    m_values.push_back(CFRetain(value));
}

void ArrayObject::removeAt(size_t index) {
    // Kept aside so that the release comes after the erase: freeing a value can run its
    // destructor, and by then the list no longer holds it.
    CFTypeRef value = m_values[index];
    m_values.erase(m_values.begin() + std::ptrdiff_t(index));
    CFRelease(value);
}

void ArrayObject::clear() {
    std::vector<CFTypeRef> values;
    // Empties the member before any release, so code run by a value's destructor sees an empty
    // list, not one with dangling entries.
    values.swap(m_values);
    for (CFTypeRef v : values) CFRelease(v);
}

bool ArrayObject::equals(const Object& other) const {
    // The cast relies on CFEqual having compared the type IDs first.
    const auto& o = static_cast<const ArrayObject&>(other);
    if (m_values.size() != o.m_values.size()) return false;
    // Position counts: lists of 1, 2 and of 2, 1 differ. Nested arrays are compared in depth
    // through CFEqual.
    for (size_t i = 0; i < m_values.size(); ++i)
        if (!CFEqual(m_values[i], o.m_values[i])) return false;
    return true;
}

}  // namespace ZT_CF

using ZT_CF::ArrayObject;

CFTypeID CFArrayGetTypeID() {
    return ArrayObject::kTypeID;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const CFTypeRef* values, CFIndex numValues,
                         const CFArrayCallBacks*) {
    if (numValues < 0 || (!values && numValues > 0)) return nullptr;
    // Checks every value before anything is created or retained.
    for (CFIndex i = 0; i < numValues; ++i)
        if (!values[i]) return nullptr;
    // If an append throws, Ref frees the array and with it the references taken so far.
    ZT_CF::Ref<CFMutableArrayRef> array(new ArrayObject(false));
    for (CFIndex i = 0; i < numValues; ++i) array->append(values[i]);
    return array.release();
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks*) {
    return new ArrayObject(true);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef array) {
    ZT_CF::Ref<CFMutableArrayRef> copy(new ArrayObject(true));
    // The copy is shallow: both arrays share the values, each holding its own reference.
    if (array)
        for (CFTypeRef v : array->values()) copy->append(v);
    return copy.release();
}

CFIndex CFArrayGetCount(CFArrayRef array) {
    return array ? CFIndex(array->values().size()) : 0;
}

CFTypeRef CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
    if (!array || index < 0 || index >= CFIndex(array->values().size())) return nullptr;
    // Lends the array's own reference; a caller that keeps the value beyond its removal must
    // retain it.
    return array->values()[size_t(index)];
}

void CFArrayAppendValue(CFMutableArrayRef array, CFTypeRef value) {
    if (array && array->isMutable() && value) array->append(value);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index) {
    if (!array || !array->isMutable() || index < 0 || index >= CFIndex(array->values().size()))
        return;
    array->removeAt(size_t(index));
}

void CFArrayRemoveAllValues(CFMutableArrayRef array) {
    if (array && array->isMutable()) array->clear();
}
