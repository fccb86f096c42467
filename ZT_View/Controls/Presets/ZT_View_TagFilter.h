// ZT_View_TagFilter ("TagFilter"): the tag panel of the preset browser.
// It shows the tag groups of the "Presets" list's database as rows of
// state buttons under collapsible headers: the category sub-groups (one of
// them opened at a time, its tags below it, the picked category tags in a
// row of their own with remove buttons), then the sections "Features",
// "Character" and "Favourites". Clicks change two sorted id lists, the
// picked tags and the listed sub-groups (any tag of such a sub-group is
// enough), and report them to the owner (ZT_TagFilterDelegate); the owner
// may set both lists (setSelectedTags) without being called back.
//
// The panel is built from the database's tag description when the view is
// initialised (message 74), or at the first layout pass that has a native
// drawing context: button widths need the text's measure. Clicks change
// the lists and the button states at once; the open sub-group's row is
// rebuilt at the next layout pass, so a button never deletes itself from
// inside its own press.
//
// The panel scrolls vertically behind a 16-point scroll bar at its right
// (ZT_PresetPanel).
//
// Thread contract: main (GUI) thread only (mouse, messages, layout pass).
#pragma once

#include "ZT_View/Controls/Presets/ZT_PresetPanel.h"

#include <cstdint>
#include <vector>

class ZT_View_Header;
namespace ZT_StateButton {
class Control;
}
namespace ZT_Tags {
class Description;
struct TagGroup;
}  // namespace ZT_Tags

// The owner of a tag filter: told of the lists after every click that
// changed them.
class ZT_TagFilterDelegate {
public:
    virtual void tagFilterChanged(const std::vector<int64_t>& selectedTags,
                                  const std::vector<int64_t>& selectedSubGroups) = 0;

protected:
    ~ZT_TagFilterDelegate() = default;
};

class ZT_View_TagFilter : public ZT_PresetPanel {
public:
    static constexpr const char* kTypeName = "TagFilter";

    // The "Type" user data of every button the filter makes.
    enum class ItemType : int32_t {
        Tag = 0,
        SubGroup = 1,
        SubGroupTag = 2,
        SelectedTag = 3,
        RemoveTag = 4
    };

    enum Colour : int32_t {
        kBackground = 0,
        kFrame,
        kHeaderBackground,
        kHeaderText,
        kHeaderFrame,
        kHeaderLine,
        kTagSeparatorLine,
        kTagBackgroundOff,
        kTagFrameOff,
        kTagTextOff,
        kTagBackgroundOn,
        kTagFrameOn,
        kTagTextOn,
        kTagBackgroundDelete,
        kTagFrameDelete,
        kTagTextDelete,
        kScrollbarBackground,
        kScrollbarFrame,
        kScrollbarHandle,
        kTagBackgroundOffAlt,
        kCategoryBackgroundOffVS,
        kCategoryFrameVS,
        kCategoryTextOn,
        kCategoryBackgroundOnVS,
        kNumColours
    };
    enum Graphic : int32_t {
        kGraphicBackground = 0,
        kGraphicTagOff,
        kGraphicTagOn,
        kGraphicTagDelete,
        kGraphicTriangleOpen,
        kGraphicTriangleClosed,
        kNumGraphics
    };

    // Registers the filter as a layout client of the view manager.
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_TagFilter(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }

    // --- The owner's side ---
    void setDelegate(ZT_TagFilterDelegate* delegate) { m_delegate = delegate; }
    // Both lists (sorted here), the button states following; the delegate
    // is not called.
    void setSelectedTags(const std::vector<int64_t>& selectedTags,
                         const std::vector<int64_t>& selectedSubGroups);
    const std::vector<int64_t>& getSelectedTags() const { return m_selectedTags; }
    const std::vector<int64_t>& getSelectedSubGroups() const { return m_selectedSubGroups; }
    // The open sub-group's id, or -1.
    int64_t getOpenSubGroup() const { return m_subGroupOpen ? m_openSubGroup : -1; }
    // Every button state from the lists; the delegate is not called.
    void updateButtons();
    // No sub-group open any longer; its row goes at the next layout pass.
    void clearOpenSubGroup();

