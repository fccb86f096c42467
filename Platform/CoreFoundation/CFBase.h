// Our own stand-in for the small part of CoreFoundation that the Audio Unit
// layer and the code above it use: reference-counted values (strings,
// numbers, booleans, data, arrays, dictionaries, errors) behind the CF
// calling surface (CFRetain, CFRelease, CFDictionaryGetValue, ...), and XML
// and binary property lists through libplist (CFPropertyList.h).
//
// Design rules:
// - Ownership is CF's: a function named Create or Copy hands the caller one
//   reference, which the caller gives back with CFRelease; Get functions
//   lend a reference that lives as long as the object it came from.
//   Containers retain what they hold and release it when it is removed or
//   the container goes. ZT_CF::Ref holds one reference RAII-style for C++
//   code that prefers it.
// - Failures are results: a Create function that cannot make a valid value
//   (invalid UTF-8, a negative length, an unknown number type, a NULL
//   element) answers NULL; an accessor given NULL or an index out of range
//   answers NULL, 0 or false. Where CF would crash, this layer does not.
//   Nothing here logs. Running out of memory throws std::bad_alloc, which
//   the Audio Unit dispatch turns into -108.
// - Values are immutable once made, except data, arrays and dictionaries
//   created mutable; a mutating call on an immutable one does nothing.
// - Type IDs are fixed numbers of this layer; ZT_CF::cast<CFStringRef>(x)
//   answers x as a string, or NULL when it is something else, in place of
//   the platform's C casts after a CFGetTypeID test.
//
// Thread contract: CFRetain and CFRelease are atomic and may run on any
// thread, the audio thread included, as long as the audio thread never
// drops the last reference (that frees memory). Immutable values may be
// read from any number of threads at once; a mutable data object, array or
// dictionary belongs to one thread at a time. Constant strings (CFSTR)
// and the two booleans are never freed.
#pragma once

#include "Platform/CoreFoundation/MacTypes.h"

#include <atomic>
#include <type_traits>
#include <utility>

typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
    return CFRange{location, length};
}

enum : CFIndex { kCFNotFound = -1 };

typedef CFIndex CFComparisonResult;
enum : CFComparisonResult {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1
};

// Allocators are accepted for the platform's signatures and ignored: every
// object comes from operator new.
typedef const struct ZT_CFAllocatorTag* CFAllocatorRef;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

namespace ZT_CF {

enum TypeID : CFTypeID {
    kDictionaryTypeID = 18,
    kArrayTypeID = 19,
    kDataTypeID = 20,
    kBooleanTypeID = 21,
    kNumberTypeID = 22,
    kStringTypeID = 7,
    kErrorTypeID = 30,
};

// Base of every value. Made with one reference; deleted when the last one
// is released (unless immortal).
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    CFTypeID typeID() const { return m_type; }
    void retain() const;
    void release() const;
    CFIndex retainCount() const;

    // Same type and same value (containers compare their contents).
    virtual bool equals(const Object& other) const = 0;

    // Constants (CFSTR, the booleans) are never freed; set before the
    // object is shared.
    void makeImmortal() { m_immortal = true; }

protected:
    explicit Object(CFTypeID type) : m_type(type) {}

private:
    const CFTypeID m_type;
    bool m_immortal = false;
    mutable std::atomic<long> m_refs{1};
};

}  // namespace ZT_CF

typedef const ZT_CF::Object* CFTypeRef;
typedef CFTypeRef CFPropertyListRef;

// Adds a reference; answers its argument. NULL is allowed and does nothing.
CFTypeRef CFRetain(CFTypeRef object);
// Gives a reference back, freeing the object with its last one. NULL is
// allowed and does nothing.
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
// 0 for NULL.
CFTypeID CFGetTypeID(CFTypeRef object);
// Same type and value; containers compare their contents, numbers their
// values (1 equals 1.0). Two NULLs are equal, NULL and a value are not.
Boolean CFEqual(CFTypeRef a, CFTypeRef b);

namespace ZT_CF {

// One owned reference to a CF value, released by the destructor. T is the
// reference type (CFStringRef, CFMutableDictionaryRef, ...).
template <class T>
class Ref {
public:
    Ref() = default;
    // Takes over the caller's reference (the result of a Create or Copy).
    explicit Ref(T adopted) : m_p(adopted) {}
    static Ref adopt(T adopted) { return Ref(adopted); }
    // Adds a reference of its own (for a borrowed Get result).
    static Ref retain(T borrowed) {
        CFRetain(borrowed);
        return Ref(borrowed);
    }

    Ref(const Ref& other) : m_p(other.m_p) { CFRetain(m_p); }
    Ref(Ref&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~Ref() { CFRelease(m_p); }

    T get() const { return m_p; }
    T operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Hands the reference to the caller, who must release it.
    T release() { return std::exchange(m_p, nullptr); }
    void reset(T adopted = nullptr) { Ref(adopted).swapWith(*this); }

private:
    void swapWith(Ref& other) noexcept { std::swap(m_p, other.m_p); }
    T m_p = nullptr;
};

// `object` as a T (a const reference type such as CFStringRef) when it is
// one, NULL otherwise (NULL too for NULL).
template <class T>
T cast(CFTypeRef object) {
    using Class = std::remove_const_t<std::remove_pointer_t<T>>;
    static_assert(std::is_const_v<std::remove_pointer_t<T>>,
                  "cast answers borrowed immutable references only");
    if (object == nullptr || object->typeID() != Class::kTypeID) return nullptr;
    return static_cast<T>(object);
}

}  // namespace ZT_CF
