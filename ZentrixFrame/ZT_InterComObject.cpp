/*
 * Posting threads write formatted texts into a per-engine ring, and the editor takes them out
 * through the parameter calls; text coming the other way is parsed on the stack and delivered
 * before the call returns. Both ring indices step forward before they are used, so equal indices
 * mean an empty ring and one slot stays unused. The records, the mutex and the posted counter are
 * shared by the process, while the ring, its count and the current subject and body belong to one
 * object. The taking side locks nothing itself: its caller must already hold the mutex that
 * posting takes.
 */
#include "ZentrixFrame/ZT_InterComObject.h"

#include <cstdio>
#include <cstring>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Messages.h"

namespace {

struct TypeName {
    const char* name;
    uint32_t bit;
};

const TypeName kTypeNames[] = {
    {"AudioMan", 0x1},           {"AudioObject", 0x2},     {"AudioCircuit", 0x4},
    {"AudioMetaProcess", 0x8},   {"AudioModulator", 0x10}, {"AudioMixer", 0x20},
    {"AudioEffect", 0x40},       {"AudioProxy", 0x80},     {"ViewMan", 0x100},
    {"ViewObject", 0x200},       {"ViewControl", 0x400},   {"ViewGraphic", 0x800},
    {"ViewColour", 0x1000},      {"ViewSurface", 0x2000},  {"ViewFilter", 0x4000},
    {"ViewSceneObject", 0x8000},
};

// The three records, built once at load and shared by every engine; the
// maxima are the ring's constant slot size - 1 and capacity.
ZT_parameter* interComRecords() {
    static ZT_parameter r[3]{};
    // The initialiser of this local static runs on the first call; a thread that calls meanwhile
    // waits for it, so no caller gets half-filled records.
    static const bool built = [] {
        r[0].set("iMSG", "intercom MSG", k_complexText, "", 0.0f,
                 float(ZT_InterComObject::kSlotSize - 1), 1.0f);
        r[0].addFlags(ZT_ParamFlag_ByteSequence | ZT_ParamFlag_CoreCommand | ZT_ParamFlag_Hidden |
                      ZT_ParamFlag_Notify);
        r[1].set("iMSGt", "MSG transmit", k_complexText, "", 0.0f,
                 float(ZT_InterComObject::kSlotSize - 1), 1.0f);
        r[1].addFlags(ZT_ParamFlag_ByteSequence | ZT_ParamFlag_Hidden | ZT_ParamFlag_Notify);
        r[2].set("MSGqd", "messages queued", k_meter, "", 0.0f, float(ZT_InterComObject::kCapacity),
                 0.0f);
        return true;
    }();
    (void)built;
    return r;
}

std::mutex g_queueMutex;
// Counts posts of all engines together, so a reader that sees it move may still find its own ring
// empty.
std::atomic<uint64_t> g_postedMessages{0};

// Appends one character to a fixed field, keeping room for the terminator.
inline void append(char* field, int32_t& length, int32_t capacity, char c) {
    // Characters beyond capacity - 1 are dropped silently: a 32-byte field keeps 31, so a longer
    // module name can't match when it is looked up.
    if (length < capacity - 1) field[length++] = c;
    field[length] = 0;
}

}  // namespace

ZT_InterComObject::ZT_InterComObject(ZT_AudioMan* audioMan) : ZT_AudioObject(audioMan, "iCom") {
    m_paramCount = 3;
    m_typeMask |= ZT_TYPE_MetaProcess | ZT_TYPE_AudioProxy;
    // The whole ring, 64 * 512 = 32768 bytes, is taken here so that posting needs no allocation;
    // the destructor returns it through the matching tracked free.
    m_slots = static_cast<char*>(ZT_TRACKED_ALLOC(size_t(kCapacity) * kSlotSize));
    std::memset(m_slots, 0, size_t(kCapacity) * kSlotSize);
}

ZT_InterComObject::~ZT_InterComObject() {
    ZT_STD::trackedFree(m_slots);
}

