// ZT_View_PresetTagger ("PresetTagger"): a compact grid of the tags of one
// tag group for the current preset of the "Presets" list. The group follows
// the parameter bound to the one port ("MetaCat" Categories, "MetaF"
// Features, "MetaCha" Character) and that parameter's text tells which
// tags the preset carries. A click sets or clears a tag at once.
//
// Layouts: a group of mode 1 (opposite pairs 2k / 2k + 1) in two columns;
// a group whose sub-groups hold several tags, with the description's
// groups displayed, in two levels (sub-groups on the left, an arrow at the
// selected one, its further tags on the right); otherwise columns of
// `rows` cells.
//
// A click is one tag edit, all or nothing (ModulePresetList::editTags):
// every tag it sets or clears (the tag, the other of a "Character" pair,
// a sub-group's tags) in the database, in the ".vpt" file's meta block and
// in the engine's meta parameter. The database refusing a tag (an eleventh
// category tag) or the file not being written leaves database and file as
// they were and shows one message box; the grid shows what it showed
// before the click.
//
// Thread contract: main (GUI) thread only.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ModulePresetList;
namespace ZT_Tags {
class Description;
struct TagGroup;
}  // namespace ZT_Tags

class ZT_View_PresetTagger : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "PresetTagger";
    enum Colour : int32_t {
        kBackground = 0,
        kBorder,
        kText,
        kBackSelect,
        kTextSelect,
        kNumColours
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_PresetTagger(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_PresetTagger() override;

    const char* getTypeName() const override { return kTypeName; }

    // The group of that name of the "Presets" list's tag description (none
    // for an empty or unknown name); nothing changes without the list or
    // its database.
    virtual void setTagGroup(const std::string& name);
    const ZT_Tags::TagGroup* getTagGroup() const { return m_tagGroup; }
    bool isTwoLevel() const { return m_twoLevel; }
    int32_t getRows() const { return m_rows; }
    int32_t getSelectedSubGroup() const { return m_selectedSubGroup; }
    const std::vector<int64_t>& getPresetTagIDs() const { return m_presetTagIDs; }

    // --- Geometry (what drawing and clicks share) ---
    int32_t cellCount() const;
    // The tag id cell i stands for, or -1.
    int64_t cellTagID(int32_t i) const;
    std::string cellText(int32_t i) const;
    ZT_Rect cellRect(int32_t i) const;
    // Sub tag j (the (j+1)-th tag) of the selected sub-group, right column.
    ZT_Rect subTagRect(int32_t j) const;

    // --- ZT_ViewControl ---
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {
        mouseDown(point, modifiers);
    }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void draw(ZT_Context* context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;

    float arrowWidth = 20.0f;

private:
    ModulePresetList* list() const;
    const ZT_Tags::Description* description() const;
    std::vector<const ZT_Tags::TagGroup*> subGroups() const;
    int32_t groupCount() const;
    bool isSet(int64_t tagID) const;
    bool anySubTagSet(const ZT_Tags::TagGroup& subGroup) const;
    // One step of the click's edit: the grid's tag set or cleared, and the
    // step noted for the current preset.
    void step(bool add, int64_t tagID);
    // The click's steps for the current preset, as one edit; true without
    // a current preset (the grid alone changes) and for no steps.
    bool applySteps();
    bool currentValid() const;
    void addTag(int64_t tagID);
    void removeTag(int64_t tagID);
    void clickLeft(const vec2& point);
    void clickRight(const vec2& point);

    const ZT_Tags::TagGroup* m_tagGroup = nullptr;
    bool m_twoLevel = false;
    int32_t m_rows = 10;
    int32_t m_selectedSubGroup = -1;
    std::vector<int64_t> m_presetTagIDs;
    std::vector<int64_t> m_cellTagIDs;
    // The steps of the click being handled: (add, tag id).
    std::vector<std::pair<bool, int64_t>> m_steps;
};
