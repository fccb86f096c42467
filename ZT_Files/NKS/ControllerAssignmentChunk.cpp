#include "ZT_Files/NKS/ControllerAssignmentChunk.h"

#include "ZT_Files/NKS/MsgPackForms.h"
#include "ZT_Files/NKS/ZT_Exception.h"
#include "ZentrixFrame/ZT_Log.h"

#include <msgpack.hpp>

namespace {

IndexOutOfBoundsException slotIndexError(size_t index) {
    return IndexOutOfBoundsException(formatMessage(
        "Error: index %d out of bounds, only 8 params exist", static_cast<int>(index)));
}

}  // namespace

ParameterAssignmetChunk::ParameterAssignmetChunk()
    : MsgPackChunk(&NKS_Key::ParameterAssignment::id) {
    setStringValue(&NKS_Key::ParameterAssignment::name, "unassigned");
}

size_t ParameterAssignmetChunk::pack(std::string& out) {
    return packPropertyMap(out);
}

MsgPackKeyValuePairDefinition* ParameterAssignmetChunk::getSubChunkDefinition(const std::string&) {
    return nullptr;
}

bool ParameterAssignmetChunk::unpackArray(const std::string&, const msgpack::object&) {
    return true;
}

ControllerAssignmentChunk::ControllerAssignmentChunk()
    : MsgPackChunk(&NKS_Key::ControllerAssignment::ni8) {}

size_t ControllerAssignmentChunk::pack(std::string& out) {
    doValidateState();
    for (const std::vector<ParameterAssignmetChunk>& page : pages) {
        if (page.size() > slotsPerPage) throw slotIndexError(slotsPerPage);
    }
    const size_t start = out.size();
    MsgPackForms::packMapHeader(out, 1);
    MsgPackForms::packString(out, NKS_Key::ControllerAssignment::ni8.getName());
    MsgPackForms::packArrayHeader(out, pages.size());
    for (std::vector<ParameterAssignmetChunk>& page : pages) {
        MsgPackForms::packArrayHeader(out, slotsPerPage);
        for (ParameterAssignmetChunk& slot : page) slot.pack(out);
        // A short page read from a file: its header says 8, so pad it.
        for (size_t j = page.size(); j < slotsPerPage; ++j) ParameterAssignmetChunk().pack(out);
    }
    return out.size() - start;
}

bool ControllerAssignmentChunk::validate() {
    if (pages.empty()) throw ValueNotSetException("no pages!");
    for (std::vector<ParameterAssignmetChunk>& page : pages) {
        // Sectioned slots are compared with the previous sectioned slot of
        // the same page; slots without a section do not break a run.
        std::string previousSection;
        for (ParameterAssignmetChunk& slot : page) {
            if (!slot.doValidateState()) return false;
            const MsgPackProperty* section =
                slot.findProperty(&NKS_Key::ParameterAssignment::section);
            if (section == nullptr) continue;
            if (!previousSection.empty() && previousSection == section->stringValue) {
                throw NotStandardConformException(formatMessage(
                    "Two controllers with same section name \"%s\" next to each other, on the "
                    "same page. NI really doesn't like that.. Death by snu snu!!",
                    section->stringValue.c_str()));
            }
            previousSection = section->stringValue;
        }
    }
    return true;
}

MsgPackKeyValuePairDefinition* ControllerAssignmentChunk::getSubChunkDefinition(
    const std::string&) {
    return nullptr;
}

bool ControllerAssignmentChunk::unpackArray(const std::string& key, const msgpack::object& array) {
    if (key != NKS_Key::ControllerAssignment::ni8.getName()) return true;
    for (uint32_t i = 0; i < array.via.array.size; ++i) {
        const msgpack::object& page = array.via.array.ptr[i];
        if (page.type != msgpack::type::ARRAY) throw msgpack::type_error();
        std::vector<ParameterAssignmetChunk>& slots = pages.emplace_back();
        // Slots after the eighth are ignored.
        for (uint32_t j = 0; j < page.via.array.size && j < slotsPerPage; ++j) {
            ParameterAssignmetChunk slot;
            slot.parseMap(page.via.array.ptr[j]);
            slots.push_back(std::move(slot));
        }
    }
    return true;
}

void ControllerAssignmentChunk::buildFromLayout(
    const std::vector<ZT_ControllerLayoutPage>& layout) {
    namespace K = NKS_Key::ParameterAssignment;
    keySet = &NKS_Key::ControllerAssignment::ni8;
    properties.clear();
    pages.clear();
    for (size_t p = 0; p < layout.size(); ++p) {
        const ZT_ControllerLayoutPage& page = layout[p];
        pages.emplace_back(slotsPerPage);
        size_t j = 0;  // one running slot index over all sections of the page
        for (const ZT_ControllerLayoutPageSection& layoutSection : page.sections) {
            // The section's name goes to its first linked place.
            bool firstInSection = true;
            for (const ZT_ControllerLayoutParameter& place : layoutSection.parameters) {
                if (p >= pages.size()) {
                    throw IndexOutOfBoundsException(
                        formatMessage("Error: index %d out of bounds, only %d pages exist",
                                      static_cast<int>(p), static_cast<int>(pages.size())));
                }
                if (j >= slotsPerPage) {
                    ZT_STD::printv("Too many param on page %d, param %d", static_cast<int>(p),
                                   static_cast<int>(j));
                    throw slotIndexError(j);
                }
                ParameterAssignmetChunk& slot = pages[p][j];
                if (place.isLinked()) {
                    slot.setIntValue(&K::id, static_cast<int32_t>(place.value));
                    slot.setStringValue(&K::name, place.name);
                    if (firstInSection) {
                        slot.setStringValue(&K::section, layoutSection.name);
                        firstInSection = false;
                    }
                    slot.setBoolValue(&K::autoname, false);
                    slot.setBoolValue(&K::vflag, false);
                    ZT_STD::printv("added %s to section %s on page %s", place.name.c_str(),
                                   layoutSection.name.c_str(), page.name.c_str());
                } else {
                    slot.setStringValue(&K::name, "unset");
                    slot.setBoolValue(&K::autoname, false);
                    slot.setBoolValue(&K::vflag, false);
                    ZT_STD::printv("added empty controller slot section %s on page %s",
                                   layoutSection.name.c_str(), page.name.c_str());
                }
                ++j;
            }
        }
    }
}
