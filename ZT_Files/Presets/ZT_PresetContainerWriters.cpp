#include "ZT_Files/Presets/ZT_PresetContainerWriters.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <plist/plist.h>

namespace ZT_PresetContainers {

namespace {

void putBig(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void putLittle(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void putText(std::vector<uint8_t>& out, std::string_view text) {
    for (char c : text) out.push_back(uint8_t(c));
}

}  // namespace

std::vector<uint8_t> makeFxpProgram(int32_t pluginID, int32_t pluginVersion,
                                    const std::string& programName, std::string_view chunk,
                                    int32_t numParams) {
    std::vector<uint8_t> out;
    out.reserve(60 + chunk.size());
    putText(out, "CcnK");
    putBig(out, uint32_t(52 + chunk.size()));
    putText(out, "FPCh");
    putBig(out, 1);
    putBig(out, uint32_t(pluginID));
    putBig(out, uint32_t(pluginVersion));
    putBig(out, uint32_t(numParams));
    char name[28] = {};
    std::memcpy(name, programName.data(), std::min<size_t>(programName.size(), 27));
    out.insert(out.end(), name, name + 28);
    putBig(out, uint32_t(chunk.size()));
    putText(out, chunk);
    return out;
}

std::vector<uint8_t> makeVstPreset(const std::string& classID, std::string_view componentState) {
    std::vector<uint8_t> out;
    putText(out, "VST3");
    putLittle(out, 1, 4);
    std::string id = classID.substr(0, 32);
    id.resize(32, '0');
    putText(out, id);
    const uint64_t dataStart = 48;
    const uint64_t listOffset = dataStart + componentState.size();
    putLittle(out, listOffset, 8);
    putText(out, componentState);
    putText(out, "List");
    putLittle(out, 1, 4);
    putText(out, "Comp");
    putLittle(out, dataStart, 8);
    putLittle(out, componentState.size(), 8);
    return out;
}

std::vector<uint8_t> makeAuPreset(int32_t type, int32_t subtype, int32_t manufacturer,
                                  const std::string& name, std::string_view state) {
    struct Free {
        void operator()(plist_t node) const { plist_free(node); }
    };
    std::unique_ptr<void, Free> root(plist_new_dict());
    plist_dict_set_item(root.get(), "data", plist_new_data(nullptr, 0));
    plist_dict_set_item(root.get(), "manufacturer", plist_new_uint(uint32_t(manufacturer)));
    plist_dict_set_item(root.get(), "name", plist_new_string(name.c_str()));
    plist_dict_set_item(root.get(), "subtype", plist_new_uint(uint32_t(subtype)));
    plist_dict_set_item(root.get(), "type", plist_new_uint(uint32_t(type)));
    plist_dict_set_item(root.get(), "version", plist_new_uint(0));
    plist_dict_set_item(root.get(), "ZT_STATE", plist_new_data(state.data(), state.size()));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::vector<uint8_t> out;
    if (xml) {
        out.assign(xml, xml + length);
        plist_to_xml_free(xml);
    }
    return out;
}

}  // namespace ZT_PresetContainers
