/*
 * Implements the data functions over DataObject, whose vector holds its own copy of the bytes. The
 * object checks nothing itself: the functions test the pointer and, for changes, the mutable flag,
 * then work on the vector directly. Appending or resizing may move the storage, so a byte pointer
 * taken earlier has to be fetched again afterwards.
 */
#include "Platform/CoreFoundation/CFData.h"

#include <algorithm>

namespace ZT_CF {

DataObject::DataObject(const UInt8* bytes, size_t length, bool isMutable)
    : Object(kTypeID), m_bytes(bytes, bytes + length), m_mutable(isMutable) {}

bool DataObject::equals(const Object& other) const {
    return m_bytes == static_cast<const DataObject&>(other).m_bytes;
}

}  // namespace ZT_CF

using ZT_CF::DataObject;

CFTypeID CFDataGetTypeID() {
    return DataObject::kTypeID;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    if (length < 0 || (!bytes && length > 0)) return nullptr;
    return new DataObject(bytes, size_t(length), false);
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity) {
    auto* data = new DataObject(nullptr, 0, true);
    // Only storage is set aside: the length stays 0, so the byte pointers stay NULL until bytes
    // are added.
    if (capacity > 0) data->mutableBytes().reserve(size_t(capacity));
    return data;
}

CFIndex CFDataGetLength(CFDataRef data) {
    return data ? CFIndex(data->bytes().size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
    return (data && !data->bytes().empty()) ? data->bytes().data() : nullptr;
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data) {
    return (data && data->isMutable() && !data->bytes().empty()) ? data->mutableBytes().data()
                                                                 : nullptr;
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
    // Subtracting the length from the size cannot overflow, as location + length could. With 10
    // bytes, location 8 and length 3 give 8 > 7, so nothing is copied.
    if (!data || !buffer || range.location < 0 || range.length < 0 ||
        range.location > CFIndex(data->bytes().size()) - range.length)
        return;
    std::copy_n(data->bytes().begin() + range.location, range.length, buffer);
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length) {
    if (!data || !data->isMutable() || !bytes || length <= 0) return;
    data->mutableBytes().insert(data->mutableBytes().end(), bytes, bytes + length);
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length) {
    if (!data || !data->isMutable() || length < 0) return;
    data->mutableBytes().resize(size_t(length), 0);
}
