// Byte-level builders for NKS test files: RIFF containers whose sizes can
// lie, MessagePack maps written form by form, and a complete valid preset.
#pragma once

#include "ZT_Files/NKS/NKS_Data.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace NKSTest {

// Bytes from a list of byte values.
std::string bytes(std::initializer_list<int> values);
// "82 a4 6e ..." for failure messages.
std::string hex(const std::string& data);
// The same, 16 bytes a line, for golden files.
std::string hexLines(const std::string& data);

// The little-endian version word followed by the payload: a chunk body.
std::string versioned(uint32_t version, const std::string& payload);

struct RiffChunk {
    RiffChunk(std::string id, std::string body, std::optional<uint32_t> declaredSize = {})
        : id(std::move(id)), body(std::move(body)), declaredSize(declaredSize) {}
    std::string id;  // four characters
    std::string body;
    std::optional<uint32_t> declaredSize;  // written in place of body.size()
};
// "RIFF", the size, the form type, then each chunk with its pad byte.
std::string riffFile(const std::string& form, const std::vector<RiffChunk>& chunks,
                     std::optional<uint32_t> declaredRiffSize = std::nullopt);

// MessagePack maps of the four chunks of a small valid preset, written with
// the chunk code's own forms.
std::string soundInfoMap();
std::string controllerMap();
std::string pluginInfoMap();
// The chunks of that preset, in file order, with version 1 and the given
// state.
std::vector<RiffChunk> validChunks(const std::string& state = "#pgm=Init\nstate");

// Fills `data` with every kind of value the chunks carry.
void fillExample(NKS_Data& data);

// Unpacks `data`, MessagePack bytes, into `chunk`.
void unpack(MsgPackChunk& chunk, const std::string& data);
// `text` as a packed MessagePack string (short: test tables are full of them).
std::string s(const std::string& text);

}  // namespace NKSTest
