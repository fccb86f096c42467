/*
 * Turns a block of bytes into the text of a binary data section. writeSection has
 * findReferenceLongs rank the repeated 32-bit words, ranks the byte values itself, writes both
 * tables as the header and then encodes the data against them. One BodyWriter carries the line
 * column and the checksum through header, data and trailer, so everything must pass through it in
 * text order. The capacity check at the start replaces bounds checks at the single writes.
 */
#include "ZentrixFrame/Patch/ZT_PatchEncoder.h"

#include <cstring>

using namespace ZT_PatchCodec;

namespace {

// The word keeps the machine's byte order, which is enough because it is only hashed and compared
// for equality. memcpy allows unaligned addresses, which the data loop needs.
uint32_t loadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

bool isUniform(const uint8_t* p) {
    return p[0] == p[1] && p[1] == p[2] && p[2] == p[3];
}

size_t decimalDigits(uint64_t v) {
    size_t n = 1;
    while (v >= 10) v /= 10, ++n;
    return n;
}

// Body output: counts the checksum and breaks a line after every 64th
// character of the body.
class BodyWriter {
public:
    explicit BodyWriter(char* out) : m_out(out) {}

    // The newline goes out right after the character that fills the line; it counts in m_length,
    // but in neither the column nor the checksum.
    void put(char c) {
        m_out[m_length++] = c;
        if (++m_column == kLineLength) {
            m_out[m_length++] = '\n';
            m_column = 0;
        }
    }
    // A character that counts towards the checksum (everything before '=').
    void putSummed(char c) {
        m_checksum += static_cast<unsigned char>(c);
        put(c);
    }
    // Digits come out lowest first, so they are buffered and emitted backwards; the do loop gives
    // 0 its one digit, and 24 places hold the 20 digits of the largest 64-bit value.
    void putNumber(uint64_t v, bool summed) {
        char digits[24];
        int n = 0;
        do digits[n++] = static_cast<char>('0' + v % 10), v /= 10;
        while (v != 0);
        while (n > 0) summed ? putSummed(digits[--n]) : put(digits[--n]);
    }
    void putByteLetters(uint8_t b) {
        putSummed(nibbleLetter(b >> 4));
        putSummed(nibbleLetter(b & 15));
    }
    uint64_t checksum() const { return m_checksum; }
    size_t length() const { return m_length; }

private:
    char* m_out;
    size_t m_length = 0;
    int m_column = 0;
    uint64_t m_checksum = 0;
};

}  // namespace

size_t ZT_PatchEncoder::maxSectionLength(int32_t byteTotal) {
    const size_t n = byteTotal > 0 ? static_cast<size_t>(byteTotal) : 0;
    // Body: '?' and the header (169), at most two characters per data byte
    // (a literal pair; a repeat count of d digits stands for more than d
    // bytes), '=' and a checksum of at most 20 digits.
    const size_t body = 169 + 2 * n + 1 + 20;
    // The 169 is 1 for '?', 10 longs of 9 characters and 26 bytes of 3. For 100 data bytes the
    // body is at most 169 + 200 + 21 = 390 characters, which allows 390 / 64 + 1 = 7 line breaks.
    const size_t lineBreaks = body / kLineLength + 1;
    const size_t framing = sizeof(kSectionIntro) - 1 + sizeof(kSectionMarker) - 1 + 10 + 1;
    return framing + body + lineBreaks + 1 /* final newline */ + 1 /* NUL */;
}

