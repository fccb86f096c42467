// Immutable numbers and the two booleans (see CFBase.h for ownership and
// threads).
//
// A number is either a whole number (signed 64-bit) or a floating-point one
// (double), remembering the type it was made with. Reading it as another
// type converts: CFNumberGetValue writes the nearest value of the asked type
// (whole numbers clamped to its range, floating-point ones truncated toward
// zero, NaN as 0) and answers false when that value differs from the stored
// one, as the platform does for lossy conversions.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

typedef CFIndex CFNumberType;
enum : CFNumberType {
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
    kCFNumberCFIndexType = 14,
    kCFNumberNSIntegerType = 15,
    kCFNumberCGFloatType = 16,
};

namespace ZT_CF {

class NumberObject final : public Object {
public:
    static constexpr CFTypeID kTypeID = kNumberTypeID;

    static const NumberObject* makeInteger(SInt64 value, CFNumberType type = kCFNumberSInt64Type);
    static const NumberObject* makeFloat(Float64 value, CFNumberType type = kCFNumberFloat64Type);

    bool isFloat() const { return m_isFloat; }
    SInt64 integer() const { return m_integer; }
    Float64 floating() const { return m_float; }
    CFNumberType type() const { return m_type; }
    // Orders by value (1 and 1.0 are equal); -1, 0 or 1.
    int compare(const NumberObject& other) const;
    bool equals(const Object& other) const override;

private:
    NumberObject(bool isFloat, SInt64 integer, Float64 floating, CFNumberType type);
    bool m_isFloat;
    SInt64 m_integer;
    Float64 m_float;
    CFNumberType m_type;
};

class BooleanObject final : public Object {
public:
    static constexpr CFTypeID kTypeID = kBooleanTypeID;
    explicit BooleanObject(bool value) : Object(kTypeID), m_value(value) { makeImmortal(); }
    bool value() const { return m_value; }
    bool equals(const Object& other) const override {
        return m_value == static_cast<const BooleanObject&>(other).m_value;
    }

private:
    bool m_value;
};

}  // namespace ZT_CF

typedef const ZT_CF::NumberObject* CFNumberRef;
typedef const ZT_CF::BooleanObject* CFBooleanRef;

extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;

CFTypeID CFNumberGetTypeID();
CFTypeID CFBooleanGetTypeID();

// valuePtr points at a value of `type`; NULL for an unknown type or a NULL pointer.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr);
// Writes the number as `type` into valuePtr; see the file comment for
// conversions. False (and nothing written) for NULL arguments or an unknown type.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr);
// The type the number was made with (kCFNumberSInt64Type for NULL).
CFNumberType CFNumberGetType(CFNumberRef number);
Boolean CFNumberIsFloatType(CFNumberRef number);
// Bytes of a value of the number's type.
CFIndex CFNumberGetByteSize(CFNumberRef number);

Boolean CFBooleanGetValue(CFBooleanRef boolean);
