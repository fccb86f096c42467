/*
 * Handles the plug-in id map, which holds plain properties only: packing goes straight to the base
 * class, and arrays or nested definitions are declined for every key.
 */
#include "ZT_Files/NKS/PluginInfoChunk.h"

PluginInfoChunk::PluginInfoChunk() : MsgPackChunk(&NKS_Key::PluginInfo::vstMagic) {}

size_t PluginInfoChunk::pack(std::string& out) {
    return packPropertyMap(out);
}

bool PluginInfoChunk::validate() {
    return findProperty(&NKS_Key::PluginInfo::vstMagic) != nullptr;
}

MsgPackKeyValuePairDefinition* PluginInfoChunk::getSubChunkDefinition(const std::string&) {
    return nullptr;
}

bool PluginInfoChunk::unpackArray(const std::string&, const msgpack::object&) {
    return false;
}
