// The keys of the NKS chunk maps.
//
// Each key is a MsgPackKeyValuePairDefinition: a name, a value type and
// whether the key is required. The keys of one chunk type are the values of
// one property class (a SmartEnum type), registered in the order in which the
// chunk writes them. The definitions are static objects in NKS_Key, made at
// program load and never changed; a chunk holds one of them as the handle of
// its key set.
//
// Thread contract: see SmartEnum (the lists fill once, under call_once).
#pragma once

#include "ZentrixFrame/SmartEnum.h"

class MsgPackKeyValuePairDefinition : public SmartEnum {
public:
    enum Type : int { Int = 0, Bool = 1, Float = 2, String = 3, Array = 4 };

    MsgPackKeyValuePairDefinition(int type, std::string name, bool required);

    int getType() const { return type; }
    // For types 0 to 3 the chunk's required-key check enforces it; array keys
    // are checked by their chunk type's own rules.
    bool isRequired() const { return required; }

    // The key set of this definition's class (its SmartEnum values, which are
    // all definitions of that class), and a key of it by name or null.
    const std::vector<SmartEnum*>& keys() { return getValues(); }
    MsgPackKeyValuePairDefinition* findKey(const std::string& name);
    static MsgPackKeyValuePairDefinition* key(SmartEnum* value) {
        return static_cast<MsgPackKeyValuePairDefinition*>(value);
    }

private:
    int type;
    bool required;
};

class SoundInfoChunkProperty : public MsgPackKeyValuePairDefinition {
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    void populate() override;
};

class ParameterAssignmetChunkProperty : public MsgPackKeyValuePairDefinition {
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    void populate() override;
};

class ControllerAssignmetChunkProperty : public MsgPackKeyValuePairDefinition {
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    void populate() override;
};

class PluginInfoChunkProperty : public MsgPackKeyValuePairDefinition {
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    void populate() override;
};

// The key definitions, by chunk. "name" exists twice, as two definitions of
// two classes; "UUID" and "uuid" are two keys.
namespace NKS_Key {
namespace SoundInfo {
extern SoundInfoChunkProperty author;      // "author", string
extern SoundInfoChunkProperty name;        // "name", string, required
extern SoundInfoChunkProperty comment;     // "comment", string
extern SoundInfoChunkProperty vendor;      // "vendor", string, required
extern SoundInfoChunkProperty deviceType;  // "deviceType", string, required
extern SoundInfoChunkProperty UUID;        // "UUID", string
extern SoundInfoChunkProperty uuid;        // "uuid", string
extern SoundInfoChunkProperty bankchain;   // "bankchain", array, required
extern SoundInfoChunkProperty types;       // "types", array
extern SoundInfoChunkProperty modes;       // "modes", array
}  // namespace SoundInfo
namespace ParameterAssignment {
extern ParameterAssignmetChunkProperty id;        // "id", int
extern ParameterAssignmetChunkProperty name;      // "name", string, required
extern ParameterAssignmetChunkProperty section;   // "section", string
extern ParameterAssignmetChunkProperty autoname;  // "autoname", bool
extern ParameterAssignmetChunkProperty vflag;     // "vflag", bool
}  // namespace ParameterAssignment
namespace ControllerAssignment {
extern ControllerAssignmetChunkProperty ni8;  // "ni8", array, required
}
namespace PluginInfo {
extern PluginInfoChunkProperty vstMagic;  // "VST.magic", int: the plug-in's four-character code
}
}  // namespace NKS_Key
