/*
 * Stores each number as either a 64-bit integer or a double, together with the type code it was
 * created with. Creation and reading both go through kindOf, which reduces the type codes to a few
 * storage forms. The value is then copied in or out at that width, and reading also reports
 * whether the conversion was exact. Equality is defined through compare, so it agrees with the
 * order that dictionaries use for number keys.
 */
#include "Platform/CoreFoundation/CFNumber.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace ZT_CF {

namespace {

// One entry per storage form: the SInt32 and Int type codes both become kInt32, for example. kNone
// marks a code that is not known, which the callers refuse.
enum class Kind { kNone, kInt8, kInt16, kInt32, kInt64, kFloat32, kFloat64 };

// The platform's C-named types are the fixed-width ones on x86-64
// (long and CFIndex 64-bit, CGFloat double).
Kind kindOf(CFNumberType type) {
    switch (type) {
        case kCFNumberSInt8Type:
        case kCFNumberCharType:
            return Kind::kInt8;
        case kCFNumberSInt16Type:
        case kCFNumberShortType:
            return Kind::kInt16;
        case kCFNumberSInt32Type:
        case kCFNumberIntType:
            return Kind::kInt32;
        case kCFNumberSInt64Type:
        case kCFNumberLongType:
        case kCFNumberLongLongType:
        case kCFNumberCFIndexType:
        case kCFNumberNSIntegerType:
            return Kind::kInt64;
        case kCFNumberFloat32Type:
        case kCFNumberFloatType:
            return Kind::kFloat32;
        case kCFNumberFloat64Type:
        case kCFNumberDoubleType:
        case kCFNumberCGFloatType:
            return Kind::kFloat64;
        default:
            return Kind::kNone;
    }
}

template <class T>
T load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);  // the caller's pointer need not be aligned
    return v;
}

template <class T>
void store(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

template <class T>
bool writeInteger(const NumberObject& n, void* out) {
    // The limits are held as SInt64 so that the clamping below compares in 64 bits for every T.
    constexpr SInt64 lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    if (!n.isFloat()) {
        SInt64 v = n.integer();
        // For SInt8, 300 is stored as 127 and -200 as -128, both with a false result, while 100 is
        // stored unchanged with true.
        SInt64 clamped = v < lo ? lo : (v > hi ? hi : v);
        store<T>(out, T(clamped));
        return clamped == v;
    }
    double d = n.floating();
    // NaN has to be taken out first: it fails every range test below, and converting it to an
    // integer is undefined.
    if (std::isnan(d)) {
        store<T>(out, T(0));
        return false;
    }
    double t = std::trunc(d);
    // The range of T is [lo, -lo) with both ends exact in a double (hi + 1
    // is a power of two), so these tests are exact even for 64 bits.
    bool below = t < double(lo), above = t >= -double(lo);
    // The cast from t is reached only when t lies in range, since converting an out-of-range
    // double is undefined. For SInt8, 127.9 truncates to 127 and passes, while 128.0 is clamped to
    // 127.
    T v = below ? T(lo) : (above ? T(hi) : T(t));
    store<T>(out, v);
    // The last test catches a lost fraction: 3.7 is stored as 3 and answers false, 3.0 answers
    // true.
    return !below && !above && t == d;
}

}  // namespace

NumberObject::NumberObject(bool isFloat, SInt64 integer, Float64 floating, CFNumberType type)
    : Object(kTypeID), m_isFloat(isFloat), m_integer(integer), m_float(floating), m_type(type) {}

const NumberObject* NumberObject::makeInteger(SInt64 value, CFNumberType type) {
    return new NumberObject(false, value, Float64(value), type);
}

const NumberObject* NumberObject::makeFloat(Float64 value, CFNumberType type) {
    // The integer field is just a filler here, so readers must ask isFloat before they use
    // integer().
    return new NumberObject(true, 0, value, type);
}

