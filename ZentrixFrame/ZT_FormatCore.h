// Internal to the formatter and the debug log: the one walk over a format
// that both share. Not for other callers (use ZT_Format.h / ZT_Log.h).
//
// The walk writes through a sink with two entries, because the log treats
// them differently: text() for characters copied from the format, %s and
// %S (the log may end a piece after each), converted() for numbers, %c and
// note names (the log keeps each in one piece). floatValue() lets the log
// check every float it prints. kLog selects the log's handling of unknown
// conversions (it drops the character after the letter as well).
#pragma once

#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_String.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace ZT_STD::detail {

// Decimals beyond this are not printed by the walk: its number buffer lives
// on the stack (312 + decimals bytes, see formatDouble). No format of the
// system asks for more than 10.
constexpr int kMaxDecimals = 600;
constexpr size_t kNumberBufferSize = 1024;

// Texts of %S longer than this many UTF-16 units print nothing.
constexpr size_t kMaxStringUnits = 10000;

// "%." at `percent`: a precision form "%.Nf" with N >= 0 is `ok`, with
// `next` after the 'f'; otherwise `next` is where the walk goes on (after
// the digits, or after the '.' when there are none). "%.f" (no digits) is
// malformed in every entry point, so the collector and the formatter never
// disagree about which conversions take an argument.
struct Precision {
    bool ok;
    int decimals;
    const char* next;
};
Precision parsePrecision(const char* percent);

// Logs the line "format mismatch error".
void reportFormatMismatch();

int writeDecimal(char* out, int32_t v);
int writeUnsigned(char* out, uint32_t v);
int writeHex(char* out, uint32_t v, bool upper);
// Note name and octave ("C#5"); a negative note prints as a number.
int writeNote(char* out, int32_t note);

template <class Sink>
void formatRecord(Sink& out, const char* format, ZT_FormatArgs& args) {
    char num[32];
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out.text(*p++);
            continue;
        }
        const char k = p[1];
        switch (k) {
            case 0:  // a lone '%' at the end is dropped
                return;
            case '%':
                out.text('%');
                break;
            case 'd':
                out.converted(num, writeDecimal(num, args.nextInt()));
                break;
            case 'u':
                out.converted(num, writeUnsigned(num, uint32_t(args.nextInt())));
                break;
            case 'x':
            case 'X':
                out.converted(num, writeHex(num, uint32_t(args.nextInt()), k == 'X'));
                break;
            case 'c': {
                const char c = char(args.nextInt() & 0xFF);
                out.converted(&c, 1);
                break;
            }
            case 'M':
            case 'm':
                out.converted(num, writeNote(num, args.nextInt()));
                break;
            case 'f':
                out.floatValue(args.nextDouble(), 2, "printfdouble");
                break;
            case '.': {
                const Precision pr = parsePrecision(p);
                if (pr.ok)
                    out.floatValue(args.nextDouble(), pr.decimals, "printfdouble");
                else
                    reportFormatMismatch();
                p = pr.next;
                continue;
            }
            case 's': {
                const char* s = static_cast<const char*>(args.nextPtr());
                if (!s) s = "NULL";
                while (*s) out.text(*s++);
                break;
            }
            case 'S': {
                const ZT_String* s = static_cast<const ZT_String*>(args.nextPtr());
                if (!s) {
                    for (const char* n = "NULL"; *n; ++n) out.text(*n);
                    break;
                }
                const size_t units = s->length();  // asserts "string not valid"
                if (units == 0 || units > kMaxStringUnits) break;
                const size_t capacity = units * 3;  // UTF-8 bytes per UTF-16 unit, at most
                std::unique_ptr<char[]> text(new char[capacity + 1]);
                s->toCString(text.get(), capacity);
                for (const char* t = text.get(); *t; ++t) out.text(*t);
                break;
            }
            case 'v': {
                const float* v = static_cast<const float*>(args.nextPtr());
                if (!v) {
                    out.converted("NULL", 4);
                    break;
                }
                for (int i = 0; i < 4; ++i) {
                    if (i) out.converted(" ", 1);
                    out.floatValue(v[i], 2, "logging");
                }
                break;
            }
            default:
                // Outside the language: no argument. The buffer formatter
                // drops the '%' and copies the letter; the log also drops the
                // letter and the character after it.
                if (!Sink::kLog) {
                    ++p;
                    continue;
                }
                p += 2;
                if (*p) ++p;
                continue;
        }
        p += 2;
    }
}

// The sink of sprintv / snprintv: at most `limit` characters.
struct BufferSink {
    static constexpr bool kLog = false;
    char* target;
    size_t limit;
    size_t length = 0;

    void text(char c) {
        if (length < limit) target[length++] = c;
    }
    void converted(const char* s, size_t n) {
        if (n > limit - length) n = limit - length;
        std::memcpy(target + length, s, n);
        length += n;
    }
    void floatValue(double v, int decimals, const char*) {
        char buffer[kNumberBufferSize];
        converted(buffer,
                  formatDouble(buffer, v, decimals < kMaxDecimals ? decimals : kMaxDecimals));
    }
};

}  // namespace ZT_STD::detail
