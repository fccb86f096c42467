// The preset browser container: children, modes, columns, the search life
// cycle, the database indicator, the view and path menus.
//
// The search life cycle: none -> current (started here; edits update the
// item in place) or current-from-folder (a saved or recent search selected
// in the tree; the first edit starts a new search and leaves it alone) ->
// ended (handed to the history's clean-up) when the folder changes, the
// list steps to another folder, or the item leaves the history.
#include "ZT_View/Controls/Presets/ZT_View_PresetBrowser.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PreferencesSyncedValue.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetInspector.h"
#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Presets/ZT_PresetViewSupport.h"
#include "ZT_View/Presets/ZT_View_PresetManager.h"
#include "ZT_View/Presets/ZT_View_PresetSelector.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_Menu.h"
#include "ZT_View/ZT_View_BaseModalMessageBox.h"
#include "ZT_View/ZT_MenuItem.h"

#include <cmath>
#include <cstring>

namespace {

// The order is part of the contract with the colour slot numbers: two general colours, then four
// for each indicator state. buildSubViews reaches them as kScanOffBackground + 4 * s + c, so an
// entry put in between shifts the later ones.
const char kBrowserColours[][32] = {"Background",          "Border",         "Scan Off:Background",
                                    "Scan Off:Frame",      "Scan Off:Text",  "Scan Off:Progress",
                                    "Scan On :Background", "Scan On :Frame", "Scan On :Text",
                                    "Scan On :Progress"};
const char kBrowserGraphics[][32] = {"Background"};
constexpr int32_t kMessageShowDirectory = 123;
constexpr int32_t kMessageShowSearch = 124;
constexpr int32_t kMessageSearchFromOutside = 125;
constexpr int32_t kMessageRestorePreset = 113;

// Packs four characters with the first in the highest byte: "pbSD" becomes 0x70625344. The array
// type admits only four-character literals, and the cast to uint8_t keeps a negative char from
// spreading its sign into the other bytes.
constexpr uint32_t browserFourCC(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

// A control of the right name but the wrong type counts as absent, as does any name while the
// browser has no children. Callers get null in each case.
template <class T>
T* browserChild(ZT_ViewControl* self, const char* name) {
    ZT_ViewControl* first = self->getFirstChildControl();
    return first != nullptr ? dynamic_cast<T*>(first->findByName(name)) : nullptr;
}

void browserSetButton(ZT_View_Button* button, bool on) {
    if (button == nullptr) return;
    // On and off are the ends of the button's own range, so a button whose range is not 0 to 1 is
    // still set properly.
    float v = on ? button->getMaxValue(0) : button->getMinValue(0);
    button->setParameterValue(0, &v);
    button->updateInfoLine();
}

// Whether a list message's text names the list. The list names itself in
// its search-list and folder messages by its module's short name ("main"
// for "Presets"; the search-list message by the normalised form), not by
// the list's name: compared with the list's name they were never taken.
bool browserNamesList(const void* data, const std::string& name) {
    return data != nullptr && name == static_cast<const char*>(data);
}

}  // namespace

ZT_ViewControl* ZT_View_PresetBrowser::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* browser = new ZT_View_PresetBrowser(viewMan, bounds);
    browser->setFactory(&ZT_View_PresetBrowser::create);
    return browser;
}

ZT_View_PresetBrowser::ZT_View_PresetBrowser(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, kNumColours, kBrowserColours, 1, kBrowserGraphics,
                 true);
    m_container = true;
}

ZT_View_PresetBrowser::~ZT_View_PresetBrowser() {
    // A named child moved out of the browser in the GUI editor outlives it:
    // it must not call a freed delegate. While the editor closes nothing is
    // called any more, and a child freed before us was not announced.
    if (m_viewMan == nullptr || m_viewMan->isDeleting()) return;
    // A menu or progress delegate is cleared only while it is still this browser, so one that was
    // replaced meanwhile is kept. The tag filter and the search field are cleared without that
    // test.
    for (ZT_View_Button* b : {m_viewMenuPS, m_viewMenuPI})
        if (b != nullptr && b->menuDelegate == this) b->menuDelegate = nullptr;
    if (m_tagFilter != nullptr) m_tagFilter->setDelegate(nullptr);
    if (m_searchText != nullptr) m_searchText->setDelegate(nullptr);
    if (m_indicator != nullptr && m_indicator->progressDelegate == this)
        m_indicator->progressDelegate = nullptr;
}

int ZT_View_PresetBrowser::getPropertyList(ZT_PropertyDescriptor* list) {
    // The number of columns sets the selector's weight in updateButtonStates; the other three go
    // to the column layout in draw. The caller's array needs room for four entries.
    list[0] = ZT_PropertyDescriptor::makeInteger("columns", &columns, 0, 99, 1, 1);
    list[1] = ZT_PropertyDescriptor::makeFloat("spacing", &spacing, 0, 99, 0, 1);
    list[2] = ZT_PropertyDescriptor::makeFloat("margin H", &marginH, 0, 99, 0, 1);
    list[3] = ZT_PropertyDescriptor::makeFloat("margin V", &marginV, 0, 99, 0, 1);
    return 4;
}

ModulePresetList* ZT_View_PresetBrowser::list() const {
    // Looked up on every call and not kept, so the browser holds no pointer to a list that may
    // have gone. The result can be null, and callers have to test it.
    return ZT_PresetViews::findList(m_viewMan, "Presets");
}

bool ZT_View_PresetBrowser::queryable() const {
    ModulePresetList* l = list();
    // True guarantees a list and a database, which is why callers use l->database without another
    // test once this has passed.
    return l != nullptr && l->database && l->databaseQueryable();
}

std::optional<std::string> ZT_View_PresetBrowser::displayRootSearchPath() const {
    ModulePresetList* l = list();
    // An unset root and "/" both mean the whole tree, which needs no path limit. A root of "/Bass"
    // gives "/Bass*".
    if (l == nullptr || l->displayRootPath.empty() || l->displayRootPath == "/")
        return std::nullopt;
    return l->displayRootPath + "*";
}

