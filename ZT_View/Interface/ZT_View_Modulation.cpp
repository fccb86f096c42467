#include "ZT_View/Interface/ZT_View_Modulation.h"

#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstdio>
#include <cstring>

namespace ZT_View_Modulation {

namespace {

// The matrices are built by the view interface with itself as provider.
ZT_View_Interface* matrixDoor(const ModMatrix& m) {
    return dynamic_cast<ZT_View_Interface*>(m.provider);
}

// The parameter's value truncated toward zero; 0 without a parameter.
int32_t valueOf(ZT_View_Interface* door, const ZT_parameter* p) {
    if (door == nullptr || p == nullptr) return 0;
    return static_cast<int32_t>(door->getParameterValue(p->ParamID, false));
}

Assignment assignmentFor(ZT_View_Interface* door, const ModMatrix& m, int32_t source, int32_t slot,
                         int32_t target) {
    Assignment a;
    a.source = source;
    a.matrix = m;
    a.slot = slot;
    a.targetParameter = door->getParamInfo(target, false);
    if (a.targetParameter != nullptr)
        a.targetModule = door->getModuleInfo(a.targetParameter->moduleIndex);
    return a;
}

}  // namespace

ZT_parameter* ModMatrix::getSlotParameter(const char* stem, int32_t slot) const {
    ZT_View_Interface* door = matrixDoor(*this);
    if (door == nullptr || stem == nullptr || slot < 0) return nullptr;
    char name[40];
    std::snprintf(name, sizeof name, "%s%d", stem, slot + 1);
    return door->findParameter(moduleName.c_str(), name);
}

void ModMatrix::clearSlot(int32_t slot) const {
    ZT_View_Interface* door = matrixDoor(*this);
    if (door == nullptr) return;
    ZT_ViewMan* viewMan = door->getViewMan();
    static const char* const kStems[] = {"Dest", "Depth", "Qntze", "Curve", "Rect", "SH", "Slew"};
    for (const char* stem : kStems) {
        ZT_parameter* p = getSlotParameter(stem, slot);
        if (p == nullptr) continue;
        float value = p->defaultValue;
        if (viewMan != nullptr)
            viewMan->addUndoObject(
                new ZT_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, nullptr));
        door->view_setParameter(p->ParamID, &value);
    }
}

std::vector<Assignment> Interface::getAssignmentsOfSource(int32_t source) const {
    std::vector<Assignment> found;
    for (const ModMatrix& m : matrices) {
        ZT_View_Interface* door = matrixDoor(m);
        if (door == nullptr || m.numDestinations < 1) continue;
        if (valueOf(door, door->findParameter(m.moduleName.c_str(), "Source")) != source) continue;
        for (int32_t i = 0; i < m.numDestinations; ++i) {
            const int32_t d = valueOf(door, m.getSlotParameter("Dest", i));
            if (d <= 0) continue;
            Assignment a = assignmentFor(door, m, source, i, d);
            if (a.targetParameter != nullptr) found.push_back(a);
        }
    }
    return found;
}

std::vector<Assignment> Interface::getAssignmentsOfTarget(int32_t target) const {
    std::vector<Assignment> found;
    if (target <= 0) return found;
    for (const ModMatrix& m : matrices) {
        ZT_View_Interface* door = matrixDoor(m);
        if (door == nullptr) continue;
        for (int32_t i = 0; i < m.numDestinations; ++i) {
            if (valueOf(door, m.getSlotParameter("Dest", i)) != target) continue;
            const int32_t source =
                valueOf(door, door->findParameter(m.moduleName.c_str(), "Source"));
            Assignment a = assignmentFor(door, m, source, i, target);
            if (a.targetParameter != nullptr) found.push_back(a);
        }
    }
    return found;
}

std::string Interface::getSourceName(int32_t source) const {
    if (owner == nullptr || source < 0) return {};
    int32_t count = 0;
    const char* list = owner->getModulatorList(&count);
    if (list == nullptr || source >= count) return {};
    const char* entry = list + static_cast<size_t>(source) * ZT_View_Interface::kModulatorNameSize;
    return std::string(entry, strnlen(entry, ZT_View_Interface::kModulatorNameSize));
}

}  // namespace ZT_View_Modulation
