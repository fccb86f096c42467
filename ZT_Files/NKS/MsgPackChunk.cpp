#include "ZT_Files/NKS/MsgPackChunk.h"

#include "ZT_Files/NKS/MsgPackForms.h"
#include "ZT_Files/NKS/ZT_Exception.h"
#include "ZentrixFrame/ZT_Log.h"

#include <msgpack.hpp>

#include <algorithm>
#include <limits>
#include <map>

namespace {

void requirePropertyType(const MsgPackProperty& property, int type, const char* format) {
    if (property.definition->getType() != type) {
        throw ValueTypeException(formatMessage(format, property.definition->getName().c_str()));
    }
}

}  // namespace

void MsgPackProperty::setIntValue(int32_t value) {
    requirePropertyType(*this, MsgPackKeyValuePairDefinition::Int,
                        "Error: setIntValue \"%s\" is not a int property ");
    intValue = value;
}

void MsgPackProperty::setBoolValue(bool value) {
    requirePropertyType(*this, MsgPackKeyValuePairDefinition::Bool,
                        "Error: setBoolValue \"%s\" is not a bool property ");
    boolValue = value;
}

void MsgPackProperty::setFloatValue(float value) {
    requirePropertyType(*this, MsgPackKeyValuePairDefinition::Float,
                        "Error: setFloatValue \"%s\" is not a float property ");
    floatValue = value;
}

void MsgPackProperty::setStringValue(const std::string& value) {
    requirePropertyType(*this, MsgPackKeyValuePairDefinition::String,
                        "Error: setStringValue \"%s\" is not a string property ");
    stringValue = value;
}

MsgPackChunk::~MsgPackChunk() = default;

template <typename Store>
void MsgPackChunk::setValue(MsgPackKeyValuePairDefinition* definition, Store store) {
    if (definition == nullptr) throw ValueTypeException("def = NULL");
    for (MsgPackProperty& property : properties) {
        if (property.definition == definition) {
            store(property);
            return;
        }
    }
    const std::vector<SmartEnum*>& keys = keySet->keys();
    if (std::find(keys.begin(), keys.end(), definition) == keys.end()) {
        throw ValueTypeException(
            formatMessage("def key \"%s\" not known", definition->getName().c_str()));
    }
    // Appended only once the type check has passed.
    MsgPackProperty property(definition);
    store(property);
    properties.push_back(std::move(property));
}

void MsgPackChunk::setIntValue(MsgPackKeyValuePairDefinition* definition, int32_t value) {
    setValue(definition, [value](MsgPackProperty& p) { p.setIntValue(value); });
}

void MsgPackChunk::setBoolValue(MsgPackKeyValuePairDefinition* definition, bool value) {
    setValue(definition, [value](MsgPackProperty& p) { p.setBoolValue(value); });
}

void MsgPackChunk::setFloatValue(MsgPackKeyValuePairDefinition* definition, float value) {
    setValue(definition, [value](MsgPackProperty& p) { p.setFloatValue(value); });
}

void MsgPackChunk::setStringValue(MsgPackKeyValuePairDefinition* definition,
                                  const std::string& value) {
    setValue(definition, [&value](MsgPackProperty& p) { p.setStringValue(value); });
}

const MsgPackProperty* MsgPackChunk::findProperty(
    const MsgPackKeyValuePairDefinition* definition) const {
    for (const MsgPackProperty& property : properties) {
        if (property.definition == definition) return &property;
    }
    return nullptr;
}

bool MsgPackChunk::doValidateState() {
    for (SmartEnum* value : keySet->keys()) {
        MsgPackKeyValuePairDefinition* key = MsgPackKeyValuePairDefinition::key(value);
        if (key->isRequired() && key->getType() != MsgPackKeyValuePairDefinition::Array &&
            findProperty(key) == nullptr) {
            throw ValueNotSetException(
                formatMessage("Error! doValidateState missing required property \"%s\"\n\n",
                              key->getName().c_str()));
        }
    }
    return validate();
}

