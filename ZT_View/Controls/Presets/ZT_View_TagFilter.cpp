// The tag filter: panel build, button states, click rules, scrolling.
//
// Design rules:
// - The lists are the truth; button states are derived from them (updateButtons,
//   the sub-group states) and may be recomputed at any time.
// - A click never deletes the button it came from: rows whose buttons a
//   click changes (the open sub-group's tags) are rebuilt in the next
//   layout pass, which the view manager runs before painting. The one row
//   rebuilt at once, the picked categories, holds the remove buttons; a
//   remove click only sets a flag and the row is rebuilt in the pass.
// - Without the "Presets" list or its database nothing is built: the panel
//   shows its background and scroll bar only.
#include "ZT_View/Controls/Presets/ZT_View_TagFilter.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetFolders/PresetFavouriteFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Presets/ZT_PresetViewSupport.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The position is the link: each name sits at the index of its value in the Colour enum, and
// declareSlots receives the table with kNumColours as its length. A new colour therefore needs an
// entry at the same place in both lists. A name must fit in 31 characters plus the terminator.
const char kTagFilterColours[][32] = {"Background",
                                      "Frame",
                                      "Header Background",
                                      "Header Text",
                                      "Header Frame",
                                      "Header Line",
                                      "Tag Separator Line",
                                      "Tag Background Off",
                                      "Tag Frame Off",
                                      "Tag Text Off",
                                      "Tag Background On",
                                      "Tag Frame On",
                                      "Tag Text On",
                                      "Tag Background Delete",
                                      "Tag Frame Delete",
                                      "Tag Text Delete",
                                      "Scrollbar Background",
                                      "Scrollbar Frame",
                                      "Scrollbar Handle",
                                      "Tag Background Off alt",
                                      "Category Background Off VS",
                                      "Category Frame VS",
                                      "Category Text On",
                                      "Category Background On VS"};
// Matches the Graphic enum index by index, so entry 3, "Tag Delete", is what kGraphicTagDelete
// fetches in rebuildSelectedRow.
const char kTagFilterGraphics[][32] = {"Background", "Tag Background Off", "Tag Background On",
                                       "Tag Delete", "Triangle Open",      "Triangle Closed"};
// Favourite marks are the tag ids below this.
constexpr int64_t kFavouriteTagLimit = 10000;

using TagFilterView = ZT_View_TagFilter;
using TagFilterButton = ZT_StateButton::Control;

// The state colours of the two button kinds (background, frame, text).
struct TagFilterStateLook {
    // These are Colour slot indexes, not colours. styleItemButton resolves them with getColour, so
    // the tables can stay constexpr.
    int32_t background, frame, text;
};
// The index is the button state: 0 for not picked, 1 for picked. The two entries must agree with
// the count that styleItemButton computes for kind 0.
constexpr TagFilterStateLook kKind0Looks[] = {
    {TagFilterView::kTagBackgroundOff, TagFilterView::kTagFrameOff, TagFilterView::kTagTextOff},
    {TagFilterView::kTagBackgroundOn, TagFilterView::kTagFrameOn, TagFilterView::kTagTextOn}};
// The index is the state from updateSubGroupStates, 0 to 4. Flat category tags get these looks
// too, but their state is set to 0 or 1. The length must stay at the count for kind 1 in
// styleItemButton, which reads the table without a bounds check of its own.
constexpr TagFilterStateLook kKind1Looks[] = {
    {TagFilterView::kTagBackgroundOff, TagFilterView::kTagFrameOff, TagFilterView::kTagTextOff},
    {TagFilterView::kTagBackgroundOn, TagFilterView::kTagFrameOff, TagFilterView::kTagTextOn},
    {TagFilterView::kTagBackgroundOff, TagFilterView::kTagFrameOff, TagFilterView::kTagTextOn},
    {TagFilterView::kTagBackgroundOn, TagFilterView::kCategoryFrameVS, TagFilterView::kTagTextOn},
    {TagFilterView::kCategoryBackgroundOffVS, TagFilterView::kCategoryFrameVS,
     TagFilterView::kTagTextOn}};

// Keeps a sorted list sorted and free of duplicates: 5 into {3, 9} gives {3, 5, 9}, and a second 5
// changes nothing.
void tagFilterInsertSorted(std::vector<int64_t>& list, int64_t id) {
    if (std::find(list.begin(), list.end(), id) != list.end()) return;
    list.push_back(id);
    std::sort(list.begin(), list.end());
}

