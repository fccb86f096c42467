/*
 * Builds the effect for the module's entry points and speaks the NKS extension in both directions.
 * Host requests come in through vendorSpecific, which splits the index into a call and a property
 * id and answers from constants or logs what was set. Engine reports come in through
 * handleHostCallback, which lets the base act first and then sends key states, key colours or the
 * controller assignments to the host. What is kept between reports is the key bitmap last
 * reported, so that only changed keys are sent, and the last assignment chunk, whose memory the
 * effect owns.
 */
#include "ZT_VST/common/ZT_VST_edit.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/VST2/ZT_Vst2Entry.h"
#include "Platform/ZT_Housekeeping.h"
#include "ZT_Files/NKS/ControllerAssignmentChunk.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_parameter.h"

using namespace ZT_VST2;

namespace {

struct NksProperty {
    int32 id;
    int64_t size;
    bool settable;
};

// Get and describe refuse an id that is not listed here, which includes 34. The set call does not
// consult this table but tests ids and sizes itself, so a change to a settable property has to be
// made in both places.
constexpr NksProperty kNksProperties[] = {
    {12, 4, false}, {13, 4, true}, {28, 1, false}, {32, 8, true}};

const NksProperty* findProperty(int32 id) {
    for (const NksProperty& p : kNksProperties)
        if (p.id == id) return &p;
    return nullptr;
}

// One bit per key, 16 * 8 = 128 keys; must match the length of m_keyState in the base.
constexpr int32 kKeyBytes = 16;

}  // namespace

// ---------------------------------------------------------------- factory

AudioEffectX* ZT_VST_base::createPlugin(audioMasterCallback host) {
    return createPlugin(host, &Pulsemire_createEngine);
}

AudioEffectX* ZT_VST_base::createPlugin(audioMasterCallback host,
                                        const ZT_EngineFactory& makeEngine) {
    // A main-thread call of the host like any dispatcher call: the engine's
    // first housekeeping tick waits until the effect is complete.
    const ZT_Platform::HousekeepingLock lock;
    // A failure on the way throws: the half-made effect is destroyed here
    // and the entry point answers the host null.
    std::unique_ptr<ZT_VST_Edit> effect(new ZT_VST_Edit(host));
    // If this throws, `effect` is destroyed before `lock`, being declared after it, so the
    // teardown still runs under the housekeeping lock.
    effect->configure(makeEngine);
    return effect.release();
}

// The entry point of engine revision 12001, the same as VSTPluginMain.
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain12001(
    audioMasterCallback host) {
    return pluginMain(host, [](audioMasterCallback h) { return ZT_VST_base::createPlugin(h); });
}

// ---------------------------------------------------------------- effect

ZT_VST_Edit::ZT_VST_Edit(audioMasterCallback host) : ZT_VST_base(host) {}

ZT_VST_Edit::~ZT_VST_Edit() {
    ZT_TRACKED_FREE_IF_ANY(m_assignmentChunk);
}

int32 ZT_VST_Edit::canDo(const char* text) {
    if (std::strcmp(text, "NKSCallbacks") == 0) {
        ZT_STD::printv("nks::vse::effect_can_nks_string()");
        return 1;
    }
    return ZT_VST_base::canDo(text);
}

intptr ZT_VST_Edit::vendorSpecific(int32 index, intptr value, void* ptr, float opt) {
    // Shifting as unsigned keeps a negative index from smearing its sign: 0x4E49000C gives call
    // 0x4E49 (kNksGet) and id 12.
    const int32 call = int32((uint32_t(index) >> 16) & 0xFFFF);
    const int32 id = index & 0xFFFF;
    if (call == kNksGet) {
        ZT_STD::printv("nks::vse::PROPERTY_GET");
        // The buffer behind `ptr` must hold the property's size from the table; `value` is not
        // consulted for reads. The answers are copied with memcpy because the host's pointer need
        // not be aligned.
        if (!findProperty(id) || !ptr) return 0;
        switch (id) {
            case 12: {
                const int32_t answer = 3;
                std::memcpy(ptr, &answer, sizeof answer);
                return 1;
            }
            case 13: {
                const int32_t answer = 0;
                std::memcpy(ptr, &answer, sizeof answer);
                return 1;
            }
            case 28:
                *static_cast<uint8_t*>(ptr) = 1;
                return 1;
            case 32: {
                const int64_t answer = 1;
                std::memcpy(ptr, &answer, sizeof answer);
                return 1;
            }
            default:
                return 0;
        }
    }
    if (call == kNksDescribe) {
        ZT_STD::printv("nks::vse::PROPERTY_INFO");
        const NksProperty* p = findProperty(id);
        if (!p) return 0;
        // A null `ptr` still answers 1, so a host can ask merely whether the property exists.
        if (ptr) {
            // {int64 size, byte settable}: nine bytes, no padding written.
            const uint8_t settable = p->settable ? 1 : 0;
            std::memcpy(ptr, &p->size, sizeof p->size);
            std::memcpy(static_cast<uint8_t*>(ptr) + sizeof p->size, &settable, 1);
        }
        return 1;
    }
    if (call == kNksSet) {
        ZT_STD::printv("nks::vse::PROPERTY_SET");
        // `value` is the byte count and must match exactly; any other size falls through to the
        // answer 0.
        if (id == 13 && value == 4 && ptr) {
            int32_t mode = 0;
            std::memcpy(&mode, ptr, sizeof mode);
            ZT_STD::printv("Set the plugin to %s view", mode == 1   ? "big"
                                                        : mode == 2 ? "compact"
                                                                    : "not embedded");
            return 1;
        }
        if (id == 32 && value == 8 && ptr) {
            int64_t version = 0;
            std::memcpy(&version, ptr, sizeof version);
            ZT_STD::printv("Current nks version of the host is: %d", int32(version));
            return 1;
        }
        // Answers 1 for a zero `value` too, which just skips the log; `ptr` is never read.
        if (id == 34) {
            if (value != 0)
                ZT_STD::printv("nks::vse::CONTROLLER_ASSIGNMENTS_CHANGED %d", int32(value));
            return 1;
        }
        return 0;
    }
    return 0;
}

