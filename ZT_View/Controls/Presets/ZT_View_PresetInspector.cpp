// The preset inspector: rows, content from the engine and the database,
// the tag menu and its write-back.
//
// Design rules:
// - Nothing is built or refreshed from a message, a parameter change or a
//   menu choice: they set flags, and the layout pass does the work.
// - Tag edits go through the list model (setTag, the database's removeTag
//   followed by the file's meta block and the engine); the inspector adds
//   no SQL of its own. While the list model writes, updateContent is held
//   back (suspendUpdates): the engine's change would otherwise rebuild the
//   rows under the open menu.
#include "ZT_View/Controls/Presets/ZT_View_PresetInspector.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PreferencesSyncedValue.h"
#include "ZT_Files/Presets/ZT_PresetRecords.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/ControlBase/ZT_ViewControlPorts.h"
#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_PresetViewSupport.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_Menu.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cstring>

namespace {

// Shows the selected preset as a stack of rows: name, path, bank, author, two wrapped texts and up
// to three sections of tag buttons. Name and path come from the preset record or the list, the
// rest from the engine's text parameters. createSubViews makes the rows, and updateContent fills
// them, so it has to run second. A tag picked in a menu is stored through the preset list first;
// m_changedTagID then tells the next layout pass to push that group's full text to the engine
// instead of reading it back.
const int32_t kInspectorTextTypes[] = {k_complexText};
// The constructor hands this table over together with kNumPorts, so the two must agree when a row
// is added. The first number of a row equals its position, and setParameterValue checks incoming
// indices against the same count.
const ZT_PortDescriptor kInspectorPorts[] = {
    {0, "Name", 1, kInspectorTextTypes},     {1, "Path", 1, kInspectorTextTypes},
    {2, "Author", 1, kInspectorTextTypes},   {3, "Description", 1, kInspectorTextTypes},
    {4, "Usage", 1, kInspectorTextTypes},    {5, "Category", 1, kInspectorTextTypes},
    {6, "Features", 1, kInspectorTextTypes}, {7, "Character", 1, kInspectorTextTypes},
    {8, "Bank", 1, kInspectorTextTypes}};
// Colours are found by position: getColour receives an index such as kTagBackground, so the order
// here has to match those constants. A name can have at most 31 characters plus its terminator.
const char kInspectorColours[][32] = {"Background",        "Frame",
                                      "Header Background", "Header Text",
                                      "Header Frame",      "Header Line",
                                      "Tag Background",    "Tag Frame",
                                      "Tag Text",          "Name Background",
                                      "Name Text",         "Path Background",
                                      "Path Text",         "Author Background",
                                      "Author Text",       "Scrollbar Background",
                                      "Scrollbar Frame",   "Scrollbar Handle"};
const char kInspectorGraphics[][32] = {"Background", "Triangle Open", "Triangle Closed"};
// Paired by index with the slots array in createSubViews, and the same names are compared in
// getTagHeader. Reordering this list alone would put a group under the wrong header pointer.
const char* const kInspectorTagGroups[] = {"Categories", "Features", "Character"};

using InspectorButton = ZT_StateButton::Control;

// States 6 (ready), 3 (folder cache written during a scan) and 2 (scanning).
bool inspectorDatabaseReadable(const ModulePresetList& list) {
    // A missing database counts as unreadable, so a caller that got true may dereference
    // list.database without its own null test.
    if (!list.database) return false;
    const int32_t s = list.database->state();
    return s == 6 || s == 3 || s == 2;
}

// Stricter than inspectorDatabaseReadable: during a scan (state 2 or 3) the menu can still show
// which tags are set, but its items are disabled because they would write.
bool inspectorDatabaseIdle(const ModulePresetList& list) {
    return list.database && list.database->state() == 6;
}

// Looks in the named group alone. Null metadata and a group with no entry both count as not
// holding the tag.
bool inspectorHolds(const ZT_Presets::MetaData* meta, int64_t groupID, int64_t tagID) {
    if (meta == nullptr) return false;
    const auto it = meta->tagsByGroup.find(groupID);
    return it != meta->tagsByGroup.end() &&
           std::find(it->second.begin(), it->second.end(), tagID) != it->second.end();
}

}  // namespace

// Depth first, parent before children. The walk also covers the siblings that follow root, not
// just its subtree. Nodes that are not controls are skipped but still descended into. The node's
// child and sibling links are read after f returns, so f must not delete the control it is given.
void ZT_View_visitControls(ZT_Tree* root, const std::function<void(ZT_ViewControl*)>& f) {
    for (ZT_Tree* node = root; node != nullptr; node = node->getNextSibling()) {
        if (auto* control = dynamic_cast<ZT_ViewControl*>(node)) f(control);
        if (ZT_Tree* child = node->getFirstChild()) ZT_View_visitControls(child, f);
    }
}