// The result tells whether the id was there. The click code uses this as the test half of a
// toggle: false means the id still has to be added. Erasing leaves the order of the rest intact.
bool tagFilterEraseId(std::vector<int64_t>& list, int64_t id) {
    const auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool tagFilterContainsId(const std::vector<int64_t>& list, int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

ZT_ViewControl* ZT_View_TagFilter::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* filter = new ZT_View_TagFilter(viewMan, bounds);
    filter->setFactory(&ZT_View_TagFilter::create);
    return filter;
}

// The base class gets this control's own slot numbers for the scroll bar, the headers and the
// triangles, so the order in the braces matters, not just the values.
ZT_View_TagFilter::ZT_View_TagFilter(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_PresetPanel(viewMan, bounds,
                     {kScrollbarBackground, kScrollbarFrame, kScrollbarHandle, kHeaderBackground,
                      kHeaderText, kHeaderLine, kGraphicTriangleOpen, kGraphicTriangleClosed}) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, kNumColours, kTagFilterColours, kNumGraphics,
                 kTagFilterGraphics, false);
}

// --- Lookups ---

const ZT_Tags::Description* ZT_View_TagFilter::description() const {
    // Looked up on each call and not cached. Null stands for a missing list as well as for a list
    // without a database, and the callers treat both as nothing to show.
    ModulePresetList* list = ZT_PresetViews::findList(m_viewMan, "Presets");
    if (list == nullptr || list->database == nullptr) return nullptr;
    return &list->database->tagDescription();
}

const ZT_Tags::TagGroup* ZT_View_TagFilter::categoriesGroup() const {
    const ZT_Tags::Description* d = description();
    return d != nullptr ? d->findGroup("Categories") : nullptr;
}

// A linear search by id. The group stays owned by the description, so the pointer is for use
// within the call and is not kept in a member.
const ZT_Tags::TagGroup* ZT_View_TagFilter::groupById(int64_t groupID) const {
    if (const ZT_Tags::Description* d = description())
        for (const auto& g : d->groups)
            if (g->tagGroupID == groupID) return g.get();
    return nullptr;
}

bool ZT_View_TagFilter::isCategorySubGroup(int64_t groupID) const {
    // Looks one level up only: the group's direct parent must be the "Categories" group. An
    // unknown id, a group without a parent or a missing "Categories" group gives false.
    const ZT_Tags::TagGroup* g = groupById(groupID);
    const ZT_Tags::TagGroup* categories = categoriesGroup();
    return g != nullptr && categories != nullptr && g->parentID &&
           *g->parentID == categories->tagGroupID;
}

// Two passes, because id ranges may nest. With a parentless group over 100 to 199 and a sub-group
// over 120 to 129, tag 125 must give the sub-group, whichever comes first in the description. The
// second pass is the fallback for tags that lie in a parentless group alone. Both range ends are
// inclusive.
const ZT_Tags::TagGroup* ZT_View_TagFilter::groupOfTag(int64_t tagID) const {
    const ZT_Tags::Description* d = description();
    if (d == nullptr) return nullptr;
    for (const auto& g : d->groups)
        if (g->parentID && tagID >= g->minTagID && tagID <= g->maxTagID) return g.get();
    for (const auto& g : d->groups)
        if (tagID >= g->minTagID && tagID <= g->maxTagID) return g.get();
    return nullptr;
}

// Tests the group's id range, not its tag list, so a picked id inside the range counts even when
// the group has no such tag.
bool ZT_View_TagFilter::anySelectedIn(const ZT_Tags::TagGroup& group) const {
    for (int64_t t : m_selectedTags)
        if (t >= group.minTagID && t <= group.maxTagID) return true;
    return false;
}

bool ZT_View_TagFilter::hasSelectedCategoryTags() const {
    const ZT_Tags::Description* d = description();
    const ZT_Tags::TagGroup* categories = categoriesGroup();
    if (d == nullptr || categories == nullptr) return false;
    const auto children = ZT_Tags::Description::getChildGroups(d->groups, *categories);
    if (children.empty()) return false;
    // Takes the sub-groups as one span, from the first one's lowest id to the last one's highest.
    // This relies on getChildGroups returning them in ascending id order, and an id in a gap
    // between two sub-groups counts as well.
    const int64_t low = children.front()->minTagID, high = children.back()->maxTagID;
    for (int64_t t : m_selectedTags)
        if (t >= low && t <= high) return true;
    return false;
}

ZT_Layout::LineFlow* ZT_View_TagFilter::getSectionRow(const char* groupName) const {
    // Must build the same name as makeRow, so "Features" finds the row called "Features-LineFlow".
    // A change to the suffix has to be made in both places.
    const std::string name = std::string(groupName) + "-LineFlow";
    for (ZT_Layout::LineFlow* row : m_sectionRows)
        if (row != nullptr && name == row->getName()) return row;
    return nullptr;
}

ZT_View_TagFilter::ItemType ZT_View_TagFilter::itemTypeOf(const ZT_ViewControl* button) {
    const auto* data = dynamic_cast<const ZT_UserDataMixIn*>(button);
    const boost::any* value = data != nullptr ? data->findUserData("Type") : nullptr;
    // A control without the "Type" entry, or a null one, reads as SelectedTag. That is the type
    // whose click does nothing, so an unmarked button stays inert.
    return value != nullptr ? ZT_UserDataMixIn::userDataAs<ItemType>(*value)
                            : ItemType::SelectedTag;
}

