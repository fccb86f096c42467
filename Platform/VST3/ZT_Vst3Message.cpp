/*
 * Keeps typed values under string keys in one map, and wraps such a list together with an
 * identifier to form a message. Each setter stores its own alternative of the variant, and the
 * matching getter checks for that alternative before it writes to the caller's output. A message
 * creates its list on construction and releases its reference on destruction.
 */
#include "Platform/VST3/ZT_Vst3Message.h"

#include "Platform/VST3/ZT_Vst3String.h"

namespace ZT_Vst3 {

AttributeList::AttributeList() : m_face(&Bind::kAttributeList<AttributeList>, this) {
    addFace(IAttributeList::iid, &m_face);
}

tresult AttributeList::setInt(AttrID id, int64 value) {
    if (id == nullptr) return kInvalidArgument;
    // Replaces whatever the key held, whatever its type: after setFloat on the same key, getInt
    // answers kResultFalse.
    m_values[id] = value;
    return kResultOk;
}

tresult AttributeList::getInt(AttrID id, int64& value) {
    if (id == nullptr) return kInvalidArgument;
    // The map's transparent comparator lets the key be looked up as a view, without building a
    // std::string.
    auto it = m_values.find(std::string_view(id));
    if (it == m_values.end() || !std::holds_alternative<int64>(it->second)) return kResultFalse;
    value = std::get<int64>(it->second);
    return kResultOk;
}

tresult AttributeList::setFloat(AttrID id, double value) {
    if (id == nullptr) return kInvalidArgument;
    m_values[id] = value;
    return kResultOk;
}

tresult AttributeList::getFloat(AttrID id, double& value) {
    if (id == nullptr) return kInvalidArgument;
    auto it = m_values.find(std::string_view(id));
    if (it == m_values.end() || !std::holds_alternative<double>(it->second)) return kResultFalse;
    value = std::get<double>(it->second);
    return kResultOk;
}

tresult AttributeList::setString(AttrID id, const TChar* string) {
    if (id == nullptr || string == nullptr) return kInvalidArgument;
    m_values[id] = std::u16string(string);
    return kResultOk;
}

tresult AttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes) {
    if (id == nullptr || string == nullptr || sizeInBytes < sizeof(TChar)) return kInvalidArgument;
    auto it = m_values.find(std::string_view(id));
    if (it == m_values.end() || !std::holds_alternative<std::u16string>(it->second))
        return kResultFalse;
    // The capacity is passed in units, rounded down: 7 bytes give 3 units, so two plus the NUL.
    copyUtf16(std::u16string_view(std::get<std::u16string>(it->second)), string,
              sizeInBytes / sizeof(TChar));
    return kResultOk;
}

tresult AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes) {
    if (id == nullptr || (data == nullptr && sizeInBytes > 0)) return kInvalidArgument;
    const auto* p = static_cast<const uint8*>(data);
    // A null pointer with size 0 stores an empty vector, so the key exists and getBinary succeeds
    // with size 0.
    m_values[id] = std::vector<uint8>(p, p + sizeInBytes);
    return kResultOk;
}

tresult AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes) {
    if (id == nullptr) return kInvalidArgument;
    auto it = m_values.find(std::string_view(id));
    if (it == m_values.end() || !std::holds_alternative<std::vector<uint8>>(it->second))
        return kResultFalse;
    const auto& bytes = std::get<std::vector<uint8>>(it->second);
    // Points into the stored vector without copying. Map nodes stay put, so setting other keys
    // does not move these bytes.
    data = bytes.data();
    sizeInBytes = static_cast<uint32>(bytes.size());
    return kResultOk;
}

void AttributeList::setText(const std::string& id, std::string_view utf8) {
    // Stored as UTF-16, the same alternative setString uses, so getString can read it.
    m_values[id] = toUtf16(utf8);
}

Message::Message() : m_attributes(new AttributeList), m_face(&Bind::kMessage<Message>, this) {
    addFace(IMessage::iid, &m_face);
}

Message::~Message() {
    m_attributes->release();
}

FIDString Message::getMessageID() {
    return m_hasId ? m_id.c_str() : nullptr;
}

void Message::setMessageID(FIDString id) {
    // The flag tells an empty identifier from none, since m_id is empty in both cases; passing
    // null returns the message to having none.
    m_hasId = id != nullptr;
    m_id = id ? id : "";
}

}  // namespace ZT_Vst3
