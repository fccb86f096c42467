// Writes the binary data section of a patch text (format: ZT_PatchCodec.h).
//
// The choice of reference longs and bytes decides the text byte for byte,
// and readers compare re-encoded sections with stored ones, so the encoder
// reproduces one fixed procedure exactly:
// 1. Reference longs: over the aligned 32-bit words of the data (words of
//    four equal bytes excluded), each distinct word counted once at its first
//    position with its number of occurrences; kept in a top list of 10 where
//    a word goes before the first entry with a strictly smaller count (so the
//    earlier word wins a tie). Unused entries stay (0, 0).
// 2. Byte counters: runs of each byte value, less, for every reference long,
//    its count at its first byte and at each further byte that differs from
//    the one before it within the long.
// 3. Reference bytes: the 26 values with the largest counters, equal
//    counters in ascending value order.
// 4. Data: at any position, when the byte total is a multiple of four and
//    four bytes remain, the first reference long equal to the next four
//    bytes is written as its letter with the number of whole repeats that
//    follow it; otherwise bytes are written as reference letters or literal
//    pairs, runs of one value as a repeat count.
//
// Step 1 as first written compared every word with every later one, which
// is quadratic: for 1 MB of incompressible bytes (250,000 words) that step
// alone took 25 s (release build). Here it is one hash-table pass that counts
// each distinct word and one pass that offers each word to the top list at
// its first position, giving the same list (tests compare both on crafted
// and random data); bench/PatchCodecBench encodes the same 1 MB in 14 ms.
//
// Thread contract: the patch writer's thread (the main thread), never the
// audio thread: writeSection grows the search table on first use of a
// larger state. One encoder per parameter manager; not shared.
#pragma once

#include "ZentrixFrame/Patch/ZT_PatchCodec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ZT_PatchEncoder {
public:
    // Characters a section of byteTotal data bytes can take at most, its
    // terminating NUL included: the capacity writeSection asks for.
    static size_t maxSectionLength(int32_t byteTotal);

    // Writes the whole section (intro, "$$$$" line, body, final newline and
    // a terminating NUL) for data[0 .. byteTotal) into out and returns the
    // number of characters written before the NUL. Writes nothing and returns
    // 0 when byteTotal lies outside 1 .. kMaxByteTotal (a reader would refuse
    // the section) or capacity is below maxSectionLength(byteTotal).
    size_t writeSection(const uint8_t* data, int32_t byteTotal, char* out, size_t capacity);

    // Step 1 alone: the reference longs writeSection uses for this data.
    const ZT_PatchCodec::ReferenceLongs& findReferenceLongs(const uint8_t* data, int32_t byteTotal);

private:
    struct Slot {
        uint32_t word;
        int32_t count;
        int32_t first;  // word index of its first occurrence; -1 for an empty slot
    };
    std::vector<Slot> m_slots;
    ZT_PatchCodec::ReferenceLongs m_longs;
};