int64_t ZT_View_TagFilter::itemIdOf(const ZT_ViewControl* button) {
    // makeTagButton stores one of the two keys, never both, so the order of the lookups matters
    // only as a fallback. -1 means the button has neither.
    const int64_t tag = userId(button, "TagID");
    return tag != -1 ? tag : userId(button, "SubGroupID");
}

// --- Building ---

void ZT_View_TagFilter::buildSections() {
    const OwnControls own(m_viewMan);
    const ZT_Tags::Description* d = description();
    if (d == nullptr) return;
    // A second build is possible, since each ViewInitialized message can start one. The row
    // pointers are cleared first so that a description without "Categories", or with the other
    // category layout, leaves null here and not a row of the earlier tree.
    m_subGroupRow = m_openSubGroupRow = m_selectedRow = m_flatRow = nullptr;
    m_openSeparator = m_selectedSeparator = nullptr;
    m_sectionRows.clear();
    makeMainStack(layoutLineHeight);

    if (const ZT_Tags::TagGroup* categories = d->findGroup("Categories")) {
        const auto children = ZT_Tags::Description::getChildGroups(d->groups, *categories);
        ZT_Layout::Stack* content = makeSectionHeader(categories->displayName);
        // Two layouts for the same categories. With groups, the section holds the sub-group
        // buttons, the open sub-group's tags and the picked tags, with separators between them.
        // Without groups, the tags of all sub-groups share one row. The unused layout's pointers
        // stay null, and the update methods skip null rows.
        if (d->displaysGroups) {
            m_subGroupRow = makeRow(categories->mode, "Categories");
            content->addControl(m_subGroupRow, kAllLayers, false);
            m_openSeparator = makeSeparator();
            content->addControl(m_openSeparator, kAllLayers, false);
            m_openSubGroupRow = makeRow(0, "SubCategories");
            content->addControl(m_openSubGroupRow, kAllLayers, false);
            m_selectedSeparator = makeSeparator();
            content->addControl(m_selectedSeparator, kAllLayers, false);
            m_selectedRow = makeRow(1, "SelectedCategoryTags");
            content->addControl(m_selectedRow, kAllLayers, false);
            for (const ZT_Tags::TagGroup* g : children) {
                TagFilterButton* b = makeTagButton(g->tagGroupID, g->name, ItemType::SubGroup);
                // Restyled because makeTagButton gives a button the two states of kind 0, while
                // updateSubGroupStates sets values up to 4.
                styleItemButton(b, 1);
                m_subGroupRow->addControl(b, kAllLayers, false);
            }
            // These four start hidden. rebuildOpenRow and updateRowVisibility show them once a
            // sub-group is open or something is picked.
            for (ZT_ViewControl* c : {static_cast<ZT_ViewControl*>(m_openSeparator),
                                      static_cast<ZT_ViewControl*>(m_openSubGroupRow),
                                      static_cast<ZT_ViewControl*>(m_selectedSeparator),
                                      static_cast<ZT_ViewControl*>(m_selectedRow)})
                c->setVisible(false, kAllLayers, false);
        } else {
            m_flatRow = makeRow(categories->mode, "Categories");
            content->addControl(m_flatRow, kAllLayers, false);
            for (const ZT_Tags::TagGroup* g : children)
                for (const ZT_Tags::Tag& t : g->tags) {
                    TagFilterButton* b =
                        makeTagButton(t.tagID,
                                      ZT_Tags::Description::getTagName(
                                          d->groups, t.tagID, ZT_Tags::Description::kAlternative),
                                      ItemType::Tag);
                    styleItemButton(b, 1);
                    m_flatRow->addControl(b, kAllLayers, false);
                }
        }
    }
    // The order here is the order on screen. A group missing from the description is skipped, and
    // getSectionRow then returns null for it.
    const struct {
        const char* name;
        int32_t style;
    } sections[] = {{"Features", ZT_Tags::Description::kName},
                    {"Character", ZT_Tags::Description::kName},
                    {"Favourites", ZT_Tags::Description::kAlternative}};
    for (const auto& s : sections)
        if (const ZT_Tags::TagGroup* g = d->findGroup(s.name)) makeSection(*g, s.style);

    layoutPanel();
    // setSelectedTags may have run before there were any rows. The lists were kept, so the new
    // buttons take their states from them here, and the two flags let the next layout pass fill
    // the open sub-group's row.
    if (!m_selectedTags.empty() || !m_selectedSubGroups.empty()) {
        updateButtons();
        m_rebuildStates = true;
        m_rebuildOpenRow = true;
    }
}

ZT_Layout::Stack* ZT_View_TagFilter::makeSectionHeader(const std::string& title) {
    // Height 0 is a start value: fitToContent lets the stack take its height from the rows that
    // the caller adds to the returned stack.
    const ZT_Rect b = {m_contentRect.x, m_contentRect.y + layoutLineHeight, m_contentRect.w, 0};
    auto* content = static_cast<ZT_Layout::Stack*>(ZT_Layout::Stack::create(m_viewMan, &b));
    content->setEditFlags(0);
    content->fitToContent = true;
    getMainStack()->addControl(makeHeader(title, content), kAllLayers, false);
    return content;
}