const ReferenceLongs& ZT_PatchEncoder::findReferenceLongs(const uint8_t* data, int32_t byteTotal) {
    m_longs = ReferenceLongs{};
    const int32_t words = byteTotal > 0 ? byteTotal / 4 : 0;
    if (words == 0) return m_longs;

    // At least two slots per word keep the table at most half full, so a probe always ends at its
    // own word or an empty slot; 100 words give 256 slots.
    int bits = 4;
    while ((size_t{1} << bits) < 2 * static_cast<size_t>(words)) ++bits;
    const size_t capacity = size_t{1} << bits;
    if (m_slots.size() < capacity) m_slots.resize(capacity);
    for (size_t i = 0; i < capacity; ++i) m_slots[i].first = -1;
    const size_t mask = capacity - 1;
    auto slotOf = [&](uint32_t w) -> Slot& {
        // Fibonacci hashing: the product's top bits mix all bits of the word.
        size_t i = static_cast<size_t>((w * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (m_slots[i].first >= 0 && m_slots[i].word != w) i = (i + 1) & mask;
        return m_slots[i];
    };

    // Count every distinct word and remember where it first occurs.
    for (int32_t i = 0; i < words; ++i) {
        const uint8_t* p = data + 4 * i;
        if (isUniform(p)) continue;
        Slot& s = slotOf(loadWord(p));
        if (s.first < 0) {
            s = {loadWord(p), 1, i};
        } else {
            ++s.count;
        }
    }
    // Offer each word to the top list at its first position, in word order,
    // as the pairwise search does.
    for (int32_t i = 0; i < words; ++i) {
        const uint8_t* p = data + 4 * i;
        if (isUniform(p)) continue;
        const Slot& s = slotOf(loadWord(p));
        // Words A, B and C, first seen in this order with counts 3, 3 and 5, end up as C, A, B: B
        // does not displace its equal A, and C shifts both down.
        if (s.first != i || s.count <= m_longs[kReferenceLongCount - 1].count) continue;
        for (int j = 0; j < kReferenceLongCount; ++j) {
            if (m_longs[j].count < s.count) {
                for (int k = kReferenceLongCount - 1; k > j; --k) m_longs[k] = m_longs[k - 1];
                m_longs[j].count = s.count;
                std::memcpy(m_longs[j].bytes.data(), p, 4);
                break;
            }
        }
    }
    return m_longs;
}

size_t ZT_PatchEncoder::writeSection(const uint8_t* data, int32_t byteTotal, char* out,
                                     size_t capacity) {
    if (byteTotal < 1 || byteTotal > kMaxByteTotal || data == nullptr || out == nullptr ||
        capacity < maxSectionLength(byteTotal)) {
        return 0;
    }
    const int32_t n = byteTotal;
    const ReferenceLongs& longs = findReferenceLongs(data, n);

    // Byte counters: runs of each value, less what the reference longs cover.
    int64_t counter[256] = {};
    // Only the first byte of a run counts: 5 5 5 7 5 gives value 5 a counter of 2 and value 7 a
    // counter of 1.
    for (int32_t p = 0; p < n; ++p) {
        if (p == 0 || data[p] != data[p - 1]) ++counter[data[p]];
    }
    for (const ReferenceLong& l : longs) {
        // Counters can go negative: the word 1 2 2 1 three times over has 4 runs of value 1, but
        // the long takes off 3 for each of its two 1s, leaving -2, which ranks behind values that
        // never occur.
        counter[l.bytes[0]] -= l.count;
        for (int j = 1; j < 4; ++j) {
            if (l.bytes[j] != l.bytes[j - 1]) counter[l.bytes[j]] -= l.count;
        }
    }
    // Largest counters first, equal counters in ascending value order: a
    // stable insertion sort of 0..255.
    uint8_t order[256];
    for (int v = 0; v < 256; ++v) {
        int j = v;
        while (j > 0 && counter[order[j - 1]] < counter[v]) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = static_cast<uint8_t>(v);
    }
    int referenceIndex[256];
    std::memset(referenceIndex, -1, sizeof referenceIndex);
    for (int k = 0; k < kReferenceByteCount; ++k) referenceIndex[order[k]] = k;

    // Framing.
    char* cursor = out;
    std::memcpy(cursor, kSectionIntro, sizeof(kSectionIntro) - 1);
    cursor += sizeof(kSectionIntro) - 1;
    std::memcpy(cursor, kSectionMarker, sizeof(kSectionMarker) - 1);
    cursor += sizeof(kSectionMarker) - 1;
    {
        char digits[12];
        size_t count = decimalDigits(static_cast<uint64_t>(n));
        uint32_t v = static_cast<uint32_t>(n);
        for (size_t i = count; i > 0; --i) digits[i - 1] = static_cast<char>('0' + v % 10), v /= 10;
        std::memcpy(cursor, digits, count);
        cursor += count;
    }
    *cursor++ = '\n';

    // Header.
    BodyWriter body(cursor);
    body.putSummed('?');
    for (const ReferenceLong& l : longs) {
        for (uint8_t b : l.bytes) body.putByteLetters(b);
        body.putSummed(':');
    }
    for (int k = 0; k < kReferenceByteCount; ++k) {
        body.putByteLetters(order[k]);
        body.putSummed(k + 1 < kReferenceByteCount ? ':' : '!');
    }

    // Data.
    uint32_t longWords[kReferenceLongCount];
    // An unused entry holds the word 0 and so matches four zero bytes, although findReferenceLongs
    // skips them: a block of eight zero bytes is written as "q1".
    for (int k = 0; k < kReferenceLongCount; ++k) longWords[k] = loadWord(longs[k].bytes.data());
    const bool useLongs = n % 4 == 0;
    int32_t p = 0;
    uint64_t run = 0;
    int previous = -1;  // the byte a run repeats; none after a long
    while (p < n) {
        if (useLongs && n - p >= 4) {
            const uint32_t w = loadWord(data + p);
            int k = 0;
            while (k < kReferenceLongCount && longWords[k] != w) ++k;
            if (k < kReferenceLongCount) {
                // The pending count belongs to the element before it, so it must go out before the
                // long's letter.
                if (run > 0) body.putNumber(run, true);
                body.putSummed(static_cast<char>('q' + k));
                int32_t repeats = 0;
                if (n - p >= 8) {
                    const int32_t wordsLeft = (n - p) / 4 - 1;
                    while (repeats < wordsLeft && loadWord(data + p + 4 * (repeats + 1)) == w) {
                        ++repeats;
                    }
                    if (repeats > 0) body.putNumber(static_cast<uint64_t>(repeats), true);
                }
                p += 4 * (1 + repeats);
                run = 0;
                // A following byte equal to the long's last one must start a new element, because
                // a number here would count repeats of the whole long.
                previous = -1;
                continue;
            }
        }
        const uint8_t c = data[p];
        if (c == previous) {
            // Counts the repeats only, so 5 5 5 becomes one element followed by 2.
            ++run;
        } else {
            if (run > 0) body.putNumber(run, true);
            if (referenceIndex[c] >= 0) {
                body.putSummed(static_cast<char>('A' + referenceIndex[c]));
            } else {
                body.putByteLetters(c);
            }
            run = 0;
            previous = c;
        }
        ++p;
    }
    if (run > 0) body.putNumber(run, true);

    // Taken before '=' is written; the trailer still goes through the writer, so its characters
    // wrap like the rest.
    const uint64_t checksum = body.checksum();
    body.put('=');
    body.putNumber(checksum, false);
    cursor += body.length();
    *cursor++ = '\n';
    *cursor = '\0';
    return static_cast<size_t>(cursor - out);
}
