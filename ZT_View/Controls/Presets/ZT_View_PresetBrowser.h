// ZT_View_PresetBrowser ("PresetBrowser"): the container a GUI script fills
// with the parts of the preset browser of the "Presets" list: the folder
// tree, the preset list, the inspector, the tag filter, a search field, a
// path label, mode and option buttons and the database indicator. After
// the script is loaded (message 74) it finds them by their script names
// ("_PresetManagerView", "_SearchTextInput", ...), ties them together (it
// is their menu, tag-filter, text-input and progress delegate), lays out
// the three content columns, switches between directory mode (tree shown)
// and search mode (tag filter shown), and turns the search field and the
// tag filter into searches of the database's search history.
//
// The search field narrows the list as one types: every change of its text
// while it is edited updates the search (the first one starts it), Return
// keeps it, Escape goes back to what was shown before the typing. A text
// over the bounds of a search (ZT_SearchText.h) finds nothing: its row in
// the tree reads "search too complex", and a box says why when the edit
// ends.
//
// Searching never blocks the frame: the browser only stores the search
// item and selects its folder; the list model runs the query (on its
// search worker over a large database) and the preset list shows the
// answer when it comes. The browser adds no SQL: the search text reaches
// the database only through the search item's bound parameters.
//
// A missing child only disables what uses it; every operation that needs
// the "Presets" list does nothing without it, and searches do nothing while
// its database is not queryable (states 2, 3, 6).
//
// Thread contract: main (GUI) thread only (events, messages, delegates,
// the frame timer).
#pragma once

#include "ZT_View/Controls/Presets/ZT_View_TagFilter.h"
#include "ZT_View/Controls/Buttons/ZT_View_ControlDelegates.h"
#include "ZT_View/Controls/Text/ZT_View_TextInput.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ZT_Layout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ModulePresetList;
class PresetFolder;
class ZT_View_Button;
class ZT_View_Label;
class ZT_View_PresetInspector;
class ZT_View_PresetManager;
class ZT_View_PresetSelector;
namespace ZT_Presets {
struct SearchItem;
}
namespace ZT_StateButton {
class Control;
}

