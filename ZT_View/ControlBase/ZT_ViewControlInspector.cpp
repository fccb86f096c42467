// ZT_ViewControl::showInInspector: the GUI editor's inspector shows the
// selected control. The inspector is made of named controls of the GUI
// editor's own script, each looked up under the root (a missing name is
// skipped):
//
//   section     rider             list            rows (fields)          at most
//   colours     *i*ColoursRider   *i*CtrlColours  *i*CtrlColour0 ...       32
//   graphics    *i*GraphicsRider  *i*CtrlGraphics *i*CtrlGraphic0 ...      32
//   parameters  *i*ParamsRider    *i*CtrlParams   *i*CtrlParam0 ...        64
//   properties  *i*CtrlRider      *i*CtrlProps    *i*CtrlName, then
//                                                 *i*CtrlProperty0 ...    100
//
// Row i of a section edits slot, port or property i of the control; the
// rows the control has are shown on the list's layer 1, the others moved to
// layer 3 (hidden). Beside the colour rows, swatches *i*Ctrl_Co1 ... (colour
// views) show slot i and take a colour for it, shown, hidden and cloned
// like the rows. A row the script lacks is cloned from the one above it,
// 20 points further down. Each list pane is then sized to its rows and its
// rider around it (sizeInspectorPane); riders that share a parent are
// stacked in this order, so a section that grows pushes the next one down,
// and that parent grows to hold the last.
//
// Thread contract: main (GUI) thread, in the GUI editor.
#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/EditorTools/ZT_View_EditMenus.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstdio>
#include <functional>

namespace {

constexpr float kInspectorRow = 20.0f;
constexpr float kInspectorRiderGap = 2.0f;
constexpr uint32_t kInspectorShownLayer = 1;
constexpr uint32_t kInspectorHiddenLayer = 4;

ZT_ViewControl* inspectorControl(ZT_ViewControl* root, const char* name) {
    return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, name));
}

// Rows `format` 0 .. limit - 1 under `root` (named with i + `firstNumber`):
// the first `count` pointed by `point` and shown, the rest hidden. A
// missing row below `count` is cloned from the row before it. Answers the
// last row it passed.
ZT_ViewControl* fillInspectorRows(ZT_ViewControl* root, const char* format, int32_t limit,
                                  int32_t count, ZT_ViewControl* previous,
                                  const std::function<void(ZT_ViewControl*, int32_t)>& point,
                                  const char* cloneLog, int32_t firstNumber = 0) {
    for (int32_t i = 0; i < limit; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, format, i + firstNumber);
        ZT_ViewControl* row = inspectorControl(root, name);
        if (row == nullptr && i < count && previous != nullptr) {
            if (cloneLog != nullptr) ZT_STD::printv("%s", cloneLog);
            row = previous->clone(false, nullptr, 0, kInspectorRow);
            if (row != nullptr) row->setName(name);
        }
        if (row == nullptr) {
            if (i >= count) break;  // no rows to hide after the last one the script has
            continue;
        }
        const bool shown = i < count;
        if (shown) point(row, i);
        row->setLayerMask(shown ? kInspectorShownLayer : kInspectorHiddenLayer);
        ZT_ViewControl* list = row->getParentControl();
        row->setVisible(shown && (list == nullptr || list->isVisible(false)),
                        ZT_ViewControl::kAllLayers, false);
        previous = row;
    }
    return previous;
}

}  // namespace