ZT_ViewControl* ZT_View_PresetInspector::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* inspector = new ZT_View_PresetInspector(viewMan, bounds);
    inspector->setFactory(&ZT_View_PresetInspector::create);
    return inspector;
}

// The base panel is told which of this class's colour and graphic slots it should use for
// scrollbar and headers. It gets indices rather than colours, since the slots themselves are
// declared in the constructor body.
ZT_View_PresetInspector::ZT_View_PresetInspector(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_PresetPanel(viewMan, bounds,
                     {kScrollbarBackground, kScrollbarFrame, kScrollbarHandle, kHeaderBackground,
                      kHeaderText, kHeaderLine, kGraphicTriangleOpen, kGraphicTriangleClosed}) {
    nameAfterType(kTypeName);
    declareSlots(0, kNumPorts, kInspectorPorts, 0, nullptr, kNumColours, kInspectorColours,
                 kNumGraphics, kInspectorGraphics, false);
}

int ZT_View_PresetInspector::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_PresetPanel::getPropertyList(list);
    // The content font size goes before the resize policy's four.
    for (int i = n; i > n - 4; --i) list[i] = list[i - 1];
    // The base's last four entries move up by one, from the top down so that none is overwritten.
    // With n = 10, entries 9 to 6 go to 10 to 7, the new one lands at 6 and 11 is returned. The
    // caller's array needs room for that extra entry, and the base must supply at least four.
    list[n - 4] =
        ZT_PropertyDescriptor::makeFloat("content font size", &contentFontSize, 0, 99, 10, 1);
    return n + 1;
}

// --- Lookups ---

ModulePresetList* ZT_View_PresetInspector::list() const {
    // Looked up on each call instead of being cached, and possibly null, which is why callers test
    // the result before using it.
    return ZT_PresetViews::findList(m_viewMan, "Presets");
}

// Points into the database's own object, so fetch it anew for each operation rather than storing
// it. Null means there is no list or no database.
const ZT_Tags::Description* ZT_View_PresetInspector::description() const {
    ModulePresetList* l = list();
    return l != nullptr && l->database ? &l->database->tagDescription() : nullptr;
}

ZT_View_Header* ZT_View_PresetInspector::getTagHeader(const char* groupName) const {
    if (std::strcmp(groupName, "Categories") == 0) return m_categoriesHeader;
    if (std::strcmp(groupName, "Features") == 0) return m_featuresHeader;
    if (std::strcmp(groupName, "Character") == 0) return m_characterHeader;
    return nullptr;
}

// An unknown parameter and an empty text both come back as an empty string; updateContent turns
// that into "[no Author]" or "[no Bank]".
std::string ZT_View_PresetInspector::engineText(const char* parameterName) const {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    ZT_parameter* p = door != nullptr ? door->findParameter("PCore", parameterName) : nullptr;
    if (p == nullptr) return {};
    const auto* text = static_cast<const char*>(door->getParameterValue(p->ParamID));
    // For a text parameter, maxValue is the size of its block in bytes. It bounds strnlen, so a
    // text that fills the block without a terminator is not read past its end. With 256, at most
    // 256 characters are taken; below 1, nothing is.
    const size_t room = p->maxValue >= 1.0f ? static_cast<size_t>(p->maxValue) : 0;
    return text != nullptr ? std::string(text, strnlen(text, room)) : std::string();
}

// --- Building ---

ZT_View_Label* ZT_View_PresetInspector::makeTextRow(const char* name, const char* text,
                                                    int32_t background, int32_t ink) {
    // One line high and as wide as the content area. The two wrapped texts get their real height
    // later, in updateContent.
    const ZT_Rect b = {m_contentRect.x, m_contentRect.y, m_contentRect.w, layoutLineHeight};
    auto* label = static_cast<ZT_View_Label*>(ZT_View_Label::create(m_viewMan, &b));
    label->setEditFlags(0);
    label->setName(name);
    label->setTextLocked(true);
    label->setText(text);
    label->setFontAlignment(0);
    label->setFontVAlignment(1);
    label->setFontSize(contentFontSize);
    label->setColour(getColour(background), 0);
    label->setColour(getColour(ink), 1);
    return label;
}

ZT_Layout::Spacer* ZT_View_PresetInspector::makeSpacer() {
    const ZT_Rect b = {m_contentRect.x, m_contentRect.y, m_contentRect.w, layoutLineHeight};
    auto* spacer = static_cast<ZT_Layout::Spacer*>(ZT_Layout::Spacer::create(m_viewMan, &b));
    spacer->setEditFlags(0);
    spacer->resizeTypeH = 1;
    return spacer;
}

// The one string serves as label name, placeholder text and header title. updateContent later
// reaches the label as the header's first child, so the label has to stay in that position.
ZT_View_Header* ZT_View_PresetInspector::makeTextSection(const char* name) {
    ZT_View_Label* label = makeTextRow(name, name, kAuthorBackground, kAuthorText);
    // Wrapped lines use the same line height that updateContent multiplies by the line count; if
    // they differed, the text would not fit its row.
    label->setWrapLines(true, layoutLineHeight);
    return makeHeader(name, label);
}