PresetFolder* ZT_View_PresetBrowser::resolvedDisplayRoot() const {
    ModulePresetList* l = list();
    if (l == nullptr || !l->rootFolder) return nullptr;
    // The root's own path (empty before a display root was chosen) is the
    // root, which a search by path does not find.
    PresetFolder* root = l->rootFolder.get();
    // Null when the chosen folder can no longer be found. applyDisplayRootRow treats that as
    // different from the root folder and keeps the row with the path visible.
    return l->displayRootPath == root->getPath()
               ? root
               : root->findDBPathInPresets(l->displayRootPath, false);
}

// The one list of child pointers that must be forgotten when a control is removed. A new named
// child has to be added here as well as in buildSubViews, or its pointer would outlive the
// control. Self may be const or not: receiveMessage needs references it can null, while
// foundChildren only counts.
template <class Self, class F>
void ZT_View_PresetBrowser::eachNamedChild(Self& self, F&& f) {
    f(self.m_managerStack);
    f(self.m_selectorStack);
    f(self.m_inspectorStack);
    f(self.m_managerFrame);
    f(self.m_tagFilterFrame);
    f(self.m_displayRootStack);
    f(self.m_directoryButton);
    f(self.m_searchButton);
    f(self.m_viewMenuPS);
    f(self.m_viewMenuPI);
    f(self.m_manager);
    f(self.m_tagFilter);
    f(self.m_selector);
    f(self.m_inspector);
    f(self.m_showEmptyFolders);
    f(self.m_showJunk);
    f(self.m_showTagInspector);
    f(self.m_restoreButton);
    f(self.m_restoreLabel);
    f(self.m_folderUp);
    f(self.m_clearFolder);
    f(self.m_displayPath);
    f(self.m_searchText);
    f(self.m_indicator);
}

int32_t ZT_View_PresetBrowser::foundChildren() const {
    // Gives 0 before buildSubViews has run and at most 24, one for each pointer visited.
    int32_t n = 0;
    eachNamedChild(*this, [&n](const auto* c) { n += c != nullptr ? 1 : 0; });
    return n;
}

// --- Children ---

void ZT_View_PresetBrowser::buildSubViews() {
    // Runs when the view reports that it is initialized, as the children have to exist by then. A
    // control the view lacks leaves its pointer null, and the code that uses these pointers tests
    // them. Running it again looks each one up afresh.
    m_managerStack = browserChild<ZT_Layout::Stack>(this, "_PresetManagerStack");
    m_selectorStack = browserChild<ZT_Layout::Stack>(this, "_PresetSelectorStack");
    m_inspectorStack = browserChild<ZT_Layout::Stack>(this, "_PresetInspectorStack");
    m_managerFrame = browserChild<ZT_Layout::Stack>(this, "_PresetManagerFrameStack");
    m_tagFilterFrame = browserChild<ZT_Layout::Stack>(this, "_TagFilterFrameStack");
    m_displayRootStack = browserChild<ZT_Layout::Stack>(this, "_DisplayRootStack");
    m_directoryButton = browserChild<ZT_View_Button>(this, "_DirectoryButton");
    m_searchButton = browserChild<ZT_View_Button>(this, "_SearchButton");
    m_viewMenuPS = browserChild<ZT_View_Button>(this, "_ViewMenuButtonPS");
    m_viewMenuPI = browserChild<ZT_View_Button>(this, "_ViewMenuButtonPI");
    m_manager = browserChild<ZT_View_PresetManager>(this, "_PresetManagerView");
    ZT_ViewControl* first = getFirstChildControl();
    // Matched by the 14 characters of the prefix, so a filter whose name carries a suffix is found
    // too.
    m_tagFilter =
        first != nullptr
            ? dynamic_cast<ZT_View_TagFilter*>(first->findByNamePrefix("_TagFilterView", 14))
            : nullptr;
    m_selector = browserChild<ZT_View_PresetSelector>(this, "_PresetSelectorView");
    m_inspector = browserChild<ZT_View_PresetInspector>(this, "_PresetInspectorView");
    m_showEmptyFolders = browserChild<ZT_View_Button>(this, "_ShowEmptyFoldersButton");
    m_showJunk = browserChild<ZT_View_Button>(this, "_ShowJunkButton");
    m_showTagInspector = browserChild<ZT_View_Button>(this, "_ShowTagInspectorButton");
    m_restoreButton = browserChild<ZT_View_Button>(this, "_RestoreButton");
    m_restoreLabel = browserChild<ZT_View_Label>(this, "_RestoreLabel");
    m_folderUp = browserChild<ZT_View_Button>(this, "_FolderUpButton");
    m_clearFolder = browserChild<ZT_View_Button>(this, "_ClearFolderButton");
    m_displayPath = browserChild<ZT_View_Label>(this, "_DisplayPathLabel");
    m_searchText = browserChild<ZT_View_TextInput>(this, "_SearchTextInput");
    m_indicator = browserChild<ZT_StateButton::Control>(this, "_DatabaseUpdateIndicator");

    if (m_directoryButton != nullptr)
        m_directoryButton->setAction(browserFourCC("pbSD"), "DIRECTORY", false);
    if (m_searchButton != nullptr)
        m_searchButton->setAction(browserFourCC("pbSS"), "SEARCH", false);
    // The view manager's action table knows "restore preset" as 'resP'
    // (another spelling would be an action nobody performs).
    if (m_restoreButton != nullptr)
        m_restoreButton->setAction(browserFourCC("resP"), "RESTORE", false);
    // These registrations are plain pointers back to the browser; the destructor takes them out
    // again for children that outlive it.
    for (ZT_View_Button* b : {m_viewMenuPS, m_viewMenuPI})
        if (b != nullptr) b->menuDelegate = this;
    if (m_tagFilter != nullptr) m_tagFilter->setDelegate(this);
    if (m_searchText != nullptr) m_searchText->setDelegate(this);
    ModulePresetList* l = list();
    if (m_manager != nullptr) {
        m_manager->setList("Presets", l);
        m_manager->doubleClickSetsDisplayRoot = true;
        m_manager->resizeTypeV = 1;
        m_manager->redraw();
    }
    // The field accepts input only while the database can be queried. The ready, busy and
    // publishing messages switch it from here on.
    if (m_searchText != nullptr) m_searchText->setActive(queryable());
    if (m_indicator != nullptr) {
        // State 0 is the idle look and state 1 the working one. The resize comes before the
        // colours are indexed, and a state of 2 or more is set back to 0 so that it names an
        // existing entry.
        m_indicator->states.resize(2);
        if (m_indicator->state >= 2) m_indicator->state = 0;
        // Each state takes four neighbouring colour slots: state 1 with colour 2 reads
        // kScanOffBackground + 6.
        for (int32_t s = 0; s < 2; ++s)
            for (int32_t c = 0; c < 4; ++c)
                m_indicator->states[size_t(s)].colours[size_t(c)] =
                    getColour(kScanOffBackground + 4 * s + c);
        m_indicator->progressDelegate = this;
        // The list tells its delegates its database state again (a ready
        // database it has already announced is not announced twice: the
        // indicator takes that state from the database itself).
        if (l != nullptr && l->database) {
            // The state is read once, so the list and the indicator work from the same value even
            // if it changes during the call. The busy argument is the distance from kScanning: a
            // state two above it arrives as 2 and shows "wait".
            const int32_t state = l->database->state();
            l->handleDatabaseStateChanged(l->database.get(), state);
            if (state == ZT_Presets::kReady)
                receiveMessage(this, kMessageDatabaseReady, 0,
                               const_cast<char*>(l->moduleName.c_str()));
            else if (state >= ZT_Presets::kScanning && state <= ZT_Presets::kForeignScan)
                receiveMessage(this, kMessageDatabaseBusy, state - ZT_Presets::kScanning,
                               const_cast<char*>(l->moduleName.c_str()));
            else if (state == ZT_Presets::kRebuilding)
                receiveMessage(this, kMessageDatabasePublishing, 0,
                               const_cast<char*>(l->moduleName.c_str()));
        }
    }
    // The refreshes come last because they work on the pointers found above; each one skips what
    // is not there.
    refreshTagInspectorButton();
    updateButtonStates();
    refreshJunkButton();
    refreshDisplayPath();
    refreshRestoreLabel();
}

