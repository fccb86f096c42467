// ZT_RootView: the root view of the built-in GUI editor, the container
// "root" under "editRootControl" whose descendants are the controls of the
// editable GUI script.
//
// In GUI-edit mode it paints the editor's background behind the controls
// and the alignment grid over them, snaps dragged controls to the grid,
// offers the editor's main menu (grid, options, cloning modes, saving,
// leaving and re-entering edit mode, the editor's panes, undo) and holds
// the integers the inspector's grid, transform and clone-array fields edit
// (bound on message 74 through ZT_View_EditMenus). Menu entries that stand
// for keys hand their key text to the view manager as message 76, so the
// menu and the keyboard take one road.
//
// Nothing the root does reaches the engine: its commands change the
// editor's script objects, which reach the host only as a saved script.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>

class ZT_RootView : public ZT_ViewControl {
public:
    static constexpr int32_t kNumCloningModes = 18;
    static constexpr int32_t kMinGridSpacing = 8;
    static constexpr int32_t kMaxGridSpacing = 32;
    // Menu commands (command Action) by argument.
    enum MenuArgument : int32_t {
        kMenuShowGrid = 1,
        kMenuGridSpacing = 2,
        kMenuSaveChanges = 3,
        kMenuEditMode = 5,
        kMenuCloningMode = 6,
        kMenuConstructionHistory = 7,
        kMenuLiveScale = 8,
        kMenuFirstClick = 9,
        kMenuKey = 10,
    };
    // "empty instance", "Param +1" ... "Param +16", "next Module".
    static const char* cloningModeName(int32_t mode);

    ZT_RootView(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    // The listener ports only ask for a repaint.
    void listenerValueChanged(int32_t i, void* value) override { redraw(); }
    // Sends message 77 to every object; tracks nothing.
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void drawOverlay(ZT_Context* context) override;
    void drawAfterChildren(ZT_Context* context) override;

    // With the grid shown, each coordinate c of `point` whose remainder
    // r = c - trunc(c / spacing) * spacing lies within 8 units (|r| < 8)
    // snaps: -r goes into that component of `offset` and the answer is
    // true. Components that do not snap are left as they were.
    bool snapToGrid(const vec2& point, vec2* offset) const;

    // The grid (hidden at first, 20 pixels).
    void setGrid(bool shown, int32_t spacing);
    bool isGridShown() const { return m_gridShown != 0; }
    int32_t getGridSpacing() const { return m_gridSpacing; }
    int32_t getCloneCount() const { return m_cloneCount; }

private:
    // GUI-edit mode as the view manager has it: switching it leaves the
    // root's own edit flag alone (only the script's controls follow).
    bool editing() const;
    void toggleGrid();
    // The inspector's transform and array values into the view manager's
    // record its actions read.
    void publishTransform();
    void bindInspectorFields();

    int32_t m_gridSpacing = 20;
    int32_t m_gridShown = 0;
    int32_t m_cloneCount = 8;
    int32_t m_transformX = 0;
    int32_t m_transformY = 0;
    int32_t m_transformW = 100;
    int32_t m_transformH = 100;
};
