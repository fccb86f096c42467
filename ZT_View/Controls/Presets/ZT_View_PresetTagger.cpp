// The preset tagger: group choice, grid geometry, drawing and the click
// rules. Tag edits go through the database and the list model; no SQL here.
#include "ZT_View/Controls/Presets/ZT_View_PresetTagger.h"

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Presets/ZT_PresetPanel.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Presets/ZT_PresetViewSupport.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kTaggerTextTypes[] = {k_complexText};
const ZT_PortDescriptor kTaggerPorts[] = {{0, "meta text", 1, kTaggerTextTypes}};
// The order must match the Colour enum of the header, because draw() looks the slots up by those
// values. A name has room for 31 characters and its terminator.
const char kTaggerColours[][32] = {"Background", "Border", "Text", "BackSelect", "TextSelect"};

// Rectangles on a 1/20-point grid, floored.
float taggerFloor20(float v) {
    // Rounds down to the next multiple of 0.05, so 10.37 becomes 207.4 on the grid, then 207,
    // which is 10.35. Negative values also move down: -0.01 becomes -0.05.
    return std::floor(v * 20.0f) / 20.0f;
}
// Width and height are floored as well as the origin, so apart from float rounding a snapped cell
// never reaches past the start of its neighbour.
ZT_Rect taggerSnap(const ZT_Rect& r) {
    return {taggerFloor20(r.x), taggerFloor20(r.y), taggerFloor20(r.w), taggerFloor20(r.h)};
}

// A point on an edge counts as inside.
bool taggerContains(const ZT_Rect& r, const vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

// The name the parameter was made for, or one of its alternative names.
bool taggerNamed(const ZT_parameter& p, const char* name) {
    // shortName can hold several names one after the other, each ended by a zero byte, with an
    // empty name closing the sequence. The end pointer keeps the walk inside the array even when
    // the last name fills it.
    const char* n = p.shortName;
    const char* end = p.shortName + sizeof p.shortName;
    while (n < end && *n != '\0') {
        // The limit is the rest of the buffer, not the length of the name, so whole names are
        // compared: "MetaCat" does not match a parameter called "MetaCategory".
        if (std::strncmp(n, name, static_cast<size_t>(end - n)) == 0) return true;
        if (!p.hasAlternativeNames) break;
        n += strnlen(n, static_cast<size_t>(end - n)) + 1;
    }
    return false;
}

}  // namespace

ZT_ViewControl* ZT_View_PresetTagger::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* tagger = new ZT_View_PresetTagger(viewMan, bounds);
    tagger->setFactory(&ZT_View_PresetTagger::create);
    return tagger;
}

ZT_View_PresetTagger::ZT_View_PresetTagger(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 1, kTaggerPorts, 0, nullptr, kNumColours, kTaggerColours, 0, nullptr, false);
    // When the "Presets" list or its database can't be found yet, this call changes nothing and
    // the group stays null. The group then has to come from connectParameterPort() or a later
    // setTagGroup().
    setTagGroup("Categories");
    arrowWidth = 20.0f;
    m_rows = 10;
    m_selectedSubGroup = -1;
}

ZT_View_PresetTagger::~ZT_View_PresetTagger() {
    // The group belongs to the tag description, so the pointer is only dropped here and must not
    // be deleted.
    m_tagGroup = nullptr;
}

int ZT_View_PresetTagger::getPropertyList(ZT_PropertyDescriptor* list) {
    // The base class fills the first entries and returns their count; the two entries here follow
    // it. The caller's array therefore needs room for two more than the base class uses.
    int n = ZT_FontControl::getPropertyList(list);
    list[n++] = ZT_PropertyDescriptor::makeFloat("ArrowWidth", &arrowWidth, 5, 40, 20, 1);
    list[n++] = ZT_PropertyDescriptor::makeInteger("Rows", &m_rows, 5, 20, 10, 1);
    return n;
}

// --- The group ---

ModulePresetList* ZT_View_PresetTagger::list() const {
    return ZT_PresetViews::findList(m_viewMan, "Presets");
}

// Null when there is no list or no database, so callers have to check. The result points into the
// list's database and is not owned by the tagger.
const ZT_Tags::Description* ZT_View_PresetTagger::description() const {
    ModulePresetList* l = list();
    return l != nullptr && l->database ? &l->database->tagDescription() : nullptr;
}