size_t MsgPackChunk::packProperties(std::string& out) {
    const size_t start = out.size();
    for (SmartEnum* value : keySet->keys()) {
        MsgPackKeyValuePairDefinition* key = MsgPackKeyValuePairDefinition::key(value);
        const MsgPackProperty* property = findProperty(key);
        if (property == nullptr || key->getType() == MsgPackKeyValuePairDefinition::Array) continue;
        MsgPackForms::packString(out, key->getName());
        switch (key->getType()) {
            case MsgPackKeyValuePairDefinition::Int:
                MsgPackForms::packInt(out, property->intValue);
                break;
            case MsgPackKeyValuePairDefinition::Bool:
                MsgPackForms::packBool(out, property->boolValue);
                break;
            case MsgPackKeyValuePairDefinition::Float:
                MsgPackForms::packFloat(out, property->floatValue);
                break;
            default:
                MsgPackForms::packString(out, property->stringValue);
                break;
        }
    }
    return out.size() - start;
}

size_t MsgPackChunk::packPropertyMap(std::string& out) {
    const size_t start = out.size();
    // Array keys never become properties, so every property is written.
    MsgPackForms::packMapHeader(out, properties.size());
    packProperties(out);
    return out.size() - start;
}

void MsgPackChunk::packStringArray(const std::vector<std::string>& strings, std::string& out) {
    MsgPackForms::packArrayHeader(out, strings.size());
    for (const std::string& s : strings) MsgPackForms::packString(out, s);
}

void MsgPackChunk::parseMap(const msgpack::object& map) {
    if (map.type != msgpack::type::MAP) throw msgpack::type_error();
    // Visit the keys in byte order; a key stored twice keeps its last value.
    std::map<std::string, const msgpack::object*> entries;
    for (uint32_t i = 0; i < map.via.map.size; ++i) {
        const msgpack::object_kv& kv = map.via.map.ptr[i];
        if (kv.key.type != msgpack::type::STR) throw msgpack::type_error();
        entries[std::string(kv.key.via.str.ptr, kv.key.via.str.size)] = &kv.val;
    }
    for (const auto& [name, value] : entries) {
        MsgPackKeyValuePairDefinition* key = keySet->findKey(name);
        if (key == nullptr) {
            ZT_STD::printv(
                "Error! MsgPackChunk::parseMap couldn't find definition for key \"%s\"\n",
                name.c_str());
            continue;
        }
        const int type = key->getType();
        switch (value->type) {
            case msgpack::type::BOOLEAN:
                if (type == MsgPackKeyValuePairDefinition::Bool) {
                    setBoolValue(key, value->via.boolean);
                }
                break;
            case msgpack::type::POSITIVE_INTEGER:
                if (value->via.u64 > uint64_t(std::numeric_limits<int32_t>::max())) {
                    throw msgpack::type_error();
                }
                if (type == MsgPackKeyValuePairDefinition::Int) {
                    setIntValue(key, static_cast<int32_t>(value->via.u64));
                }
                break;
            case msgpack::type::NEGATIVE_INTEGER:
                if (value->via.i64 < int64_t(std::numeric_limits<int32_t>::min())) {
                    throw msgpack::type_error();
                }
                if (type == MsgPackKeyValuePairDefinition::Int) {
                    setIntValue(key, static_cast<int32_t>(value->via.i64));
                }
                break;
            case msgpack::type::FLOAT32:
            case msgpack::type::FLOAT64:
                if (type == MsgPackKeyValuePairDefinition::Float) {
                    setFloatValue(key, static_cast<float>(value->via.f64));
                }
                break;
            case msgpack::type::STR:
                if (type == MsgPackKeyValuePairDefinition::String) {
                    setStringValue(key, std::string(value->via.str.ptr, value->via.str.size));
                }
                break;
            case msgpack::type::ARRAY:
                unpackArray(name, *value);
                break;
            case msgpack::type::MAP:
                if (getSubChunkDefinition(name) == nullptr) {
                    // The rest of this map, in key order, is not read.
                    ZT_STD::printv("Error! no subchunk defined for key %s", name.c_str());
                    return;
                }
                parseMap(*value);
                break;
            default:  // nil; byte arrays and extensions never get this far
                ZT_STD::printv("can't find property with matching type for name %s\n",
                               name.c_str());
                break;
        }
    }
}

void MsgPackChunk::unpack(const uint8_t* bytes, size_t size) {
    const size_t length = MsgPackForms::acceptedObjectLength(bytes, size);
    msgpack::object_handle handle;
    msgpack::object object;  // nil when the bytes end inside the object
    if (length > 0) {
        handle = msgpack::unpack(reinterpret_cast<const char*>(bytes), length);
        object = handle.get();
    }
    parseMap(object);
    doValidateState();
}