// The row starts empty with no height. createButtonsInGroup fills it, finding it as the header's
// first child and requiring it to be a LineFlow.
ZT_View_Header* ZT_View_PresetInspector::makeTagSection(const ZT_Tags::TagGroup& group) {
    const ZT_Rect b = {m_bounds.x, m_bounds.y, m_contentRect.w, 0};
    auto* row = static_cast<ZT_Layout::LineFlow*>(ZT_Layout::LineFlow::create(m_viewMan, &b));
    row->setEditFlags(0);
    row->setName((group.name + "-LineFlow").c_str());
    row->itemSpacing = tagItemSpacing;
    row->alignLine = tagSeparatorLineAlign;
    ZT_View_Header* header = makeHeader(group.displayName, row);
    // performMenu reads this id back when the header is control-clicked, and menuForTag uses it to
    // pick the group whose tags it lists.
    header->setUserData("TagGroupID", static_cast<long long>(group.tagGroupID));
    // Control-click on a header opens the group's menu.
    header->mouseDownInterceptor = [this](ZT_View_Header* h, const vec2& point, uint32_t modifiers,
                                          bool* result) {
        // Returning false leaves a plain click to the header itself; true reports the click as
        // taken, with the menu's outcome in *result.
        if ((modifiers & ZT_Modifier::Control) == 0) return false;
        *result = performMenu(h, point, modifiers).handled;
        return true;
    };
    return header;
}

// Replaces the whole stack. Without a tag description it returns before touching anything, so
// existing rows stay until a later rebuild.
void ZT_View_PresetInspector::createSubViews() {
    const OwnControls own(m_viewMan);
    const ZT_Tags::Description* d = description();
    if (d == nullptr) return;
    // The old rows hand a key focus they hold to the root (makeMainStack).
    if (getFirstChildControl() != nullptr && m_viewMan != nullptr)
        m_viewMan->setFirstSelected(nullptr);
    // Cleared before the old stack is replaced, because a group the new description lacks gets no
    // header. Its pointer then stays null, which other methods test, instead of pointing at a row
    // of the old stack.
    m_categoriesHeader = m_featuresHeader = m_characterHeader = nullptr;
    ZT_Layout::Stack* stack = makeMainStack(0.0f);
    m_nameLabel = makeTextRow("Name", "name", kNameBackground, kNameText);
    m_pathLabel = makeTextRow("Path", "path", kPathBackground, kPathText);
    m_bankLabel = makeTextRow("Bank", "bank", kAuthorBackground, kAuthorText);
    m_authorLabel = makeTextRow("Author", "by", kAuthorBackground, kAuthorText);
    // The order of this list is the order on screen, with the bank above the author. showLowerRows
    // depends on the bank row being the first one below name and path.
    for (ZT_ViewControl* c :
         {static_cast<ZT_ViewControl*>(m_nameLabel), static_cast<ZT_ViewControl*>(m_pathLabel),
          static_cast<ZT_ViewControl*>(m_bankLabel), static_cast<ZT_ViewControl*>(m_authorLabel)})
        stack->addControl(c, kAllLayers, false);
    stack->addControl(makeSpacer(), kAllLayers, false);
    m_descriptionHeader = makeTextSection("Description");
    stack->addControl(m_descriptionHeader, kAllLayers, false);
    stack->addControl(makeSpacer(), kAllLayers, false);
    m_usageHeader = makeTextSection("Usage");
    stack->addControl(m_usageHeader, kAllLayers, false);
    stack->addControl(makeSpacer(), kAllLayers, false);
    // Addresses of the member pointers, in the order of kInspectorTagGroups, so the loop can store
    // each new header in its own member.
    ZT_View_Header** slots[] = {&m_categoriesHeader, &m_featuresHeader, &m_characterHeader};
    for (int i = 0; i < 3; ++i)
        if (const ZT_Tags::TagGroup* g = d->findGroup(kInspectorTagGroups[i])) {
            *slots[i] = makeTagSection(*g);
            stack->addControl(*slots[i], kAllLayers, false);
            // The spacer separates sections, so the last one gets none. A group missing from the
            // description is skipped together with its spacer.
            if (i < 2) stack->addControl(makeSpacer(), kAllLayers, false);
        }
    // This lays the panel out itself unless it returns early, as it does when there is no
    // Categories header. The layoutPanel call that follows covers that case.
    updateTagGroupVisibility();
    layoutPanel();
}

void ZT_View_PresetInspector::showLowerRows(bool show) {
    // The bank row and everything after it in the stack.
    if (m_authorLabel != nullptr) m_authorLabel->setVisible(show, kAllLayers, true);
    if (m_bankLabel != nullptr) m_bankLabel->setVisible(show, kAllLayers, true);
    // Making the bank row visible also shows everything after it, including the content of
    // collapsed sections. Each header's own open or closed state therefore has to be applied again
    // afterwards.
    if (show) applyHeaderStates();
}

