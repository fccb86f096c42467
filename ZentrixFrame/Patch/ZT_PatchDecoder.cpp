#include "ZentrixFrame/Patch/ZT_PatchDecoder.h"

#include "ZentrixFrame/Patch/ZT_PatchCodec.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace ZT_PatchCodec;

namespace {

// Codes 1 to 32 are skipped anywhere in a body (line breaks, blanks).
bool isSkippedInBody(unsigned char c) {
    return c >= 1 && c <= 32;
}
bool isAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int clampToInt(uint64_t v) {
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

// A marker must have at least this many characters behind it.
constexpr size_t kMinCharsAfterMarker = 50;

}  // namespace

// The text proper and the forward-only cursors over it.
struct ZT_PatchDecoder::Text {
    const unsigned char* t = nullptr;
    size_t length = 0;

    // First position at or after x holding c (length when none). Answers
    // from the last scan while the queries move forward.
    struct Finder {
        unsigned char c;
        size_t from = 0, found = 0;
        bool have = false;
        size_t next(const Text& text, size_t x) {
            if (have && x >= from && x <= found) return found;
            size_t y = x;
            while (y < text.length && text.t[y] != c) ++y;
            from = x, found = y, have = true;
            return y;
        }
    };
    // Sum of the codes above 32 in [0, x).
    struct Sum {
        size_t position = 0;
        uint64_t sum = 0;
        uint64_t upTo(const Text& text, size_t x) {
            if (x < position) position = 0, sum = 0;
            for (; position < x; ++position) {
                if (text.t[position] > 32) sum += text.t[position];
            }
            return sum;
        }
    };
    Finder question{'?'}, equals{'='};
    Sum sumAtQuestion, sumAtEquals;

