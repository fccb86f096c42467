// ZT_VST_Edit: the effect the VST 2.4 module's factory makes. It adds to
// ZT_VST_base the NKS host extension: hosts that integrate NKS ask for the
// can-do "NKSCallbacks", read and write a few properties through
// effVendorSpecific, and take the engine's key state, key colours and
// controller assignments through audioMasterVendorSpecific.
//
// Property calls: the index's upper 16 bits choose the call (kNksGet,
// kNksSet, kNksDescribe), its lower 16 bits the property. The effect knows
// property 12 (4 bytes, read only, value 3), 13 (4 bytes, settable, value
// 0: the host's view mode), 28 (1 byte, read only, value 1), 32 (8 bytes,
// settable, value 1: the host's NKS version) and 34 (set only:
// assignments changed). Setting only logs; nothing in the effect changes.
//
// Messages go to the host only while it answers yes to the can-do
// "NIMKPIVendorSpecificCallbacks", asked again before every message.
//
// Thread contract: property calls on the thread the host dispatches them
// from; the engine codes on the thread the engine reports them from. The
// key state and the assignment chunk are touched only by the engine codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZT_VST/common/ZT_VST_base.h"

class ZT_VST_Edit : public ZT_VST_base {
public:
    // The index's upper 16 bits of the property calls.
    static constexpr int32 kNksGet = 0x4E49;
    static constexpr int32 kNksSet = 0x6E69;
    static constexpr int32 kNksDescribe = 0x4E69;
    // The messages to the host (audioMasterVendorSpecific indices).
    static constexpr int32 kNksKeyState = 0x4B490013;
    static constexpr int32 kNksKeyColour = 0x4B490014;
    static constexpr int32 kNksControllerAssignments = 0x4B490022;

    explicit ZT_VST_Edit(ZT_VST2::audioMasterCallback host);
    ~ZT_VST_Edit() override;

    // "NKSCallbacks" and the base's answers.
    int32 canDo(const char* text) override;
    ZT_VST2::intptr vendorSpecific(int32 index, ZT_VST2::intptr value, void* ptr,
                                   float opt) override;
    // The base's codes 1 to 3, then 7 key state changed, 4 key colours
    // (value: percent) and 5 controller assignments changed.
    int32 handleHostCallback(int32_t code, int32_t value) override;

    // The controller-assignment chunk last sent to the host.
    const uint8_t* getAssignmentChunk() const { return m_assignmentChunk; }
    std::size_t getAssignmentChunkSize() const { return m_assignmentChunkSize; }

private:
    bool hostTakesCallbacks();
    // Sends one message when the host takes them; false when it does not.
    bool sendToHost(int32 index, ZT_VST2::intptr value, void* ptr);
    void sendKeyState();
    void sendKeyColours(int32_t percent);
    void sendControllerAssignments();

    uint8_t* m_assignmentChunk = nullptr;  // tracked
    std::size_t m_assignmentChunkSize = 0;
};