std::vector<const ZT_Tags::TagGroup*> ZT_View_PresetTagger::subGroups() const {
    const ZT_Tags::Description* d = description();
    if (d == nullptr || m_tagGroup == nullptr) return {};
    return ZT_Tags::Description::getChildGroups(d->groups, *m_tagGroup);
}

// Tags held directly by the group take precedence; its sub-groups count only when it has none.
// cellTagID() follows the same order, so that an index means the same in both.
int32_t ZT_View_PresetTagger::groupCount() const {
    if (m_tagGroup == nullptr) return 0;
    if (!m_tagGroup->tags.empty()) return static_cast<int32_t>(m_tagGroup->tags.size());
    return static_cast<int32_t>(subGroups().size());
}

void ZT_View_PresetTagger::setTagGroup(const std::string& name) {
    const ZT_Tags::Description* d = description();
    if (d == nullptr) return;
    if (name.empty()) {
        m_tagGroup = nullptr;
        m_selectedSubGroup = -1;
        return;
    }
    // A filled m_cellTagIDs switches cellCount(), cellTagID() and cellText() to the flat list, so
    // entries of the former group have to go before the new one is chosen.
    m_cellTagIDs.clear();
    m_tagGroup = nullptr;
    for (const auto& g : d->groups)
        if (g->name == name) {
            // A borrowed pointer into the description's groups, valid only as long as the
            // description keeps that group.
            m_tagGroup = g.get();
            break;
        }
    m_selectedSubGroup = -1;
    if (m_tagGroup == nullptr) return;
    const int32_t count = groupCount();
    int32_t largest = 0;
    for (const ZT_Tags::TagGroup* s : subGroups())
        largest = std::max(largest, static_cast<int32_t>(s->tags.size()));
    if (largest <= 1) {
        m_twoLevel = false;
    } else if (d->displaysGroups) {
        m_twoLevel = true;
        // The left column needs a row for each sub-group, the right one a row for each tag but the
        // first, which the left cell stands for. With 10 rows, 12 sub-groups and a largest one of
        // 8 tags, the rows become max(10, 12, 7) = 12. Rows are only ever added here.
        if (m_rows < count || std::max(m_rows, count) < largest - 1)
            m_rows = std::max({m_rows, count, largest - 1});
    } else {
        // Without displayed groups, the tags of all sub-groups, first tags included, become one
        // flat run of cells.
        for (const ZT_Tags::TagGroup* s : subGroups())
            for (const ZT_Tags::Tag& t : s->tags) m_cellTagIDs.push_back(t.tagID);
    }
    redraw();
}

void ZT_View_PresetTagger::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        // The group is chosen before the base class gets the parameter, because
        // setParameterValue() resolves tag names within the current group. A parameter with none
        // of these names leaves the group unchanged.
        if (taggerNamed(*parameter, "MetaCat"))
            setTagGroup("Categories");
        else if (taggerNamed(*parameter, "MetaF"))
            setTagGroup("Features");
        else if (taggerNamed(*parameter, "MetaCha"))
            setTagGroup("Character");
    }
    ZT_FontControl::connectParameterPort(n, parameter);
}

void ZT_View_PresetTagger::setParameterValue(int32_t n, void* value) {
    ZT_FontControl::setParameterValue(n, value);
    const ZT_Tags::Description* d = description();
    if (n != 0 || m_tagGroup == nullptr || d == nullptr) return;
    // Cleared before the text is looked at, so a null or empty text means a preset without tags in
    // this group.
    m_presetTagIDs.clear();
    const auto* text = static_cast<const char*>(value);
    ZT_parameter* p = getParamInfo(0);
    // The parameter's maximum serves as the size of the text buffer, with 4096 as the limit when
    // there is none. strnlen() below stops there if no terminator is found.
    const size_t room =
        p != nullptr && p->maxValue >= 1.0f ? static_cast<size_t>(p->maxValue) : 4096;
    if (text != nullptr && *text != '\0')
        m_presetTagIDs =
            ZT_Tags::parseTagNames(*d, std::string(text, strnlen(text, room)), *m_tagGroup);
    redraw();
}

// --- Geometry ---