std::mutex& ZT_InterComObject::queueMutex() {
    return g_queueMutex;
}

uint64_t ZT_InterComObject::postedCount() {
    return g_postedMessages.load(std::memory_order_acquire);
}

// The match is exact and case-sensitive. Delivery relies on 0 meaning "not a type" to tell module
// names from broadcasts, so no table row may have bit 0.
uint32_t ZT_InterComObject::typeBitOf(const char* name) {
    for (const TypeName& t : kTypeNames) {
        if (std::strcmp(t.name, name) == 0) return t.bit;
    }
    return 0;
}

ZT_parameter* ZT_InterComObject::getParameterInfo(int32_t index) {
    return index >= 0 && index < 3 ? &interComRecords()[index] : nullptr;
}

// Hands out the live counter that posting changes under the mutex, so reads through this pointer
// need the mutex too.
void* ZT_InterComObject::getParameterAddress(int32_t index) {
    return index == 2 ? &m_queuedCount : nullptr;
}

void ZT_InterComObject::postMessage(const char* addressee, const char* subject, const char* body) {
    int needed = 0;
    bool full = false;
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        // From a new ring, 63 posts leave write 63, read 0 and count 63. The next one wraps write
        // to 0 and moves read to 1, which drops the text in slot 1, and the count stays 63.
        // Without that step write would equal read and the full ring would look empty.
        m_writeIndex = (m_writeIndex + 1) % kCapacity;
        // A full ring gives up its oldest waiting message for the new one.
        if (m_queuedCount >= float(kCapacity - 1)) m_readIndex = (m_readIndex + 1) % kCapacity;
        char* slot = m_slots + m_writeIndex * kSlotSize;
        const char* a = addressee ? addressee : "";
        const char* s = subject ? subject : "";
        const char* b = body ? body : "";
        // The 6 is the three two-character markers. Lengths 10, 5 and 500 give 521, which is over
        // the 511 that fit and is logged as cut.
        needed = int(6 + std::strlen(a) + std::strlen(s) + std::strlen(b));
        ZT_STD::snprintv(slot, kSlotSize, "\\@%s\\#%s\\+%s", a, s, b);
        if (m_queuedCount < float(kCapacity - 1)) {
            m_queuedCount += 1.0f;
        } else {
            full = true;
        }
        // Raised only after the slot and the count are written, and still under the lock, so a
        // reader that sees the new number and then locks finds the message counted.
        g_postedMessages.fetch_add(1, std::memory_order_release);
    }
    // Logging waits until the lock is released, so that other posters and the editor are not held
    // up by it.
    if (full) ZT_STD::printv("Too many messages queued");
    if (needed >= kSlotSize) {
        ZT_STD::printv(
            "WARNING: ZT_InterComObject::postMessage message to %s cut from %d to %d "
            "characters",
            addressee ? addressee : "", needed, kSlotSize - 1);
    }
}

// The mutex is not recursive, so locking here would deadlock a caller that holds it as required.
// The result points into the ring, not to a copy: later posts reuse the slot, so copy the text
// before unlocking.
void* ZT_InterComObject::getParameterData(int32_t index) {
    if (index != 1 || m_queuedCount <= 0.5f) return nullptr;
    m_readIndex = (m_readIndex + 1) % kCapacity;
    m_queuedCount = m_queuedCount - 1.0f > 0.0f ? m_queuedCount - 1.0f : 0.0f;
    return m_slots + m_readIndex * kSlotSize;
}