void ZT_View_PresetBrowser::updateButtonStates() {
    ModulePresetList* l = list();
    // Without a list or its preferences the inspector counts as hidden.
    const bool inspectorShown =
        l != nullptr && l->preferences &&
        (*l->preferences)[PresetBrowserPreference::kShowPresetInspector].value();
    // The selector takes what the manager's column and the inspector leave. With 4 columns that is
    // 2 beside a visible inspector (1 + 2 + 1) and 3 without it (1 + 3 + 0).
    const int32_t selectorWeight =
        l != nullptr ? columns - 2 + (inspectorShown ? 0 : 1) : columns - 1;
    // Buttons and frames are set from the two mode flags, so a caller changes the flags first and
    // then calls this.
    browserSetButton(m_searchButton, m_searchMode);
    browserSetButton(m_directoryButton, m_directoryMode);
    if (m_tagFilterFrame != nullptr) m_tagFilterFrame->setVisible(m_searchMode, kAllLayers, false);
    if (m_managerFrame != nullptr) m_managerFrame->setVisible(m_directoryMode, kAllLayers, false);
    // Showing the frame showed every row in it: the display-root row again
    // follows the display root.
    if (m_directoryMode && m_displayPath != nullptr) applyDisplayRootRow();
    // Built anew from the columns that exist, in the order in which they are handed to the column
    // layout.
    m_columnWeights.clear();
    if (m_managerStack != nullptr) m_columnWeights.push_back({1, m_managerStack});
    if (m_selectorStack != nullptr) m_columnWeights.push_back({selectorWeight, m_selectorStack});
    if (m_inspectorStack != nullptr)
        m_columnWeights.push_back({inspectorShown ? 1 : 0, m_inspectorStack});
    // The selector is touched only when its number of columns changes. One column scrolls
    // vertically and several scroll horizontally, but only under the automatic scroll type;
    // another setting keeps its orientation.
    if (m_selector != nullptr && selectorWeight != m_selector->getColumns()) {
        m_selector->setColumns(selectorWeight);
        if (m_selector->getScrollType() == ZT_View_PresetSelector::kScrollAuto)
            m_selector->setOrientation(selectorWeight == 1 ? ZT_View_PresetSelector::kVertical
                                                           : ZT_View_PresetSelector::kHorizontal);
    }
    // The buttons open the same menu and take turns with the inspector. They are swapped only when
    // both exist, since a lone button would otherwise vanish in one of the two states.
    if (m_viewMenuPS != nullptr && m_viewMenuPI != nullptr) {
        m_viewMenuPS->setVisible(!inspectorShown, kAllLayers, false);
        m_viewMenuPI->setVisible(inspectorShown, kAllLayers, false);
    }
    // The columns are not moved here; draw does that once, however many updates came before it.
    m_layoutPending = true;
    redraw();
}

ZT_Rect ZT_View_PresetBrowser::columnArea() const {
    ZT_Rect area = m_bounds;
    // The height between the margins is rounded to the nearest multiple of heightUnit. With a unit
    // of 20, a margin of 3 and a height of 407, 401 / 20 rounds to 20 and the area is 406 high.
    // The result can also come out taller than the bounds.
    area.h = std::round((m_bounds.h - 2.0f * marginV) / heightUnit) * heightUnit + 2.0f * marginV;
    return area;
}

