// ZT_View_Palette ("Palette"): a strip of square buttons that another
// control, its client (iPaletteClient), defines. The client hands over a
// list of items (code, label, shown, state, kind); the palette lays out
// one button per shown item (squares of its width stacked downwards, or
// of its height left to right when "Vertical" is off) and reports presses
// of toggle and tool buttons back to the client, which changes its own
// state. The buttons follow client 0 at every paint.
//
// Up to 8 clients are connected (script lines "client", or the GUI-edit
// submenu "Palette Clients"); only client 0 supplies buttons. A client
// holds a pointer to its palette that only the palette writes; a palette
// going away clears it, and a client going away disconnects itself.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>
#include <cstdio>

class ZT_View_Palette;

// One button as a client describes it (copied whole into the palette).
struct ZT_PaletteItem {
    enum Kind : int32_t { kToggle = 1, kTool = 2 };
    int32_t code = 0;       // 0 ends a list
    char label[8] = {};     // one to three characters, drawn centred
    uint8_t shown = 0;      // 1: the item gets a button
    uint8_t alsoShown = 0;  // set with `shown` by clients; not read
    uint8_t state = 0;      // 1: the button is on
    int32_t kind = 0;       // 1 toggle, 2 tool; others do not react
    int32_t reserved = 0;
};

class iPaletteClient {
public:
    virtual ~iPaletteClient();
    // The client's items, ended by one with code 0, their states current.
    virtual ZT_PaletteItem* getPaletteItems() = 0;
    // The button of `code` was pressed; `on` is the opposite of its state.
    virtual void paletteItemSelected(int32_t code, bool on) = 0;

    // Written by the palette only.
    ZT_View_Palette* palette = nullptr;
};

class ZT_View_Palette : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Palette";
    static constexpr int32_t kClients = 8;
    static constexpr int32_t kButtons = 16;
    enum Colour : int32_t { kBackground = 0, kBorder, kHighlite, kText, kColours };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Palette(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_Palette() override;

    // --- Own operations ---
    // Connects `client` (the first free slot; a client of another palette
    // leaves that one first) or, with `connect` false, disconnects it.
    virtual void connectClient(iPaletteClient* client, bool connect);
    virtual bool isClient(const iPaletteClient* client) const;
    // The buttons again from client 0 (none: the old ones stay).
    virtual void updateButtons();

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {}
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override {}
    void mouseUp(const vec2& point, uint32_t modifiers) override {}
    void mouseWheel(float delta, uint32_t modifiers) override {}
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // --- State (tests) ---
    iPaletteClient* client(int32_t slot) const {
        return slot >= 0 && slot < kClients ? m_clients[slot] : nullptr;
    }
    int32_t buttonCount() const { return m_count; }
    const ZT_PaletteItem& button(int32_t n) const { return m_buttons[n & 15]; }
    const ZT_Rect& buttonRect(int32_t n) const { return m_rects[n & 15]; }
    bool vertical() const { return m_vertical; }

private:
    bool rebuildButtons();

    bool m_vertical = true;
    iPaletteClient* m_clients[kClients] = {};
    ZT_PaletteItem m_buttons[kButtons];
    ZT_Rect m_rects[kButtons] = {};
    int32_t m_count = 0;
};
