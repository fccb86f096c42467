/*
 * Ties an object's lifetime to its registration with one host: the constructor and setHost
 * register, the destructor and setHost unregister, and messages pass through that host.
 */
#include "ZentrixFrame/ZT_Object.h"

#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

ZT_Object::ZT_Object(ZT_ObjectHost* host) : m_host(host) {
    if (host) host->registerObject(this);
}

ZT_Object::~ZT_Object() {
    if (m_host) m_host->unregisterObject(this);
}

void ZT_Object::setHost(ZT_ObjectHost* host) {
    ZT_AssertNotInRender();
    // Goes first, because unregisterObject clears m_host; registerObject may clear it again when
    // it refuses the object.
    if (m_host) m_host->unregisterObject(this);
    m_host = host;
    if (host) host->registerObject(this);
}

int32_t ZT_Object::sendMessage(uint32_t typeMask, int32_t id, int32_t argument, void* data) {
    if (!m_host) return 0;
    return m_host->broadcast(this, typeMask, id, argument, data);
}

void ZT_Object::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    switch (id) {
        case ZT_Message_HostGone:
            // From here on the destructor leaves the departed host alone.
            m_host = nullptr;
            break;
        case ZT_Message_Reply:
            // A request broadcast without a sender has nobody to answer.
            if (sender) sender->receiveMessage(this, argument, ZT_Message_Reply, data);
            break;
        default:
            break;
    }
}
