// NKS_Data: the in-memory model of one NKS preset: its sound info, its
// controller pages, its plug-in id and the plug-in's own state bytes.
//
// A plain value, owned by whoever builds it (preset decoder, NKS export,
// audio manager); NKS_File reads into it and writes from it. After a failed
// read it keeps what was read before the failure; callers discard it.
//
// Thread contract: one thread at a time; never the audio thread.
#pragma once

#include "ZT_Files/NKS/ControllerAssignmentChunk.h"
#include "ZT_Files/NKS/PluginInfoChunk.h"
#include "ZT_Files/NKS/SoundInfoChunk.h"

#include <cstdint>
#include <memory>
#include <string>

class NKS_Data {
public:
    NKS_Data();
    virtual ~NKS_Data();

    // Sets a string key of the sound info (ValueTypeException for any other
    // definition).
    virtual void setSoundInfoValue(MsgPackKeyValuePairDefinition* definition,
                                   const std::string& value);
    // Appends to the bank chain while it holds fewer than 3 entries; later
    // entries are ignored.
    virtual void addBankChainEntry(const std::string& entry);
    // Index above 2 throws IndexOutOfBoundsException "max index is 2"; an
    // index from 0 below the count replaces that entry; any other index
    // (at or above the count, or negative) appends.
    virtual void setBankChainEntry(const std::string& entry, int index);
    virtual void addMode(const std::string& mode);
    virtual void addType(const std::string& type);
    virtual void addType(const std::string& type, const std::string& subtype);
    // Replaces the state by a copy of `size` bytes.
    virtual void setPluginState(const void* bytes, uint64_t size);
    // Replaces the state by `size` new bytes for the caller to fill.
    virtual uint8_t* allocatePluginState(uint64_t size);

    SoundInfoChunk soundInfo;
    ControllerAssignmentChunk controllerAssignments;
    PluginInfoChunk pluginInfo;
    std::unique_ptr<uint8_t[]> pluginState;
    uint64_t pluginStateSize = 0;
};
