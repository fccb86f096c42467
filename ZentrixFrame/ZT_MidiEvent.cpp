/*
 * Turns an event into bytes and back, one 32-bit word at a time; write and read must keep the same
 * word order, since no value but the marker's is checked.
 */
#include "ZentrixFrame/ZT_MidiEvent.h"

#include <bit>
#include <istream>
#include <ostream>
#include <sstream>

namespace {

void putWord(std::ostream& out, uint32_t word) {
    // Shifts fix the byte order on any host: 999 (0x3E7) goes out as E7 03 00 00.
    const char bytes[4] = {char(word & 0xFF), char((word >> 8) & 0xFF), char((word >> 16) & 0xFF),
                           char(word >> 24)};
    out.write(bytes, 4);
}

bool getWord(std::istream& in, uint32_t& word) {
    // Unsigned, so a byte of 0x80 or more is not sign-extended into the higher bits.
    unsigned char bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), 4)) return false;
    word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
    return true;
}

}  // namespace

int32_t ZT_MidiEvent::getSerializedSize() {
    std::ostringstream stream;
    write(stream);
    return int32_t(stream.str().size());
}

void ZT_MidiEvent::write(std::ostream& out) {
    putWord(out, kMarker);
    putWord(out, uint32_t(type));
    putWord(out, uint32_t(id));
    putWord(out, std::bit_cast<uint32_t>(field1));
    putWord(out, std::bit_cast<uint32_t>(field2));
    putWord(out, timestamp);
}

void ZT_MidiEvent::read(std::istream& in) {
    uint32_t marker = 0;
    // Nothing is put back: a wrong marker leaves the stream four bytes further on.
    if (!getWord(in, marker) || marker != kMarker) return;
    uint32_t words[5];
    for (uint32_t& w : words) {
        if (!getWord(in, w)) return;
    }
    id = int32_t(words[1]);
    field1 = std::bit_cast<float>(words[2]);
    field2 = std::bit_cast<float>(words[3]);
    timestamp = words[4];
    type = int32_t(words[0]);
}