int NumberObject::compare(const NumberObject& o) const {
    // Two whole numbers are compared directly as integers, with no conversion.
    if (!m_isFloat && !o.m_isFloat)
        return m_integer < o.m_integer ? -1 : (m_integer > o.m_integer ? 1 : 0);
    // A long double holds every 64-bit integer and every double exactly, so
    // mixed comparisons neither round nor break transitivity. NaN sorts
    // first and equals NaN, so that numbers keep a total order as keys.
    using L = long double;
    // The whole number 9007199254740993 thus sorts after the double 9007199254740992.0, though as
    // doubles the two would be equal.
    L x = m_isFloat ? L(m_float) : L(m_integer), y = o.m_isFloat ? L(o.m_float) : L(o.m_integer);
    bool xn = std::isnan(x), yn = std::isnan(y);
    if (xn || yn) return xn == yn ? 0 : (xn ? -1 : 1);
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool NumberObject::equals(const Object& other) const {
    return compare(static_cast<const NumberObject&>(other)) == 0;
}

}  // namespace ZT_CF

using ZT_CF::NumberObject;

static const ZT_CF::BooleanObject gTrue(true);
static const ZT_CF::BooleanObject gFalse(false);
// The public constants point at the two objects above, which are made immortal in their
// constructor.
const CFBooleanRef kCFBooleanTrue = &gTrue;
const CFBooleanRef kCFBooleanFalse = &gFalse;

CFTypeID CFNumberGetTypeID() {
    return NumberObject::kTypeID;
}
CFTypeID CFBooleanGetTypeID() {
    return ZT_CF::BooleanObject::kTypeID;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr) {
    using ZT_CF::Kind;
    using ZT_CF::load;
    if (!valuePtr) return nullptr;
    // The bytes are read at the width of the type and widened to SInt64 or Float64. The original
    // type code is passed on, so CFNumberGetType later gives back kCFNumberCharType and not
    // kCFNumberSInt8Type.
    switch (ZT_CF::kindOf(type)) {
        case Kind::kInt8:
            return NumberObject::makeInteger(load<SInt8>(valuePtr), type);
        case Kind::kInt16:
            return NumberObject::makeInteger(load<SInt16>(valuePtr), type);
        case Kind::kInt32:
            return NumberObject::makeInteger(load<SInt32>(valuePtr), type);
        case Kind::kInt64:
            return NumberObject::makeInteger(load<SInt64>(valuePtr), type);
        case Kind::kFloat32:
            return NumberObject::makeFloat(load<Float32>(valuePtr), type);
        case Kind::kFloat64:
            return NumberObject::makeFloat(load<Float64>(valuePtr), type);
        case Kind::kNone:
            break;
    }
    return nullptr;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr) {
    using ZT_CF::Kind;
    if (!number || !valuePtr) return false;
    switch (ZT_CF::kindOf(type)) {
        case Kind::kInt8:
            return ZT_CF::writeInteger<SInt8>(*number, valuePtr);
        case Kind::kInt16:
            return ZT_CF::writeInteger<SInt16>(*number, valuePtr);
        case Kind::kInt32:
            return ZT_CF::writeInteger<SInt32>(*number, valuePtr);
        case Kind::kInt64:
            return ZT_CF::writeInteger<SInt64>(*number, valuePtr);
        case Kind::kFloat32: {
            Float64 d = number->isFloat() ? number->floating() : Float64(number->integer());
            Float32 f = Float32(d);
            ZT_CF::store(valuePtr, f);
            // Widening back shows whether precision was lost: 0.5 survives, 0.1 does not. NaN is
            // tested separately because it never equals itself.
            return std::isnan(d) || Float64(f) == d;
        }
        case Kind::kFloat64: {
            if (number->isFloat()) {
                ZT_CF::store(valuePtr, number->floating());
                return true;
            }
            Float64 d = Float64(number->integer());
            ZT_CF::store(valuePtr, d);
            // 2^63 as a double does not convert back; anything else compares exactly.
            return d < 9223372036854775808.0 && SInt64(d) == number->integer();
        }
        case Kind::kNone:
            break;
    }
    return false;
}

CFNumberType CFNumberGetType(CFNumberRef number) {
    return number ? number->type() : CFNumberType(kCFNumberSInt64Type);
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    return number && number->isFloat();
}

CFIndex CFNumberGetByteSize(CFNumberRef number) {
    using ZT_CF::Kind;
    // A NULL number is reported as kCFNumberSInt64Type, so its size comes out as 8 through the
    // default case.
    switch (ZT_CF::kindOf(CFNumberGetType(number))) {
        case Kind::kInt8:
            return 1;
        case Kind::kInt16:
            return 2;
        case Kind::kInt32:
        case Kind::kFloat32:
            return 4;
        default:
            return 8;
    }
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    return boolean && boolean->value();
}
