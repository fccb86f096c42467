// ZT_View_Modulation: the description of the engine's modulation matrices
// that the view interface builds for the modulation views (the modulation
// table, the modulation assigners): one record per module whose short name
// is "MM" followed by digits and that has the parameters "Source", "Via"
// and "Dest1", with the number of its destination slots ("Dest1",
// "Dest2", ... in a row).
//
// The operations on it read and write the matrix modules' parameters
// through the view interface like any other parameter: the parameter of
// a slot, the slots a source drives or that drive a target, a source's
// name, and clearing a slot with undo. Slot indexes count from 0 (slot i
// uses the parameters numbered i + 1); values are read truncated toward
// zero. None of them opens or closes an undo group or redraws: the
// callers do.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZT_IParameterProvider;
class ZT_View_Interface;
struct ZT_parameter;
struct ZT_parameterModuleInfo;

namespace ZT_View_Modulation {

struct ModMatrix {
    ZT_IParameterProvider* provider = nullptr;  // the view interface to ask
    std::string moduleName;                     // the module's short name
    int32_t numDestinations = 0;

    // The parameter named `stem` followed by slot + 1 in decimal ("Dest",
    // 1 -> "Dest2") of this module, or null.
    ZT_parameter* getSlotParameter(const char* stem, int32_t slot) const;
    // "Dest", "Depth", "Qntze", "Curve", "Rect", "SH" and "Slew" of the
    // slot back to their defaults, each with a "Change Parameter" undo
    // object in the view manager's open group; a missing one is skipped.
    void clearSlot(int32_t slot) const;
};

// One used slot.
struct Assignment {
    int32_t source = 0;
    ModMatrix matrix;
    int32_t slot = 0;                                // from 0
    ZT_parameterModuleInfo* targetModule = nullptr;  // not owned
    ZT_parameter* targetParameter = nullptr;         // not owned
};

struct Interface {
    ZT_View_Interface* owner = nullptr;
    std::vector<ModMatrix> matrices;

    // The used slots of the matrices whose "Source" is `source`, matrices
    // in order, slots ascending.
    std::vector<Assignment> getAssignmentsOfSource(int32_t source) const;
    // The slots whose "Dest" holds `target` (above 0), in the same order.
    std::vector<Assignment> getAssignmentsOfTarget(int32_t target) const;
    // Entry `source` of the door's modulator list; empty outside it.
    std::string getSourceName(int32_t source) const;
};

}  // namespace ZT_View_Modulation
