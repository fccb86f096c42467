// ZT_View_Radio ("Radio/Buttongroup"): one or more bit-field parameters as
// a column of "On"/"Off" rows, one row per set bit of each parameter's
// maximum, in port order (up to eight ports). A click flips the one bit
// its row stands for.
//
// Rows: row k of a port stands for the k-th set bit of the port's maximum,
// counted from bit 0. The group packs the rows of all ports into one
// 32-bit word (row i is bit i), so it holds at most 31 rows: rows past the
// 31st are left out (logged once) instead of shifting bits out of the
// word. A row shows "On" when its own bit of its parameter's value is set,
// so that a maximum with gaps between its bits (10: bits 1 and 3) shows
// the bit a click on that row flips. Hit test and separators follow the
// rows as drawn (height / rows each).
//
// No script keys of its own: colours, graphics and bindings are the
// base's.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_Radio : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Radio/Buttongroup";
    static constexpr int32_t kNumPorts = 8;
    static constexpr int32_t kMaxRows = 31;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Radio(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }
    // A new binding may change the rows: the overflow is logged again.
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override {
        m_overflowLogged = false;
        ZT_ViewControl::connectParameterPort(n, parameter);
    }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {
        mouseDown(point, modifiers);
    }
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;

    // The rows of the bound ports as they are now, and the packed word
    // (row i is bit i).
    int32_t countRows();
    uint32_t packedValue();
    // The port and the bit of the parameter's value that row `row` stands
    // for; false for a row the group does not have.
    bool rowBit(int32_t row, int32_t* port, int32_t* bit);

private:
    struct Row {
        int32_t port;
        int32_t bit;
    };
    // The rows in order (at most kMaxRows).
    void collectRows(Row* rows, int32_t* count);

    int32_t m_alignment = 1;
    int32_t m_vAlignment = 1;
    float m_fontSize = 9.0f;
    float m_fontVOffset = -2.0f;
    int32_t m_rows = 0;
    bool m_overflowLogged = false;
};
