// PluginInfoChunk: the "PLID" map of an NKS file, {"VST.magic": the
// plug-in's four-character code as a signed 32-bit integer}.
//
// Thread contract: as MsgPackChunk.
#pragma once

#include "ZT_Files/NKS/MsgPackChunk.h"

class PluginInfoChunk : public MsgPackChunk {
public:
    PluginInfoChunk();

    // Map header and properties; no validation.
    size_t pack(std::string& out) override;
    // True when "VST.magic" is set. Its result is not enforced: a "PLID"
    // without the key reads without an exception.
    bool validate() override;
    MsgPackKeyValuePairDefinition* getSubChunkDefinition(const std::string& key) override;
    bool unpackArray(const std::string& key, const msgpack::object& array) override;
};