ZT_Layout::LineFlow* ZT_View_TagFilter::makeRow(int32_t mode, const std::string& name) {
    const ZT_Rect b = {m_bounds.x, m_bounds.y, m_contentRect.w, 0};
    auto* row = static_cast<ZT_Layout::LineFlow*>(ZT_Layout::LineFlow::create(m_viewMan, &b));
    row->setEditFlags(0);
    // The name is the key for getSectionRow, which appends the same suffix before it compares.
    row->setName((name + "-LineFlow").c_str());
    // Other mode values leave the row's default flow as it is. Mode 1 is also the one for which
    // makeSection pairs up the tags.
    if (mode == 1) row->lineFlowMode = 1;
    row->itemSpacing = tagItemSpacing;
    row->alignLine = tagSeparatorLineAlign;
    return row;
}

ZT_Layout::Spacer* ZT_View_TagFilter::makeSeparator() {
    const ZT_Rect b = {m_contentRect.x, m_contentRect.y, m_contentRect.w, layoutLineHeight};
    auto* spacer = static_cast<ZT_Layout::Spacer*>(ZT_Layout::Spacer::create(m_viewMan, &b));
    spacer->setEditFlags(0);
    spacer->setColour(getColour(kTagSeparatorLine), 1);
    spacer->lineSize = tagSeparatorLineSize;
    spacer->lineAlign = 1;
    spacer->resizeTypeH = 1;
    return spacer;
}

void ZT_View_TagFilter::makeSection(const ZT_Tags::TagGroup& group, int32_t nameStyle) {
    const ZT_Tags::Description* d = description();
    ZT_Layout::Stack* content = makeSectionHeader(group.displayName);
    ZT_Layout::LineFlow* row = makeRow(group.mode, group.name);
    content->addControl(row, kAllLayers, false);
    m_sectionRows.push_back(row);
    for (const ZT_Tags::Tag& t : group.tags) {
        // Id 0 gets no button in a section.
        if (t.tagID == 0) continue;
        TagFilterButton* b = makeTagButton(
            t.tagID,
            ZT_Tags::Description::getTagName(
                d->groups, t.tagID, static_cast<ZT_Tags::Description::NameMode>(nameStyle)),
            ItemType::Tag);
        if (group.mode == 1) {
            // In a mode 1 group an even id and the odd id after it form a pair: 10020 stores 10021
            // as its partner, and 10021 stores 10020. The odd one gets the alternative background.
            // handleItemClicked looks for the partner among the direct neighbours, so the two must
            // stay next to each other in the row.
            const bool odd = (t.tagID & 1) != 0;
            if (odd)
                b->states[0].colours[TagFilterButton::kBackground] =
                    getColour(kTagBackgroundOffAlt);
            b->setUserData("PairTagID", static_cast<long long>(odd ? t.tagID - 1 : t.tagID + 1));
        }
        row->addControl(b, kAllLayers, false);
    }
}

ZT_StateButton::Control* ZT_View_TagFilter::makeTagButton(int64_t id, const std::string& text,
                                                          ItemType type) {
    // Created empty: the real size is set at the end of styleItemButton, from the measured text.
    const ZT_Rect empty = {0, 0, 0, 0};
    auto* b = static_cast<TagFilterButton*>(TagFilterButton::create(m_viewMan, &empty));
    b->setEditFlags(0);
    // The user data and the text must be in place before styleItemButton runs. It reads "Type" and
    // "TagID" to decide on an icon, and measures the text for the width.
    b->setUserData("Type", type);
    b->setUserData(type == ItemType::SubGroup ? "SubGroupID" : "TagID", static_cast<long long>(id));
    b->text = text;
    styleItemButton(b, 0);
    return b;
}

