// ZT_View_PreferencesMenu ("PreferencesMenu"): the editor's list of
// preferences, grouped, scrollable, each row a name and a value box whose
// menu offers the values the preference allows.
//
// The list is built each time the menu is shown, from the persistent
// records of the product's preference store (kinds 0, 1, 3, in list
// order): records are put into the script's groups by their owner name
// ("AddToGroup owner->group"), the rest into a group per owner name
// (those groups after the script's, by name, so the order never depends
// on which control registered its preferences first);
// ignore lists (prefix matches) leave records out, as does a record
// without allowed values; each group is sorted by shown name (display
// name when the script gives one). The script "PreferencesMenu.txt"
// configures all of it with PROPERTY lines (ZT_View_PreferencesMenuConfig.cpp).
//
// A chosen value is stored through the view manager (file saved,
// listeners told), and a few act at once: "Graphics Gamma" reloads the
// graphics, "DefaultUISize" changes the GUI scale (70 % to 200 %, at the
// next frame tick, so the window never resizes inside the menu that chose
// it), "DefaultSkin" sets the instance's "GFile" (PCore) and requests that
// skin, "WireTransparency" and "WireWeight" tell the views (message 101).
//
// Class-wide values (shared by every menu of the process): headerHeight,
// gapYRow, gapXColumn and the row height.
//
// While shown it keeps the skin's overlay panes hidden.
//
// Thread contract: main (GUI) thread only; debug builds assert it at each
// entry.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ZT_View_OverlayState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ZT_PreferenceEntry;

class ZT_View_PreferencesMenu : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "PreferencesMenu";
    static constexpr const char* kInfoLabelName = "PreferencesMenuInfo";

    class PreferencesMenuGroup {
    public:
        virtual ~PreferencesMenuGroup() = default;
        std::string name;                 // at most 31 characters
        std::vector<std::string> owners;  // owner names, each at most 30
        std::vector<ZT_PreferenceEntry*> records;
        bool expanded = true;
        ZT_Rect expandButton = {0, 0, 0, 0};
    };
    struct DisplayName {
        std::string preference, value, text;
    };

    static ZT_ViewControl* createPreferencesMenu(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_PreferencesMenu(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_PreferencesMenu() override;

    // --- Own operations ---
    virtual void refresh() { redraw(); }
    virtual bool isGroupIgnored(const char* ownerName);
    virtual bool isPreferenceIgnored(const char* preferenceName);
    virtual void setPreferenceDisplayName(const char* preferenceName, const char* text);
    virtual void setValueDisplayName(const char* preferenceName, const char* value,
                                     const char* text);

    // --- ZT_ViewControl ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {
        mouseDown(point, modifiers);
    }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override { m_draggingHandle = false; }
    void mouseWheel(float delta, uint32_t modifiers) override;
    void timer() override {}
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    // Nothing: a clone made in the GUI editor keeps the base clone's copies
    // (colours, graphics, the descriptor values), neither the font nor the
    // list configuration.
    void cloneSettingsTo(ZT_ViewControl* copy) override {}
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // --- For tests and the configuration ---
    const std::vector<std::unique_ptr<PreferencesMenuGroup>>& getDisplayGroups() const {
        return m_displayGroups;
    }
    const std::vector<std::unique_ptr<PreferencesMenuGroup>>& getScriptGroups() const {
        return m_scriptGroups;
    }
    const std::vector<std::string>& getPreferenceIgnoreList() const { return m_preferenceIgnores; }
    // The name a row shows: the display name when set, else the name.
    std::string shownName(const ZT_PreferenceEntry* record) const;
    // The text a value shows (the value display names, the record's own
    // entry before "All").
    std::string valueText(const ZT_PreferenceEntry* record, const char* value) const;
    float getScrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(float offset) { m_scrollOffset = offset; }
    float contentHeight() const;
    // The value box of the first row showing `record` (view coordinates;
    // width 0 when not drawn).
    ZT_Rect valueBoxOf(const ZT_PreferenceEntry* record) const;
    void layoutUpdate();

    // Class-wide layout values.
    static float headerHeight;
    static float gapYRow;
    static float gapXColumn;
    static float rowHeight;

    // Layout values of this menu.
    float headerWidth = 200, headerFontSize = 10, rowHeightFactor = 1.2f;
    int32_t padding = 1, headerTextVOffset = 0;
    int32_t nameTextAlignment = 0, headerTextAlignment = 0, valueTextAlignment = 0;
    float propertyNameOffsetX = 10, valueWidth = 100, propertyNameWidth = 100;
    float scrollbarOffsetX = 0, scrollbarWidth = 15, expandButtonSizeFactor = 1, scrollSpeed = 10;
    bool showExpandButtons = false;
    float HLUnderscoreLength = 0, HLUnderscoreOffsetY = 0, HLUnderscoreWidth = 2;

private:
    struct RowHit {
        ZT_Rect rect;  // relative to the control's top left
        ZT_PreferenceEntry* record;
    };
    void assertEditorThread() const;
    void rebuildGroups();
    void clampScroll();
    // The label "PreferencesMenuInfo" under the root, or null.
    ZT_ViewControl* infoLabel();
    void setInfoText(const char* text);
    // One list-key line (AddToGroup, ...); false when `name` is none.
    bool setListProperty(const char* name, const char* value);
    void applyValue(ZT_PreferenceEntry* record, const char* value);

    // Drawing, in the order draw() runs it. The colours of one draw, each
    // with its view-manager fallback.
    struct DrawColours {
        ZT_Colour* border = nullptr;
        ZT_Colour* text = nullptr;
        ZT_Colour* headerText = nullptr;
        ZT_Colour* header = nullptr;
        ZT_Colour* name = nullptr;
    };
    DrawColours drawColours();
    // The pane, the group headers and rows; returns the note for the info
    // label ("" for none).
    const char* drawList(ZT_Context* context, const DrawColours& colours);
    void drawGroupHeader(ZT_Context* context, PreferencesMenuGroup& group, float yr,
                         const DrawColours& colours);
    // One row at list offset `yr`; returns the note the row asks for, or null.
    const char* drawRow(ZT_Context* context, ZT_PreferenceEntry* record, float yr,
                        const DrawColours& colours);
    void drawValueBox(ZT_Context* context, ZT_PreferenceEntry* record, float yr,
                      const DrawColours& colours);
    void drawScrollBar(ZT_Context* context, ZT_Colour* border);

    std::vector<std::unique_ptr<PreferencesMenuGroup>> m_scriptGroups;
    std::vector<std::unique_ptr<PreferencesMenuGroup>> m_displayGroups;
    std::vector<DisplayName> m_preferenceDisplayNames;  // preference -> text
    std::vector<DisplayName> m_valueDisplayNames;       // (preference or "All", value) -> text
    std::vector<std::string> m_groupIgnores;
    std::vector<std::string> m_preferenceIgnores;
    std::unordered_map<const ZT_PreferenceEntry*, std::string> m_displayNameOf;
    std::vector<RowHit> m_rowHits;
    ZT_PreferenceEntry* m_currentEdit = nullptr;
    float m_scrollOffset = 0;
    bool m_draggingHandle = false;
    float m_grabOffset = 0;
    float m_handleTop = 0;    // view coordinates
    float m_trackTop = 0;     // relative
    float m_trackLength = 0;  // relative
    float m_downTop = 0;      // relative
    float m_handleLength = 0;
    ZT_Rect m_listArea = {0, 0, 0, 0};
    ZT_View_OverlayState m_overlayState;
};