void ZT_InterComObject::setParameterComplex(int32_t index, const char* data, int32_t size) {
    if (index != 0 || !data) return;

    // Parse at most one slot's length, up to the terminating NUL.
    char addressees[kMaxAddressees][32] = {};
    int32_t addresseeLength[kMaxAddressees] = {};
    int32_t count = 0;
    bool tooMany = false;
    char subject[32] = {};
    int32_t subjectLength = 0;
    char body[kSlotSize] = {};
    int32_t bodyLength = 0;
    enum { kNone, kAddressees, kSubject, kBody } part = kNone;

    // A size of 20 limits the scan to 20 characters; 0, a negative size or 600 all give 512.
    const int32_t limit = size > 0 && size < kSlotSize ? size : kSlotSize;
    for (int32_t i = 0; i < limit && data[i]; ++i) {
        const char c = data[i];
        // The bound keeps the look-ahead inside the limit. A backslash before any other character
        // is ordinary text, but a marker pair is recognised even inside the body and can't be
        // written literally there.
        if (c == '\\' && i + 1 < limit) {
            const char next = data[i + 1];
            if (next == '@' || next == '#' || next == '+') {
                ++i;
                if (next == '@') {
                    part = kAddressees;
                    // A second \@ starts the addressee list afresh, whereas a repeated \# or \+
                    // carries on appending to the same subject or body.
                    count = 1;
                    tooMany = false;
                    addressees[0][0] = 0;
                    addresseeLength[0] = 0;
                } else {
                    part = next == '#' ? kSubject : kBody;
                }
                continue;
            }
        }
        switch (part) {
            case kAddressees:
                if (c == ',') {
                    if (count < kMaxAddressees) {
                        addressees[count][0] = 0;
                        addresseeLength[count] = 0;
                        ++count;
                    } else {
                        // From here on addressee characters are discarded; otherwise a ninth name
                        // would be glued onto the eighth.
                        tooMany = true;
                    }
                } else if (!tooMany) {
                    append(addressees[count - 1], addresseeLength[count - 1], 32, c);
                }
                break;
            case kSubject:
                append(subject, subjectLength, int32_t(sizeof subject), c);
                break;
            case kBody:
                append(body, bodyLength, int32_t(sizeof body), c);
                break;
            // Text ahead of the first marker is ignored, and with no \@ at all count stays 0 and
            // nothing is delivered.
            case kNone:
                break;
        }
    }
    if (tooMany) {
        ZT_STD::printv(
            "WARNING: ZT_InterComObject::setParameterComplex more than %d addressees, "
            "the rest are ignored",
            kMaxAddressees);
    }

    // Deliver. A receiver may send a message itself: keep the outer one's
    // subject and body for when it returns.
    const char* outerSubject = m_currentSubject;
    const char* outerBody = m_currentBody;
    // These point at this call's stack arrays, so they must be put back before returning, and a
    // receiver that wants the text later must copy it.
    m_currentSubject = subject;
    m_currentBody = body;

    uint32_t mask = 0;
    // Type names are merged into one broadcast that goes out before any named addressee, whatever
    // their order in the text: "AudioMixer,AudioEffect" gives 0x20 | 0x40 = 0x60. The message
    // carries no text; receivers fetch it through getCurrentSubject and getCurrentBody.
    for (int32_t a = 0; a < count; ++a) mask |= typeBitOf(addressees[a]);
    if (mask != 0) sendMessage(mask, ZT_Message_InterCom, 0, nullptr);

    for (int32_t a = 0; a < count; ++a) {
        const char* name = addressees[a];
        if (typeBitOf(name) != 0) continue;
        // Modules are looked up first, so one named "Preferences" would take the message instead
        // of the preferences. An empty name, as between two commas, also gets this far.
        if (ZT_AudioObject* module = m_audioMan ? m_audioMan->findModule(name) : nullptr) {
            module->receiveInterCom(subject, body);
        } else if (std::strcmp(name, "Preferences") == 0 && m_audioMan) {
            m_audioMan->deliverToPreferences(subject, body);
        } else {
            ZT_STD::printv(
                "ZT_InterComObject::setParameterComplex addressee not found for name: "
                "\"%s\"",
                name);
        }
    }

    // Restores the outer message after a nested delivery, or null after the outermost one.
    m_currentSubject = outerSubject;
    m_currentBody = outerBody;
}
