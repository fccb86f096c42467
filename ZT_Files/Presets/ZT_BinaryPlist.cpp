// Layout read here: the 8-byte header, the objects, the offset table, and a
// 32-byte trailer (6 unused bytes, the offset width, the reference width,
// then big-endian 64-bit: object count, top object, offset-table offset).
// An object begins with a marker byte: high nibble the type (1 integer of
// 2^n bytes, 5 ASCII string, 6 UTF-16 string, 13 dictionary), low nibble the
// count, 15 meaning "an integer object with the count follows".
#include "ZT_Files/Presets/ZT_BinaryPlist.h"

#include <cstring>
#include <string>
#include <vector>

namespace ZT_BinaryPlist {

namespace {

constexpr size_t kHeader = 8;
constexpr size_t kTrailer = 32;

uint64_t bigEndian(const uint8_t* at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v = v << 8 | at[i];
    return v;
}

class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    bool open() {
        if (m_size < kHeader + kTrailer + 1) return false;
        const uint8_t* t = m_bytes + m_size - kTrailer;
        m_offsetWidth = t[6];
        m_referenceWidth = t[7];
        m_objects = bigEndian(t + 8, 8);
        m_top = bigEndian(t + 16, 8);
        m_tableOffset = bigEndian(t + 24, 8);
        if (m_offsetWidth < 1 || m_offsetWidth > 8 || m_referenceWidth < 1 ||
            m_referenceWidth > 8) {
            return false;
        }
        const uint64_t tableEnd = m_size - kTrailer;
        if (m_tableOffset < kHeader || m_tableOffset >= tableEnd) return false;
        if (m_objects == 0 || m_objects > (tableEnd - m_tableOffset) / m_offsetWidth) return false;
        return m_top < m_objects;
    }

    // The position of object `index` inside the object area, or 0.
    uint64_t objectAt(uint64_t index) const {
        if (index >= m_objects) return 0;
        const uint64_t at =
            bigEndian(m_bytes + m_tableOffset + index * m_offsetWidth, m_offsetWidth);
        return at >= kHeader && at < m_tableOffset ? at : 0;
    }

    // An integer object at `at` (its marker included); `next` is behind it.
    std::optional<int64_t> integerAt(uint64_t at, uint64_t* next = nullptr) const {
        if (at == 0 || at >= m_tableOffset) return std::nullopt;
        const uint8_t marker = m_bytes[at];
        if (marker >> 4 != 0x1 || (marker & 0xF) > 3) return std::nullopt;
        const uint64_t width = uint64_t(1) << (marker & 0xF);
        if (width > m_tableOffset - at - 1) return std::nullopt;
        const uint64_t raw = bigEndian(m_bytes + at + 1, size_t(width));
        if (next) *next = at + 1 + width;
        // 8-byte integers are signed (two's complement), narrower ones
        // unsigned: the cast gives both.
        return int64_t(raw);
    }

    // Count and first content byte of a counted object (string, dictionary).
    bool counted(uint64_t at, uint8_t type, uint64_t& count, uint64_t& content) const {
        if (at == 0 || at >= m_tableOffset || m_bytes[at] >> 4 != type) return false;
        count = m_bytes[at] & 0xF;
        content = at + 1;
        if (count == 0xF) {
            const std::optional<int64_t> n = integerAt(at + 1, &content);
            if (!n || *n < 0) return false;
            count = uint64_t(*n);
        }
        return content <= m_tableOffset;
    }

    bool keyEquals(uint64_t index, std::string_view key) const {
        const uint64_t at = objectAt(index);
        uint64_t count = 0, content = 0;
        if (counted(at, 0x5, count, content)) {
            return count == key.size() && count <= m_tableOffset - content &&
                   std::memcmp(m_bytes + content, key.data(), key.size()) == 0;
        }
        if (counted(at, 0x6, count, content)) {
            if (count != key.size() || count > (m_tableOffset - content) / 2) return false;
            for (size_t i = 0; i < count; ++i) {
                if (bigEndian(m_bytes + content + 2 * i, 2) != uint8_t(key[i])) return false;
            }
            return true;
        }
        return false;
    }

    std::optional<int64_t> lookUp(std::string_view key) const {
        uint64_t count = 0, references = 0;
        if (!counted(objectAt(m_top), 0xD, count, references)) return std::nullopt;
        if (count > m_objects || 2 * count * m_referenceWidth > m_tableOffset - references) {
            return std::nullopt;
        }
        for (uint64_t k = 0; k < count; ++k) {
            const uint64_t keyIndex =
                bigEndian(m_bytes + references + k * m_referenceWidth, m_referenceWidth);
            if (!keyEquals(keyIndex, key)) continue;
            const uint64_t valueIndex =
                bigEndian(m_bytes + references + (count + k) * m_referenceWidth, m_referenceWidth);
            return integerAt(objectAt(valueIndex));
        }
        return std::nullopt;
    }

    // The walk of the gate: every container's references, counted as
    // libplist will expand them.
    bool walk(std::string& why) const {
        struct Step {
            uint64_t index;
            int depth;
        };
        std::vector<Step> stack{{m_top, 0}};
        uint64_t elements = 0;
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            if (++elements > kMaxElements) {
                why = "more than " + std::to_string(kMaxElements) + " elements";
                return false;
            }
            if (step.depth > kMaxDepth) {
                why = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
                return false;
            }
            const uint64_t at = objectAt(step.index);
            if (at == 0) {
                why = "an object outside the list";
                return false;
            }
            const uint8_t type = m_bytes[at] >> 4;
            // Arrays, sets and dictionaries (two references per entry).
            if (type != 0xA && type != 0xC && type != 0xD) continue;
            uint64_t count = 0, references = 0;
            if (!counted(at, type, count, references)) {
                why = "a broken container";
                return false;
            }
            const uint64_t perEntry = type == 0xD ? 2 : 1;
            if (count > (m_tableOffset - references) / (perEntry * m_referenceWidth)) {
                why = "a container larger than the list";
                return false;
            }
            // Everything stacked is still to be counted: the stack never
            // holds more than the limit allows.
            if (elements + stack.size() + count * perEntry > kMaxElements) {
                why = "more than " + std::to_string(kMaxElements) + " elements";
                return false;
            }
            for (uint64_t k = 0; k < count * perEntry; ++k) {
                const uint64_t index =
                    bigEndian(m_bytes + references + k * m_referenceWidth, m_referenceWidth);
                if (index >= m_objects) {
                    why = "a reference outside the list";
                    return false;
                }
                stack.push_back({index, step.depth + 1});
            }
        }
        return true;
    }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_offsetWidth = 0, m_referenceWidth = 0;
    uint64_t m_objects = 0, m_top = 0, m_tableOffset = 0;
};

}  // namespace

bool isBinary(const uint8_t* bytes, size_t size) {
    return bytes && size >= kHeader && std::memcmp(bytes, "bplist00", kHeader) == 0;
}

bool shapeWithinLimits(const uint8_t* bytes, size_t size, std::string& why) {
    if (!isBinary(bytes, size)) {
        why = "not a binary property list";
        return false;
    }
    Reader reader(bytes, size);
    if (!reader.open()) {
        why = "a broken binary property list";
        return false;
    }
    return reader.walk(why);
}

std::optional<int64_t> topLevelInteger(const uint8_t* bytes, size_t size, std::string_view key) {
    if (!isBinary(bytes, size)) return std::nullopt;
    Reader reader(bytes, size);
    if (!reader.open()) return std::nullopt;
    return reader.lookUp(key);
}

}  // namespace ZT_BinaryPlist
