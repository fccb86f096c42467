#include "ZT_Files/NKS/MsgPackForms.h"

#include <msgpack.hpp>

#include <algorithm>
#include <cstring>

namespace MsgPackForms {
namespace {

struct StringSink {
    std::string& out;
    void write(const char* bytes, size_t n) { out.append(bytes, n); }
};

void appendBigEndian(std::string& out, uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

uint64_t readBigEndian(const uint8_t* bytes, int n) {
    uint64_t value = 0;
    for (int i = 0; i < n; ++i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

void packMapHeader(std::string& out, size_t entries) {
    StringSink sink{out};
    msgpack::packer<StringSink>(sink).pack_map(static_cast<uint32_t>(entries));
}

void packArrayHeader(std::string& out, size_t elements) {
    StringSink sink{out};
    msgpack::packer<StringSink>(sink).pack_array(static_cast<uint32_t>(elements));
}

void packString(std::string& out, std::string_view text) {
    // msgpack-c would write 0xd9 for 32 to 255 bytes; the header is ours.
    const size_t n = text.size();
    if (n <= 31) {
        out.push_back(static_cast<char>(0xa0 | n));
    } else if (n <= 0xffff) {
        out.push_back(static_cast<char>(0xda));
        appendBigEndian(out, n, 2);
    } else {
        out.push_back(static_cast<char>(0xdb));
        appendBigEndian(out, n, 4);
    }
    StringSink sink{out};
    msgpack::packer<StringSink>(sink).pack_str_body(text.data(), static_cast<uint32_t>(n));
}

void packInt(std::string& out, int32_t value) {
    // pack_int32 picks the smallest form, the one NKS readers expect.
    StringSink sink{out};
    msgpack::packer<StringSink>(sink).pack_int32(value);
}

void packBool(std::string& out, bool value) {
    StringSink sink{out};
    msgpack::packer<StringSink> packer(sink);
    if (value) {
        packer.pack_true();
    } else {
        packer.pack_false();
    }
}

void packFloat(std::string& out, float value) {
    // msgpack-c's pack_float writes 2.0f as the integer 2, which a float key
    // would then drop on reading; always 0xca and the IEEE bits.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    out.push_back(static_cast<char>(0xca));
    appendBigEndian(out, bits, 4);
}

namespace {

// How the objects with the headers 0xc0 to 0xdf continue: a fixed payload,
// or a big-endian field of `bytes` bytes holding a string's byte length, an
// array's element count or a map's pair count.
enum class Field : uint8_t { none, stringLength, arrayCount, mapCount, refused };
struct Form {
    Field field;
    uint8_t bytes;  // payload size for Field::none, else the field's size
};
constexpr Form formAfter0xc0[32] = {
    {Field::none, 0},         {Field::refused, 0},    {Field::none, 0},
    {Field::none, 0},         {Field::refused, 0},    {Field::refused, 0},  // c0-c5
    {Field::refused, 0},      {Field::refused, 0},    {Field::refused, 0},
    {Field::refused, 0},      {Field::none, 4},       {Field::none, 8},  // c6-cb
    {Field::none, 1},         {Field::none, 2},       {Field::none, 4},
    {Field::none, 8},         {Field::none, 1},       {Field::none, 2},  // cc-d1
    {Field::none, 4},         {Field::none, 8},       {Field::refused, 0},
    {Field::refused, 0},      {Field::refused, 0},    {Field::refused, 0},  // d2-d7
    {Field::refused, 0},      {Field::refused, 0},    {Field::stringLength, 2},
    {Field::stringLength, 4}, {Field::arrayCount, 2}, {Field::arrayCount, 4},  // d8-dd
    {Field::mapCount, 2},     {Field::mapCount, 4},                            // de-df
};

}  // namespace

size_t acceptedObjectLength(const uint8_t* bytes, size_t size) {
    // Objects still to be walked. One header can announce 2 x (2^32 - 1)
    // more; the count is held below 2^62 so that it cannot wrap (a count that
    // large can never be met by the bytes anyway).
    constexpr uint64_t pendingLimit = uint64_t(1) << 62;
    uint64_t pending = 1;
    size_t pos = 0;
    while (pending > 0) {
        if (pos >= size) return 0;
        const uint8_t header = bytes[pos++];
        --pending;
        uint64_t payload = 0;   // bytes after the header and its field
        uint64_t children = 0;  // objects nested in this one
        if (header <= 0x7f || header >= 0xe0) {
            // positive or negative fixint
        } else if (header <= 0x8f) {
            children = 2 * uint64_t(header & 0x0f);
        } else if (header <= 0x9f) {
            children = header & 0x0f;
        } else if (header <= 0xbf) {
            payload = header & 0x1f;
        } else {
            const Form form = formAfter0xc0[header - 0xc0];
            if (form.field == Field::refused) throw msgpack::parse_error("parse error");
            if (form.field == Field::none) {
                payload = form.bytes;
            } else {
                if (size - pos < form.bytes) return 0;
                const uint64_t value = readBigEndian(bytes + pos, form.bytes);
                pos += form.bytes;
                if (form.field == Field::stringLength) payload = value;
                if (form.field == Field::arrayCount) children = value;
                if (form.field == Field::mapCount) children = 2 * value;
            }
        }
        if (payload > size - pos) return 0;
        pos += payload;
        pending = std::min(pending + children, pendingLimit);
    }
    return pos;
}

}  // namespace MsgPackForms