int32_t ZT_View_PresetTagger::cellCount() const {
    return m_cellTagIDs.empty() ? groupCount() : static_cast<int32_t>(m_cellTagIDs.size());
}

int64_t ZT_View_PresetTagger::cellTagID(int32_t i) const {
    if (m_tagGroup == nullptr || i < 0) return -1;
    if (!m_cellTagIDs.empty())
        return i < static_cast<int32_t>(m_cellTagIDs.size()) ? m_cellTagIDs[size_t(i)] : -1;
    if (!m_tagGroup->tags.empty())
        return i < static_cast<int32_t>(m_tagGroup->tags.size()) ? m_tagGroup->tags[size_t(i)].tagID
                                                                 : -1;
    // A cell for a sub-group stands for that sub-group's first tag, its main tag. A sub-group
    // without tags gives -1, which clickLeft() takes as nothing to edit.
    const auto subs = subGroups();
    if (i >= static_cast<int32_t>(subs.size()) || subs[size_t(i)]->tags.empty()) return -1;
    return subs[size_t(i)]->tags.front().tagID;
}

std::string ZT_View_PresetTagger::cellText(int32_t i) const {
    const ZT_Tags::Description* d = description();
    const int64_t id = cellTagID(i);
    if (d == nullptr || id < 0) return {};
    return ZT_Tags::Description::getTagName(
        d->groups, id,
        m_cellTagIDs.empty() ? ZT_Tags::Description::kName : ZT_Tags::Description::kAlternative);
}

ZT_Rect ZT_View_PresetTagger::cellRect(int32_t i) const {
    const ZT_Rect& b = m_bounds;
    const float rowHeight = b.h / static_cast<float>(std::max(m_rows, 1));
    if (m_twoLevel) {
        // Both columns share what the arrow leaves over: a width of 220 with an arrow of 20 gives
        // two columns of 100, the right one starting at 120. subTagRect() has to use the same
        // split.
        const float w = (b.w - arrowWidth) / 2.0f;
        return taggerSnap({b.x, b.y + static_cast<float>(i) * rowHeight, w, rowHeight});
    }
    // Cells 2k and 2k + 1 share row k, which puts the two tags of a pair side by side. Cell 5
    // lands in the right column of row 2.
    if (m_tagGroup != nullptr && m_tagGroup->mode == 1) {
        const float w = b.w / 2.0f;
        return taggerSnap({b.x + static_cast<float>(i % 2) * w,
                           b.y + static_cast<float>(i / 2) * rowHeight, w, rowHeight});
    }
    // An exact multiple of rows leaves an empty last column.
    const int32_t columns = groupCount() / std::max(m_rows, 1) + 1;
    const float w = b.w / static_cast<float>(columns);
    return taggerSnap({b.x + static_cast<float>(i / m_rows) * w,
                       b.y + static_cast<float>(i % m_rows) * rowHeight, w, rowHeight});
}

ZT_Rect ZT_View_PresetTagger::subTagRect(int32_t j) const {
    const ZT_Rect& b = m_bounds;
    const float rowHeight = b.h / static_cast<float>(std::max(m_rows, 1));
    const float w = (b.w - arrowWidth) / 2.0f;
    return taggerSnap(
        {b.x + w + arrowWidth, b.y + static_cast<float>(j) * rowHeight, w, rowHeight});
}

// --- Drawing ---

bool ZT_View_PresetTagger::isSet(int64_t tagID) const {
    return std::find(m_presetTagIDs.begin(), m_presetTagIDs.end(), tagID) != m_presetTagIDs.end();
}

bool ZT_View_PresetTagger::anySubTagSet(const ZT_Tags::TagGroup& subGroup) const {
    return std::any_of(subGroup.tags.begin(), subGroup.tags.end(),
                       [this](const ZT_Tags::Tag& t) { return isSet(t.tagID); });
}