void ZT_View_PresetBrowser::relayFirstColumn() {
    // Needed whenever a frame or row in the first column is shown or hidden, because the rows
    // below have to close or open the gap.
    if (m_managerStack != nullptr) ZT_Layout::Base::markDirty(m_managerStack);
    redraw();
}

void ZT_View_PresetBrowser::refreshJunkButton() {
    ModulePresetList* l = list();
    // The button is on while junk is hidden, hence the negation.
    if (m_showJunk != nullptr && l != nullptr) browserSetButton(m_showJunk, !l->showJunk());
}

void ZT_View_PresetBrowser::refreshTagInspectorButton() {
    ModulePresetList* l = list();
    if (m_showTagInspector == nullptr || l == nullptr || !l->preferences) return;
    const bool on = (*l->preferences)[PresetBrowserPreference::kShowTagInspector].value();
    // With fewer than two tag groups the button shows off whatever the preference says. While the
    // database cannot be queried the groups are unknown and the preference alone decides; that
    // order also keeps the test from using an absent database.
    const bool groups = !queryable() || l->database->tagDescription().groups.size() >= 2;
    browserSetButton(m_showTagInspector, on && groups);
}

void ZT_View_PresetBrowser::refreshRestoreLabel() {
    ModulePresetList* l = list();
    // Without a stored preset state the label keeps the text it had.
    if (m_restoreLabel != nullptr && l != nullptr && l->loadedPresetState)
        m_restoreLabel->setText(l->loadedPresetState->name.c_str());
}

bool ZT_View_PresetBrowser::applyDisplayRootRow() {
    ModulePresetList* l = list();
    if (m_displayRootStack == nullptr || l == nullptr || !l->rootFolder) return false;
    // The row is shown only when the display root is not the top folder.
    const bool show = resolvedDisplayRoot() != l->rootFolder.get();
    // False means nothing changed, which lets refreshDisplayPath leave the column's layout alone.
    if (show == m_displayRootStack->isVisible(false)) return false;
    m_displayRootStack->setVisible(show, kAllLayers, false);
    return true;
}

void ZT_View_PresetBrowser::refreshDisplayPath() {
    ModulePresetList* l = list();
    if (l == nullptr || m_displayPath == nullptr) return;
    if (applyDisplayRootRow()) relayFirstColumn();
    m_displayPath->setText(l->displayRootPath.c_str());
}

void ZT_View_PresetBrowser::setIndicator(const char* text, int32_t state) {
    // The text is kept by the indicator and the state picks one of the two colour sets made in
    // buildSubViews. Without an indicator the call does nothing.
    if (m_indicator == nullptr) return;
    m_indicator->text = text;
    m_indicator->state = state;
    m_indicator->redraw();
}

// --- Searches ---

void ZT_View_PresetBrowser::refreshSearchText() {
    ModulePresetList* l = list();
    // Without a current search or a database the field keeps its text. Emptying it is the task of
    // endCurrentSearch.
    if (m_searchText == nullptr || !m_currentSearch || l == nullptr || !l->database) return;
    m_searchText->setText(
        ZT_Presets::describeSearch(*m_currentSearch, l->database->tagDescription(), !m_searchMode));
}

void ZT_View_PresetBrowser::startNewSearch(const std::string& text,
                                           const std::vector<int64_t>& tags,
                                           const std::vector<int64_t>& groups,
                                           const std::optional<std::string>& path) {
    // While the count is above zero endCurrentSearch does nothing. Selecting the new search's
    // folder below can bring back the folder-changed message, whose handler would otherwise end
    // the search that has just been started.
    ++m_searchStarting;
    ModulePresetList* l = list();
    if (l != nullptr && queryable()) {
        if (std::shared_ptr<ZT_Presets::SearchHistory> history = l->database->searchHistory()) {
            std::shared_ptr<ZT_Presets::SearchItem> item;
            try {
                // The path is not stored: the list's search folders already
                // keep to the display root, and a stored path would be read
                // as a folder name (the "*" included) and find nothing.
                (void)path;
                item = history->addSearch(text, tags, groups);
            } catch (const std::exception&) {
                // A search the history refuses leaves the current search and the selected folder
                // as they were.
                item.reset();
            }
            if (item) {
                // Set before the folder is selected, so adoptSelectedSearch recognises its own
                // item and does not mark it as one taken from a folder.
                m_currentSearch = item;
                if (l->rootFolder) {
                    PresetFolder* folder =
                        PresetFolder::visit(l->rootFolder.get(), [&item](PresetFolder* f) {
                            // The folder is found by the identity of its item and not by name or
                            // text, so two searches with the same text are not confused.
                            auto* s = dynamic_cast<PresetSearchItemFolder*>(f);
                            return s != nullptr && s->searchItem == item;
                        });
                    if (folder != nullptr) l->setSelectedFolder(folder, true);
                }
            }
        }
    }
    // Every path through the method has to arrive here. A return added above would leave the count
    // raised, and endCurrentSearch would do nothing from then on.
    --m_searchStarting;
}

void ZT_View_PresetBrowser::endCurrentSearch() {
    if (m_searchStarting > 0) return;
    ModulePresetList* l = list();
    // The history is tidied only if there was a search and the database can be queried. The fields
    // below are cleared in either case, so a later search does not start from leftovers.
    if (m_currentSearch && l != nullptr && queryable())
        if (std::shared_ptr<ZT_Presets::SearchHistory> history = l->database->searchHistory()) {
            // Has to come before the reset, as it needs the item's ID.
            history->removeDuplicatesOf(m_currentSearch->ID);
            history->removeEmptySearches(-1);
        }
    m_currentSearch.reset();
    // A key typed after this starts a search of its own.
    m_typing = false;
    if (m_tagFilter != nullptr) {
        // The open sub-group is closed and the selection emptied together, and the parent is
        // marked dirty so that it arranges itself around the filter again.
        m_tagFilter->clearOpenSubGroup();
        m_tagFilter->setSelectedTags({}, {});
        if (ZT_ViewControl* parent = m_tagFilter->getParentControl())
            ZT_Layout::Base::markDirty(parent);
        m_tagFilter->redraw();
    }
    if (m_searchText != nullptr) m_searchText->clearText();
}

