// SoundInfoChunk: the "NISI" map of an NKS file, the preset's name, vendor,
// device type, bank chain, types and modes.
//
// Written as one map: the scalar keys in registration order, then
// "bankchain" (array of strings), "types" (array of one- or two-string
// arrays) and "modes" (array of strings); "types" and "modes" only when not
// empty. Writing and reading both require "name", "vendor", "deviceType" and
// a non-empty first bank-chain entry.
//
// Thread contract: as MsgPackChunk.
#pragma once

#include "ZT_Files/NKS/MsgPackChunk.h"

class SoundInfoChunk : public MsgPackChunk {
public:
    SoundInfoChunk();

    size_t pack(std::string& out) override;
    // Throws ValueNotSetException when the bank chain has no first entry or
    // that entry is empty; true otherwise.
    bool validate() override;
    MsgPackKeyValuePairDefinition* getSubChunkDefinition(const std::string& key) override;
    bool unpackArray(const std::string& key, const msgpack::object& array) override;

    std::vector<std::string> bankChain;
    std::vector<std::vector<std::string>> types;  // each: type, optional sub-type
    std::vector<std::string> modes;
};
