// ZT_View_ModulationTable ("ModulationTable"): for one watched modulation
// source, every modulation input of the engine's modules that takes its
// signal from that source, with the input's depth.
//
// A modulation input is a modulation-source selector (a parameter with
// ZT_ParamFlag_ModSource; its value is the source index, 0 for none) and
// its depth: the parameter of the same module whose short name stands in
// the selector's pairedName. An input without a depth is listed with
// inactive depth cells.
//
// Columns: "Parameter" (module:selector; the add-row's cell opens the menu
// of free inputs), "Mod Depth" (a bar dragged horizontally), "Mod Depth 2"
// (the number, dragged vertically), "Delete" (sets the selector back to
// 0); toolbar: "Add" (shows the add-row). The context menu's "Mod Source"
// submenu (and the script key "watchedModSource") chooses the watched
// source by name.
//
// The source names are the value texts of the selector with the widest
// range, taken once at creation; a selector offers the sources from its
// minimum up to, not including, its maximum. A value outside the names
// (a hand-edited state) shows an empty name.
//
// The rows follow the engine: a visible table compares them with the
// parameters every 0.53 s of editor ticks (kRefreshPeriod), and after each
// of its own edits.
// Every edit goes through the view interface as one undo step "Change
// Parameter".
//
// Chains: the head's candidate list serves the whole chain; each table
// keeps its own rows. A slave takes its master's watched source when the
// two are linked, and never later.
//
// The player's words, from the skin (script keys of id 1, written after the
// others in the order read; a skin without them shows the engine's names):
// - "sourceName" 'ENGINE->words': a source as the "Mod Source" menu, the
//   target menu and the title show it ("watchedModSource" keeps the
//   engine's name);
// - "inputName" 'MODULE:SELECTOR->words' (short names): an input as its
//   cell shows it; words "Group: caption" put it under "Group" in the
//   target menu, as the skin's page groups it;
// - "inputDepth" 'MODULE:SELECTOR->DEPTH': the depth of an input whose
//   record names none (the module's own selectors);
// - "titleControl" (a Header or a Label, by name) and "titleFormat" (its
//   text, the first "%s" standing for the watched source's shown name):
//   the table keeps that title naming its source. The control is looked
//   up by name whenever the title changes, so no pointer to it is kept.
//
// A clone made in the GUI editor takes the font and its settings and the
// skin's words.
//
// Thread contract: main (GUI) thread only (script, ticks, mouse, menus,
// painting); the live-table count is main-thread state too.
#pragma once

#include "ZT_View/Controls/Tables/ZT_View_AbstractTableControl.h"
#include "ZentrixFrame/ZT_TickPeriod.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct ZT_parameter;
struct ZT_parameterModuleInfo;
class ZT_View_Interface;

class ZT_View_ModulationTable : public ZT_View_AbstractTableControl {
public:
    static constexpr const char* kTypeName = "ModulationTable";
    // Menu entries: ZT_MenuCommand::Action, argument 1 (watch the entry's source) or 2
    // (give the watched source to the entry's selector).
    static constexpr int32_t kArgumentWatch = 1;
    static constexpr int32_t kArgumentAssign = 2;
    // A visible table compares its rows with the engine every 0.53 s of
    // ticks it was visible for (16 ticks at 30 frames a second, kept in
    // time: ZT_TickPeriod.h).
    static constexpr std::chrono::milliseconds kRefreshPeriod{533};
    static constexpr const char* kKeySourceName = "sourceName";
    static constexpr const char* kKeyInputName = "inputName";
    static constexpr const char* kKeyInputDepth = "inputDepth";
    static constexpr const char* kKeyTitleControl = "titleControl";
    static constexpr const char* kKeyTitleFormat = "titleFormat";
    static constexpr float kDepthSensitivity = 0.25f;