void ZT_View_PresetBrowser::adoptSelectedSearch() {
    ModulePresetList* l = list();
    if (l == nullptr || !l->rootFolder) return;
    // The selected folder is looked up from its path at this moment; a path that is no longer
    // found gives null, and the cast then stops the method.
    PresetFolder* selected = l->folderAtPath(l->selectedFolderPath, false);
    auto* folder = dynamic_cast<PresetSearchItemFolder*>(selected);
    // The same item arrives here after startNewSearch has selected its folder. Going on would set
    // m_searchFromFolder, and the next edit would start yet another search.
    if (folder == nullptr || !folder->searchItem || folder->searchItem == m_currentSearch) return;
    const std::shared_ptr<ZT_Presets::SearchItem>& item = folder->searchItem;
    if (m_tagFilter != nullptr && l->database &&
        (!item->tagsIncluded.empty() || !item->allInGroup.empty())) {
        const ZT_Tags::Description& d = l->database->tagDescription();
        const ZT_Tags::TagGroup* group = nullptr;
        for (const auto& g : d.groups) {
            // A search for a whole group is matched by the group's ID, otherwise by the range that
            // holds its first tag: tag 37 belongs to a group running from 30 to 39. Only the first
            // entry decides, so one sub-group opens even when the search spans several.
            const bool match =
                !item->allInGroup.empty()
                    ? g->tagGroupID == item->allInGroup.front()
                    : (!item->tagsIncluded.empty() && item->tagsIncluded.front() >= g->minTagID &&
                       item->tagsIncluded.front() <= g->maxTagID);
            if (match) {
                group = g.get();
                break;
            }
        }
        // A group whose lowest ID is above its highest holds no tags and is not opened.
        if (group != nullptr && group->minTagID <= group->maxTagID &&
            m_viewMan->getRootControl() != nullptr)
            m_viewMan->getRootControl()->sendMessage(0, ZT_PresetPanel::kMessageOpenTagSubGroup,
                                                     static_cast<int32_t>(group->tagGroupID),
                                                     const_cast<char*>(l->moduleName.c_str()));
    }
    // Also done when the search has no tags, which clears the selection left by the one before.
    if (m_tagFilter != nullptr) m_tagFilter->setSelectedTags(item->tagsIncluded, item->allInGroup);
    m_currentSearch = item;
    // Makes the first edit start a search of its own, so the saved or recent one stays unchanged.
    m_searchFromFolder = true;
    refreshSearchText();
}

void ZT_View_PresetBrowser::enterSearchMode() {
    // Entering without a search starts an empty one for the edits to fill. If that fails, the mode
    // changes all the same and the first edit tries again.
    if (!m_currentSearch) startNewSearch({}, {}, {}, displayRootSearchPath());
    m_directoryMode = false;
    m_searchMode = true;
    // The flags are set before these calls because the frames' visibility and the wording of the
    // search text both depend on them.
    updateButtonStates();
    relayFirstColumn();
    refreshSearchText();
}

void ZT_View_PresetBrowser::tagFilterChanged(const std::vector<int64_t>& tags,
                                             const std::vector<int64_t>& groups) {
    // The change goes one of three ways: start a search, start one that takes over the text of the
    // adopted search, or alter the browser's own search in place.
    if (!m_currentSearch) {
        startNewSearch({}, tags, groups, displayRootSearchPath());
    } else if (m_searchFromFolder) {
        m_searchFromFolder = false;
        // The text is a reference into the adopted item. startNewSearch reads it before it
        // replaces m_currentSearch, so the item is still held at that point.
        startNewSearch(m_currentSearch->searchString, tags, groups, displayRootSearchPath());
    } else {
        // The item itself changes at once, even when the database cannot be queried; storing it
        // and refreshing the list need the database.
        m_currentSearch->tagsIncluded = tags;
        m_currentSearch->allInGroup = groups;
        ModulePresetList* l = list();
        if (l != nullptr && queryable()) {
            if (std::shared_ptr<ZT_Presets::SearchHistory> history = l->database->searchHistory())
                history->updateItem(m_currentSearch,
                                    ZT_Presets::SearchList::Storing::kInBackground);
            // Comes after the item has changed, because the selected folder is read again from it.
            l->refreshSelectedFolder(true);
        }
    }
    // The field says what the browser searches: a tag read from its text
    // and then taken out in the filter must leave the text too.
    refreshSearchText();
}

void ZT_View_PresetBrowser::textInputChanged(ZT_View_TextInput* input, const std::string& text,
                                             bool cancelled) {
    if (input == nullptr || input != m_searchText) return;
    // The flag is taken and cleared first: this call ends the edit whichever way the method
    // leaves, and the next key counts as the first of a new one.
    const bool typed = m_typing;
    m_typing = false;
    // Escape removes a search that existed only because of the typing. If the typing changed a
    // search that was there before, the cancelled edit's text is applied to it again further down.
    if (typed && cancelled && m_typingStartedSearch) {
        dropTypedSearch();
        return;
    }
    // Return after typing: the search already holds the text.
    const bool done = typed && !cancelled && m_currentSearch && !m_searchFromFolder &&
                      m_currentSearch->userInput == text;
    if (!done && !applySearchText(text, cancelled)) return;
    // Return leaves the text the search was read from in the field: the
    // search is what it says. Written anew from the search, it would lose
    // a tag the search could not read, and a second Return would then
    // search for that loss.
    if (cancelled || !m_currentSearch || m_currentSearch->userInput != text) refreshSearchText();
    // Taken from the search and not from the field, since reading the text can itself have yielded
    // tags.
    if (m_tagFilter != nullptr && m_currentSearch)
        m_tagFilter->setSelectedTags(m_currentSearch->tagsIncluded, m_currentSearch->allInGroup);
    // Asked only once the edit is finished with Return: a message box at each key, or after
    // Escape, would be in the way.
    if (!cancelled) tellIfTooComplex();
}