void ZT_View_PresetInspector::updateTagGroupVisibility() {
    ModulePresetList* l = list();
    if (m_categoriesHeader == nullptr || l == nullptr) return;
    bool hide = false;
    // Fewer than two groups is a reason to hide the tag sections, but it is tested only while the
    // database can be read. The preference below is checked independently, and either reason is
    // enough.
    if (inspectorDatabaseReadable(*l) && l->database->tagDescription().groups.size() < 2)
        hide = true;
    if (l->preferences && !(*l->preferences)[PresetBrowserPreference::kShowTagInspector].value())
        hide = true;
    // Hiding is unconditional, but showing requires a visible author row. Otherwise switching the
    // preference on would bring tags back while updateContent has the lower rows hidden, for
    // instance during a multiple selection.
    if (hide)
        m_categoriesHeader->setVisible(false, kAllLayers, true);
    else if (m_authorLabel != nullptr && m_authorLabel->isVisible(false))
        m_categoriesHeader->setVisible(true, kAllLayers, true);
    layoutPanel();
}

// Replaces the buttons of one tag row with one button per id, in the order given. An empty list
// just clears the row. The groupID goes onto every button and decides which group its menu offers,
// so it need not be the sub-group that holds the tag.
void ZT_View_PresetInspector::createButtonsInGroup(ZT_ViewControl* content,
                                                   const std::vector<int64_t>& ids,
                                                   int32_t nameMode, int64_t groupID) {
    const OwnControls own(m_viewMan);
    // A null content or one of another kind gives null here, and the method returns before any old
    // button is deleted.
    auto* row = dynamic_cast<ZT_Layout::LineFlow*>(content);
    const ZT_Tags::Description* d = description();
    if (row == nullptr || d == nullptr) return;
    // The old buttons are deleted next, so the view manager must let go of a selected one first or
    // it would hold a dangling pointer.
    if (m_viewMan != nullptr) m_viewMan->setFirstSelected(nullptr);
    deleteChildrenOf(row);
    for (int64_t id : ids) {
        const ZT_Rect empty = {0, 0, 0, 0};
        auto* b = static_cast<InspectorButton*>(InspectorButton::create(m_viewMan, &empty));
        b->setEditFlags(0);
        // performMenu reads both ids back to build the menu for the clicked button.
        b->setUserData("TagID", static_cast<long long>(id));
        b->setUserData("TagGroupID", static_cast<long long>(groupID));
        b->text = ZT_Tags::Description::getTagName(
            d->groups, id, static_cast<ZT_Tags::Description::NameMode>(nameMode));
        b->states.resize(2);
        // The state list has just been cut to two entries, so a state index beyond them is reset
        // to stay within range.
        if (b->state >= 2) b->state = 0;
        // Index 0 draws the button in the header background. Index 1, set by updateContent for a
        // .vpt preset found in the database, gives it the tag background.
        b->states[0].colours[InspectorButton::kBackground] =
            getColour(m_tagColourIndex == 0 ? kHeaderBackground : kTagBackground);
        b->states[0].colours[InspectorButton::kBorder] = getColour(kTagFrame);
        b->states[0].colours[InspectorButton::kText] = getColour(kTagText);
        b->mouseDelegate = this;
        b->menuDelegate = this;
        b->textInsetX = tagTextMarginH;
        b->textInsetY = tagTextMarginV;
        b->setFontVOffset(tagFontVOffset);
        b->setFontSize(tagFontSize);
        // Text, font size and style have to be settled before this point because the width is
        // derived from them. With a margin of 6 and 40 of text, the button is 52 wide; the icon
        // style adds one tagItemHeight, so 70 at a height of 18.
        const float w = 2.0f * tagTextMarginH + measureText(b->text, tagFontSize, b) +
                        (b->style == InspectorButton::kStyleIcon ? tagItemHeight : 0.0f);
        b->setBounds({0, 0, w, tagItemHeight});
        row->addControl(b, kAllLayers, false);
    }
}

// --- Content ---

