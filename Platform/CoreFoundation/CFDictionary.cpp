/*
 * Maps CF keys to CF values in a std::map ordered by KeyLess, which rests on orderKeys. The map
 * holds plain pointers, so DictionaryObject does the retaining and releasing by hand in set,
 * remove and clear. The object's own methods check neither NULL nor the mutable flag. The public
 * functions do that before calling them, and add, replace and contains are built on the public get
 * and set.
 */
#include "Platform/CoreFoundation/CFDictionary.h"

#include "Platform/CoreFoundation/CFData.h"
#include "Platform/CoreFoundation/CFNumber.h"
#include "Platform/CoreFoundation/CFString.h"

#include <functional>

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0};

namespace ZT_CF {

namespace {

int orderKeys(CFTypeRef a, CFTypeRef b) {
    // Types are compared first, which makes the casts below valid. It also keeps the number 1 and
    // the boolean true apart as two keys.
    if (a->typeID() != b->typeID()) return a->typeID() < b->typeID() ? -1 : 1;
    switch (a->typeID()) {
        case kStringTypeID:
            return static_cast<const StringObject*>(a)->utf8().compare(
                static_cast<const StringObject*>(b)->utf8());
        case kNumberTypeID:
            return static_cast<const NumberObject*>(a)->compare(
                *static_cast<const NumberObject*>(b));
        case kDataTypeID: {
            const auto& x = static_cast<const DataObject*>(a)->bytes();
            const auto& y = static_cast<const DataObject*>(b)->bytes();
            // Vectors compare byte by byte as unsigned values, and a prefix comes first: {1, 2}
            // sorts before {1, 2, 0}.
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        case kBooleanTypeID:
            return int(static_cast<const BooleanObject*>(a)->value()) -
                   int(static_cast<const BooleanObject*>(b)->value());
        default:
            // std::less gives unrelated pointers a total order, which the built-in < does not
            // promise.
            return std::less<CFTypeRef>()(a, b) ? -1 : (a == b ? 0 : 1);
    }
}

}  // namespace

bool KeyLess::operator()(CFTypeRef a, CFTypeRef b) const {
    // The map takes two keys as the same when neither is less, that is when orderKeys gives 0.
    return orderKeys(a, b) < 0;
}

DictionaryObject::~DictionaryObject() {
    clear();
}

CFTypeRef DictionaryObject::find(CFTypeRef key) const {
    auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : found->second;
}

void DictionaryObject::set(CFTypeRef key, CFTypeRef value) {
    auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        CFTypeRef old = found->second;
        // The new value is retained before the old one is released. If both are the same object,
        // the other order could destroy it in between. The key already stored stays in place and
        // the key passed in is not retained.
        found->second = CFRetain(value);
        CFRelease(old);
        return;
    }
    m_entries.emplace(key, value);  // may throw; nothing retained yet
    CFRetain(key);
    CFRetain(value);
}

void DictionaryObject::remove(CFTypeRef key) {
    auto found = m_entries.find(key);
    if (found == m_entries.end()) return;
    // Both pointers are copied out because erase invalidates the iterator. The releases come last,
    // so the entry is already gone if one of them destroys an object.
    CFTypeRef k = found->first, v = found->second;
    m_entries.erase(found);
    CFRelease(k);
    CFRelease(v);
}

void DictionaryObject::clear() {
    // Swapping first leaves m_entries empty before any release runs. The local map still holds the
    // released pointers when it goes, but destroying a map does not compare its keys.
    Map entries;
    entries.swap(m_entries);
    for (auto& [k, v] : entries) {
        CFRelease(k);
        CFRelease(v);
    }
}

bool DictionaryObject::equals(const Object& other) const {
    const auto& o = static_cast<const DictionaryObject&>(other);
    // Keys are unique within a map, so equal sizes plus a match for each key here prove that the
    // other side has no extra entry.
    if (m_entries.size() != o.m_entries.size()) return false;
    for (auto& [k, v] : m_entries) {
        CFTypeRef w = o.find(k);
        if (!w || !CFEqual(v, w)) return false;
    }
    return true;
}

}  // namespace ZT_CF

using ZT_CF::DictionaryObject;

CFTypeID CFDictionaryGetTypeID() {
    return DictionaryObject::kTypeID;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const CFTypeRef* keys, const CFTypeRef* values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks*,
                                   const CFDictionaryValueCallBacks*) {
    if (numValues < 0 || ((!keys || !values) && numValues > 0)) return nullptr;
    // All pairs are checked before the dictionary is created, since set would store a NULL without
    // complaint.
    for (CFIndex i = 0; i < numValues; ++i)
        if (!keys[i] || !values[i]) return nullptr;
    // The object is marked immutable from the start and can still be filled, because set does not
    // look at the flag.
    ZT_CF::Ref<CFMutableDictionaryRef> dictionary(new DictionaryObject(false));
    for (CFIndex i = 0; i < numValues; ++i) dictionary->set(keys[i], values[i]);
    return dictionary.release();
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*) {
    return new DictionaryObject(true);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex,
                                                     CFDictionaryRef dictionary) {
    ZT_CF::Ref<CFMutableDictionaryRef> copy(new DictionaryObject(true));
    // The copy is shallow: set retains the same key and value objects, so both dictionaries share
    // them.
    if (dictionary)
        for (auto& [k, v] : dictionary->entries()) copy->set(k, v);
    return copy.release();
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
    return dictionary ? CFIndex(dictionary->entries().size()) : 0;
}

CFTypeRef CFDictionaryGetValue(CFDictionaryRef dictionary, CFTypeRef key) {
    return (dictionary && key) ? dictionary->find(key) : nullptr;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, CFTypeRef key, CFTypeRef* value) {
    CFTypeRef found = CFDictionaryGetValue(dictionary, key);
    // When the key is absent *value keeps what it held, so callers must test the result before
    // using it.
    if (found && value) *value = found;
    return found != nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, CFTypeRef key) {
    return CFDictionaryGetValue(dictionary, key) != nullptr;
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, CFTypeRef key, CFTypeRef value) {
    if (dictionary && dictionary->isMutable() && key && value) dictionary->set(key, value);
}

void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, CFTypeRef key, CFTypeRef value) {
    // A NULL key counts as absent here, and CFDictionarySetValue then ignores it.
    if (!CFDictionaryContainsKey(dictionary, key)) CFDictionarySetValue(dictionary, key, value);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef dictionary, CFTypeRef key, CFTypeRef value) {
    if (CFDictionaryContainsKey(dictionary, key)) CFDictionarySetValue(dictionary, key, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, CFTypeRef key) {
    if (dictionary && dictionary->isMutable() && key) dictionary->remove(key);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary) {
    if (dictionary && dictionary->isMutable()) dictionary->clear();
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, CFTypeRef* keys, CFTypeRef* values) {
    if (!dictionary) return;
    size_t i = 0;
    // One index serves both arrays, so keys[i] belongs to values[i]. Each array given needs room
    // for every entry.
    for (auto& [k, v] : dictionary->entries()) {
        if (keys) keys[i] = k;
        if (values) values[i] = v;
        ++i;
    }
}
