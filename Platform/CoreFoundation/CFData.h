// Byte blocks (see CFBase.h for ownership and threads). Immutable unless
// made with CFDataCreateMutable.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <vector>

namespace ZT_CF {

class DataObject final : public Object {
public:
    static constexpr CFTypeID kTypeID = kDataTypeID;

    DataObject(const UInt8* bytes, size_t length, bool isMutable);

    const std::vector<UInt8>& bytes() const { return m_bytes; }
    std::vector<UInt8>& mutableBytes() { return m_bytes; }
    bool isMutable() const { return m_mutable; }
    bool equals(const Object& other) const override;

private:
    std::vector<UInt8> m_bytes;
    bool m_mutable;
};

}  // namespace ZT_CF

typedef const ZT_CF::DataObject* CFDataRef;
typedef ZT_CF::DataObject* CFMutableDataRef;

CFTypeID CFDataGetTypeID();

// A copy of length bytes; NULL for a negative length or NULL bytes with a length.
CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length);
// capacity is a hint; the data grows as needed.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity);
CFIndex CFDataGetLength(CFDataRef data);
// The bytes, valid until the data changes or goes; NULL for NULL or empty data.
const UInt8* CFDataGetBytePtr(CFDataRef data);
UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data);
// Copies the bytes of `range`; does nothing when it does not lie inside the data.
void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer);
void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length);
// New bytes are zero.
void CFDataSetLength(CFMutableDataRef data, CFIndex length);
