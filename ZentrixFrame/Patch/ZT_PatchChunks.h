// The chunks of a patch text's data section: one per complex parameter, in
// the order the writer met them, each a 16-byte header and the parameter's
// bytes, all integers little-endian:
//
//     0   magic 0x5A546263 ("ZTbc"; bytes 'c', 'b', 'T', 'Z')
//     4   data length n, signed 32-bit (the parameter's maximum)
//     8   bit pattern of the parameter's minimum (not read back)
//    12   bit pattern of the parameter's default (not read back)
//    16   n data bytes
//
// Chunks are found again by counting from the start of the chunk source: the
// decoded data section, or for an uncompressed state the bytes behind the
// text's terminating zero. A chunk written by a big-endian machine carries
// the magic byte-reversed and is converted in place when it is looked up.
//
// Thread contract: the patch reader's and writer's thread; the functions
// keep no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZT_PatchChunks {

constexpr uint32_t kMagic = 0x5A546263;
constexpr size_t kHeaderSize = 16;

// Writes one chunk at out (16 + length bytes) and returns its size.
size_t writeChunk(uint8_t* out, const void* data, int32_t length, float minimum,
                  float defaultValue);

struct Chunk {
    uint8_t* data = nullptr;
    int32_t length = 0;
};

// Finds chunk `index` (0-based) in source[0 .. size). A byte-reversed chunk
// found there is converted in place: its header words, and when
// reverseDataWords is set (the parameter's data are 32-bit words) every whole
// 32-bit word of its data. Chunks walked past are read, never changed, so
// each is converted once, by its own parameter's lookup.
// Fails, logging "FOUND INVALID BINARY CHUNK #<position in the walk>", when
// a chunk on the way has no magic, a negative length, or a header or data
// reaching past the end of the source.
bool findChunk(uint8_t* source, size_t size, int32_t index, bool reverseDataWords, Chunk& out);

struct Source {
    uint8_t* data = nullptr;
    size_t size = 0;
};

// The chunks a state carries uncompressed behind its text: from the next
// multiple of four after the text's terminating zero byte (counted from
// textStart, the first character after the meta block, or 0) to length.
// Empty when the text has no zero byte before length or nothing follows it.
Source uncompressedSource(char* text, size_t length, size_t textStart);

}  // namespace ZT_PatchChunks
