/*
 * Manages the two links of a plug-in half: the host context, held from initialize to terminate,
 * and the peer, held from connect to disconnect or terminate. Messages travel over the peer link:
 * allocateMessage supplies one and sendMessage hands it to the peer's notify. Both links hold
 * references, so each must be let go for the other side to be freed.
 */
#include "Platform/VST3/ZT_Vst3ComponentBase.h"

#include "Platform/VST3/ZT_Vst3Message.h"

namespace ZT_Vst3 {

ComponentBase::ComponentBase() : m_connectionFace(&Bind::kConnectionPoint<ComponentBase>, this) {}

ComponentBase::~ComponentBase() = default;

tresult ComponentBase::initialize(FUnknown* context) {
    if (m_hostContext) return kResultFalse;
    m_hostContext = Ptr<FUnknown>::share(context);
    return kResultOk;
}

tresult ComponentBase::terminate() {
    m_hostContext.reset();
    if (m_peer) {
        // Emptying m_peer before the call means a peer that calls disconnect back gets
        // kResultFalse instead of starting a second round, while the local reference keeps it
        // alive until its disconnect returns.
        Ptr<IConnectionPoint> peer = std::move(m_peer);
        peer->disconnect(&m_connectionFace);
    }
    return kResultOk;
}

tresult ComponentBase::connect(IConnectionPoint* other) {
    if (other == nullptr) return kInvalidArgument;
    if (m_peer) return kResultFalse;
    m_peer = Ptr<IConnectionPoint>::share(other);
    return kResultOk;
}

tresult ComponentBase::disconnect(IConnectionPoint* other) {
    if (!m_peer || other != m_peer.get()) return kResultFalse;
    m_peer.reset();
    return kResultOk;
}

tresult ComponentBase::notify(IMessage* message) {
    return message == nullptr ? kInvalidArgument : kResultFalse;
}

Ptr<IMessage> ComponentBase::allocateMessage() {
    if (auto host = Ptr<IHostApplication>::query(m_hostContext.get())) {
        void* obj = nullptr;
        if (host->createInstance(IMessage::iid.data(), IMessage::iid.data(), &obj) == kResultOk &&
            obj != nullptr)
            return Ptr<IMessage>::adopt(static_cast<IMessage*>(obj));
    }
    return Ptr<IMessage>::adopt((new Message)->face());
}

tresult ComponentBase::sendMessage(IMessage* message) {
    if (message == nullptr) return kInvalidArgument;
    if (!m_peer) return kResultFalse;
    return m_peer->notify(message);
}

}  // namespace ZT_Vst3
