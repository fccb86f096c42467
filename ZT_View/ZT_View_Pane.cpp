#include "ZT_View/ZT_View_Pane.h"

#include "ZentrixFrame/ZT_parameter.h"

#include <cstdio>

namespace {

const int32_t kLayerTypes[] = {k_integer, k_meter};
const ZT_PortDescriptor kPanePorts[] = {{0, "LayerMem", 2, kLayerTypes}};
const char kPaneColours[][32] = {"Background", "Border", "BackHighlight", "Tint"};
const char kPaneGraphics[][32] = {"PaneBackground"};

}  // namespace

ZT_ViewControl* ZT_View_Pane::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* pane = new ZT_View_Pane(viewMan, bounds);
    char name[48];
    std::snprintf(name, sizeof name, "%s %d", "Pane", pane->getInstanceNumber());
    pane->setName(name);
    pane->setFactory(&ZT_View_Pane::create);
    return pane;
}

ZT_View_Pane::ZT_View_Pane(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    m_container = true;
    m_numLayers = 1;
    m_currentLayer = 0;
    declareSlots(0, 1, kPanePorts, 0, nullptr, 4, kPaneColours, 1, kPaneGraphics, false);
}