void ZT_ViewControl::showInInspector() {
    ZT_ViewMan* vm = m_viewMan;
    ZT_ViewControl* root = vm != nullptr ? vm->getRootControl() : nullptr;
    if (root == nullptr) return;
    struct Section {
        ZT_ViewControl* rider;
        ZT_ViewControl* list;
        int32_t rows;
    };
    Section sections[4] = {};
    auto section = [&](int32_t k, const char* rider, const char* list) {
        sections[k].rider = inspectorControl(root, rider);
        sections[k].list = inspectorControl(root, list);
    };

    // The slot sections, in order.
    struct SlotSection {
        const char *rider, *list, *rowFormat;
        int32_t limit, count;
        void (ZT_View_EditMenus::*point)(ZT_ViewControl*, int32_t);
        const char* cloneLog;
    };
    const SlotSection slotSections[3] = {
        {"*i*ColoursRider", "*i*CtrlColours", "*i*CtrlColour%d", 32, getNumColours(),
         &ZT_View_EditMenus::setColourSlotTarget, "creating clone!"},
        {"*i*GraphicsRider", "*i*CtrlGraphics", "*i*CtrlGraphic%d", 32, getNumGraphics(),
         &ZT_View_EditMenus::setGraphicSlotTarget, "creating clone for graphics!"},
        {"*i*ParamsRider", "*i*CtrlParams", "*i*CtrlParam%d", 64, getNumPorts(),
         &ZT_View_EditMenus::setParameterPortTarget, nullptr},
    };
    for (int32_t k = 0; k < 3; ++k) {
        const SlotSection& s = slotSections[k];
        if (k == 0) ZT_STD::printv("COLOURS");
        section(k, s.rider, s.list);
        fillInspectorRows(
            root, s.rowFormat, s.limit, s.count, nullptr,
            [this, &s](ZT_ViewControl* row, int32_t i) {
                if (auto* f = dynamic_cast<ZT_View_EditMenus*>(row)) (f->*s.point)(this, i);
            },
            s.cloneLog);
        sections[k].rows = s.count < s.limit ? s.count : s.limit;
        if (k == 0) {
            // The swatches beside the colour rows: colour views that show
            // slot i and hand a colour chosen in them back to this control
            // for slot i (messages 107 and 108).
            fillInspectorRows(
                root, "*i*Ctrl_Co%d", s.limit, s.count, nullptr,
                [this](ZT_ViewControl* swatch, int32_t i) {
                    ZT_STD::printv("UpdateInspector Colour on existing View");
                    swatch->receiveMessage(this, ZT_ViewMessage_ColourViewSelectColour, i,
                                           getColour(i));
                },
                s.cloneLog, 1);
            ZT_STD::printv("/COLOURS");
        }
    }

    section(3, "*i*CtrlRider", "*i*CtrlProps");
    auto* nameField = dynamic_cast<ZT_View_EditMenus*>(inspectorControl(root, "*i*CtrlName"));
    if (nameField != nullptr) nameField->setTextTarget(this, m_name, sizeof m_name, "Control");
    ZT_PropertyDescriptor properties[kMaxProperties];
    const int32_t count = getPropertyList(properties);
    fillInspectorRows(
        root, "*i*CtrlProperty%d", kMaxProperties, count, nameField,
        [&properties, this](ZT_ViewControl* row, int32_t j) {
            if (auto* f = dynamic_cast<ZT_View_EditMenus*>(row))
                f->setPropertyTarget(this, properties[j]);
        },
        "creating clone for props!");
    sections[3].rows = count + 1;

    ZT_Rect above = {0, 0, 0, 0};
    ZT_ViewControl* lastParent = nullptr;
    for (const Section& s : sections) {
        if (s.rider == nullptr) continue;
        ZT_ViewControl* parent = s.rider->getParentControl();
        if (parent != nullptr && parent == lastParent) {
            const float wanted = above.y + above.h + kInspectorRiderGap;
            if (s.rider->getBounds().y != wanted)
                s.rider->moveBy(false, false, 0, wanted - s.rider->getBounds().y);
        }
        sizeInspectorPane(s.rider, s.list, s.rows);
        above = s.rider->getBounds();
        lastParent = parent;
    }
    // The riders' parent (the inspector pane) holds the last of them.
    if (lastParent != nullptr && lastParent->getParentControl() != nullptr) {
        const float bottom = above.y + above.h + kInspectorRiderGap;
        const ZT_Rect& b = lastParent->getBounds();
        if (bottom != b.y + b.h) {
            lastParent->redraw();
            lastParent->changeBounds(false, 0, 0, 0, bottom - (b.y + b.h));
            lastParent->redraw();
        }
    }
}
