// The MessagePack forms that NKS chunk maps are written and read with.
//
// The chunks use the MessagePack of before byte arrays, extension types and
// 8-bit-length strings existed, which is what NKS files are read with.
// Written are fixed/16/32-bit maps and arrays, fixed/16/32-bit strings (never
// 0xd9), the smallest integer form, bools and 32-bit floats; accepted besides
// are nil, every integer form and 64-bit floats. Today's msgpack-c writes 0xd9
// strings and turns integral floats into integers, and reads every form, so
// these functions put the forms around it: msgpack-c's packer writes the
// forms that agree, and its unpacker only ever sees bytes that
// acceptedObjectLength has walked.
//
// Thread contract: any thread but the audio thread (appends allocate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace MsgPackForms {

// Each appends one form to `out`.
void packMapHeader(std::string& out, size_t entries);
void packArrayHeader(std::string& out, size_t elements);
void packString(std::string& out, std::string_view text);
void packInt(std::string& out, int32_t value);
void packBool(std::string& out, bool value);
void packFloat(std::string& out, float value);

// Walks the first MessagePack object of `bytes` header by header, without
// building it. Returns its length, or 0 when the bytes end before it is
// complete. Throws msgpack-c's parse_error ("parse error") at the first header
// of a form that is not accepted (0xc1, 0xc4 to 0xc9, 0xd4 to 0xd9).
//
// Because a complete object's element counts are backed by bytes that exist,
// handing those `length` bytes to msgpack-c's unpacker bounds what it
// allocates by the chunk's size, whatever counts a broken file announces.
size_t acceptedObjectLength(const uint8_t* bytes, size_t size);

}  // namespace MsgPackForms
