// ZT_InterComObject "iCom": the inter-object text message queue between an
// engine and its editor.
//
// A message is an addressee list, a subject and a body, written as
//   \@addressee[,addressee...]\#subject\+body
// Engine to editor: postMessage formats the text into the next slot of a
// ring of 64 slots of 512 bytes; the editor's timer reads the count
// ("MSGqd") and takes the texts one by one through the complex parameter
// "iMSGt" (getParameterData (1)). Editor to engine: the editor sets the
// complex parameter "iMSG" (setParameterComplex (0)); the text is parsed at
// once and delivered: an addressee that is an object type name ("AudioMan",
// "AudioCircuit", ...) broadcasts message 8 to every object of that type,
// any other addressee is a module found by name, or "Preferences".
//
// A full ring drops its oldest waiting message for the new one (63 wait at
// most). A text that does not fit its 512-byte slot is cut to 511
// characters and logged; nothing is written past the slot.
//
// Thread contract: postMessage on any engine thread (audio included) and the
// editor's reads take the one process-wide queue mutex (queueMutex()); the
// editor takes it around "MSGqd" and its "iMSGt" reads, and should copy the
// texts out and deliver them after releasing it, so that an audio-thread
// post never waits for editor work. Posting allocates nothing. Delivery of
// "iMSG" runs on the thread that sets it (the editor's main thread),
// without the queue mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "ZentrixFrame/ZT_AudioObject.h"

class ZT_InterComObject : public ZT_AudioObject {
public:
    static constexpr int32_t kCapacity = 64;
    static constexpr int32_t kSlotSize = 512;
    static constexpr int32_t kMaxAddressees = 8;

    // Named "iCom", three parameters, type bits 0x8 and 0x100; the ring is
    // one tracked block of kCapacity * kSlotSize bytes.
    explicit ZT_InterComObject(ZT_AudioMan* audioMan);
    ~ZT_InterComObject() override;

    // The one mutex that guards the rings of every engine in the process.
    static std::mutex& queueMutex();
    // Messages posted so far by every engine in the process: an editor
    // looks at its queue (the mutex, the count) only when this moved.
    static uint64_t postedCount();

    int32_t getDataSize() override { return 0; }
    int32_t getStateSize() override { return 0; }
    // 0 "iMSG", 1 "iMSGt", 2 "MSGqd".
    ZT_parameter* getParameterInfo(int32_t index) override;
    // Index 2: the queued count (a float); the others have no storage.
    void* getParameterAddress(int32_t index) override;
    // Index 1: takes the next waiting message (call under queueMutex());
    // none when the ring is empty.
    void* getParameterData(int32_t index) override;
    // Index 0: parses the text (at most one slot's length) and delivers it.
    void setParameterComplex(int32_t index, const char* data, int32_t size) override;
    void* getProcessData(ZT_RenderInfo* renderContext) override { return nullptr; }

    // The subject and body of the message being delivered; none outside a
    // delivery.
    virtual const char* getCurrentSubject() const { return m_currentSubject; }
    virtual const char* getCurrentBody() const { return m_currentBody; }
    // Queues a message for the editor.
    virtual void postMessage(const char* addressee, const char* subject, const char* body);

    float getQueuedCount() const { return m_queuedCount; }
    int32_t getReadIndex() const { return m_readIndex; }
    int32_t getWriteIndex() const { return m_writeIndex; }

    // The type-mask bit of an addressee type name, 0 for any other name.
    static uint32_t typeBitOf(const char* name);

private:
    float m_queuedCount = 0.0f;  // also the value of "MSGqd"
    int32_t m_readIndex = 0;     // slot last read
    int32_t m_writeIndex = 0;    // slot last written
    char* m_slots;
    const char* m_currentSubject = nullptr;
    const char* m_currentBody = nullptr;
};
