// ZT_View_PresetInspector ("PresetInspector"): the meta data of the current
// preset of the "Presets" list: name and database folder, author, bank,
// description, usage, and the tags it carries in "Categories", "Features"
// and "Character" as rows of buttons under collapsible headers. Two or more
// selected rows show "[Multiple Selection]"; a preset the database does
// not know shows the list's name and "[Loaded]".
//
// Author, bank, description, usage and tags are read from the engine's
// "PCore" meta parameters (what the loaded patch carries); name and folder
// from the database. The inspector edits only tags, through the context
// menu of a tag button or a section header: the list model writes the
// database, the ".vpt" file's meta block and the engine's parameter at
// once; the next layout pass sends the edited group's text through port 5,
// 6 or 7, and the parameter change that follows refreshes the content.
//
// Messages, parameter changes and menu choices only set flags; the work is
// done in the layout pass before a paint (ZT_PresetPanel), so several
// messages in a row cost one rebuild.
//
// Thread contract: main (GUI) thread only.
#pragma once

#include "ZT_View/Controls/Presets/ZT_PresetPanel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class ModulePresetList;
class ZT_Tree;
class ZT_View_Label;
namespace ZT_Menu {
class Menu;
}
namespace ZT_Presets {
struct MetaData;
}
namespace ZT_Tags {
class Description;
struct TagGroup;
}  // namespace ZT_Tags

// Calls `f` with `root` (when it is a control), every control below it and
// every control among the siblings after it (and theirs), each before its
// children. An empty `f` throws std::bad_function_call.
void ZT_View_visitControls(ZT_Tree* root, const std::function<void(ZT_ViewControl*)>& f);

class ZT_View_PresetInspector : public ZT_PresetPanel {
public:
    static constexpr const char* kTypeName = "PresetInspector";
    enum Port : int32_t {
        kPortName = 0,
        kPortPath,
        kPortAuthor,
        kPortDescription,
        kPortUsage,
        kPortCategory,
        kPortFeatures,
        kPortCharacter,
        kPortBank,
        kNumPorts
    };
    enum Colour : int32_t {
        kBackground = 0,
        kFrame,
        kHeaderBackground,
        kHeaderText,
        kHeaderFrame,
        kHeaderLine,
        kTagBackground,
        kTagFrame,
        kTagText,
        kNameBackground,
        kNameText,
        kPathBackground,
        kPathText,
        kAuthorBackground,
        kAuthorText,
        kScrollbarBackground,
        kScrollbarFrame,
        kScrollbarHandle,
        kNumColours
    };
    enum Graphic : int32_t {
        kGraphicBackground = 0,
        kGraphicTriangleOpen,
        kGraphicTriangleClosed,
        kNumGraphics
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_PresetInspector(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }

    // --- The built rows (tests and the browser) ---
    ZT_View_Label* getNameLabel() const { return m_nameLabel; }
    ZT_View_Label* getPathLabel() const { return m_pathLabel; }
    ZT_View_Label* getAuthorLabel() const { return m_authorLabel; }
    ZT_View_Label* getBankLabel() const { return m_bankLabel; }
    ZT_View_Header* getDescriptionHeader() const { return m_descriptionHeader; }
    ZT_View_Header* getUsageHeader() const { return m_usageHeader; }
    // "Categories", "Features" or "Character"; null when not built.
    ZT_View_Header* getTagHeader(const char* groupName) const;

    // --- ZT_ViewControl ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void setParameterValue(int32_t n, void* value) override;
    using ZT_PresetPanel::mouseDown;

    // --- Delegates ---
    // Control-click on a tag button or a tag section's header: the tag menu.
    Result performMenu(ZT_ViewControl* control, const vec2& point, uint32_t modifiers) override;
    // The layout pass: rebuild, content refresh or the write-back of the
    // tag group just edited.
    void layout() override;

    // --- Operations ---
    void createSubViews();
    void updateContent();
    void updateTagGroupVisibility();
    // The tag menu at `point`: remove (with a tag), "Create Search from
    // Tags", the group's tags to check or uncheck.
    void menuForTag(const vec2& point, uint32_t modifiers, const std::string& tagName,
                    std::optional<int64_t> tagID, int64_t groupID);
    void handleCreateSearchFromTags();

    float contentFontSize = 10.0f;

private:
    ModulePresetList* list() const;
    const ZT_Tags::Description* description() const;
    ZT_View_Label* makeTextRow(const char* name, const char* text, int32_t background, int32_t ink);
    ZT_View_Header* makeTextSection(const char* name);
    ZT_View_Header* makeTagSection(const ZT_Tags::TagGroup& group);
    ZT_Layout::Spacer* makeSpacer();
    void createButtonsInGroup(ZT_ViewControl* content, const std::vector<int64_t>& ids,
                              int32_t nameMode, int64_t groupID);
    void showLowerRows(bool show);
    void writeBackTagGroup(int64_t tagID);
    void addGroupItemsToMenu(ZT_Menu::Menu& menu, const ZT_Presets::MetaData* meta,
                             const ZT_Tags::TagGroup& group, bool enabled, bool alternativeNames);
    void removeTagChosen(int64_t tagID);
    void setTagChosen(int64_t tagID);
    std::string engineText(const char* parameterName) const;

    ZT_View_Label* m_nameLabel = nullptr;
    ZT_View_Label* m_pathLabel = nullptr;
    ZT_View_Label* m_authorLabel = nullptr;
    ZT_View_Label* m_bankLabel = nullptr;
    ZT_View_Header* m_descriptionHeader = nullptr;
    ZT_View_Header* m_usageHeader = nullptr;
    ZT_View_Header* m_categoriesHeader = nullptr;
    ZT_View_Header* m_featuresHeader = nullptr;
    ZT_View_Header* m_characterHeader = nullptr;
    bool m_rebuildPending = false;
    bool m_suspendUpdates = false;
    bool m_refreshPending = false;
    int64_t m_changedTagID = -1;
    bool m_lastVisible = false;
    int32_t m_tagColourIndex = 1;
};