    // --- The built panel (tests and the browser) ---
    ZT_Layout::LineFlow* getSubGroupRow() const { return m_subGroupRow; }
    ZT_Layout::LineFlow* getOpenSubGroupRow() const { return m_openSubGroupRow; }
    ZT_Layout::LineFlow* getSelectedCategoriesRow() const { return m_selectedRow; }
    ZT_Layout::LineFlow* getFlatCategoriesRow() const { return m_flatRow; }
    // "Features", "Character" or "Favourites"; null when not built.
    ZT_Layout::LineFlow* getSectionRow(const char* groupName) const;
    static ItemType itemTypeOf(const ZT_ViewControl* button);
    // "TagID" or "SubGroupID" of a button, or -1.
    static int64_t itemIdOf(const ZT_ViewControl* button);

    // --- ZT_ViewControl ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    using ZT_PresetPanel::mouseDown;

    // --- Delegates of the buttons ---
    // A state button's press: the click rules.
    bool mouseDown(ZT_ViewControl* control, const vec2& point, uint32_t modifiers) override;
    void handleItemClicked(ZT_ViewControl* control, const vec2& point, uint32_t modifiers);
    // Tag buttons have no context menu.
    Result performMenu(ZT_ViewControl*, const vec2&, uint32_t) override { return {}; }
    // The layout pass before each paint: the deferred build and the
    // rebuilds the clicks asked for.
    void layout() override;
    // A header of the panel was expanded or collapsed.
    void enflateChanged();

private:
    void headersToggled() override { enflateChanged(); }
    const ZT_Tags::Description* description() const;
    void buildSections();
    // A header holding a vertical stack, added to the main stack.
    ZT_Layout::Stack* makeSectionHeader(const std::string& title);
    ZT_Layout::LineFlow* makeRow(int32_t mode, const std::string& name);
    ZT_Layout::Spacer* makeSeparator();
    void makeSection(const ZT_Tags::TagGroup& group, int32_t nameStyle);
    ZT_StateButton::Control* makeTagButton(int64_t id, const std::string& text, ItemType type);
    void styleItemButton(ZT_StateButton::Control* button, int32_t kind);
    void updateSubGroupStates();
    void updateOpenGroupStates();
    void rebuildSelectedRow();
    void rebuildOpenRow();
    void updateRowVisibility();
    // Removes t and, while its group is open, lists the group again when
    // none of its tags is left.
    void unpickCategoryTag(int64_t tagID);
    const ZT_Tags::TagGroup* categoriesGroup() const;
    // The sub-group holding the tag first, else any group; null for none.
    const ZT_Tags::TagGroup* groupOfTag(int64_t tagID) const;
    const ZT_Tags::TagGroup* groupById(int64_t groupID) const;
    // Whether the group is one of the categories' sub-groups, the only
    // groups the open-sub-group row shows.
    bool isCategorySubGroup(int64_t groupID) const;
    bool anySelectedIn(const ZT_Tags::TagGroup& group) const;
    bool hasSelectedCategoryTags() const;
    void tellDelegate();

    std::vector<int64_t> m_selectedTags;
    std::vector<int64_t> m_selectedSubGroups;
    int64_t m_openSubGroup = -1;
    bool m_subGroupOpen = false;
    // Rows inside the control tree (not owned).
    ZT_Layout::LineFlow* m_subGroupRow = nullptr;
    ZT_Layout::LineFlow* m_openSubGroupRow = nullptr;
    ZT_Layout::LineFlow* m_selectedRow = nullptr;
    ZT_Layout::LineFlow* m_flatRow = nullptr;
    ZT_Layout::Spacer* m_openSeparator = nullptr;
    ZT_Layout::Spacer* m_selectedSeparator = nullptr;
    std::vector<ZT_Layout::LineFlow*> m_sectionRows;  // Features, Character, Favourites
    ZT_TagFilterDelegate* m_delegate = nullptr;
    bool m_rebuildStates = true;
    bool m_buildDeferred = true;
    bool m_rebuildOpenRow = true;
};