void ZT_View_TagFilter::styleItemButton(TagFilterButton* b, int32_t kind) {
    // Kind 0 gives 0 * 3 + 2 = 2 states, kind 1 gives 1 * 3 + 2 = 5, the lengths of the two look
    // tables. Another kind would need a table of its own.
    const size_t count = static_cast<size_t>(kind * 3 + 2);
    // A pair's alternative background survives the restyle.
    ZT_Colour* keptOff =
        b->states.empty() ? nullptr : b->states[0].colours[TagFilterButton::kBackground];
    b->states.resize(count);
    // A restyle to fewer states must not leave the button pointing past the end of its state list.
    if (b->state >= static_cast<int32_t>(count)) b->state = 0;
    const TagFilterStateLook* looks = kind == 0 ? kKind0Looks : kKind1Looks;
    for (size_t s = 0; s < count; ++s) {
        TagFilterButton::State& st = b->states[s];
        st.colours[TagFilterButton::kBackground] = getColour(looks[s].background);
        st.colours[TagFilterButton::kBorder] = getColour(looks[s].frame);
        st.colours[TagFilterButton::kText] = getColour(looks[s].text);
    }
    // Compares colour pointers, so just the alternative background is carried over. Any other
    // earlier background is replaced by the one from the look table.
    if (keptOff != nullptr && keptOff == getColour(kTagBackgroundOffAlt))
        b->states[0].colours[TagFilterButton::kBackground] = keptOff;
    b->mouseDelegate = this;
    b->menuDelegate = this;
    b->textInsetX = tagTextMarginH;
    b->textInsetY = tagTextMarginV;
    b->setFontVOffset(tagFontVOffset);
    b->setFontSize(tagFontSize);
    const int64_t tag = userId(b, "TagID");
    // A sub-group button has no "TagID" and reads as -1, which the lower bound shuts out. The type
    // test keeps icons off the open sub-group's tags and the picked tags, whatever their ids.
    const bool icon = tag >= 0 && tag < kFavouriteTagLimit && itemTypeOf(b) == ItemType::Tag;
    if (icon) {
        b->style = TagFilterButton::kStyleIcon;
        ZT_Graphic* g = m_viewMan != nullptr ? favouriteIconName(static_cast<int32_t>(tag),
                                                                 m_viewMan->getPresetEditor())
                                             : nullptr;
        // The same icon serves for off and on, so the two states differ by their colours. Both
        // kinds have at least two states, so index 1 exists.
        b->states[0].graphics[0] = g;
        b->states[1].graphics[0] = g;
    }
    const float textWidth = measureText(b->text, tagFontSize, b);
    ZT_Rect r = b->getBounds();
    r.h = tagItemHeight;
    // An icon adds a square of the item's height. With a margin of 6, a text width of 40 and a
    // height of 18, the button is 12 + 40 = 52 wide without an icon and 70 with one.
    r.w = 2.0f * tagTextMarginH + textWidth + (icon ? tagItemHeight : 0.0f);
    b->setBounds(r);
}

// --- States ---

void ZT_View_TagFilter::updateButtons() {
    // Works on a copy of the section rows with the flat row added, so one loop covers the rows
    // whose buttons are plain tags. The flat row is null in the grouped layout.
    std::vector<ZT_Layout::LineFlow*> rows = m_sectionRows;
    rows.push_back(m_flatRow);
    for (ZT_Layout::LineFlow* row : rows) {
        if (row == nullptr) continue;
        for (ZT_ViewControl* c = row->getFirstChildControl(); c != nullptr; c = c->getNextControl())
            if (auto* b = dynamic_cast<TagFilterButton*>(c))
                b->state = tagFilterContainsId(m_selectedTags, userId(b, "TagID")) ? 1 : 0;
    }
    updateSubGroupStates();
    updateOpenGroupStates();
    // This deletes and remakes the picked row's buttons at once, so updateButtons must not run
    // from inside a press on one of them.
    rebuildSelectedRow();
    redraw();
}

void ZT_View_TagFilter::updateSubGroupStates() {
    if (m_subGroupRow == nullptr) return;
    for (ZT_ViewControl* c = m_subGroupRow->getFirstChildControl(); c != nullptr;
         c = c->getNextControl()) {
        auto* b = dynamic_cast<TagFilterButton*>(c);
        if (b == nullptr) continue;
        const int64_t g = userId(b, "SubGroupID");
        const ZT_Tags::TagGroup* group = groupById(g);
        // Three facts are packed as bits: listed is 1, holding a picked tag is 2, open is 4.
        // Closed groups use the sum as it is, 0 to 3. Open groups are shifted down by 2: open
        // alone 4 gives 2, open and listed 5 gives 3, open with a picked tag 6 gives 4. The result
        // must stay within the five looks of kind 1.
        int32_t bits = tagFilterContainsId(m_selectedSubGroups, g) ? 1 : 0;
        if (group != nullptr && anySelectedIn(*group)) bits += 2;
        if (m_subGroupOpen && m_openSubGroup == g) bits += 4;
        // Open, listed and holding a picked tag (only lists set from
        // outside make it) shows as open with a picked tag: 4.
        b->state = bits < 4 ? bits : std::min(bits - 2, 4);
    }
}

void ZT_View_TagFilter::updateOpenGroupStates() {
    // A hidden row is skipped. In the layout pass this runs after rebuildOpenRow, which has made
    // the row visible by then if a sub-group is open.
    if (m_openSubGroupRow == nullptr || !m_openSubGroupRow->isVisible(false)) return;
    for (ZT_ViewControl* c = m_openSubGroupRow->getFirstChildControl(); c != nullptr;
         c = c->getNextControl())
        if (auto* b = dynamic_cast<TagFilterButton*>(c))
            b->state = tagFilterContainsId(m_selectedTags, userId(b, "TagID")) ? 1 : 0;
}

