// The formatting language's collector, buffer formatter, number printer and
// scanner. The log shares the walk over the format (ZT_FormatCore.h).
//
// Texts this code produces are what users see in parameter displays and
// what the preference and MIDI-assign files hold, so its output is fixed
// character for character; the tests pin it.

#include "ZentrixFrame/ZT_Format.h"

#include "ZentrixFrame/ZT_FormatCore.h"
#include "ZentrixFrame/ZT_Log.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// The argument record

bool ZT_FormatArgs::addInt(int32_t v) {
    if (count >= kMaxSlots) return false;
    slots[count++].i = v;
    return true;
}

bool ZT_FormatArgs::addDouble(double v) {
    if (count >= kMaxSlots) return false;
    slots[count++].d = v;
    return true;
}

bool ZT_FormatArgs::addPtr(void* v) {
    if (count >= kMaxSlots) return false;
    slots[count++].p = v;
    return true;
}

int32_t ZT_FormatArgs::nextInt() {
    if (readIndex >= count) throw "Error in getNextInt";
    return slots[readIndex++].i;
}

double ZT_FormatArgs::nextDouble() {
    if (readIndex >= count) throw "Error in getNextDouble";
    return slots[readIndex++].d;
}

void* ZT_FormatArgs::nextPtr() {
    if (readIndex >= count) throw "Error in getNextPtr";
    return slots[readIndex++].p;
}

