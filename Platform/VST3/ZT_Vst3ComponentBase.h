// What a component and an edit controller share: the host context given to
// initialize, and the connection point through which the two halves of a
// plug-in exchange messages when they are separate objects.
//
// A class that is both component and controller (one object answering
// IComponent and IEditController) inherits this once: AudioEffect and
// EditController derive from it virtually. Such a class must override
// initialize and terminate itself, calling both bases' versions, since each
// base adds its own steps.
//
// Thread contract: main thread (initialize, terminate, connect, disconnect,
// notify and the messages they carry).
#pragma once

#include "Platform/VST3/ZT_Vst3Bindings.h"

namespace ZT_Vst3 {

class ComponentBase : public virtual Object {
public:
    // Keeps the context with a reference; kResultFalse when one is already
    // held (a second initialize).
    virtual tresult initialize(FUnknown* context);
    // Releases the context and disconnects from the peer.
    virtual tresult terminate();

    // IConnectionPoint. connect keeps the peer with a reference (kResultFalse
    // while another is held, kInvalidArgument for null); disconnect lets go
    // of that peer only.
    virtual tresult connect(IConnectionPoint* other);
    virtual tresult disconnect(IConnectionPoint* other);
    // Messages from the peer; kResultFalse (not handled) unless overridden.
    virtual tresult notify(IMessage* message);

    FUnknown* hostContext() const { return m_hostContext.get(); }
    IConnectionPoint* peer() const { return m_peer.get(); }

    // A new message: the host's (IHostApplication::createInstance) when it
    // offers one, else one of ours.
    Ptr<IMessage> allocateMessage();
    // Sends to the peer; kResultFalse without a peer.
    tresult sendMessage(IMessage* message);

protected:
    ComponentBase();
    ~ComponentBase() override;
    // Registers the IConnectionPoint face; derived classes call it after
    // their own faces so that FUnknown stands for their main interface.
    void offerConnectionPoint() { addFace(IConnectionPoint::iid, &m_connectionFace); }

private:
    Ptr<FUnknown> m_hostContext;
    Ptr<IConnectionPoint> m_peer;
    Face<IConnectionPoint> m_connectionFace;
};

}  // namespace ZT_Vst3