int32 ZT_VST_Edit::handleHostCallback(int32_t code, int32_t value) {
    ZT_VST_base::handleHostCallback(code, value);
    // sendKeyState and sendControllerAssignments dereference the engine without a check of their
    // own.
    if (!m_audioMan) return 0;
    switch (code) {
        case ZT_AudioMan::kHostKeyStateChanged:
            sendKeyState();
            break;
        case ZT_AudioMan::kHostKeyColoursChanged:
            sendKeyColours(value);
            break;
        case ZT_AudioMan::kHostControllerAssignmentsChanged:
            sendControllerAssignments();
            break;
        default:
            break;
    }
    return 0;
}

// ---------------------------------------------------------------- messages

bool ZT_VST_Edit::hostTakesCallbacks() {
    // A can-do answer is 1 for yes, 0 for unknown and -1 for no; only a yes counts.
    return canHostDo("NIMKPIVendorSpecificCallbacks") > 0;
}

// True means the call was made; the host's own answer is dropped.
bool ZT_VST_Edit::sendToHost(int32 index, intptr value, void* ptr) {
    if (!hostTakesCallbacks()) return false;
    hostVendorSpecific(index, value, ptr, 0.0f);
    return true;
}

void ZT_VST_Edit::sendKeyState() {
    // The early returns leave m_keyState untouched, so changes the host could not take go out with
    // a later report.
    if (!hostTakesCallbacks() || m_keyStateParameterId < 1) return;
    ZT_AudioMan& engine = *m_audioMan;
    if (m_keyStateParameterId >= engine.getNumParameters(false)) return;
    // The bitmap is the parameter's block: read only a block that holds
    // all 128 keys.
    const ZT_parameter* r = engine.getParamInfo(m_keyStateParameterId, false);
    if (!r || !r->isComplex() || r->maxValue < float(kKeyBytes)) return;
    const auto* keys =
        static_cast<const uint8_t*>(engine.getParameterValueComplex(m_keyStateParameterId));
    if (!keys) return;
    for (int32 j = 0; j < kKeyBytes; ++j) {
        // XOR leaves just the bits that differ from the last report. If byte 7 goes from 0x00 to
        // 0x10, bit 4 differs and the message is key 7 * 8 + 4 = 60 with value 127; when the bit
        // clears again, the value is 0.
        const uint8_t changed = uint8_t(keys[j] ^ m_keyState[j]);
        if (changed == 0) continue;
        for (int32 k = 0; k < 8; ++k) {
            const uint8_t bit = uint8_t(1u << k);
            if (!(changed & bit)) continue;
            uint8_t message[2] = {uint8_t(j * 8 + k), uint8_t((keys[j] & bit) ? 127 : 0)};
            sendToHost(kNksKeyState, 2, message);
        }
        m_keyState[j] = keys[j];
    }
}

void ZT_VST_Edit::sendKeyColours(int32_t percent) {
    // Integer division truncates towards zero: 100 gives 15 and 50 gives 7. A negative percentage
    // becomes a two's complement byte, so -50 gives -7, sent as 249.
    const auto colour = uint8_t(int8_t(percent * 15 / 100));
    for (int32 key = 0; key < 128; ++key) {
        uint8_t message[2] = {uint8_t(key), colour};
        sendToHost(kNksKeyColour, 2, message);
    }
}

void ZT_VST_Edit::sendControllerAssignments() {
    if (!hostTakesCallbacks() || !getEditor()) return;
    std::string bytes;
    try {
        std::vector<ZT_ControllerLayoutPage> layout;
        m_audioMan->getControllerLayout(5, 8, layout);
        ControllerAssignmentChunk chunk;
        chunk.buildFromLayout(layout);
        chunk.pack(bytes);
    } catch (const std::exception& e) {
        // An engine without controller pages has no chunk to send (the
        // chunk needs at least one page).
        ZT_STD::printv("ERROR: ZT_VST_Edit controller assignments not sent: %s", e.what());
        return;
    }
    // The old chunk is released only once the new bytes are complete, so a failed build keeps the
    // previous one. Pointers obtained earlier from getAssignmentChunk end here. The copy is a
    // member, not a local, so the pointer handed to the host outlives this call until the next
    // chunk replaces it.
    ZT_TRACKED_FREE_IF_ANY(m_assignmentChunk);
    m_assignmentChunk = static_cast<uint8_t*>(ZT_TRACKED_ALLOC(bytes.size()));
    std::memcpy(m_assignmentChunk, bytes.data(), bytes.size());
    m_assignmentChunkSize = bytes.size();
    sendToHost(kNksControllerAssignments, intptr(m_assignmentChunkSize), m_assignmentChunk);
}