void ZT_View_TagFilter::rebuildSelectedRow() {
    const OwnControls own(m_viewMan);
    if (m_selectedRow == nullptr) return;
    // The row is emptied and built again from the lists, so no pointer to one of its buttons may
    // be kept across this call. That is why a remove click sets a flag and leaves the rebuild to
    // layout.
    deleteChildrenOf(m_selectedRow);
    const ZT_Tags::Description* d = description();
    const ZT_Tags::TagGroup* categories = categoriesGroup();
    const bool any = hasSelectedCategoryTags();
    if (d != nullptr && categories != nullptr && any) {
        // The outer loop runs over the sub-groups, so the tags are shown sub-group by sub-group,
        // and in ascending id order within each, as m_selectedTags is sorted.
        for (const ZT_Tags::TagGroup* g :
             ZT_Tags::Description::getChildGroups(d->groups, *categories))
            for (int64_t t : m_selectedTags) {
                if (t < g->minTagID || t > g->maxTagID) continue;
                // The range alone is not enough: an id that the description does not hold has no
                // name to show and gets no button. It stays in m_selectedTags all the same.
                if (std::none_of(g->tags.begin(), g->tags.end(),
                                 [t](const ZT_Tags::Tag& tag) { return tag.tagID == t; }))
                    continue;
                TagFilterButton* b =
                    makeTagButton(t,
                                  ZT_Tags::Description::getTagName(
                                      d->groups, t, ZT_Tags::Description::kQualified),
                                  ItemType::SelectedTag);
                b->state = 1;
                m_selectedRow->addControl(b, kAllLayers, false);
                const ZT_Rect empty = {0, 0, 0, 0};
                // Made by hand and not by makeTagButton, as it has a single state, no measured
                // text and a square shape. It carries the same "TagID" as the button before it,
                // which is how the click knows what to remove.
                auto* remove =
                    static_cast<TagFilterButton*>(TagFilterButton::create(m_viewMan, &empty));
                remove->setEditFlags(0);
                remove->setUserData("Type", ItemType::RemoveTag);
                remove->setUserData("TagID", static_cast<long long>(t));
                remove->states.resize(1);
                remove->states[0].graphics[0] = getGraphic(kGraphicTagDelete);
                remove->states[0].colours[TagFilterButton::kBackground] =
                    getColour(kTagBackgroundDelete);
                remove->states[0].colours[TagFilterButton::kBorder] = getColour(kTagFrameDelete);
                remove->states[0].colours[TagFilterButton::kText] = getColour(kTagTextDelete);
                // Without a delete graphic the button shows the letter X, so it can still be
                // recognised.
                if (getGraphic(kGraphicTagDelete) == nullptr) remove->text.assign(1, 'X');
                remove->mouseDelegate = this;
                remove->menuDelegate = this;
                remove->setFontSize(tagFontSize);
                remove->setBounds({0, 0, tagItemHeight, tagItemHeight});
                m_selectedRow->addControl(remove, kAllLayers, false);
            }
    }
    // Needed after each rebuild, as the row and its separator may have to appear with the first
    // pick and go with the last.
    updateRowVisibility();
}

void ZT_View_TagFilter::rebuildOpenRow() {
    const OwnControls own(m_viewMan);
    if (m_openSubGroupRow == nullptr) return;
    deleteChildrenOf(m_openSubGroupRow);
    const ZT_Tags::Description* d = description();
    // Null when no sub-group is open and also when the open id is not in the description. Both
    // cases end with an empty, hidden row.
    const ZT_Tags::TagGroup* open = m_subGroupOpen ? groupById(m_openSubGroup) : nullptr;
    if (d != nullptr && open != nullptr) {
        m_openSubGroupRow->setVisible(true, kAllLayers, false);
        for (const ZT_Tags::Tag& t : open->tags) {
            // The new buttons do not get their picked state here. layout calls
            // updateOpenGroupStates afterwards for that.
            TagFilterButton* b = makeTagButton(t.tagID, t.name, ItemType::SubGroupTag);
            m_openSubGroupRow->addControl(b, kAllLayers, false);
        }
    } else {
        m_openSubGroupRow->setVisible(false, kAllLayers, false);
    }
}

void ZT_View_TagFilter::updateRowVisibility() {
    // The rows follow the panel's own visibility, so a hidden panel does not have single rows
    // switched on.
    const bool visible = isVisible(false);
    if (m_openSubGroupRow != nullptr && m_openSeparator != nullptr) {
        const bool show = visible && m_subGroupOpen;
        m_openSubGroupRow->setVisible(show, kAllLayers, false);
        m_openSeparator->setVisible(show, kAllLayers, false);
    }
    if (m_selectedRow != nullptr && m_selectedSeparator != nullptr) {
        // A listed sub-group is enough to show this row, even though rebuildSelectedRow makes
        // buttons for picked tags and none for listed sub-groups.
        const bool show = visible && (hasSelectedCategoryTags() || !m_selectedSubGroups.empty());
        m_selectedRow->setVisible(show, kAllLayers, false);
        m_selectedSeparator->setVisible(show, kAllLayers, false);
    }
}

