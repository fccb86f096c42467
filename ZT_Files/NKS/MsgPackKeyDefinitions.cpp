#include "ZT_Files/NKS/MsgPackKeyDefinitions.h"

#include <initializer_list>

MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition(int type, std::string name,
                                                             bool required)
    : SmartEnum(std::move(name)), type(type), required(required) {}

MsgPackKeyValuePairDefinition* MsgPackKeyValuePairDefinition::findKey(const std::string& name) {
    // Each populate below registers only definitions of its own class.
    return key(findByName(name));
}

// Defined in table order, in this one file, so that they are made in that
// order at load. Nothing may use them from another file's static
// initialisation.
namespace NKS_Key {
namespace SoundInfo {
SoundInfoChunkProperty author(MsgPackKeyValuePairDefinition::String, "author", false);
SoundInfoChunkProperty name(MsgPackKeyValuePairDefinition::String, "name", true);
SoundInfoChunkProperty comment(MsgPackKeyValuePairDefinition::String, "comment", false);
SoundInfoChunkProperty vendor(MsgPackKeyValuePairDefinition::String, "vendor", true);
SoundInfoChunkProperty deviceType(MsgPackKeyValuePairDefinition::String, "deviceType", true);
SoundInfoChunkProperty UUID(MsgPackKeyValuePairDefinition::String, "UUID", false);
SoundInfoChunkProperty uuid(MsgPackKeyValuePairDefinition::String, "uuid", false);
SoundInfoChunkProperty bankchain(MsgPackKeyValuePairDefinition::Array, "bankchain", true);
SoundInfoChunkProperty types(MsgPackKeyValuePairDefinition::Array, "types", false);
SoundInfoChunkProperty modes(MsgPackKeyValuePairDefinition::Array, "modes", false);
}  // namespace SoundInfo
namespace ParameterAssignment {
ParameterAssignmetChunkProperty id(MsgPackKeyValuePairDefinition::Int, "id", false);
ParameterAssignmetChunkProperty name(MsgPackKeyValuePairDefinition::String, "name", true);
ParameterAssignmetChunkProperty section(MsgPackKeyValuePairDefinition::String, "section", false);
ParameterAssignmetChunkProperty autoname(MsgPackKeyValuePairDefinition::Bool, "autoname", false);
ParameterAssignmetChunkProperty vflag(MsgPackKeyValuePairDefinition::Bool, "vflag", false);
}  // namespace ParameterAssignment
namespace ControllerAssignment {
ControllerAssignmetChunkProperty ni8(MsgPackKeyValuePairDefinition::Array, "ni8", true);
}
namespace PluginInfo {
PluginInfoChunkProperty vstMagic(MsgPackKeyValuePairDefinition::Int, "VST.magic", false);
}
}  // namespace NKS_Key

// Inside these members `name` is SmartEnum's, so the keys are qualified.
void SoundInfoChunkProperty::populate() {
    namespace K = NKS_Key::SoundInfo;
    for (SmartEnum* k : std::initializer_list<SmartEnum*>{
             &K::author, &K::name, &K::comment, &K::vendor, &K::deviceType, &K::UUID, &K::uuid,
             &K::bankchain, &K::types, &K::modes}) {
        registerValue(k);
    }
}

void ParameterAssignmetChunkProperty::populate() {
    namespace K = NKS_Key::ParameterAssignment;
    for (SmartEnum* k : std::initializer_list<SmartEnum*>{&K::id, &K::name, &K::section,
                                                          &K::autoname, &K::vflag}) {
        registerValue(k);
    }
}

void ControllerAssignmetChunkProperty::populate() {
    registerValue(&NKS_Key::ControllerAssignment::ni8);
}

void PluginInfoChunkProperty::populate() {
    registerValue(&NKS_Key::PluginInfo::vstMagic);
}
