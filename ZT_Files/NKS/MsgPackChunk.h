// MsgPackChunk: one MessagePack map of an NKS file ("NISI", "NICA", "PLID")
// or one controller slot inside "NICA", as typed key/value properties.
//
// The keys a chunk accepts are the key set of one definition class
// (MsgPackKeyDefinitions.h). Scalar keys (int, bool, float, string) become
// properties; array keys are kept by each chunk type in members of its own.
// Writing puts the keys in registration order, whatever order they were set
// in; reading visits a map's keys in byte order and drops values whose type
// does not match their key. Everything outside the accepted forms
// (MsgPackForms.h) fails with msgpack-c's "parse error".
//
// Errors: ValueTypeException (wrong type, null or unknown definition),
// ValueNotSetException (missing required key), msgpack-c's parse_error and
// type_error (map is not a map, key is not a string, integer beyond 32 bits,
// bytes end inside the map). Properties set before an exception stay.
//
// Thread contract: a chunk belongs to one NKS_Data on one thread; never the
// audio thread.
#pragma once

#include "ZT_Files/NKS/MsgPackKeyDefinitions.h"

#include <msgpack/object_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One set key of a chunk. Only the field of the definition's type is set.
struct MsgPackProperty {
    explicit MsgPackProperty(MsgPackKeyValuePairDefinition* definition) : definition(definition) {}

    // Each stores the value when the definition has that type and throws
    // ValueTypeException otherwise.
    void setIntValue(int32_t value);
    void setBoolValue(bool value);
    void setFloatValue(float value);
    void setStringValue(const std::string& value);

    MsgPackKeyValuePairDefinition* definition;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    bool boolValue = false;
    std::string stringValue;
};

class MsgPackChunk {
public:
    // `keySet`: any definition of the chunk's property class (not owned).
    explicit MsgPackChunk(MsgPackKeyValuePairDefinition* keySet) : keySet(keySet) {}
    virtual ~MsgPackChunk();

    // Appends the chunk's map to `out`; returns the number of bytes appended.
    virtual size_t pack(std::string& out) = 0;
    // The chunk type's own rules, run after the required-key check.
    virtual bool validate() = 0;
    // The definition under which a nested map may be read; null in every
    // NKS chunk type.
    virtual MsgPackKeyValuePairDefinition* getSubChunkDefinition(const std::string& key) = 0;
    // Reads an array-valued key into the chunk type's own members.
    virtual bool unpackArray(const std::string& key, const msgpack::object& array) = 0;

    // Set or add a property. A null definition throws "def = NULL", one that
    // is not of this chunk's key set "def key \"%s\" not known".
    void setIntValue(MsgPackKeyValuePairDefinition* definition, int32_t value);
    void setBoolValue(MsgPackKeyValuePairDefinition* definition, bool value);
    void setFloatValue(MsgPackKeyValuePairDefinition* definition, float value);
    void setStringValue(MsgPackKeyValuePairDefinition* definition, const std::string& value);

    // The property of a key, or null when it is not set.
    const MsgPackProperty* findProperty(const MsgPackKeyValuePairDefinition* definition) const;
    const std::vector<MsgPackProperty>& getProperties() const { return properties; }
    MsgPackKeyValuePairDefinition* getKeySet() const { return keySet; }

    // Required-key check, then validate.
    bool doValidateState();

    // Appends the scalar properties (no map header) in registration order;
    // returns the bytes appended.
    size_t packProperties(std::string& out);
    static void packStringArray(const std::vector<std::string>& strings, std::string& out);

    // Reads a decoded map into the chunk.
    void parseMap(const msgpack::object& map);
    // Decodes the first MessagePack object of the `size` bytes, reads it as
    // the chunk's map and validates the chunk. Bytes after the object are
    // ignored; bytes that end inside it read as nil (not a map: type_error).
    void unpack(const uint8_t* bytes, size_t size);

protected:
    // A map of exactly the scalar properties: the whole layout of a chunk
    // without array keys. Returns the bytes appended.
    size_t packPropertyMap(std::string& out);

    MsgPackKeyValuePairDefinition* keySet;
    std::vector<MsgPackProperty> properties;  // in the order keys were first set

private:
    template <typename Store>
    void setValue(MsgPackKeyValuePairDefinition* definition, Store store);
};
