// ZT_View_SegmentSelector ("SegmentSelector"): a grid of 4 rows of 8
// switchable cells. Each row is bound to an integer parameter whose low
// eight bits are its cells and to a meter that tells which cell the engine
// is at; that cell is shown at full brightness, on cells at "value high",
// off cells at "value low", and with "soft fade" a position light that
// moves on fades over the following ticks. A press toggles the cell under
// the pointer and a drag paints the same value over further cells; each
// change sends the row's new bit pattern. Four row buttons, on listener
// ports, solo one row: the mouse then edits that row whichever row is
// pointed at.
//
// Ports: "Select A".."Select D" 0-3 (integer), "Meter A".."Meter D" 4-7
// (meters, read on the timer while the control is visible).
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>

class ZT_View_SegmentSelector : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "SegmentSelector";
    static constexpr int32_t kRows = 4;
    static constexpr int32_t kColumns = 8;
    enum Colour : int32_t { kBackground = 0, kBorder, kSelectFrame, kRow1, kColours = kRow1 + 4 };
    enum Layout : int32_t { kLayoutRows = 0, kLayout2x2 = 1 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_SegmentSelector(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // --- Own operations ---
    // Cell (row, column)'s rectangle in `area` by the layout.
    ZT_Rect cellRect(const ZT_Rect& area, int32_t row, int32_t column) const;
    // The cell under p (row answered as the soloed row while one is); false
    // for none.
    bool cellAt(const vec2& p, int32_t& row, int32_t& column) const;

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void setParameterValue(int32_t n, void* value) override;
    void sendParameterValue(int32_t n, void* value) override;
    void listenerValueChanged(int32_t i, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseOver(const vec2& previous, const vec2& point) override;
    void mouseExit() override;
    void timer() override;
    void draw(ZT_Context* context) override;

    // --- State (tests) ---
    int32_t cell(int32_t row, int32_t column) const { return m_cells[row][column]; }
    float brightness(int32_t row, int32_t column) const { return m_brightness[row][column]; }
    int32_t rowPosition(int32_t row) const { return m_position[row]; }
    bool allRows() const { return m_allRows; }
    int32_t selectedRow() const { return m_selectedRow; }
    int32_t hoveredRow() const { return m_hoverRow; }
    int32_t hoveredColumn() const { return m_hoverColumn; }
    // The painted handle of a cell and its brightness (tests).
    ZT_Rect handleRect(int32_t row, int32_t column) const;
    float cellBrightness(int32_t row, int32_t column) const;

private:
    void dragStep(const vec2& p);
    void validateRowSelect();

    int32_t m_cells[kRows][kColumns] = {};
    float m_brightness[kRows][kColumns] = {};
    int32_t m_position[kRows] = {-1, 0, 0, 0};
    bool m_allRows = true;
    int32_t m_selectedRow = 0;
    int32_t m_hoverRow = -1, m_hoverColumn = -1;
    int32_t m_paintValue = 0;
    vec2 m_last = {0, 0};
    bool m_updating = false;

    int32_t m_layout = kLayout2x2;
    int32_t m_handleShape = 0;
    float m_handleWidth = 100.0f, m_handleHeight = 100.0f;
    float m_handleXOff = 0.0f, m_handleYOff = 0.0f;
    float m_pinchX = 0.0f, m_pinchY = 0.0f;
    float m_mouseOverInset = 0.5f;
    float m_valueHigh = 0.7f, m_valueLow = 0.1f, m_softFade = 0.1f;
};
