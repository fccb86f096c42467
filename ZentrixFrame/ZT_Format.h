// The framework's own small formatting language, shared by the debug log
// (ZT_STD::printv), formatting into buffers (ZT_STD::sprintv, snprintv) and
// scanning texts by a format (SScanf, SScanfN).
//
// Conversions: %d %u %x %X %c %s %S %f %.Nf %M %m %v and %%. There are no
// widths, flags or length modifiers; floats print with 2 decimals unless a
// precision is given. Whatever else follows a '%' takes no argument: the
// formatter drops the '%' and copies the character ("%ld" prints "ld").
// Every call takes at most 100 arguments (ZT_FormatArgs::kMaxSlots).
//
// All three entry points first copy their variable arguments into a
// ZT_FormatArgs record by walking the format (collectArgs), then hand format
// and record to a core routine. A record that runs out of arguments throws a
// `const char*` ("Error in getNextInt", "Error in getNextDouble",
// "Error in getNextPtr"); records built by collectArgs never do.
//
// Thread contract: any thread, reentrant. Nothing is allocated except one
// temporary buffer for a %S conversion; the audio thread may format into its
// own buffers as long as it does not use %S.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The argument record of one formatting or scanning call. Lives on the
// caller's stack for that call.
struct ZT_FormatArgs {
    static constexpr int kMaxSlots = 100;

    union Slot {
        int32_t i;
        double d;
        void* p;
    };

    Slot slots[kMaxSlots];
    uint32_t readIndex = 0;
    uint32_t count = 0;

    // Append one slot; false (nothing stored) once the record is full.
    bool addInt(int32_t v);
    bool addDouble(double v);
    bool addPtr(void* v);

    // Take the next slot; throw the `const char*` texts above when exhausted.
    int32_t nextInt();
    double nextDouble();
    void* nextPtr();
};

namespace ZT_STD {

// The 12 note names of %M and %m (sharps only): "C", "C#", ... "B".
extern const char* const noteName[12];

// Fills `record` from `args` by walking `format`: in value mode integers
// and doubles are stored by value and texts by pointer; in scan mode every
// conversion stores a pointer. Sets the count, leaves the read index at 0.
// Stops storing after kMaxSlots slots. A malformed precision ("%.x") writes
// the line "format mismatch error" to the log and takes no slot.
void collectArgs(ZT_FormatArgs& record, const char* format, va_list args, bool scanMode);

// Formats into `target` and returns the number of characters written, the
// terminating NUL not counted. The caller guarantees room for the whole
// text; prefer snprintv wherever the text's length is not known in advance.
// A null target or format is logged and answered with 0.
int sprintv(char* target, const char* format, ...);

// sprintv into a buffer of `capacity` bytes: at most capacity - 1
// characters and a NUL are written; the rest of the text is cut. Returns the
// number of characters written. Capacity 0 writes nothing.
int snprintv(char* target, size_t capacity, const char* format, ...);

// The cores of sprintv / snprintv. sprintArgs does not bound the output.
int sprintArgs(char* target, const char* format, ZT_FormatArgs& record);
int snprintArgs(char* target, size_t capacity, const char* format, ZT_FormatArgs& record);

// Writes the decimal text of `value` with `decimals` digits after the point
// (none and no point for decimals <= 0; the integer part is truncated, not
// rounded), rounding the last digit half to even by the binary value. No
// terminator is written. Returns the number of characters written. NaN
// prints "NaN" and infinities "inf" / "-inf". Room needed: 312 + decimals
// bytes at most (sign, 309 integer digits, a carry digit, the point).
int formatDouble(char* out, double value, int decimals);

constexpr size_t kUnboundedScan = SIZE_MAX;

// The core of SScanf / SScanfN: parses `text` by `format`, storing through
// the record's pointers. `stringCapacity` bounds every %s target (bytes,
// terminator included; 0 stores nothing); kUnboundedScan does not bound.
int sscanArgs(const char* text, const char* format, ZT_FormatArgs& record, size_t stringCapacity);

}  // namespace ZT_STD

// Parses `text` by `format`, storing through the pointers that follow, and
// returns the number of conversions counted. Format characters other than
// conversions skip one text character each, whatever it is. %d %u %x %X take
// int32_t*, %f float*, %c char*, %s char* (see below); %S is not supported.
// Targets of failed conversions keep their values.
//
// %s copies up to the character that follows it in the format (or to the
// end of the text) and is NOT bounded here: never use SScanf with %s on text
// read from a file or typed by a user; use SScanfN.
int SScanf(const char* text, const char* format, ...);

// SScanf whose %s targets each hold `stringCapacity` bytes: a longer field
// is cut to capacity - 1 characters and terminated, and the rest of the field
// is passed over, so the conversions after it still line up. Capacity 0
// stores nothing at all into %s targets.
int SScanfN(const char* text, size_t stringCapacity, const char* format, ...);
