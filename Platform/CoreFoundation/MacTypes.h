// The fixed-width scalar names that the Audio Unit and CoreFoundation
// stand-ins, and the front-end code written against them, use: the classic
// Mac names for the sizes the platform gives them on x86-64.
#pragma once

#include <cstdint>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef unsigned char Boolean;
typedef uint16_t UniChar;

typedef SInt32 OSStatus;
typedef SInt16 OSErr;
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;

// A four-character code from its text, the first character in the most
// significant byte ("aumu" -> 0x61756D75), as the platform's multi-character
// literals give it; constexpr, so usable in case labels.
constexpr FourCharCode FourCC(const char (&code)[5]) {
    return (FourCharCode(UInt8(code[0])) << 24) | (FourCharCode(UInt8(code[1])) << 16) |
           (FourCharCode(UInt8(code[2])) << 8) | FourCharCode(UInt8(code[3]));
}
