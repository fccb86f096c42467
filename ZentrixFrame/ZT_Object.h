// ZT_Object: the base of every framework object, engine and editor alike.
//
// Objects hold no references to each other for notification. Each one
// registers with one ZT_ObjectHost, which keeps its type mask, and talks to
// the others by small integer messages (ZT_Messages.h) that the host
// delivers synchronously to every registered object whose mask matches.
//
// Thread contract: construction, setHost and destruction on the main thread
// (they change the host's registry, which takes no lock). sendMessage runs
// on the caller's thread; a few engine messages (82, 83) are sent from the
// audio thread while rendering, which is safe because the set of engine
// objects is fixed between engage and destruction.
#pragma once

#include <cstdint>

class ZT_ObjectHost;

class ZT_Object {
public:
    explicit ZT_Object(ZT_ObjectHost* host = nullptr);
    virtual ~ZT_Object();
    ZT_Object(const ZT_Object&) = delete;
    ZT_Object& operator=(const ZT_Object&) = delete;

    // Leaves the current host (if any) and registers with `host` (if not
    // none). Setting the same host again moves the object to the end of the
    // registry.
    virtual void setHost(ZT_ObjectHost* host);

    // Broadcasts through the host with this object as sender; answers the
    // number of registered objects after delivery, 0 without a host.
    virtual int32_t sendMessage(uint32_t typeMask, int32_t id, int32_t argument, void* data);

    // Base handling: 0 forgets the host; 33 answers the sender directly with
    // id = argument and argument 33. Everything else is ignored.
    virtual void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data);

    virtual const char* getClassName() const { return "Object"; }

    ZT_ObjectHost* getHost() const { return m_host; }
    uint32_t getTypeMask() const { return m_typeMask; }
    // Takes effect for broadcasts only when the object (re-)registers.
    void setTypeMask(uint32_t mask) { m_typeMask = mask; }
    void addTypeBits(uint32_t bits) { m_typeMask |= bits; }
    bool hasTypeBits(uint32_t bits) const { return (m_typeMask & bits) != 0; }

protected:
    uint32_t m_typeMask = 0;
    ZT_ObjectHost* m_host = nullptr;

    friend class ZT_ObjectHost;
};
