// ZT_View_MultiXY ("MultiXY"): four XY handles in one pad, each bound to a
// horizontal and a vertical parameter; one handle at a time is focused
// (the "FocusedXY" port when bound, else the pad's own choice). A drag
// moves a handle in whole units (with Shift from the press in steps of
// 0.01 per point); a double click sends its defaults; the wheel steps the
// focus through the normal handles; Control-click shows "Enable XY1".."4"
// (with "Allow Disable") and the engine's named-command menu of the
// "Context Menu" port, whose choice goes to the 4-byte "Command" port
// (ZT_NamedCommands.h). Each edit writes "X/Y<n>" and "+05.0/-03.5" into
// the editor's info line.
//
// Handle states: 3 absent (X or Y port unreadable), 0 disabled (state off
// with "Allow Disable"), 2 highlighted (focused, or state off without
// "Allow Disable"), 1 normal. Painting and hit tests follow the drawing
// order: disabled at the bottom, the focused handle on top, and among
// normal handles the lower number above.
//
// Ports: 0 "FocusedXY", 1..4 "XY %d State" (integers), 5..12 "XY %d X" and
// "XY %d Y" alternately (continuous), 13 "Context Menu" and 14 "Command"
// (complex).
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/XY/ZT_NamedCommands.h"

#include <string>
#include <vector>

class ZT_View_MultiXY : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "MultiXY";
    static constexpr int32_t kHandles = 4;
    static constexpr int32_t kPorts = 3 + 3 * kHandles;
    enum State : int32_t { kDisabled = 0, kNormal = 1, kHighlighted = 2, kAbsent = 3 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_MultiXY(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    void draw(ZT_Context* context) override;
    bool isMidiLearnable() override { return true; }

    int32_t getHandleState(int32_t handle);
    std::vector<int32_t> getDrawOrder();
    vec2 getHandlePosition(int32_t handle);
    // The handle under the editor point, or -1.
    int32_t findHandleAt(const vec2& point);
    void setHandleValues(int32_t handle, float x, float y);
    int32_t createAndExecContextMenu(const vec2& point, uint32_t modifiers);
    // The named-command entries of `listPort` into `menu`; choices to
    // `commandPort`.
    void addMenuItemsFromPort(ZT_Menu::Menu& menu, int32_t listPort, int32_t commandPort);
    // Writes a chosen word into the command port (or logs why not).
    void callCommand(int32_t commandPort, ZT_Commands::Command word, const std::string& name);

    int32_t getFocusedCache() const { return m_focused; }
    bool isDragging() const { return m_dragging; }

private:
    static int32_t xPort(int32_t handle) { return kHandles + 1 + 2 * handle; }
    static int32_t yPort(int32_t handle) { return kHandles + 2 + 2 * handle; }
    bool readable(int32_t port, float* value);
    int32_t currentFocus();
    void focus(int32_t handle);
    float inset() const { return m_borderOffset + m_handleRadius; }

    float m_handleRadius = 10.0f;
    float m_borderOffset = 0.0f;
    bool m_allowDisable = false;
    int32_t m_focused = 0;
    bool m_dragging = false;
    bool m_fine = false;
    int32_t m_dragHandle = -1;
    vec2 m_handleAtPress = {0, 0};
    vec2 m_dragStart = {0, 0};
    float m_xAtPress = 0.0f, m_yAtPress = 0.0f;
};
