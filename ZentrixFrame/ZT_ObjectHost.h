// ZT_ObjectHost: the registry of live objects of one engine ("AudioHost") or
// one editor, and the router of their integer messages.
//
// Entries live in one flat array in registration order (a removal moves the
// last entry into the gap), each with the type mask the object had when it
// registered. A broadcast is a linear scan with one mask test and one
// virtual call per match, and allocates nothing.
//
// Removal during a broadcast: a removal that moved the last entry into an
// already visited place would make the running broadcast skip that object.
// While any broadcast runs, a removal therefore only empties its entry (the
// scan passes over empty entries); the array is compacted, last entry into
// each gap, when the outermost broadcast returns. Every object registered
// when a broadcast reaches its place receives it exactly once, and objects
// registered during a broadcast receive it too.
//
// Thread contract: the host takes no lock. registerObject and
// unregisterObject run on the main thread (engage, editor set-up,
// destruction). broadcast runs on the caller's thread, the audio thread
// included; the engine's set of objects is fixed between engage and
// destruction, so an audio-thread broadcast never races a registration.
#pragma once

#include <cstdint>

class ZT_Object;

class ZT_ObjectHost {
public:
    struct Entry {
        ZT_Object* object;
        uint32_t typeMask;  // copied from the object when it registered
    };

    static constexpr int32_t kInitialCapacity = 256;
    // The registry stops growing at this capacity; later registrations are
    // refused rather than written past the array.
    static constexpr int32_t kCapacityLimit = 100000;

    // Room for `initialCapacity` entries from the start (at least 2); an
    // editor's host starts with 10,000, so that building its controls does
    // not grow the registry step by step.
    explicit ZT_ObjectHost(int32_t initialCapacity = kInitialCapacity);
    // Tells every object still registered that the host is gone (id 0, data
    // = this host), logs each by name, then frees the registry. The objects
    // themselves are not destroyed.
    virtual ~ZT_ObjectHost();
    ZT_ObjectHost(const ZT_ObjectHost&) = delete;
    ZT_ObjectHost& operator=(const ZT_ObjectHost&) = delete;

    // Appends an entry for the object with its current type mask; answers
    // the new count. No duplicate check. Refused at the capacity limit:
    // the count stays, the object's host becomes none.
    virtual int32_t registerObject(ZT_Object* object);
    // Removes the object's first entry if there is one; always sets the
    // object's host to none.
    virtual void unregisterObject(ZT_Object* object);
    // Calls receiveMessage on every registered object whose stored mask
    // shares a bit with `typeMask` (0 = all), except the sender. Answers the
    // number of registered objects after delivery.
    virtual int32_t broadcast(ZT_Object* sender, uint32_t typeMask, int32_t id, int32_t argument,
                              void* data);

    int32_t getCount() const { return m_count; }
    int32_t getCapacity() const { return m_capacity; }
    const char* getName() const { return m_name; }
    void setName(const char* name);
    // The registered objects in registry order (test and diagnostics aid);
    // entries emptied by a removal during a broadcast are skipped.
    ZT_Object* getObject(int32_t index) const;

private:
    void compact();

    Entry* m_entries = nullptr;
    int32_t m_count = 0;  // live entries
    int32_t m_used = 0;   // entries in use, emptied ones included
    int32_t m_capacity = 0;
    int32_t m_broadcastDepth = 0;
    bool m_hasGaps = false;
    char m_name[32] = {};
};
