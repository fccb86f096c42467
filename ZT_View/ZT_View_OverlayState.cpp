/*
 * Hides or restores the floating panes on behalf of one control. hideOverlays walks a small table
 * that pairs a pane's name with its flag in the caller's record, so both directions share one
 * loop. Names that are not found under the root control are skipped.
 */
#include "ZT_View/ZT_View_OverlayState.h"

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

void ZT_View_OverlayState::hideOverlays(ZT_View_OverlayState& state, bool hide,
                                        ZT_ViewMan* viewMan) {
    ZT_AssertNotInRender();
    if (viewMan == nullptr || viewMan->getRootControl() == nullptr) return;
    struct Entry {
        const char* name;
        bool* flag;
    };
    // The order the panes are handled in: the browser, the tag pane, the
    // link overlay.
    const Entry entries[] = {{"PresetBrowserOVL", &state.presetBrowserHidden},
                             {"TagPane", &state.tagPaneHidden},
                             {"GeneralLinkOVL", &state.generalLinkHidden}};
    for (const Entry& e : entries) {
        auto* pane = dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(viewMan->getRootControl(), e.name));
        if (pane == nullptr) continue;
        const bool visible = pane->isVisible(false);
        if (hide) {
            if (!visible) continue;
            // The last argument keeps the call from running on to the pane's siblings, whose state
            // has no flag here.
            pane->setVisible(false, ZT_ViewControl::kAllLayers, false);
            *e.flag = true;
        } else if (!visible && *e.flag) {
            pane->setVisible(true, ZT_ViewControl::kAllLayers, false);
            *e.flag = false;
        }
    }
}
