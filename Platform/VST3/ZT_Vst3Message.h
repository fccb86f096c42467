// Attribute lists and messages: the keyed values that travel between a
// component and its controller (IConnectionPoint::notify) and that a host
// attaches to a state stream (IStreamAttributes).
//
// Thread contract: main thread, like the connection and state calls that use
// them; one list is not shared between threads without a lock of the user's.
#pragma once

#include "Platform/VST3/ZT_Vst3Bindings.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace ZT_Vst3 {

// A message our plug-ins answer in place, for a host of ours that asks (the
// render host): IConnectionPoint::notify with this identifier sets the
// message's int attribute kLostMidiEventsCount to the number of MIDI events
// the instance's engine lost for a full event buffer since it was made.
inline constexpr const char* kLostMidiEventsMessage = "LostMidiEvents";
inline constexpr const char* kLostMidiEventsCount = "count";

class AttributeList : public Object {
public:
    using AttrID = IAttributeList::AttrID;

    AttributeList();
    IAttributeList* face() { return &m_face; }

    // IAttributeList. A null key answers kInvalidArgument; reading a key
    // that is missing or holds another type answers kResultFalse.
    tresult setInt(AttrID id, int64 value);
    tresult getInt(AttrID id, int64& value);
    tresult setFloat(AttrID id, double value);
    tresult getFloat(AttrID id, double& value);
    // Strings are NUL-terminated UTF-16. getString copies at most
    // sizeInBytes / 2 units including the NUL (truncating).
    tresult setString(AttrID id, const TChar* string);
    tresult getString(AttrID id, TChar* string, uint32 sizeInBytes);
    // The stored bytes stay owned by the list and valid until the key is
    // set again or the list goes.
    tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes);
    tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes);

    // UTF-8 convenience for our own code.
    void setText(const std::string& id, std::string_view utf8);
    std::size_t size() const { return m_values.size(); }

private:
    using Value = std::variant<int64, double, std::u16string, std::vector<uint8>>;
    std::map<std::string, Value, std::less<>> m_values;
    Face<IAttributeList> m_face;
};

class Message : public Object {
public:
    Message();
    ~Message() override;
    IMessage* face() { return &m_face; }

    // Null until an identifier was set.
    FIDString getMessageID();
    void setMessageID(FIDString id);
    // Owned by the message; no reference is added.
    IAttributeList* getAttributes() { return m_attributes->face(); }
    AttributeList& attributes() { return *m_attributes; }

private:
    std::string m_id;
    bool m_hasId = false;
    AttributeList* m_attributes;
    Face<IMessage> m_face;
};

}  // namespace ZT_Vst3
