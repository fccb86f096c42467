// ControllerAssignmentChunk: the "NICA" map of an NKS file, pages of eight
// controller slots; ParameterAssignmetChunk: one slot.
//
// "NICA" is written as {"ni8": [page, ...]}, each page an array of exactly 8
// slot maps (header 0x98), each slot a map of its set keys ("id", "name",
// "section", "autoname", "vflag"). A page read from a file may hold fewer
// slots; it is written padded with "unassigned" slots, because the header
// always announces 8.
//
// Validation (on writing and reading): at least one page, every slot named,
// and no two sectioned slots in a row on one page with the same section name.
//
// Thread contract: as MsgPackChunk.
#pragma once

#include "ZT_Files/NKS/MsgPackChunk.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"

class ParameterAssignmetChunk : public MsgPackChunk {
public:
    // A new slot: "name" = "unassigned".
    ParameterAssignmetChunk();

    // Map header and properties; no validation.
    size_t pack(std::string& out) override;
    bool validate() override { return true; }
    MsgPackKeyValuePairDefinition* getSubChunkDefinition(const std::string& key) override;
    bool unpackArray(const std::string& key, const msgpack::object& array) override;
};

class ControllerAssignmentChunk : public MsgPackChunk {
public:
    static constexpr size_t slotsPerPage = 8;

    ControllerAssignmentChunk();

    size_t pack(std::string& out) override;
    // ValueNotSetException "no pages!"; NotStandardConformException for a
    // repeated section name; false when a slot's own check fails.
    bool validate() override;
    MsgPackKeyValuePairDefinition* getSubChunkDefinition(const std::string& key) override;
    bool unpackArray(const std::string& key, const msgpack::object& array) override;

    // Makes the chunk anew from the engine's controller layout: one page of
    // 8 slots per layout page, the places of its sections in order. More
    // than 8 places on a page throw IndexOutOfBoundsException (after a log
    // line); the pages built so far stay.
    void buildFromLayout(const std::vector<ZT_ControllerLayoutPage>& layout);

    std::vector<std::vector<ParameterAssignmetChunk>> pages;
};