void ZT_View_PresetInspector::updateContent() {
    // While a tag edit is being stored this returns at once; the edit raises m_refreshPending
    // afterwards, so the update is not lost. The null tests cover calls made before createSubViews
    // has built the rows.
    if (m_suspendUpdates || m_nameLabel == nullptr || m_pathLabel == nullptr) return;
    ModulePresetList* l = list();
    if (l == nullptr) return;
    // Several presets share no single set of details, so the name row says so, the path is emptied
    // and everything below is hidden.
    if (l->selectedPaths.size() >= 2) {
        m_nameLabel->setText("[Multiple Selection]");
        m_pathLabel->setText("");
        showLowerRows(false);
    } else {
        const bool ready = inspectorDatabaseReadable(*l);
        // Reset for each preset; otherwise a preset without a database record would keep the tag
        // colour of the one shown before it.
        m_tagColourIndex = 0;
        bool showMeta = ready;
        // Two sources for name and path: a preset with a valid id is read from its database
        // record, and one without an id, or with an unreadable database, takes its name from the
        // list.
        if (l->currentPresetIDValid() && ready) {
            std::unique_ptr<ZT_Presets::PresetRecord> record;
            try {
                record = l->database->getPreset(*l->currentPresetID);
            } catch (const std::exception&) {
                record.reset();
            }
            // No record, or a failed query, leaves the rows with the text they already had.
            if (!record) return;
            m_nameLabel->setText(record->name.c_str());
            m_pathLabel->setText(record->databaseFolder.c_str());
            // The record's extension decides whether credits, texts and tags are shown. Any other
            // file type gets just its name and path.
            showMeta = record->extension == ".vpt";
            if (showMeta) m_tagColourIndex = 1;
        } else {
            m_nameLabel->setText(l->currentPresetName.c_str());
            m_pathLabel->setText("[Loaded]");
        }
        if (!showMeta) {
            showLowerRows(false);
        } else if (m_authorLabel != nullptr && m_bankLabel != nullptr) {
            // Dereferencing the database is fine here: showMeta starts as the result of
            // inspectorDatabaseReadable, and the .vpt test runs only inside the branch that needs
            // a readable database.
            const ZT_Tags::Description& d = l->database->tagDescription();
            // Credits, texts and tags below are read from the engine's parameters, not from the
            // record, so they follow what the engine holds.
            const std::string author = engineText("MetaA"), bank = engineText("MetaB");
            showLowerRows(true);
            m_authorLabel->setText(
                ("by " + (author.empty() ? std::string("[no Author]") : author)).c_str());
            m_bankLabel->setText(
                ("in " + (bank.empty() ? std::string("[no Bank]") : bank)).c_str());
            const struct {
                ZT_View_Header* header;
                const char* parameter;
            } texts[] = {{m_descriptionHeader, "MetaD"}, {m_usageHeader, "MetaH"}};
            for (const auto& t : texts) {
                auto* label = t.header != nullptr
                                  ? dynamic_cast<ZT_View_Label*>(t.header->getFirstChildControl())
                                  : nullptr;
                if (label == nullptr) continue;
                label->setText(engineText(t.parameter).c_str());
                // Wrapping must come after setText, since the height is taken from the wrapped
                // lines. Three lines at a line height of 20 make the row 60 high, and an empty
                // text still counts as one line, so it keeps 20.
                ZT_View_Label::wrapLines(label, m_viewMan->getGraphicsContext());
                ZT_Rect r = label->getBounds();
                r.h = static_cast<float>(std::max<size_t>(label->getWrappedLines().size(), 1)) *
                      layoutLineHeight;
                label->setBounds(r);
            }
            if (m_categoriesHeader != nullptr) {
                updateTagGroupVisibility();
                // Category tags: each id filed under the sub-group that holds it.
                std::vector<int64_t> categoryIDs;
                if (const ZT_Tags::TagGroup* categories = d.findGroup("Categories")) {
                    const std::vector<int64_t> ids =
                        ZT_Tags::parseTagNames(d, engineText("MetaCat"), *categories);
                    // The outer loop runs over sub-groups, so buttons come out grouped by
                    // sub-group rather than in text order. With sub-group ranges 10 to 19 and 30
                    // to 39, ids 31, 12 become 12, 31. An id outside every sub-group range is left
                    // out.
                    for (const ZT_Tags::TagGroup* g :
                         ZT_Tags::Description::getChildGroups(d.groups, *categories))
                        for (int64_t id : ids)
                            if (id >= g->minTagID && id <= g->maxTagID) categoryIDs.push_back(id);
                    // Category buttons carry the id of the parent group, so the menu of any of
                    // them offers all the sub-groups.
                    createButtonsInGroup(m_categoriesHeader->getFirstChildControl(), categoryIDs,
                                         d.displaysGroups ? 1 : 2, categories->tagGroupID);
                }
                const struct {
                    ZT_View_Header* header;
                    const char* group;
                    const char* parameter;
                } groups[] = {{m_featuresHeader, "Features", "MetaF"},
                              {m_characterHeader, "Character", "MetaCha"}};
                for (const auto& g : groups) {
                    const ZT_Tags::TagGroup* group = d.findGroup(g.group);
                    if (g.header == nullptr || group == nullptr) continue;
                    createButtonsInGroup(g.header->getFirstChildControl(),
                                         ZT_Tags::parseTagNames(d, engineText(g.parameter), *group),
                                         0, group->tagGroupID);
                }
            }
            markStackDirty();
        }
    }
    markStackDirty();
    redraw();
}

// --- Messages and ports ---