void ZT_View_PresetBrowser::textInputEdited(ZT_View_TextInput* input, const std::string& text) {
    if (input == nullptr || input != m_searchText) return;
    // What the edit may have to undo is noted before applySearchText changes it: whether the
    // typing starts a search, and which folder was selected. m_typing is set only after a key was
    // applied, so until then each key notes this afresh.
    if (!m_typing) {
        ModulePresetList* l = list();
        m_typingStartedSearch = !m_currentSearch || m_searchFromFolder;
        m_folderBeforeTyping = l != nullptr ? l->selectedFolderPath : std::string();
    }
    // The field shows what is typed: its text is set again when the edit
    // ends (a cancelled edit reports the text from before it).
    if (applySearchText(text, false)) m_typing = true;
    if (m_tagFilter != nullptr && m_currentSearch)
        m_tagFilter->setSelectedTags(m_currentSearch->tagsIncluded, m_currentSearch->allInGroup);
}

bool ZT_View_PresetBrowser::applySearchText(const std::string& text, bool cancelled) {
    // Static, because references below are bound to it; it stands for no tags and no groups.
    static const std::vector<int64_t> kNone;
    const bool filterLists = m_tagFilter != nullptr;
    const std::vector<int64_t>& tags = filterLists ? m_tagFilter->getSelectedTags() : kNone;
    const std::vector<int64_t>& groups = filterLists ? m_tagFilter->getSelectedSubGroups() : kNone;
    ModulePresetList* l = list();
    if (!m_currentSearch) {
        // Escape with an empty tag filter starts nothing.
        if (cancelled && !(filterLists && !tags.empty() && !groups.empty())) return false;
        startNewSearch(text, tags, groups, displayRootSearchPath());
    } else if (m_searchFromFolder) {
        m_searchFromFolder = false;
        // In directory mode the filter's frame is hidden, so its selection is left out of the new
        // search.
        startNewSearch(text, filterLists && m_searchMode ? tags : kNone,
                       filterLists && m_searchMode ? groups : kNone, displayRootSearchPath());
    } else if (queryable()) {
        if (std::shared_ptr<ZT_Presets::SearchHistory> history = l->database->searchHistory()) {
            try {
                // The row is written off this thread: a commit synced to
                // disk took 15 to 100 ms, longer than a frame.
                history->updateSearch(m_currentSearch, text, m_searchMode ? tags : kNone,
                                      m_searchMode ? groups : kNone,
                                      ZT_Presets::SearchList::Storing::kInBackground);
            } catch (const std::exception&) {
                // The history keeps the item as it was.
            }
        }
        // The list is read again even after a refused update; it then shows the search as it was
        // before.
        if (l != nullptr) l->refreshSelectedFolder(true);
    } else {
        // The browser's own search cannot be changed while the database is not queryable. False
        // tells textInputEdited not to count the key as typed.
        return false;
    }
    // startNewSearch reports no failure itself; a current search that is still null is the sign of
    // it.
    return m_currentSearch != nullptr;
}

void ZT_View_PresetBrowser::dropTypedSearch() {
    ModulePresetList* l = list();
    // Holding the item here keeps it alive through the calls below, any of which may reset
    // m_currentSearch, and allows the comparison at the end.
    const std::shared_ptr<ZT_Presets::SearchItem> typed = m_currentSearch;
    if (l == nullptr || !typed || !queryable()) return;
    if (std::shared_ptr<ZT_Presets::SearchHistory> history = l->database->searchHistory()) {
        // The item leaves the history before the lists are told, so whoever reads the history on
        // that message no longer finds it.
        history->removeItem(typed->ID);
        l->database->incrementChangeCounter();
        l->toAllLists([](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* db) {
            d->handleSearchListChanged(db);
        });
    }
    // The folder from before: its selection ends the typed search (116)
    // and adopts a search folder's search again.
    if (PresetFolder* before = l->folderAtPath(m_folderBeforeTyping, false))
        l->setSelectedFolder(before, true);
    // Covers the case where the earlier folder is gone or selecting it did not end the search. A
    // search adopted in the meantime is a different item and is kept.
    if (m_currentSearch == typed) endCurrentSearch();
}

void ZT_View_PresetBrowser::tellIfTooComplex() {
    // Only the text is measured against the limits, so a search by tags alone returns here.
    if (!m_currentSearch || m_currentSearch->searchString.empty()) return;
    const ZT_Presets::SearchTextLimit limit =
        ZT_Presets::searchTextLimit(ZT_Presets::tokenizeSearchText(m_currentSearch->searchString));
    if (limit == ZT_Presets::SearchTextLimit::kNone) return;
    const std::string text =
        "The search finds nothing: " + ZT_Presets::describeSearchTextLimit(limit) + ".";
    m_viewMan->showModalMessageBox(
        new ZT_View_SimpleMessageBox(m_viewMan, ZT_Presets::kSearchTooComplex, text.c_str()));
}

// --- Messages ---