void ZT_View_PresetTagger::draw(ZT_Context* context) {
    if (m_tagGroup == nullptr || m_viewMan == nullptr) return;
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    const auto colour = [&](int32_t slot, const char* fallback) {
        ZT_Colour* c = getColour(slot);
        return c != nullptr ? c : m_viewMan->getColour(fallback);
    };
    ZT_Colour* background = colour(kBackground, "grey");
    ZT_Colour* border = colour(kBorder, "black");
    ZT_Colour* ink = colour(kText, "white");
    // Without their own colours, selected cells use the plain ones and look like the others.
    ZT_Colour* backSelect = getColour(kBackSelect) != nullptr ? getColour(kBackSelect) : background;
    ZT_Colour* textSelect = getColour(kTextSelect) != nullptr ? getColour(kTextSelect) : ink;
    const auto cell = [&](ZT_Rect r, bool on, const std::string& text) {
        context->setColour(on ? backSelect : background);
        context->fillRect(&r);
        // Inset by half a point so that the one-point stroke stays inside the cell.
        ZT_Rect frame = {r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->setColour(border);
        context->strokeRect(&frame, 1.0f);
        context->setColour(on ? textSelect : ink);
        context->drawTextNative(text.c_str(), &r, m_fontAlignment, m_fontVAlignment);
    };
    const auto subs = subGroups();
    for (int32_t i = 0; i < cellCount(); ++i) {
        // In two levels, a sub-group is lit by its main tag or by any of its further tags.
        // clickRight() keeps the main tag off while a further one is set, so the main tag alone
        // would not tell.
        bool on = isSet(cellTagID(i));
        if (m_twoLevel && i < static_cast<int32_t>(subs.size()) && anySubTagSet(*subs[size_t(i)]))
            on = true;
        const ZT_Rect r = cellRect(i);
        cell(r, on, cellText(i));
        // Drawing also picks the initial selection: with none yet, the first lit cell becomes the
        // selected one. This comes before the arrow test so that the arrow shows in the same pass.
        if (on && m_selectedSubGroup == -1) m_selectedSubGroup = i;
        if (m_twoLevel && i == m_selectedSubGroup) {
            context->setColour(border);
            vec2 arrow[] = {{r.x + r.w, r.y},
                            {r.x + r.w, r.y + r.h},
                            {r.x + r.w + arrowWidth, r.y + r.h * 0.5f}};
            context->fillPath(arrow, 3);
        }
    }
    if (m_twoLevel && m_selectedSubGroup >= 0 &&
        m_selectedSubGroup < static_cast<int32_t>(subs.size())) {
        const ZT_Tags::TagGroup& s = *subs[size_t(m_selectedSubGroup)];
        // Starts at 1 because tag 0 is the main tag, already shown by the left cell. Tag j
        // therefore sits in row j - 1, as in clickRight().
        for (size_t j = 1; j < s.tags.size(); ++j)
            cell(subTagRect(static_cast<int32_t>(j - 1)), isSet(s.tags[j].tagID), s.tags[j].name);
    }
}

void ZT_View_PresetTagger::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    ZT_FontControl::setVisible(visible, layerMask, withSiblings);
    if (m_twoLevel && m_viewMan != nullptr && m_viewMan->getRootControl() != nullptr)
        m_viewMan->getRootControl()->sendMessage(0, ZT_PresetPanel::kMessageTaggerVisibility,
                                                 visible ? 1 : 0, this);
}

// --- Editing ---

bool ZT_View_PresetTagger::currentValid() const {
    ModulePresetList* l = list();
    return l != nullptr && l->currentPresetIDValid() && l->database;
}

void ZT_View_PresetTagger::addTag(int64_t tagID) {
    // Adding a tag twice has no effect, and the list is left sorted by id.
    if (!isSet(tagID)) m_presetTagIDs.push_back(tagID);
    std::sort(m_presetTagIDs.begin(), m_presetTagIDs.end());
}

void ZT_View_PresetTagger::removeTag(int64_t tagID) {
    m_presetTagIDs.erase(std::remove(m_presetTagIDs.begin(), m_presetTagIDs.end(), tagID),
                         m_presetTagIDs.end());
}

// The grid changes at once, so later tests within the same click already see the new state.
// m_steps keeps the order in which applySteps() hands the edit to the list.
void ZT_View_PresetTagger::step(bool add, int64_t tagID) {
    if (add)
        addTag(tagID);
    else
        removeTag(tagID);
    m_steps.emplace_back(add, tagID);
}