    // Next "$$$$" at or after x that has enough text behind it; length when
    // there is none.
    size_t nextMarker(size_t x) const {
        if (length < kMinCharsAfterMarker + 1) return length;
        const size_t limit = length - kMinCharsAfterMarker;
        for (size_t p = x; p < limit; ++p) {
            if (t[p] == '$' && p + 4 <= length && std::memcmp(t + p, kSectionMarker, 4) == 0) {
                return p;
            }
        }
        return length;
    }
};

ZT_PatchDecoder::Status ZT_PatchDecoder::decode(const char* text, size_t length) {
    m_size = 0;
    if (text == nullptr) return Status::NoSection;
    const void* nul = std::memchr(text, 0, length);
    Text view;
    view.t = reinterpret_cast<const unsigned char*>(text);
    view.length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length;

    Status result = Status::NoSection;
    bool decoded = false;
    for (size_t marker = view.nextMarker(0); marker < view.length;) {
        const size_t next = view.nextMarker(marker + 1);
        // A marker whose body lies behind the next marker leaves that body
        // to the next one (a stray "$$$$" in front of a section).
        const size_t question = view.question.next(view, marker + 4);
        if (question < view.length && next < question) {
            marker = next;
            continue;
        }
        const Status s = decodeSection(view, marker);
        if (s == Status::Decoded) {
            std::swap(m_bytes, m_spare);
            m_size = m_spareSize;
            decoded = true;
        }
        result = s;
        marker = next;
    }
    return decoded ? Status::Decoded : result;
}

ZT_PatchDecoder::Status ZT_PatchDecoder::decodeSection(Text& text, size_t marker) {
    const unsigned char* t = text.t;
    const size_t length = text.length;

    // "$$$$" and the byte total.
    size_t p = marker + 4;
    while (p < length && (t[p] == ' ' || t[p] == '\t')) ++p;
    bool negative = false;
    if (p < length && t[p] == '-') negative = true, ++p;
    uint64_t total = 0;
    bool anyDigit = false;
    for (; p < length && isAsciiDigit(t[p]); ++p) {
        anyDigit = true;
        total = std::min<uint64_t>(total * 10 + (t[p] - '0'), uint64_t{1} << 40);
    }
    if (!anyDigit || negative || total == 0) {
        ZT_STD::printv("couldn't determine max size of compressed binary chunk.../n");
        return Status::BadByteTotal;
    }
    if (total > static_cast<uint64_t>(kMaxByteTotal)) {
        ZT_STD::printv("Horribly big number for binary chunk: %d/n", clampToInt(total));
        return Status::ByteTotalTooBig;
    }

    // The body runs from the first '?' to the first '=' after it.
    const size_t question = text.question.next(text, p);
    if (question >= length) return Status::NoBody;
    const size_t equals = text.equals.next(text, question + 1);
    if (equals >= length) return Status::NoBody;

    // Checksum: the codes above 32 from the '?' (63) up to the '=', compared
    // with as many characters after the '=' (blanks skipped) as it has digits.
    const uint64_t sum =
        text.sumAtEquals.upTo(text, equals) - text.sumAtQuestion.upTo(text, question);
    char digits[24];
    int count = 0;
    for (uint64_t v = sum; count == 0 || v != 0; v /= 10)
        digits[count++] = static_cast<char>('0' + v % 10);
    size_t q = equals + 1;
    for (int i = count - 1; i >= 0; --i) {
        while (q < length && isSkippedInBody(t[q])) ++q;
        if (q >= length || t[q] != static_cast<unsigned char>(digits[i])) {
            ZT_STD::printv("Checksum mismatch: %d\n", clampToInt(sum));
            return Status::ChecksumMismatch;
        }
        ++q;
    }
    return decodeBody(text, question + 1, equals, static_cast<size_t>(total));
}

ZT_PatchDecoder::Status ZT_PatchDecoder::decodeBody(const Text& text, size_t start, size_t equals,
                                                    size_t byteTotal) {
    const unsigned char* t = text.t;

    // Header: groups of nibble letters; 2 letters make a reference byte, 8 a
    // reference long, other lengths are dropped. References a body uses but
    // its header lacks read as zero.
    uint8_t longs[kReferenceLongCount][4] = {};
    uint8_t bytes[kReferenceByteCount] = {};
    int longCount = 0, byteCount = 0;
    unsigned group[16];
    int letters = 0;
    size_t p = start;
    for (;;) {
        if (p >= equals) {
            ZT_STD::printv("reached EOF too early!");
            return Status::BadHeader;
        }
        const unsigned char c = t[p++];
        if (isSkippedInBody(c)) continue;
        if (c > '`') {
            if (letters == 15) return Status::BadHeader;  // a group reaching 16 letters
            group[letters++] = c - 'a';
            continue;
        }
        if (letters == 2) {
            if (byteCount == kReferenceByteCount) {
                ZT_STD::printv("more than 26 reference bytes!");
                return Status::BadHeader;
            }
            bytes[byteCount++] = static_cast<uint8_t>((group[0] << 4) + group[1]);
        } else if (letters == 8) {
            if (longCount == kReferenceLongCount) {
                ZT_STD::printv("more than 10 reference longs!");
                return Status::BadHeader;
            }
            for (int i = 0; i < 4; ++i) {
                longs[longCount][i] = static_cast<uint8_t>((group[2 * i] << 4) + group[2 * i + 1]);
            }
            ++longCount;
        }
        letters = 0;
        if (c == '!') break;
    }

    // Data elements up to the '=', never more than the declared total.
    if (m_spare.size() < byteTotal) m_spare.resize(byteTotal);
    uint8_t* out = m_spare.data();
    size_t produced = 0;
    auto overrun = [&](size_t at) {
        ZT_STD::printv("BUG! - bytesExpanded > maxBytes %d : %d at %d of %d/n",
                       clampToInt(byteTotal), clampToInt(at), clampToInt(equals),
                       clampToInt(text.length));
        return Status::Overrun;
    };
    for (;;) {
        while (p < equals && isSkippedInBody(t[p])) ++p;
        if (p >= equals) break;
        if (produced == byteTotal) return overrun(p);
        const unsigned char c = t[p];
        const uint8_t* element;
        size_t size;
        uint8_t literal;
        if (c >= 'A' && c <= 'Z') {
            element = &bytes[c - 'A'], size = 1, ++p;
        } else if (c >= 'a' && c <= 'p') {
            ++p;
            while (p < equals && isSkippedInBody(t[p])) ++p;
            if (p >= equals) {
                ZT_STD::printv("literal byte cut off at %d in binary chunk section", clampToInt(p));
                return Status::BadElement;
            }
            literal = static_cast<uint8_t>(((c - 'a') << 4) + (t[p] - 'a'));
            element = &literal, size = 1, ++p;
        } else if (c >= 'q' && c <= 'z') {
            element = longs[c - 'q'], size = 4, ++p;
        } else if (c < 'A') {
            ZT_STD::printv("BUG! - Number identifier omitted by previous action/n");
            return Status::BadElement;
        } else {
            ++p;  // '[' to '`' and codes above 'z' are ignored
            continue;
        }
        // Repeat count: digits, blanks between them skipped. Saturates just
        // above the total, which is enough to refuse it.
        uint64_t repeats = 0;
        for (;;) {
            size_t d = p;
            while (d < equals && isSkippedInBody(t[d])) ++d;
            if (d >= equals || !isAsciiDigit(t[d])) break;
            repeats = std::min<uint64_t>(repeats * 10 + (t[d] - '0'), byteTotal + 1);
            p = d + 1;
        }
        const uint64_t copies = repeats + 1;
        if (copies * size > byteTotal - produced) return overrun(p);
        if (size == 1) {
            std::memset(out + produced, *element, copies);
            produced += copies;
        } else {
            for (uint64_t i = 0; i < copies; ++i, produced += 4)
                std::memcpy(out + produced, element, 4);
        }
    }
    m_spareSize = produced;
    return Status::Decoded;
}