class ZT_View_PresetBrowser : public ZT_ViewControl,
                              public ZT_TagFilterDelegate,
                              public ZT_TextInputDelegate,
                              public ZT_View_MenuDelegate,
                              public ZT_View_ProgressDelegate {
public:
    static constexpr const char* kTypeName = "PresetBrowser";
    enum Colour : int32_t {
        kBackground = 0,
        kBorder,
        kScanOffBackground,
        kScanOffFrame,
        kScanOffText,
        kScanOffProgress,
        kScanOnBackground,
        kScanOnFrame,
        kScanOnText,
        kScanOnProgress,
        kNumColours
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_PresetBrowser(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_PresetBrowser() override;

    const char* getTypeName() const override { return kTypeName; }

    // --- Delegates ---
    Result performMenu(ZT_ViewControl* control, const vec2& point, uint32_t modifiers) override;
    void tagFilterChanged(const std::vector<int64_t>& tags,
                          const std::vector<int64_t>& groups) override;
    void textInputChanged(ZT_View_TextInput* input, const std::string& text,
                          bool cancelled) override;
    // Every change of the field's text while it is edited narrows the
    // search at once (the worker's answer arrives frames later); Return
    // keeps it, Escape goes back to the search, or the folder, from before
    // the typing.
    void textInputEdited(ZT_View_TextInput* input, const std::string& text) override;
    // 0 without the list, 1 without a queryable database, else the scan's
    // progress (an atomic the scan thread writes).
    float getProgress(ZT_ViewControl* control) override;

    // --- Operations ---
    void buildSubViews();
    void updateButtonStates();
    void startNewSearch(const std::string& text, const std::vector<int64_t>& tags,
                        const std::vector<int64_t>& groups, const std::optional<std::string>& path);
    bool performPathMenu(const vec2& point, uint32_t modifiers);
    // The column layout's area: the height snapped to whole 16-point rows
    // between the vertical margins.
    ZT_Rect columnArea() const;

    // --- State (tests) ---
    bool isDirectoryMode() const { return m_directoryMode; }
    bool isSearchMode() const { return m_searchMode; }
    const std::shared_ptr<ZT_Presets::SearchItem>& getCurrentSearch() const {
        return m_currentSearch;
    }
    const std::vector<ZT_Layout::ColumnEntry>& getColumnWeights() const { return m_columnWeights; }
    // How many of the 24 named children were found.
    int32_t foundChildren() const;
    ZT_View_TagFilter* getTagFilter() const { return m_tagFilter; }
    ZT_View_TextInput* getSearchField() const { return m_searchText; }
    ZT_StateButton::Control* getIndicator() const { return m_indicator; }

    // --- ZT_ViewControl ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {
        mouseDown(point, modifiers);
    }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2&, uint32_t) override {}
    void mouseUp(const vec2&, uint32_t) override {}
    void mouseWheel(float, uint32_t) override {}
    void timer() override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;

    int32_t columns = 1;
    float spacing = 0.0f;
    float marginH = 0.0f;
    float marginV = 0.0f;
    float heightUnit = 16.0f;

private:
    ModulePresetList* list() const;
    bool queryable() const;
    std::optional<std::string> displayRootSearchPath() const;
    // The display root's folder: the root when the path is the root's.
    PresetFolder* resolvedDisplayRoot() const;
    void endCurrentSearch();
    void adoptSelectedSearch();
    void enterSearchMode();
    void refreshSearchText();
    // The field's text into the search: a new search, or the current one
    // edited in place. False when nothing was searched.
    bool applySearchText(const std::string& text, bool cancelled);
    // Escape after typing that started a search: the search goes from the
    // history and the folder selected before the typing is selected again.
    void dropTypedSearch();
    // A search over the bounds of a search text (too deep, too many terms)
    // finds nothing; the user is told why when the edit ends.
    void tellIfTooComplex();
    // Shows the display-root row exactly while the display root is not the
    // root; true when that changed.
    bool applyDisplayRootRow();
    // A frame, view-menu button or the display-root row is shown or hidden
    // against the browser's state.
    bool childrenOutOfStep() const;
    void refreshDisplayPath();
    void refreshJunkButton();
    void refreshTagInspectorButton();
    void refreshRestoreLabel();
    void relayFirstColumn();
    void setIndicator(const char* text, int32_t state);

    bool m_directoryMode = true;
    bool m_searchMode = false;
    bool m_layoutPending = false;
    std::vector<ZT_Layout::ColumnEntry> m_columnWeights;
    std::shared_ptr<ZT_Presets::SearchItem> m_currentSearch;
    bool m_searchFromFolder = false;
    int32_t m_searchStarting = 0;
    // The field's text changed the search since the edit began.
    bool m_typing = false;
    // That typing started the current search (none before, or one taken
    // from a folder), and the folder selected before it.
    bool m_typingStartedSearch = false;
    std::string m_folderBeforeTyping;
    float m_lastProgressWidth = -1.0f;

    // Each named child's member below, in this order (f takes it by reference).
    template <class Self, class F>
    static void eachNamedChild(Self& self, F&& f);

    // The named children (borrowed from the control tree: script controls,
    // which the GUI editor may delete or move elsewhere; a deleted one is
    // forgotten, message 38, and one that outlives the browser is no longer
    // its delegate's).
    ZT_Layout::Stack* m_managerStack = nullptr;
    ZT_Layout::Stack* m_selectorStack = nullptr;
    ZT_Layout::Stack* m_inspectorStack = nullptr;
    ZT_Layout::Stack* m_managerFrame = nullptr;
    ZT_Layout::Stack* m_tagFilterFrame = nullptr;
    ZT_Layout::Stack* m_displayRootStack = nullptr;
    ZT_View_Button* m_directoryButton = nullptr;
    ZT_View_Button* m_searchButton = nullptr;
    ZT_View_Button* m_viewMenuPS = nullptr;
    ZT_View_Button* m_viewMenuPI = nullptr;
    ZT_View_PresetManager* m_manager = nullptr;
    ZT_View_TagFilter* m_tagFilter = nullptr;
    ZT_View_PresetSelector* m_selector = nullptr;
    ZT_View_PresetInspector* m_inspector = nullptr;
    ZT_View_Button* m_showEmptyFolders = nullptr;
    ZT_View_Button* m_showJunk = nullptr;
    ZT_View_Button* m_showTagInspector = nullptr;
    ZT_View_Button* m_restoreButton = nullptr;
    ZT_View_Label* m_restoreLabel = nullptr;
    ZT_View_Button* m_folderUp = nullptr;
    ZT_View_Button* m_clearFolder = nullptr;
    ZT_View_Label* m_displayPath = nullptr;
    ZT_View_TextInput* m_searchText = nullptr;
    ZT_StateButton::Control* m_indicator = nullptr;
};
