// ZT_View_MultiOrder ("MultiOrder"): a strip of 16 cells, one per wave of
// an attached multipoint editor (ZT_View_Multipoint), each with a
// thumbnail of its wave. A click makes a wave current (a drag scrubs
// through them), Option-drag moves a wave to another place, Command-drag
// marks a range whose inner waves become blends, Option-Command-click
// copies the selected wave onto a cell, and a right press offers "Morph",
// "Duplicate" and "Exchange" between the selected and the pressed wave.
// The strip keeps no wave data: every change is asked of the editor.
//
// On the editor timer the cells glide to their places, the morph range
// shrinks back onto the selected cell, and one marked thumbnail (20
// values of the editor's wave summary) is read per tick.
//
// The strip ignores the values of its ports; they carry bindings only.
// The script key "clientmultipoint" names the editor (an earlier control).
// Either side may die first: each tells the other. An editor keeps one
// strip; a strip that another strip replaces is told (editorGone) and
// stays unattached.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>

class ZT_View_Multipoint;

class ZT_View_MultiOrder : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "MultiOrder";
    static constexpr int32_t kCells = 16;
    static constexpr int32_t kThumb = 20;

    enum Port : int32_t { kCurve = 0, kCluster, kSelect, kMode, kPorts };
    enum Colour : int32_t {
        kBackground = 0,
        kBorder,
        kDot,
        kLine,
        kText,
        kSelectBorder,
        kTweenBorder,
        kColours
    };
    enum Drag : int32_t { kSelectDrag = 0, kMoveDrag = 1, kMorphDrag = 2 };
    enum Command : int32_t { kMorph = 1, kDuplicate = 2, kExchange = 3 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_MultiOrder(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_MultiOrder() override;

    // --- Own operations ---
    virtual void layoutCell(int32_t n);
    virtual void invalidateThumbnail(int32_t n);
    virtual void selectCell(int32_t n);

    // Attaches `editor` (none detaches); the thumbnails are re-read.
    void attach(ZT_View_Multipoint* editor);
    // The editor is going away, or took another strip: drop it without
    // calling it.
    void editorGone(ZT_View_Multipoint* editor);

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void setParameterValue(int32_t n, void* value) override {}
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    void boundsChanged() override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // --- State (tests) ---
    ZT_View_Multipoint* editor() const { return m_editor; }
    int32_t selectedCell() const { return m_selected; }
    int32_t sourceCell() const { return m_source; }
    int32_t dragKind() const { return m_drag; }
    int32_t dragSlot() const { return m_dragSlot; }
    int32_t pendingThumbnails() const { return m_pending; }
    const ZT_Rect& cellRect(int32_t n) const { return m_cells[n & 15].rect; }
    float cellPosition(int32_t n) const { return m_cells[n & 15].position; }
    float cellTarget(int32_t n) const { return m_cells[n & 15].target; }
    const float* thumbnail(int32_t n) const { return m_cells[n & 15].thumb; }
    bool thumbnailMarked(int32_t n) const { return m_cells[n & 15].marked; }

private:
    struct Cell {
        float position = 8.0f / 17.0f;
        float target = 0.0f;
        ZT_Rect rect = {0, 0, 0, 0};
        float thumb[kThumb] = {};
        bool marked = false;
    };
    void resetCells();
    int32_t hitCell(const vec2& p) const;
    int32_t dragCell(float x) const;
    void markRange(int32_t a, int32_t b);
    // Leaves the attached editor (it forgets this strip); no editor after.
    void detach();

    Cell m_cells[kCells];
    int32_t m_pending = 0;
    int32_t m_selected = 0, m_source = 0;
    int32_t m_drag = kSelectDrag;
    int32_t m_dragSlot = 0;
    int32_t m_countdown = 0;
    int32_t m_rightPressed = -1;
    vec2 m_last = {0, 0};
    ZT_View_Multipoint* m_editor = nullptr;
};