namespace ZT_STD {

const char* const noteName[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// ---------------------------------------------------------------------------
// Helpers shared with the log

namespace detail {

Precision parsePrecision(const char* percent) {
    const char* q = percent + 2;  // after "%."
    const bool negative = *q == '-';
    if (negative) ++q;
    const char* digits = q;
    int decimals = 0;
    for (; *q >= '0' && *q <= '9'; ++q)
        if (decimals < kMaxDecimals) decimals = decimals * 10 + (*q - '0');
    if (q == digits) return {false, 0, percent + 2};
    if (*q != 'f' || negative) return {false, 0, q};
    return {true, decimals, q + 1};
}

void reportFormatMismatch() {
    printv("format mismatch error");
}

int writeUnsigned(char* out, uint32_t v) {
    char reversed[10];
    int n = 0;
    do {
        reversed[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

int writeDecimal(char* out, int32_t v) {
    if (v >= 0) return writeUnsigned(out, uint32_t(v));
    out[0] = '-';
    return 1 + writeUnsigned(out + 1, 0u - uint32_t(v));  // also right for INT32_MIN
}

int writeHex(char* out, uint32_t v, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[8];
    int n = 0;
    do {
        reversed[n++] = digits[v & 0xF];
        v >>= 4;
    } while (v);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

int writeNote(char* out, int32_t note) {
    if (note < 0) return writeDecimal(out, note);
    const char* name = noteName[note % 12];
    const int n = int(std::strlen(name));
    std::memcpy(out, name, size_t(n));
    return n + writeDecimal(out + n, note / 12);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Collecting

void collectArgs(ZT_FormatArgs& record, const char* format, va_list args, bool scanMode) {
    record.readIndex = 0;
    record.count = 0;
    if (!format) return;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            ++p;
            continue;
        }
        const char k = p[1];
        switch (k) {
            case 0:
                return;
            case '.': {
                const detail::Precision pr = detail::parsePrecision(p);
                if (!pr.ok)
                    detail::reportFormatMismatch();
                else if (scanMode)
                    record.addPtr(va_arg(args, void*));
                else
                    record.addDouble(va_arg(args, double));
                p = pr.next;
                continue;
            }
            case 'f':
                if (scanMode)
                    record.addPtr(va_arg(args, void*));
                else
                    record.addDouble(va_arg(args, double));
                break;
            case 'd':
            case 'u':
            case 'x':
            case 'X':
            case 'c':
            case 'M':
            case 'm':
                if (scanMode)
                    record.addPtr(va_arg(args, void*));
                else
                    record.addInt(va_arg(args, int32_t));
                break;
            case 's':
            case 'S':
            case 'v':
                record.addPtr(va_arg(args, void*));
                break;
            case '%':
                break;
            default:  // no argument; the walk goes on with that character
                ++p;
                continue;
        }
        p += 2;
    }
}

// ---------------------------------------------------------------------------
// Formatting into buffers

int snprintArgs(char* target, size_t capacity, const char* format, ZT_FormatArgs& record) {
    if (capacity == 0) return 0;
    detail::BufferSink sink{target, capacity - 1};
    detail::formatRecord(sink, format, record);
    target[sink.length] = 0;
    return int(sink.length);
}

int sprintArgs(char* target, const char* format, ZT_FormatArgs& record) {
    return snprintArgs(target, std::numeric_limits<size_t>::max(), format, record);
}

static int formatArgumentList(const char* caller, char* target, size_t capacity, const char* format,
                              va_list args) {
    if (!target) {
        printv("ZT_STD::%s target NULL", caller);
        return 0;
    }
    if (!format) {
        printv("ZT_STD::%s format NULL", caller);
        return 0;
    }
    ZT_FormatArgs record;
    collectArgs(record, format, args, false);
    return snprintArgs(target, capacity, format, record);
}

int sprintv(char* target, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n =
        formatArgumentList("sprintv", target, std::numeric_limits<size_t>::max(), format, args);
    va_end(args);
    return n;
}

int snprintv(char* target, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = formatArgumentList("snprintv", target, capacity, format, args);
    va_end(args);
    return n;
}

// ---------------------------------------------------------------------------
// Printing a double

int formatDouble(char* out, double value, int decimals) {
    char* p = out;
    if (std::isnan(value)) {
        std::memcpy(p, "NaN", 3);
        return 3;
    }
    if (value < 0) {
        *p++ = '-';
        value = -value;
    }
    if (std::isinf(value)) {
        std::memcpy(p, "inf", 3);
        return int(p + 3 - out);
    }

    // Integer part. Within 32 bits this is the plain truncation the
    // displays have always shown; beyond it (where a conversion to int would
    // be undefined) the exact digits of the truncated double.
    char* const intStart = p;
    const double whole = std::trunc(value);
    if (whole < 4294967296.0) {
        p += detail::writeUnsigned(p, uint32_t(whole));
    } else {
        p = std::to_chars(p, p + 320, whole, std::chars_format::fixed, 0).ptr;
    }
    if (decimals <= 0) return int(p - out);

    // Fraction in chunks of at most 7 digits: 10^7 times a fraction below 1
    // stays exact enough in a double that each chunk's digits are those of
    // the binary value, and the rest after the last chunk decides rounding.
    static constexpr double kPow10[8] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    *p++ = '.';
    double fraction = value - whole;
    for (int remaining = decimals; remaining > 0;) {
        const int k = remaining < 7 ? remaining : 7;
        const double scaled = fraction * kPow10[k];
        double digits = std::trunc(scaled);
        if (digits > kPow10[k] - 1) digits = kPow10[k] - 1;
        fraction = scaled - digits;
        uint32_t chunk = uint32_t(digits);
        for (int i = k - 1; i >= 0; --i) {
            p[i] = char('0' + chunk % 10);
            chunk /= 10;
        }
        p += k;
        remaining -= k;
    }

    // Round once on the last digit, half to even.
    const bool lastOdd = ((p[-1] - '0') & 1) != 0;
    if (fraction > 0.5 || (fraction == 0.5 && lastOdd)) {
        char* q = p - 1;
        for (; q >= intStart; --q) {
            if (*q == '.') continue;
            if (*q != '9') {
                ++*q;
                break;
            }
            *q = '0';
        }
        if (q < intStart) {  // carried out of the first digit: 9.999 -> 10.00
            std::memmove(intStart + 1, intStart, size_t(p - intStart));
            *intStart = '1';
            ++p;
        }
    }
    return int(p - out);
}

// ---------------------------------------------------------------------------
// Scanning

static bool isScanBlank(char c) {
    return c == ' ' || c == '\t';
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 10^-n for the fraction digits of %f.
static double negativePowerOfTen(int n) {
    static constexpr double kTable[24] = {1,     1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                          1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                          1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23};
    return n < 24 ? kTable[n] : std::pow(10.0, -n);
}

static float narrowToFloat(double v) {
    // A double beyond the float range would be undefined to convert.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::infinity();
    if (v < -kMax) return -std::numeric_limits<float>::infinity();
    return float(v);
}

int sscanArgs(const char* text, const char* format, ZT_FormatArgs& record, size_t stringCapacity) {
    if (!text || !format) return 0;
    const char* t = text;
    const char* f = format;
    while (isScanBlank(*f)) ++f;
    while (isScanBlank(*t)) ++t;
    int count = 0;
    while (*t && *f) {
        if (*f != '%') {  // ordinary format characters skip one text character, unseen
            ++t;
            ++f;
            continue;
        }
        char conversion = f[1];
        const char* after = f + 2;
        if (conversion == 0) break;
        if (conversion == '%') {
            ++t;
            f += 2;
            continue;
        }
        if (conversion == '.') {  // "%.Nf" scans as %f
            const detail::Precision pr = detail::parsePrecision(f);
            if (!pr.ok) {
                f = pr.next;
                continue;
            }
            conversion = 'f';
            after = pr.next;
        }
        if (!std::strchr("duxXcfsSMmv", conversion)) {  // no argument: like the formatter
            ++f;
            continue;
        }

        while (isScanBlank(*t)) ++t;
        void* target = record.nextPtr();
        if (!target) {
            f = after;
            continue;
        }
        switch (conversion) {
            case 'd': {
                const bool negative = *t == '-';
                if (negative) ++t;
                bool any = negative;
                uint32_t v = 0;  // wraps like the 32-bit accumulator it always was
                for (; *t >= '0' && *t <= '9'; ++t, any = true) v = v * 10 + uint32_t(*t - '0');
                if (any) *static_cast<int32_t*>(target) = int32_t(negative ? 0u - v : v);
                ++count;
                break;
            }
            case 'u': {
                bool any = false;
                uint32_t v = 0;
                for (; *t >= '0' && *t <= '9'; ++t, any = true) v = v * 10 + uint32_t(*t - '0');
                if (any) *static_cast<int32_t*>(target) = int32_t(v);
                ++count;
                break;
            }
            case 'x':
            case 'X': {
                bool any = false;
                uint32_t v = 0;
                for (int h; (h = hexValue(*t)) >= 0; ++t, any = true) v = (v << 4) | uint32_t(h);
                if (any) *static_cast<int32_t*>(target) = int32_t(v);
                ++count;
                break;
            }
            case 'f': {
                const bool negative = *t == '-';
                if (negative) ++t;
                double v = 0;
                for (; *t >= '0' && *t <= '9'; ++t) v = v * 10 + (*t - '0');
                int fractionDigits = 0;
                if (*t == '.' || *t == ',') {
                    ++t;
                    // Digits past the 30th cannot change a float; skipping them
                    // keeps 10^-n from underflowing to 0 under an infinite v.
                    for (; *t >= '0' && *t <= '9'; ++t) {
                        if (fractionDigits == 30) continue;
                        v = v * 10 + (*t - '0');
                        ++fractionDigits;
                    }
                }
                v *= negativePowerOfTen(fractionDigits);
                *static_cast<float*>(target) = narrowToFloat(negative ? -v : v);
                ++count;
                break;
            }
            case 's': {
                const char stop = *after;
                char* out = static_cast<char*>(target);
                size_t n = 0;
                for (; *t && *t != stop; ++t)
                    if (n + 1 < stringCapacity) out[n++] = *t;
                if (stringCapacity > 0) out[n] = 0;
                ++count;
                break;
            }
            case 'c':
                if (*t) *static_cast<char*>(target) = *t++;
                ++count;
                break;
            case 'S':
                printv("percent-S not supported in SScanf!");
                while (*t && *t != *after) ++t;
                break;
            default:  // %M %m %v: nothing to scan; the argument is passed over
                break;
        }
        if (!*t) return count;
        f = after;
    }
    return count;
}

}  // namespace ZT_STD

static int scanArgumentList(const char* text, size_t stringCapacity, const char* format,
                            va_list args) {
    ZT_FormatArgs record;
    ZT_STD::collectArgs(record, format, args, true);
    return ZT_STD::sscanArgs(text, format, record, stringCapacity);
}

int SScanf(const char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = scanArgumentList(text, ZT_STD::kUnboundedScan, format, args);
    va_end(args);
    return n;
}

int SScanfN(const char* text, size_t stringCapacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = scanArgumentList(text, stringCapacity, format, args);
    va_end(args);
    return n;
}