void ZT_View_TagFilter::clearOpenSubGroup() {
    // Closes the sub-group without touching the two id lists, and the delegate is not told. A
    // listed sub-group therefore stays listed.
    m_subGroupOpen = false;
    m_openSubGroup = -1;
    m_rebuildOpenRow = true;
    m_rebuildStates = true;
    redraw();
}

void ZT_View_TagFilter::setSelectedTags(const std::vector<int64_t>& selectedTags,
                                        const std::vector<int64_t>& selectedSubGroups) {
    // The copies are sorted but not cleared of duplicates, so the caller should pass each id once.
    // The open sub-group stays as it is. A call before the panel is built is fine: the update
    // methods skip null rows, and buildSections applies the lists later.
    m_selectedTags = selectedTags;
    m_selectedSubGroups = selectedSubGroups;
    std::sort(m_selectedTags.begin(), m_selectedTags.end());
    std::sort(m_selectedSubGroups.begin(), m_selectedSubGroups.end());
    updateButtons();
    markStackDirty();
    redraw();
}

// --- Clicks ---

bool ZT_View_TagFilter::mouseDown(ZT_ViewControl* control, const vec2& point, uint32_t modifiers) {
    handleItemClicked(control, point, modifiers);
    return false;
}

void ZT_View_TagFilter::tellDelegate() {
    // The delegate gets references to the live lists, which change with the next click. An owner
    // that wants to keep the values has to copy them.
    if (m_delegate != nullptr) m_delegate->tagFilterChanged(m_selectedTags, m_selectedSubGroups);
}

void ZT_View_TagFilter::unpickCategoryTag(int64_t tagID) {
    // The tag must go first, because anySelectedIn below asks about the tags that are left. Say
    // sub-group 12 is open and 1205 is its one picked tag: removing it lists 12, so the filter
    // widens from that tag to any tag of the sub-group. With 12 closed, nothing is listed in its
    // place.
    tagFilterEraseId(m_selectedTags, tagID);
    const ZT_Tags::TagGroup* g = groupOfTag(tagID);
    if (g != nullptr && m_subGroupOpen && g->tagGroupID == m_openSubGroup && !anySelectedIn(*g) &&
        !tagFilterContainsId(m_selectedSubGroups, g->tagGroupID))
        tagFilterInsertSorted(m_selectedSubGroups, g->tagGroupID);
}

void ZT_View_TagFilter::handleItemClicked(ZT_ViewControl* control, const vec2&,
                                          uint32_t modifiers) {
    auto* button = dynamic_cast<TagFilterButton*>(control);
    if (button == nullptr) return;
    switch (itemTypeOf(button)) {
        case ItemType::Tag: {
            const int64_t t = userId(button, "TagID");
            // The erase is also the test: true means the tag was picked and the click has turned
            // it off.
            if (tagFilterEraseId(m_selectedTags, t)) {
                button->state = 0;
            } else {
                tagFilterInsertSorted(m_selectedTags, t);
                button->state = 1;
                // Applies when a tag is turned on: its partner is turned off, so a click leaves at
                // most one of the pair picked. Turning a tag off does not pick the partner, so
                // both may be off. -1 marks a tag without a partner.
                const int64_t p = userId(button, "PairTagID");
                if (p != -1 && tagFilterEraseId(m_selectedTags, p)) {
                    ZT_ViewControl* partner = nullptr;
                    // The lower id comes first in the row, so for 10020 the partner 10021 is the
                    // next control. For 10021 the partner is the control before it, found by
                    // walking from the first child to the one whose next control is this button.
                    if (t < p) {
                        partner = button->getNextControl();
                    } else if (ZT_ViewControl* parent = button->getParentControl()) {
                        for (ZT_ViewControl* c = parent->getFirstChildControl(); c != nullptr;
                             c = c->getNextControl())
                            if (c->getNextControl() == button) partner = c;
                    }
                    if (auto* pb = dynamic_cast<TagFilterButton*>(partner)) pb->state = 0;
                }
            }
            tellDelegate();
            redraw();
            break;
        }
        case ItemType::SubGroup: {
            const int64_t g = userId(button, "SubGroupID");
            // Opens this sub-group in place of the one open before, as there is a single open id.
            // The branch below handles a click on the sub-group that is already open.
            if (!m_subGroupOpen || m_openSubGroup != g) {
                m_openSubGroup = g;
                m_subGroupOpen = true;
                // A plain click starts the list afresh, a Command click adds to it: with {11}
                // listed, a click on 12 gives {12} or {11, 12}. The comparison is exact, so
                // Command together with another modifier acts like a plain click. Picked tags are
                // kept either way.
                if (modifiers != ZT_Modifier::Command) m_selectedSubGroups.clear();
                // A sub-group with picked tags is not listed, since being listed means that any of
                // its tags will do, which would undo the narrower choice.
                const ZT_Tags::TagGroup* group = groupById(g);
                if (group == nullptr || !anySelectedIn(*group))
                    tagFilterInsertSorted(m_selectedSubGroups, g);
                tellDelegate();
            } else {
                m_subGroupOpen = false;
                m_openSubGroup = -1;
                // Closing takes the sub-group off the list but keeps its picked tags. If it was
                // not listed, neither list has changed and the delegate is not called.
                if (tagFilterEraseId(m_selectedSubGroups, g)) tellDelegate();
            }
            // Both flags are needed, as layout looks at m_rebuildOpenRow only when m_rebuildStates
            // is set.
            m_rebuildOpenRow = true;
            m_rebuildStates = true;
            redraw();
            break;
        }
        case ItemType::SubGroupTag: {
            const int64_t t = userId(button, "TagID");
            if (tagFilterContainsId(m_selectedTags, t)) {
                unpickCategoryTag(t);
            } else {
                tagFilterInsertSorted(m_selectedTags, t);
                // Picking a single tag narrows the filter, so its sub-group comes off the list.
                // unpickCategoryTag is the way back.
                if (const ZT_Tags::TagGroup* g = groupOfTag(t))
                    tagFilterEraseId(m_selectedSubGroups, g->tagGroupID);
            }
            tellDelegate();
            // The button's new state, the sub-group states and the picked row are derived from the
            // lists in the next layout pass.
            m_rebuildStates = true;
            markStackDirty();
            redraw();
            break;
        }
        // A picked tag's own button is just a label: the remove button beside it does the work.
        case ItemType::SelectedTag:
            break;
        case ItemType::RemoveTag:
            // Changes the lists and leaves the button alone. The pressed button sits in the row
            // that the pass will delete, so calling rebuildSelectedRow from here would destroy it
            // during its own press.
            unpickCategoryTag(userId(button, "TagID"));
            tellDelegate();
            m_rebuildStates = true;
            break;
    }
}