void ZT_View_PresetBrowser::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                           void* data) {
    ModulePresetList* l = list();
    switch (id) {
        case ZT_ViewMessage_ControlRemoved:
            // Sets whichever stored pointer names the removed control to null. The sender is only
            // compared by address and not called, because it may be on its way out.
            if (sender != nullptr)
                eachNamedChild(*this, [sender](auto*& child) {
                    if (child != nullptr && static_cast<ZT_Object*>(child) == sender)
                        child = nullptr;
                });
            break;
        case ZT_ViewMessage_PaneLayerSwitched:
            // Switching a layer can change which controls are visible, so frames, buttons and text
            // are set from the mode again.
            updateButtonStates();
            refreshSearchText();
            break;
        case kMessageListChanged:
            refreshRestoreLabel();
            break;
        case kMessagePresetsChanged:
        // Both messages can alter the display root's folder, so the row, the path and the junk
        // button are read again.
        case kMessageFoldersChanged:
            refreshDisplayPath();
            refreshJunkButton();
            break;
        case ZT_ViewMessage_ViewInitialized:
            buildSubViews();
            break;
        case kMessageRestorePreset:
            if (l != nullptr) l->revertToLoadedPreset();
            break;
        case kMessageSearchListsChanged:
            // Ends the search once its item is no longer in the history, for instance after it was
            // deleted elsewhere. While the database cannot be queried the question is left open
            // and the search is kept.
            if (m_currentSearch && l != nullptr &&
                browserNamesList(data, l->folderModuleShortName) && queryable()) {
                std::shared_ptr<ZT_Presets::SearchHistory> history = l->database->searchHistory();
                bool held = false;
                if (history)
                    for (const auto& item : history->getItems())
                        held = held || item->ID == m_currentSearch->ID;
                if (!held) endCurrentSearch();
            }
            break;
        case kMessageNavigatedToFolder:
            endCurrentSearch();
            break;
        case kMessageSelectedFolderChanged:
            // The old search ends before the new folder is looked at, as ending clears the filter
            // and field that adopting fills. During startNewSearch the first call does nothing and
            // the second finds its own item.
            endCurrentSearch();
            if (l != nullptr && browserNamesList(data, l->moduleShortName)) adoptSelectedSearch();
            break;
        case kMessageTagInspectorToggled:
            refreshTagInspectorButton();
            break;
        case kMessageDatabaseReady:
            if (m_searchText != nullptr) m_searchText->setActive(true);
            setIndicator("ready", 0);
            break;
        case kMessageDatabaseBusy:
            if (m_searchText != nullptr) m_searchText->setActive(false);
            // The argument tells the kinds of busy apart: 2 shows "wait", other values show
            // "scan".
            setIndicator(argument == 2 ? "wait" : "scan", 1);
            break;
        case kMessageDatabasePublishing:
            if (m_searchText != nullptr) m_searchText->setActive(false);
            setIndicator("refresh", 1);
            break;
        case kMessageShowDirectory:
            // The current search stays alive in directory mode; only its description in the field
            // is written again.
            m_directoryMode = true;
            m_searchMode = false;
            updateButtonStates();
            relayFirstColumn();
            refreshSearchText();
            break;
        case kMessageShowSearch:
            enterSearchMode();
            break;
        case kMessageSearchFromOutside:
            enterSearchMode();
            // Cleared after entering, so the next edit changes the current search in place instead
            // of starting another.
            m_searchFromFolder = false;
            break;
        default:
            break;
    }
    // The base class sees every message, the handled ones too, so a case must leave by break and
    // not by return.
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

// --- Progress ---

float ZT_View_PresetBrowser::getProgress(ZT_ViewControl*) {
    // One look-up of the list: the timer asks at every tick.
    ModulePresetList* l = list();
    // No list gives an empty bar, and a database that is absent or cannot be queried gives a full
    // one. Only a queryable database reports its real share.
    if (l == nullptr) return 0.0f;
    if (!l->database || !l->databaseQueryable()) return 1.0f;
    return l->database->scanProgress();
}

void ZT_View_PresetBrowser::timer() {
    if (m_indicator == nullptr) return;
    // Compared in whole units of width, so the timer redraws only when the bar would look
    // different. On an indicator 80 wide, 0.50 and 0.509 both give 40 and cost one redraw; 0.52
    // gives 41 and costs another.
    const float w = std::floor(getProgress(m_indicator) * m_indicator->getBounds().w);
    if (w != m_lastProgressWidth) {
        m_lastProgressWidth = w;
        m_indicator->redraw();
    }
}

// --- Menus and presses ---

ZT_View_MenuDelegate::Result ZT_View_PresetBrowser::performMenu(ZT_ViewControl*, const vec2& point,
                                                                uint32_t modifiers) {
    ModulePresetList* l = list();
    // An empty result tells the caller that no menu was opened here.
    if (l == nullptr || !l->preferences || m_viewMan == nullptr) return {};
    // References to the preferences themselves, which the actions below keep using, so a choice is
    // written to the stored preference and not to a copy.
    PreferencesSyncedValue& inspector =
        (*l->preferences)[PresetBrowserPreference::kShowPresetInspector];
    PreferencesSyncedValue& tags = (*l->preferences)[PresetBrowserPreference::kShowTagInspector];
    ZT_Menu::Menu menu;
    menu.addAction("Show Preset Info",
                   [this, &inspector] {
                       // Negates the value at the moment of the choice, then updates the columns,
                       // because the inspector's weight depends on it.
                       inspector.store(!inspector.value());
                       updateButtonStates();
                   })
        ->flags = ZT_MenuItem::kCheckable | (inspector.value() ? ZT_MenuItem::kChecked : 0u);
    // The same threshold as in refreshTagInspectorButton: with fewer than two groups there is
    // nothing to switch. The entry is greyed while the inspector is hidden, but keeps its tick.
    if (l->database && l->database->tagDescription().groups.size() >= 2)
        menu.addAction("Show Tags In Preset Info",
                       [this, l] {
                           l->toggleTagInspector();
                           updateButtonStates();
                       })
            ->flags = ZT_MenuItem::kCheckable | (tags.value() ? ZT_MenuItem::kChecked : 0u) |
                      (inspector.value() ? 0u : ZT_MenuItem::kDisabled);
    const int32_t chosen = m_viewMan->popupMenu(&point, static_cast<int32_t>(modifiers & 0), menu);
    // The first value is true even when the menu was dismissed; the second tells whether something
    // was chosen.
    return {true, chosen != 0};
}

bool ZT_View_PresetBrowser::performPathMenu(const vec2& point, uint32_t modifiers) {
    ModulePresetList* l = list();
    if (l == nullptr || m_viewMan == nullptr) return false;
    ZT_Menu::Menu menu;
    std::string path = l->displayRootPath;
    // Lists the display root and its parents from the deepest up: "/A/B" gives "B", then "A", then
    // "/". An empty path adds no entry.
    while (!path.empty()) {
        const size_t slash = path.find_last_of('/');
        const std::string title = path == "/" ? "/" : path.substr(slash + 1);
        // The path is captured by copy because the loop shortens it after each entry. The folder
        // is looked up when the entry is chosen, and one that is gone by then is ignored.
        menu.addAction(title, [l, path] {
            PresetFolder* folder = path == "/" ? l->rootFolder.get() : l->folderAtPath(path, false);
            if (folder != nullptr) l->setDisplayRootFolder(folder, true);
        });
        if (path == "/") break;
        // A slash at position 0 means the parent is the top folder, which is written "/" because
        // cutting there would leave an empty string.
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return m_viewMan->popupMenu(&point, static_cast<int32_t>(modifiers & 0), menu) != 0;
}

bool ZT_View_PresetBrowser::mouseDown(const vec2& point, uint32_t modifiers) {
    // The path label is the only place where the browser handles a press itself; its edges count
    // as inside.
    if (m_displayPath == nullptr) return false;
    const ZT_Rect& r = m_displayPath->getBounds();
    const bool inside =
        point.x >= r.x && point.x <= r.x + r.w && point.y >= r.y && point.y <= r.y + r.h;
    if (!inside) return false;
    if (modifiers & ZT_Modifier::Control) return performPathMenu(point, modifiers);
    ModulePresetList* l = list();
    if (l != nullptr && l->rootFolder) {
        PresetFolder* root = resolvedDisplayRoot();
        // Skipped when the display root is already selected, because the message about a newly
        // selected folder ends the current search.
        if (root != nullptr && root != l->folderAtPath(l->selectedFolderPath, true))
            l->setSelectedFolder(root, true);
    }
    // False even after a folder was selected: only the path menu can report the press as taken.
    return false;
}

bool ZT_View_PresetBrowser::createMenu(const vec2& point, bool standalone) {
    // When the frame does not begin, no entries may be added; otherwise each successful begin is
    // matched by the end below.
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_PresetBrowser::childrenOutOfStep() const {
    // A child that does not exist is never out of step.
    const auto differs = [](const ZT_ViewControl* c, bool shown) {
        return c != nullptr && c->isVisible(false) != shown;
    };
    ModulePresetList* l = list();
    const bool inspectorShown =
        l != nullptr && l->preferences &&
        (*l->preferences)[PresetBrowserPreference::kShowPresetInspector].value();
    // These conditions have to mirror what updateButtonStates sets. One tested here that it does
    // not put right would stay out of step and bring a new update and redraw with every paint. The
    // menu buttons are tested only as a pair, as they are set there.
    return differs(m_tagFilterFrame, m_searchMode) || differs(m_managerFrame, m_directoryMode) ||
           (m_viewMenuPS != nullptr && m_viewMenuPI != nullptr &&
            (differs(m_viewMenuPS, !inspectorShown) || differs(m_viewMenuPI, inspectorShown))) ||
           (m_directoryMode && m_displayPath != nullptr && l != nullptr && l->rootFolder &&
            differs(m_displayRootStack, resolvedDisplayRoot() != l->rootFolder.get()));
}

void ZT_View_PresetBrowser::draw(ZT_Context* context) {
    // Showing a parent (a pane opening) shows every control under it, the
    // other mode's frame and both view-menu buttons too, without telling
    // the browser: they are put right before the first paint.
    if (childrenOutOfStep()) updateButtonStates();
    // Tested after the update above, which sets m_layoutPending, so the correction takes effect in
    // the same paint. An edit flag other than kEditMode lays the columns out on every paint.
    if (m_layoutPending || (m_editFlags & ~uint32_t{kEditMode}) != 0) {
        // A weight of 0 hides its column (the layout's "shown").
        ZT_Layout::distributeColumns(spacing, marginH, marginV, m_columnWeights, columnArea());
        // The columns arrange their rows now: a paint that reaches only
        // part of the browser would leave a column at its new size with
        // its rows where they were.
        for (const ZT_Layout::ColumnEntry& c : m_columnWeights)
            if (c.column != nullptr && c.column->shown) c.column->layout(context, nullptr);
        m_layoutPending = false;
    }
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &m_bounds, 1.0f);
    if (ZT_Colour* c = getColour(kBackground)) {
        context->setColour(c);
        context->fillRect(&m_bounds);
    }
    if (ZT_Colour* c = getColour(kBorder)) {
        context->setColour(c);
        context->strokeRect(&m_bounds, 2.0f);
    }
}

void ZT_View_PresetBrowser::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    // The browser's own visibility is compared before and after, since the call may leave it as it
    // was, and the stored preset state must not be replaced without a real change.
    const bool was = isVisible(false);
    ZT_ViewControl::setVisible(visible, layerMask, withSiblings);
    ModulePresetList* l = list();
    if (was == isVisible(false) || l == nullptr) return;
    if (isVisible(false)) {
        // Opening notes the loaded preset, so the restore button has something to go back to and
        // the label can name it. Closing drops that state.
        l->storeLoadedPresetState();
        refreshRestoreLabel();
    } else {
        l->resetLoadedPresetState(nullptr);
    }
    // Has to follow the base call, which shows or hides the children without regard to the mode.
    updateButtonStates();
}