void ZT_View_PresetInspector::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                             void* data) {
    switch (id) {
        case ZT_ViewMessage_PaneLayerSwitched:
            // The message may arrive without this panel's visibility having changed; comparing
            // with the last known state avoids needless rebuilds.
            if (isVisible(false) != m_lastVisible) {
                m_lastVisible = isVisible(false);
                m_rebuildPending = true;
            }
            break;
        case kMessageListChanged:
            m_rebuildPending = true;
            break;
        case ZT_ViewMessage_ViewInitialized:
            // Handled as a nested message so that m_lastVisible starts out matching the real
            // visibility.
            receiveMessage(sender, ZT_ViewMessage_PaneLayerSwitched, 0, nullptr);
            computeGeometry();
            // Rows are built right here if text can be measured, since tag button widths depend on
            // it. If not, the flag leaves the work to a later layout pass.
            if (canMeasureText()) {
                createSubViews();
                updateContent();
                markStackDirty();
                redraw();
            } else {
                m_rebuildPending = true;
            }
            break;
        case kMessageTagInspectorToggled:
            updateTagGroupVisibility();
            break;
        case kMessageSelectionChanged:
            // The message's data names the list whose selection changed, so selections in other
            // lists are ignored. The null test keeps a message without data from matching when no
            // list is found.
            if (data != nullptr && data == list()) m_rebuildPending = true;
            break;
        default:
            break;
    }
    // The base class gets each message too, after the handling above.
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_PresetInspector::setParameterValue(int32_t n, void* value) {
    if (n >= 0 && n < kNumPorts) {
        // The value -1 means "read from the engine". Without it, a changed port could be answered
        // by writing back a tag group left over from an earlier edit.
        m_changedTagID = -1;
        m_refreshPending = true;
    }
    ZT_ViewControl::setParameterValue(n, value);
}

void ZT_View_PresetInspector::layout() {
    // A rebuild takes precedence, but m_refreshPending is left as it is, so a waiting write-back
    // still runs on the next pass. If text cannot be measured yet, the rebuild flag stays set and
    // a refresh may run in the meantime.
    if (m_rebuildPending && canMeasureText()) {
        m_rebuildPending = false;
        createSubViews();
        updateContent();
    } else if (m_refreshPending) {
        m_refreshPending = false;
        // An id here means a tag was just edited: the engine still has to be given the new text,
        // so it is written rather than read.
        if (m_changedTagID == -1) {
            updateContent();
        } else {
            writeBackTagGroup(m_changedTagID);
            m_changedTagID = -1;
        }
    } else {
        // Nothing was pending, so the pass ends without marking the stack or asking for another
        // redraw.
        return;
    }
    markStackDirty();
    redraw();
}

// The edited group's whole text goes to its port: "Category" for the
// sub-groups of "Categories" (all of them together), "Features", else
// "Character".
void ZT_View_PresetInspector::writeBackTagGroup(int64_t tagID) {
    ModulePresetList* l = list();
    const ZT_Tags::Description* d = description();
    if (l == nullptr || d == nullptr) return;
    const ZT_Tags::TagGroup* group = nullptr;
    // Sub-groups are searched before top-level groups, so an id that falls in both kinds of range
    // is assigned to its sub-group.
    for (const auto& g : d->groups)
        if (g->parentID && tagID >= g->minTagID && tagID <= g->maxTagID) {
            group = g.get();
            break;
        }
    if (group == nullptr)
        for (const auto& g : d->groups)
            if (!g->parentID && tagID >= g->minTagID && tagID <= g->maxTagID) {
                group = g.get();
                break;
            }
    if (group == nullptr || !inspectorDatabaseReadable(*l) || !l->currentPresetIDValid()) return;
    std::unique_ptr<ZT_Presets::MetaData> meta;
    try {
        meta = l->database->getMetaData(*l->currentPresetID);
    } catch (const std::exception&) {
        return;
    }
    if (!meta) return;
    // Collected from the metadata fetched above, which the preceding edit has already changed, so
    // neither the added nor the removed tag needs special treatment.
    std::vector<int64_t> ids;
    const auto add = [&](int64_t groupID) {
        const auto it = meta->tagsByGroup.find(groupID);
        if (it != meta->tagsByGroup.end())
            ids.insert(ids.end(), it->second.begin(), it->second.end());
    };
    // The Category port holds the tags of all sub-groups in one text. Sending just the edited
    // sub-group would erase the others in the engine.
    if (group->parentID) {
        for (const auto& g : d->groups)
            if (g->parentID == group->parentID) add(g->tagGroupID);
    } else {
        add(group->tagGroupID);
    }
    std::string text = ZT_Tags::joinTagNames(*d, ids);
    const int32_t port = group->parentID             ? kPortCategory
                         : group->name == "Features" ? kPortFeatures
                                                     : kPortCharacter;
    // A text parameter takes a zero-filled block of its full size: the
    // engine copies that many bytes.
    ZT_ViewControl_PortInstance* bound = getPort(port);
    // Zero when the port has no parameter bound to it; the buffer then takes the size of the text
    // plus its terminator.
    const size_t room =
        bound != nullptr && bound->parameter != nullptr && bound->parameter->maxValue >= 1.0f
            ? static_cast<size_t>(bound->parameter->maxValue)
            : 0;
    std::vector<char> buffer(std::max(room, text.size() + 1), '\0');
    // The last byte always stays zero. With a room of 256 and 10 characters, 246 zeros follow the
    // text; with 300 characters, the buffer grows to 301 and the whole text fits.
    std::copy(text.begin(), text.begin() + std::min(text.size(), buffer.size() - 1),
              buffer.begin());
    changeParameterValue(port, buffer.data());
}

// --- The tag menu ---

ZT_View_MenuDelegate::Result ZT_View_PresetInspector::performMenu(ZT_ViewControl* control,
                                                                  const vec2& point,
                                                                  uint32_t modifiers) {
    // A button passes its own tag, so its menu can offer to remove it. A header passes no tag and
    // gets the rest of the menu. Any other control returns an empty result and opens nothing.
    if (auto* b = dynamic_cast<InspectorButton*>(control)) {
        const long long tag = userId(b, "TagID");
        menuForTag(point, modifiers, b->text, tag, userId(b, "TagGroupID"));
        return {true, false};
    }
    if (control != nullptr && (control == m_categoriesHeader || control == m_featuresHeader ||
                               control == m_characterHeader)) {
        menuForTag(point, modifiers, {}, std::nullopt, userId(control, "TagGroupID"));
        return {true, false};
    }
    return {};
}

void ZT_View_PresetInspector::removeTagChosen(int64_t tagID) {
    ModulePresetList* l = list();
    if (l == nullptr || !l->currentPresetIDValid() || !l->database) return;
    m_suspendUpdates = true;
    // Database and file together, or neither (the list says why).
    l->editTags(*l->currentPresetID, {{false, tagID}}, ModulePresetList::kTagEverywhere);
    m_suspendUpdates = false;
    m_refreshPending = true;
    // Set after the edit, because a port change arriving during it resets the id to -1 through
    // setParameterValue. The next layout pass then writes this tag's group to the engine.
    m_changedTagID = tagID;
    redraw();
}

// Mirrors removeTagChosen: updates held back during the list's write, then a write-back scheduled
// for the next layout pass.
void ZT_View_PresetInspector::setTagChosen(int64_t tagID) {
    ModulePresetList* l = list();
    if (l == nullptr || !l->currentPresetIDValid()) return;
    m_suspendUpdates = true;
    l->setTag(*l->currentPresetID, tagID, ModulePresetList::kTagEverywhere);
    m_suspendUpdates = false;
    m_refreshPending = true;
    m_changedTagID = tagID;
    redraw();
}

void ZT_View_PresetInspector::addGroupItemsToMenu(ZT_Menu::Menu& menu,
                                                  const ZT_Presets::MetaData* meta,
                                                  const ZT_Tags::TagGroup& group, bool enabled,
                                                  bool alternativeNames) {
    for (const ZT_Tags::Tag& t : group.tags) {
        // The alternative name is the first of the tag's altNames; a tag that has none keeps its
        // regular name.
        const std::string title =
            alternativeNames && !t.altNames.empty() ? t.altNames.front() : t.name;
        const bool checked = inspectorHolds(meta, group.tagGroupID, t.tagID);
        // The action runs later, so it captures plain copies of the id and the check mark, not a
        // reference to the tag. The choice therefore toggles what the menu displayed when it was
        // built.
        const int64_t id = t.tagID;
        ZT_Menu::Action* a = menu.addAction(title, [this, id, checked] {
            if (checked)
                removeTagChosen(id);
            else
                setTagChosen(id);
        });
        // Without metadata the check marks cannot be known, so the items are disabled even if the
        // database is idle.
        a->flags = ZT_MenuItem::kCheckable | (checked ? ZT_MenuItem::kChecked : 0u) |
                   (meta != nullptr && enabled ? 0u : ZT_MenuItem::kDisabled);
    }
}

void ZT_View_PresetInspector::menuForTag(const vec2& point, uint32_t modifiers,
                                         const std::string& tagName, std::optional<int64_t> tagID,
                                         int64_t groupID) {
    ModulePresetList* l = list();
    const ZT_Tags::Description* d = description();
    if (l == nullptr || d == nullptr || !l->currentPresetIDValid() || m_viewMan == nullptr) return;
    const bool enabled = inspectorDatabaseIdle(*l);
    const uint32_t disabled = enabled ? 0u : ZT_MenuItem::kDisabled;
    ZT_Menu::Menu menu;
    // A header click passes no tag, and a negative id stands for none either; in both cases the
    // remove item is omitted.
    if (tagID && *tagID >= 0) {
        const int64_t id = *tagID;
        menu.addAction("Remove Tag '" + tagName + "'", [this, id] { removeTagChosen(id); })->flags =
            disabled;
    }
    menu.addAction("Create Search from Tags", [this] { handleCreateSearchFromTags(); })->flags =
        disabled;
    // Metadata stays null if the database cannot be read or the query fails. The menu still opens,
    // with its tag items unchecked and disabled.
    std::unique_ptr<ZT_Presets::MetaData> meta;
    if (inspectorDatabaseReadable(*l)) {
        try {
            meta = l->database->getMetaData(*l->currentPresetID);
        } catch (const std::exception&) {
            meta.reset();
        }
    }
    const ZT_Tags::TagGroup* group = nullptr;
    for (const auto& g : d->groups)
        if (g->tagGroupID == groupID) group = g.get();
    if (group != nullptr) {
        // Three shapes of menu: a group without sub-groups lists its tags directly, displaysGroups
        // gives each sub-group a submenu, and otherwise the tags of all sub-groups go into one
        // flat list under their alternative names.
        const auto children = ZT_Tags::Description::getChildGroups(d->groups, *group);
        if (children.empty()) {
            addGroupItemsToMenu(menu, meta.get(), *group, enabled, false);
        } else if (d->displaysGroups) {
            for (const ZT_Tags::TagGroup* s : children) {
                size_t n = 0;
                // Indexing adds an empty entry for a sub-group that has no tags, giving a count of
                // 0. The metadata object belongs to this call, so the stored data is not affected.
                // Two tags set in a sub-group give a title ending in "(2)".
                if (meta) n = meta->tagsByGroup[s->tagGroupID].size();
                ZT_Menu::Menu* sub = menu.addSubMenu(s->name + " (" + std::to_string(n) + ")");
                addGroupItemsToMenu(*sub, meta.get(), *s, enabled, false);
            }
        } else {
            for (const ZT_Tags::TagGroup* s : children)
                addGroupItemsToMenu(menu, meta.get(), *s, enabled, true);
        }
    }
    m_viewMan->popupMenu(&point, static_cast<int32_t>(modifiers & 0), menu);
}

void ZT_View_PresetInspector::handleCreateSearchFromTags() {
    ModulePresetList* l = list();
    if (l != nullptr && l->currentPresetIDValid() && inspectorDatabaseReadable(*l)) {
        std::unique_ptr<ZT_Presets::MetaData> meta;
        try {
            meta = l->database->getMetaData(*l->currentPresetID);
        } catch (const std::exception&) {
            meta.reset();
        }
        const ZT_Tags::Description& d = l->database->tagDescription();
        // The tags of every group are merged into one list, which becomes the criteria of the new
        // search.
        std::vector<int64_t> ids;
        if (meta)
            for (const auto& [group, tags] : meta->tagsByGroup)
                ids.insert(ids.end(), tags.begin(), tags.end());
        if (meta && !ids.empty() && m_viewMan != nullptr &&
            m_viewMan->getRootControl() != nullptr) {
            // A non-empty ids list guarantees at least one entry in tagsByGroup, so begin() is
            // valid. The message goes out only if that first group is a sub-group.
            const int64_t first = meta->tagsByGroup.begin()->first;
            for (const auto& g : d.groups)
                if (g->tagGroupID == first && g->parentID)
                    m_viewMan->getRootControl()->sendMessage(0, kMessageOpenTagSubGroup,
                                                             static_cast<int32_t>(first), nullptr);
        }
        // The display root is not stored with the search: the list's search
        // folders keep to it already, and a stored "<root>*" would be read
        // as a folder of that name and find nothing.
        if (std::shared_ptr<ZT_Presets::SavedSearches> saved = l->database->savedSearches()) {
            std::shared_ptr<ZT_Presets::SearchItem> item;
            try {
                // A database error is logged and leaves item null, which leads to the message box
                // below and skips the folder selection.
                item = saved->addSearch("", ids, {});
            } catch (const std::exception& e) {
                ZT_STD::printv("sqlite error:%s\n", e.what());
                item.reset();
            }
            // Not stored: the list does not hold it either, and the user
            // hears why no search appeared.
            if (!item && l->viewManager)
                l->viewManager->showMessageBox(ZT_Presets::kSavingSearchFailed,
                                               ZT_Presets::kDatabaseNotWritten);
            // The new item has to be found in the folder tree before it can be selected; if no
            // folder holds it, the current selection stays.
            if (item && l->rootFolder) {
                PresetFolder* folder =
                    PresetFolder::visit(l->rootFolder.get(), [&item](PresetFolder* f) {
                        auto* s = dynamic_cast<PresetSearchItemFolder*>(f);
                        // Ids are per list: the saved search is this very item.
                        return s != nullptr && s->searchItem == item;
                    });
                if (folder != nullptr) l->setSelectedFolder(folder, true);
            }
        }
    }
    // Runs whether or not a search was created, so the focus is released in either case.
    if (m_viewMan != nullptr) m_viewMan->setFocusControl(nullptr);
}
