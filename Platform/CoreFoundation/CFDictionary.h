// Key-value maps of CF values (see CFBase.h for ownership and threads). A
// dictionary retains its keys and values. Keys are told apart by value
// (CFEqual) for strings, numbers, data and booleans, and by identity for
// other kinds; the entries are kept in key order (strings in code-point
// order), which makes the property lists written from them deterministic.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <map>

// Kept for the platform's signatures: this layer always retains.
struct CFDictionaryKeyCallBacks {
    CFIndex version;
};
struct CFDictionaryValueCallBacks {
    CFIndex version;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

namespace ZT_CF {

// Total order of keys: by type, then by value as the file comment says.
struct KeyLess {
    bool operator()(CFTypeRef a, CFTypeRef b) const;
};

class DictionaryObject final : public Object {
public:
    static constexpr CFTypeID kTypeID = kDictionaryTypeID;
    using Map = std::map<CFTypeRef, CFTypeRef, KeyLess>;

    explicit DictionaryObject(bool isMutable) : Object(kTypeID), m_mutable(isMutable) {}
    ~DictionaryObject() override;

    const Map& entries() const { return m_entries; }
    bool isMutable() const { return m_mutable; }
    CFTypeRef find(CFTypeRef key) const;
    // Retains key and value; replaces (and releases) an existing value.
    void set(CFTypeRef key, CFTypeRef value);
    void remove(CFTypeRef key);
    void clear();
    bool equals(const Object& other) const override;

private:
    Map m_entries;
    bool m_mutable;
};

}  // namespace ZT_CF

typedef const ZT_CF::DictionaryObject* CFDictionaryRef;
typedef ZT_CF::DictionaryObject* CFMutableDictionaryRef;

CFTypeID CFDictionaryGetTypeID();

// NULL for a negative count, NULL arrays with a count, or a NULL key or
// value; of repeated keys the last value counts.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const CFTypeRef* keys, const CFTypeRef* values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
// A mutable dictionary with the entries of `dictionary` (empty for NULL).
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex capacity,
                                                     CFDictionaryRef dictionary);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
// Borrowed; NULL when absent.
CFTypeRef CFDictionaryGetValue(CFDictionaryRef dictionary, CFTypeRef key);
// True when present; *value (when given) receives the borrowed value.
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, CFTypeRef key, CFTypeRef* value);
Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, CFTypeRef key);
// Adds or replaces. NULL keys and values are ignored.
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, CFTypeRef key, CFTypeRef value);
// Adds only when the key is absent.
void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, CFTypeRef key, CFTypeRef value);
// Replaces only when the key is present.
void CFDictionaryReplaceValue(CFMutableDictionaryRef dictionary, CFTypeRef key, CFTypeRef value);
void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, CFTypeRef key);
void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary);
// Fills keys and values (either may be NULL) with CFDictionaryGetCount
// borrowed entries each, in key order.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, CFTypeRef* keys, CFTypeRef* values);