bool ZT_View_PresetTagger::applySteps() {
    // currentValid() also guards the dereference of the list and of its current preset id below.
    if (m_steps.empty() || !currentValid()) return true;
    ModulePresetList* l = list();
    std::vector<ModulePresetList::TagStep> steps;
    for (const auto& [add, tag] : m_steps) steps.push_back({add, tag});
    return l->editTags(*l->currentPresetID, steps, ModulePresetList::kTagEverywhere);
}

bool ZT_View_PresetTagger::mouseDown(const vec2& point, uint32_t) {
    if (m_tagGroup == nullptr) return false;
    // The copy allows a rollback, since the click changes the grid before the list accepts the
    // edit. Only the tags are restored; a newly selected sub-group stays selected.
    const std::vector<int64_t> before = m_presetTagIDs;
    m_steps.clear();
    clickLeft(point);
    // A refused edit (the list showed why) leaves the grid as it was.
    if (!applySteps()) m_presetTagIDs = before;
    m_steps.clear();
    redraw();
    return false;
}

void ZT_View_PresetTagger::clickLeft(const vec2& point) {
    const auto subs = subGroups();
    for (int32_t i = 0; i < cellCount(); ++i) {
        if (!taggerContains(cellRect(i), point)) continue;
        // The first click on another sub-group only selects it and shows its tags. No step is
        // noted, so the preset is not edited; a second click on the same cell changes tags.
        if (m_twoLevel && i != m_selectedSubGroup) {
            m_selectedSubGroup = i;
            return;
        }
        const int64_t tag = cellTagID(i);
        if (tag == -1) return;
        const ZT_Tags::TagGroup* sub =
            m_twoLevel && i < static_cast<int32_t>(subs.size()) ? subs[size_t(i)] : nullptr;
        if (!isSet(tag)) {
            if (sub != nullptr && sub->tags.size() > 1 &&
                std::any_of(sub->tags.begin() + 1, sub->tags.end(),
                            [this](const ZT_Tags::Tag& t) { return isSet(t.tagID); })) {
                // The sub-group's further tags are cleared; its main tag stays off.
                for (auto t = sub->tags.begin() + 1; t != sub->tags.end(); ++t)
                    if (isSet(t->tagID)) step(false, t->tagID);
                continue;
            }
            if (m_tagGroup->mode == 1) {
                // Pairs are an even id and the odd one after it. Clicking tag 7 while 6 is set
                // gives the partner 7 - 1 = 6 and the steps "clear 6", "set 7"; from 6 the partner
                // is 7.
                const int64_t partner = (tag & 1) != 0 ? tag - 1 : tag + 1;
                if (isSet(partner)) step(false, partner);
            }
            step(true, tag);
        } else {
            // The further tags go along with the main tag, otherwise they would keep the sub-group
            // lit after it was switched off.
            if (sub != nullptr)
                for (auto t = sub->tags.begin() + 1; t < sub->tags.end(); ++t)
                    if (isSet(t->tagID)) step(false, t->tagID);
            step(false, tag);
        }
    }
    // A point in the right column matches no left cell, so it passes through the loop and is
    // handled here.
    if (m_twoLevel) clickRight(point);
}

// Keeps the main tag and the further tags of the selected sub-group exclusive: the main tag stands
// for the sub-group when no further tag is set. With main tag 20 and further tags 21 and 22,
// clicking 21 clears 20 and sets 21. Clicking 21 again clears it and sets 20, unless 22 is still
// set.
void ZT_View_PresetTagger::clickRight(const vec2& point) {
    const auto subs = subGroups();
    if (m_selectedSubGroup < 0 || m_selectedSubGroup >= static_cast<int32_t>(subs.size())) return;
    const ZT_Tags::TagGroup& s = *subs[size_t(m_selectedSubGroup)];
    if (s.tags.empty()) return;
    const int64_t main = s.tags.front().tagID;
    for (size_t j = 1; j < s.tags.size(); ++j) {
        if (!taggerContains(subTagRect(static_cast<int32_t>(j - 1)), point)) continue;
        const int64_t v = s.tags[j].tagID;
        if (!isSet(v)) {
            if (isSet(main)) step(false, main);
            step(true, v);
        } else {
            step(false, v);
            // Relies on step() having already removed the tag from the grid; tested before that,
            // the clicked tag would still count as set and the main tag would not come back.
            if (!anySubTagSet(s)) step(true, main);
        }
        return;
    }
}
