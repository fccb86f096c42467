// ZT_Serializable: an object that writes itself to a byte stream and reads
// itself back. The streams are plain binary iostreams; values are written
// as native little-endian words.
//
// Thread contract: whatever the object's own contract says; the streams
// allocate, so never on the audio thread.
#pragma once

#include <cstdint>
#include <iosfwd>

class ZT_Serializable {
public:
    virtual ~ZT_Serializable() = default;
    // Bytes that write() produces.
    virtual int32_t getSerializedSize() = 0;
    virtual void write(std::ostream& out) = 0;
    virtual void read(std::istream& in) = 0;
};
