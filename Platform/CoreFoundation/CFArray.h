// Ordered lists of CF values (see CFBase.h for ownership and threads). An
// array retains its values; it holds CF values only, never NULL.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <vector>

// The platform lets callers choose how values are retained; this layer
// always retains CF values, and the call-back record only keeps the
// platform's signatures.
struct CFArrayCallBacks {
    CFIndex version;
};
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

namespace ZT_CF {

class ArrayObject final : public Object {
public:
    static constexpr CFTypeID kTypeID = kArrayTypeID;

    explicit ArrayObject(bool isMutable) : Object(kTypeID), m_mutable(isMutable) {}
    ~ArrayObject() override;

    const std::vector<CFTypeRef>& values() const { return m_values; }
    bool isMutable() const { return m_mutable; }
    // Retains `value`.
    void append(CFTypeRef value);
    void removeAt(size_t index);
    void clear();
    bool equals(const Object& other) const override;

private:
    std::vector<CFTypeRef> m_values;
    bool m_mutable;
};

}  // namespace ZT_CF

typedef const ZT_CF::ArrayObject* CFArrayRef;
typedef ZT_CF::ArrayObject* CFMutableArrayRef;

CFTypeID CFArrayGetTypeID();

// NULL for a negative count, NULL values with a count, or a NULL value.
CFArrayRef CFArrayCreate(CFAllocatorRef, const CFTypeRef* values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks);
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity,
                                       const CFArrayCallBacks* callBacks);
// A mutable array with the values of `array` (empty for NULL).
CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFArrayRef array);
CFIndex CFArrayGetCount(CFArrayRef array);
// NULL when the index lies outside the array.
CFTypeRef CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
// NULL values are not added.
void CFArrayAppendValue(CFMutableArrayRef array, CFTypeRef value);
void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index);
void CFArrayRemoveAllValues(CFMutableArrayRef array);