    // One modulation input; the records belong to the view interface.
    struct Entry {
        ZT_parameter* selector = nullptr;
        ZT_parameter* depth = nullptr;
        ZT_parameterModuleInfo* module = nullptr;
        // The depth last seen; NaN until the first comparison.
        float shownDepth = std::numeric_limits<float>::quiet_NaN();
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_ModulationTable(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_ModulationTable() override;

    const char* getTypeName() const override { return kTypeName; }
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    void setSlaveTable(ZT_View_AbstractTableControl* table) override;
    int32_t getNumberOfRows() override { return static_cast<int32_t>(m_rows.size()); }
    void updateRows() override;

    // Every selector that can take the watched source (all while none is
    // watched), into `list`, or into the candidates when `list` is null.
    void parseParameterList(std::vector<Entry>* list);

    // --- For the interactions, the columns and tests ---
    int32_t getWatchedSource() const { return m_watchedSource; }
    int32_t getFirstSource() const { return m_firstSource; }
    int32_t getEndSource() const { return m_endSource; }
    // The name of source `value`; "" outside the names.
    const char* sourceName(int32_t value) const;
    const std::vector<Entry>& getRows() const { return m_rows; }
    const std::vector<Entry>& getCandidates() const { return m_candidates; }
    // The row's entry, or null for the add-row and rows beyond the list.
    const Entry* entry(int32_t dataRow) const;
    bool isAddRow(int32_t dataRow) const {
        return m_showAddRow && dataRow == static_cast<int32_t>(m_rows.size());
    }
    // The first table of the chain.
    ZT_View_ModulationTable* head();
    // The skin's words for the input, else "<module long name>:<selector
    // long name>".
    std::string inputText(const Entry& e) const;
    // The skin's words for source `value`, else its engine name.
    std::string shownSourceName(int32_t value) const;
    // The title the table gives its title control now ("" without a format).
    std::string titleText() const;
    // The current value of a parameter, truncated for selectors.
    float valueOf(const ZT_parameter* p) const;
    int32_t sourceOf(const ZT_parameter* selector) const;
    // One undo step "Change Parameter": `p` to `value`.
    void changeParameter(ZT_parameter* p, float value);
    // Opens the menu of the chain's free inputs at `point`.
    void openTargetMenu(const vec2& point);
    // The Delete cell of `dataRow`: the add-row hides, a data row's selector
    // goes back to 0 and the page follows the shorter list.
    void removeRow(int32_t dataRow);
    // Opens an undo step for the depth of `dataRow` (none without one).
    bool beginDepthEdit(int32_t dataRow);
    void closeEdit();
    void setDepth(int32_t dataRow, float value);

    // Live tables in the process.
    static int32_t liveCount();

    // The font control's settings and the skin's words.
    void cloneSettingsTo(ZT_ViewControl* copy) override;

private:
    // One "key->text" of the skin's words.
    struct Words {
        std::string key, text;
    };
    static const std::string* findWords(const std::vector<Words>& list, const std::string& key);
    static void putWords(std::vector<Words>& list, const std::string& key, const std::string& text);
    // "MODULE:SELECTOR" of the entry (short names).
    std::string inputKey(const Entry& e) const;
    // The depth the skin names for an entry whose record names none.
    ZT_parameter* skinDepth(const Entry& e) const;
    // A skin key of the words; true when `name` was one.
    bool readWords(const char* name, const char* value);
    // The title control (looked up by name) shows titleText().
    void updateTitle();
    ZT_View_Interface* door() const;
    // The page the chain's last table would need (its head's paging), the
    // masters brought up to date first.
    int32_t chainPageAfterUpdate();

    int32_t m_watchedSource = -1;
    int32_t m_firstSource = 0;
    int32_t m_endSource = 0;
    std::vector<std::array<char, 32>> m_sourceNames;
    std::vector<Entry> m_candidates;
    std::vector<Entry> m_rows;
    ZT_TickPeriod m_refresh{kRefreshPeriod};
    std::vector<Words> m_sourceWords, m_inputWords, m_inputDepths;
    std::string m_titleControl, m_titleFormat;
};
