/*
 * Keeps registered objects in one flat array and delivers messages by scanning it. Registration,
 * removal and delivery share m_used, the end of the scan, and m_broadcastDepth, which tells a
 * removal whether a scan is running. At depth 0 the last entry fills the gap at once; otherwise
 * the entry is emptied, m_hasGaps is set and compact tidies up when the outermost broadcast ends.
 */
#include "ZentrixFrame/ZT_ObjectHost.h"

#include <cstring>

#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_Object.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// Growth step for a full registry: a tenth of the order of magnitude of its
// capacity (256 -> 356 -> ... -> 956 -> 1,056 -> 2,056 ...), 0 at the limit.
int32_t growthStep(int32_t capacity) {
    // A capacity of 92 goes to 102, then to 202; from 100,000 on the answer is 0 and
    // registerObject refuses.
    if (capacity <= 99) return 10;
    if (capacity <= 999) return 100;
    if (capacity <= 9999) return 1000;
    if (capacity <= 99999) return 10000;
    return 0;
}

}  // namespace

ZT_ObjectHost::ZT_ObjectHost(int32_t initialCapacity)
    : m_capacity(initialCapacity < 2
                     ? 2
                     : (initialCapacity > kCapacityLimit ? kCapacityLimit : initialCapacity)) {
    m_entries = static_cast<Entry*>(ZT_TRACKED_ALLOC(sizeof(Entry) * size_t(m_capacity)));
    std::memset(m_entries, 0, sizeof(Entry) * size_t(m_capacity));
    ZT_STD::copyName(m_name, "ObjectHost");
}

ZT_ObjectHost::~ZT_ObjectHost() {
    // Receivers may unregister while they are told; keep the scan stable.
    ++m_broadcastDepth;
    for (int32_t i = 0; i < m_used; ++i) {
        ZT_Object* object = m_entries[i].object;
        if (!object) continue;
        object->receiveMessage(nullptr, ZT_Message_HostGone, 0, this);
        ZT_STD::printv("Object still alive while shutting down: %s", object->getClassName());
    }
    ZT_STD::trackedFree(m_entries);
}

void ZT_ObjectHost::setName(const char* name) {
    ZT_STD::copyName(m_name, name);
}

ZT_Object* ZT_ObjectHost::getObject(int32_t index) const {
    for (int32_t i = 0; i < m_used; ++i) {
        if (!m_entries[i].object) continue;
        // Gaps don't count: with A, a gap and B, index 1 answers B; a negative or too large index
        // ends in null.
        if (index-- == 0) return m_entries[i].object;
    }
    return nullptr;
}

int32_t ZT_ObjectHost::registerObject(ZT_Object* object) {
    ZT_AssertNotInRender();
    // At capacity 256 the 256th registration already grows the array, since m_used is 255 by then.
    if (m_used >= m_capacity - 1) {
        // One entry always stays spare.
        ZT_STD::printv("Number of Objects exceeded %d. Please increase initial size in ZT_Host!\n",
                       m_capacity);
        int32_t step = growthStep(m_capacity);
        if (step == 0) {
            ZT_STD::printv("ERROR: object host %s is full, %s not registered", m_name,
                           object->getClassName());
            // The constructor or setHost has already stored this host; clearing it keeps the
            // object from sending through, or unregistering from, a registry it isn't in.
            object->m_host = nullptr;
            return m_count;
        }
        int32_t capacity = m_capacity + step;
        Entry* entries = static_cast<Entry*>(ZT_TRACKED_ALLOC(sizeof(Entry) * size_t(capacity)));
        std::memcpy(entries, m_entries, sizeof(Entry) * size_t(m_used));
        ZT_STD::trackedFree(m_entries);
        m_entries = entries;
        m_capacity = capacity;
    }
    m_entries[m_used++] = Entry{object, object->getTypeMask()};
    ++m_count;
    return m_count;
}

void ZT_ObjectHost::unregisterObject(ZT_Object* object) {
    ZT_AssertNotInRender();
    object->m_host = nullptr;
    for (int32_t i = 0; i < m_used; ++i) {
        if (m_entries[i].object != object) continue;
        --m_count;
        if (m_broadcastDepth > 0) {
            m_entries[i].object = nullptr;
            m_hasGaps = true;
        } else {
            m_entries[i] = m_entries[--m_used];
        }
        return;
    }
}

int32_t ZT_ObjectHost::broadcast(ZT_Object* sender, uint32_t typeMask, int32_t id, int32_t argument,
                                 void* data) {
    ++m_broadcastDepth;
    // m_used and m_entries are read again after every delivery: receivers
    // may register objects (which then receive this message too) and a
    // registration may move the array.
    for (int32_t i = 0; i < m_used; ++i) {
        // Copied, because the receiver may register an object and so replace the array during the
        // call.
        const Entry entry = m_entries[i];
        if (!entry.object || entry.object == sender) continue;
        if (typeMask != 0 && (entry.typeMask & typeMask) == 0) continue;
        entry.object->receiveMessage(sender, id, argument, data);
    }
    // An inner broadcast leaves the gaps alone, as the outer scan still holds a position in the
    // array.
    if (--m_broadcastDepth == 0 && m_hasGaps) compact();
    return m_count;
}

void ZT_ObjectHost::compact() {
    int32_t i = 0;
    while (i < m_used) {
        if (m_entries[i].object) {
            ++i;
        } else {
            // i stays put, because the entry moved in may itself be a gap: A, gap, gap shrinks to
            // A in two rounds.
            m_entries[i] = m_entries[--m_used];
        }
    }
    m_hasGaps = false;
}
