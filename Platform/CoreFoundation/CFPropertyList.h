// Property lists: writing CF values as XML (or binary) property-list bytes
// and reading XML ones back, through libplist. This is how the Audio Unit class
// info travels as ".aupreset" files.
//
// A property list is a dictionary, array, string, number, boolean or data,
// nested; dictionary keys are strings. Writing sorts dictionary keys (as the
// platform does), writes whole numbers as <integer> and floating-point ones
// as <real> with 17 significant digits (they read back exactly).
//
// Reading treats the bytes as outside input and reads XML only. Every
// failure answers NULL and, when `error` is given, a new CFError (domain
// kCFErrorDomainCocoa, code kCFPropertyListReadCorruptError) whose
// description says what was wrong:
// - more than kMaxPropertyListBytes bytes (64 MiB: a whole patch text is
//   well below 1 MiB), more than kMaxPropertyListElements elements, or
//   nesting deeper than kMaxPropertyListDepth levels (all checked before
//   parsing; see xmlShapeWithinLimits in the .cpp for why each matters),
// - a binary property list (libplist's binary reader is not safe against
//   hostile files, and nothing here needs one),
// - bytes that are no XML property list, or a broken one,
// - a string or key that is not valid UTF-8,
// - a kind of value this layer has no type for (dates, UIDs).
// libplist is lenient in places: it reads undecodable base64 as empty data
// and an integer beyond 64 bits as the largest one; those pass as it reads
// them. Integers are read as signed 64-bit numbers.
//
// Thread contract: any thread but the audio thread (both directions
// allocate); distinct calls may run concurrently.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFData.h"
#include "Platform/CoreFoundation/CFError.h"

#include <cstddef>

typedef CFIndex CFPropertyListFormat;
enum : CFPropertyListFormat {
    kCFPropertyListOpenStepFormat = 1,  // not written or read here
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200,
};

// Options of the reader; containers come back mutable in any case (the
// caller still holds them through the immutable reference types).
enum : CFOptionFlags {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2,
};

enum : CFIndex {
    kCFPropertyListReadCorruptError = 3840,
    kCFPropertyListWriteStreamError = 3851,
};

inline constexpr CFIndex kMaxPropertyListBytes = CFIndex(64) << 20;
inline constexpr int kMaxPropertyListDepth = 512;
inline constexpr size_t kMaxPropertyListElements = 1000000;

// The bytes of `propertyList` in `format` (XML or binary), or NULL with an
// error (code kCFPropertyListWriteStreamError) when it holds something a
// property list cannot: a non-string key, a string with a NUL character, a
// value of another type, or nesting deeper than kMaxPropertyListDepth (a
// container that holds itself ends there too).
CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags options,
                                   CFErrorRef* error);

// The property list in the XML bytes of `data`; *format (when given)
// receives kCFPropertyListXMLFormat_v1_0. See the file comment for failures.
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data,
                                               CFOptionFlags options, CFPropertyListFormat* format,
                                               CFErrorRef* error);

// Whether CFPropertyListCreateData would write `propertyList` in `format`.
Boolean CFPropertyListIsValid(CFPropertyListRef propertyList, CFPropertyListFormat format);