// --- Layout pass ---

void ZT_View_TagFilter::layout() {
    // Rebuilds that were asked for come before the deferred build, and a pass does one or the
    // other. Both flags start true, so the first pass finds no rows to update and the build waits
    // for a later one.
    if (m_rebuildStates) {
        // Cleared before the work, so that a request made while the rows are being rebuilt is kept
        // for the next pass.
        m_rebuildStates = false;
        if (m_rebuildOpenRow) {
            m_rebuildOpenRow = false;
            updateSubGroupStates();
            rebuildOpenRow();
        }
        updateSubGroupStates();
        // Has to follow rebuildOpenRow, whose new buttons do not have their states yet.
        updateOpenGroupStates();
        rebuildSelectedRow();
        redraw();
    } else if (m_buildDeferred && canMeasureText()) {
        // Cleared once the text can be measured. Until then the flag stays set and each pass tries
        // again.
        m_buildDeferred = false;
        buildSections();
    } else {
        // With nothing to do, the pass ends before marking the stack dirty, so an idle panel
        // causes no new layout or redraw.
        return;
    }
    markStackDirty();
    redraw();
}

void ZT_View_TagFilter::enflateChanged() {
    applyHeaderStates();
    // Comes second so that the id lists and the open flag have the last word on which category
    // rows are shown.
    updateRowVisibility();
}

// --- Messages ---

void ZT_View_TagFilter::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                       void* data) {
    if (id == ZT_ViewMessage_PaneLayerSwitched || id == ZT_ViewMessage_ViewInitialized) {
        updateSubGroupStates();
        updateRowVisibility();
        markStackDirty();
        redraw();
    }
    // Only a sub-group of the categories opens below them: another group
    // (a saved search of Features or Character names its group) has its
    // own section, and opened here its tags would show twice.
    if (id == kMessageOpenTagSubGroup && isCategorySubGroup(argument) &&
        (!m_subGroupOpen || m_openSubGroup != argument)) {
        // Opening by message does not list the sub-group or call the delegate, unlike a click.
        m_openSubGroup = argument;
        m_subGroupOpen = true;
        // Without a sub-group row there is nothing to rebuild, either because the panel is not
        // built yet or because the categories are flat. The open id is kept all the same.
        if (m_subGroupRow != nullptr) {
            m_rebuildOpenRow = true;
            m_rebuildStates = true;
        }
    }
    if (id == ZT_ViewMessage_ViewInitialized) {
        // Must come before the build, which takes the positions and widths of its rows from
        // m_contentRect.
        computeGeometry();
        if (canMeasureText()) {
            m_buildDeferred = false;
            buildSections();
        } else {
            // The text cannot be measured yet, and without it the button widths would be wrong.
            // layout picks this up.
            m_buildDeferred = true;
        }
    }
    // Reached for each message, including those handled above, so the base class sees them all.
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_TagFilter::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    // Read before the base call, since the work below is for the change from hidden to shown. A
    // repeated setVisible(true) does not rebuild the picked row.
    const bool was = isVisible(false);
    ZT_ViewControl::setVisible(visible, layerMask, withSiblings);
    if (isVisible(false) && !was) {
        updateOpenGroupStates();
        rebuildSelectedRow();
        redraw();
        enflateChanged();
    }
}
