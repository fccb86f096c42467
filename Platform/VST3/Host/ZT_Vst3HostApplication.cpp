#include "Platform/VST3/Host/ZT_Vst3HostApplication.h"

#include "Platform/VST3/ZT_Vst3Message.h"
#include "Platform/VST3/ZT_Vst3String.h"

namespace ZT_Vst3 {

HostApplication::HostApplication(std::string name)
    : m_name(std::move(name)), m_face(&Bind::kHostApplication<HostApplication>, this) {
    addFace(IHostApplication::iid, &m_face);
}

tresult HostApplication::getName(TChar* name) {
    if (name == nullptr) return kInvalidArgument;
    copyUtf16(m_name, name, 128);
    return kResultOk;
}

tresult HostApplication::createInstance(const char8* cid, const char8* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    Object* made = nullptr;
    if (IMessage::iid.matches(cid))
        made = new Message;
    else if (IAttributeList::iid.matches(cid))
        made = new AttributeList;
    if (made == nullptr) return kNoInterface;
    const tresult r = made->queryInterface(iid, obj);
    made->release();
    return r;
}

HostComponentHandler::HostComponentHandler()
    : m_face(&Bind::kComponentHandler<HostComponentHandler>, this) {
    addFace(IComponentHandler::iid, &m_face);
}

tresult HostComponentHandler::beginEdit(ParamID id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_edits.push_back({EditKind::Begin, id, 0.0});
    return kResultOk;
}

tresult HostComponentHandler::performEdit(ParamID id, ParamValue v) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_edits.push_back({EditKind::Perform, id, v});
    return kResultOk;
}

tresult HostComponentHandler::endEdit(ParamID id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_edits.push_back({EditKind::End, id, 0.0});
    return kResultOk;
}

tresult HostComponentHandler::restartComponent(int32 flags) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_restartFlags |= flags;
    ++m_restartCalls;
    return kResultOk;
}

std::vector<HostComponentHandler::Edit> HostComponentHandler::takeEdits() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_edits, {});
}

int32 HostComponentHandler::takeRestartFlags() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_restartFlags, 0);
}

int32 HostComponentHandler::restartCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restartCalls;
}

}  // namespace ZT_Vst3
