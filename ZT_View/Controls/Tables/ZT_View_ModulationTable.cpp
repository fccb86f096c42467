/*
 * Lists the selector parameters that are set to one watched modulation source and edits them
 * together with their depths. The parameter values themselves are the data: parseParameterList()
 * gathers candidates, and updateRows() keeps as rows those whose value equals m_watchedSource.
 * Assigning writes the source number into a selector, deleting writes 0, and a following
 * updateRows() makes the rows agree; timer() does the same for changes from elsewhere. Chained
 * tables share the candidates of head(). Words set by the skin change captions and the title and
 * can supply a missing depth parameter.
 */
#include "ZT_View/Controls/Tables/ZT_View_ModulationTable.h"

#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Tables alive in the process (main thread only).
int32_t g_modulationTables = 0;

// The cast is unchecked: it holds because the columns and interactions of this file are handed
// only to ZT_View_ModulationTable's own constructor.
ZT_View_ModulationTable& modTableOf(ZT_View_AbstractTableControl* t) {
    return *static_cast<ZT_View_ModulationTable*>(t);
}

// The records hold fixed-size character fields; the length is bounded by the field size, so a
// field filled to its last byte without a terminator is still read correctly.
std::string modRecordText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// "a->b" split at the first "->"; false without one.
bool modSplitArrow(const char* value, std::string& left, std::string& right) {
    // "a->b->c" gives "a" and "b->c": only the first arrow splits, so a left part can never
    // contain one. Either part may be empty, and both outputs stay untouched on failure.
    const std::string v = value != nullptr ? value : "";
    const size_t at = v.find("->");
    if (at == std::string::npos) return false;
    left = v.substr(0, at);
    right = v.substr(at + 2);
    return true;
}

// "Group: caption" of an input's words: the group (empty without ": ").
std::string modWordsGroup(const std::string& words) {
    // "Filter: Cutoff" gives "Filter". Words that begin with ": " give an empty group, just like
    // words without a separator.
    const size_t at = words.find(": ");
    return at == std::string::npos ? std::string() : words.substr(0, at);
}

// ---------------------------------------------------------------- interactions

// The add-row's "Parameter" cell opens the menu of free inputs; other
// rows' cells do nothing.
class ModulationTableTableColumn_ParameterInteraction : public ValueChooserMenuInteraction {
public:
    bool onMouseDown(const vec2& point, uint32_t, int32_t row) override {
        ZT_View_ModulationTable& t = modTableOf(m_table);
        ZT_STD::printv("ModulationTableTableColumn_ParameterInteraction::onMouseDown");
        // Ordinary rows show their input but do not let it be exchanged; the user deletes the row
        // and adds another.
        if (!t.isAddRow(row)) return false;
        ZT_STD::printv("ModulationTableTableColumn_ParameterInteraction::onMouseDown hier");
        t.openTargetMenu(point);
        return false;
    }
    // The choice reaches the table through menuCommand(), so the value pair the base class asks
    // for carries nothing here.
    int32_t getValue(int32_t) override { return 1; }
    void setValue(int32_t, int32_t) override {}
};

// A depth cell: one undo step per press (a drag or a double click's
// reset), range, default and fine mode from the pressed row.
class ModulationTable_DragDepthInteraction : public DragFloatValueInteraction {
public:
    explicit ModulationTable_DragDepthInteraction(int32_t dragDirection) {
        sensitivity = ZT_View_ModulationTable::kDepthSensitivity;
        direction = dragDirection;
    }
    bool isRowInactive(int32_t row) override {
        const ZT_View_ModulationTable::Entry* e = modTableOf(m_table).entry(row);
        // The add-row has no entry and is therefore not reported as inactive; only a listed input
        // without a depth parameter is.
        return e != nullptr && e->depth == nullptr;
    }
    bool onMouseDown(const vec2&, uint32_t modifiers, int32_t row) override {
        // The undo step has to be opened before the drag changes anything. The result also tells
        // whether there is a depth to edit; if not, the press is dropped so that no drag follows.
        const bool tracked = modTableOf(m_table).beginDepthEdit(row);
        cacheRow(row);
        fine = (modifiers & 1u) != 0;
        if (!tracked) m_pressed = false;
        return tracked;
    }
    void onMouseUp(const vec2&) override {
        // beginDepthEdit() opens no step for the add-row, so there is none to close.
        if (modTableOf(m_table).isAddRow(m_row)) return;
        fine = false;
        modTableOf(m_table).closeEdit();
    }
    // The reset joins the press's undo step: reset first, then close it.
    void onDoubleClick(const vec2& point, uint32_t modifiers) override {
        resetValue(point, modifiers);
        endMouseUp(point);
    }
    float getValue(int32_t row) override {
        ZT_View_ModulationTable& t = modTableOf(m_table);
        // Three cases: the add-row shows 0, a row without a depth parameter shows 1, and any other
        // row shows the parameter's current value, read anew on each call.
        if (t.isAddRow(row)) return 0.0f;
        const ZT_View_ModulationTable::Entry* e = t.entry(row);
        if (e == nullptr || e->depth == nullptr) return 1.0f;
        return t.valueOf(e->depth);
    }
    void setValue(int32_t row, float value) override { modTableOf(m_table).setDepth(row, value); }
    // The three range getters share one rule: the depth parameter's own limits and default, or 0
    // to 1 with default 0 when the row has none.
    float getMinValue(int32_t row) override {
        const ZT_parameter* d = depthOf(row);
        return d != nullptr ? d->minValue : 0.0f;
    }
    float getMaxValue(int32_t row) override {
        const ZT_parameter* d = depthOf(row);
        return d != nullptr ? d->maxValue : 1.0f;
    }
    float getDefaultValue(int32_t row) override {
        const ZT_parameter* d = depthOf(row);
        return d != nullptr ? d->defaultValue : 0.0f;
    }

private:
    const ZT_parameter* depthOf(int32_t row) {
        const ZT_View_ModulationTable::Entry* e = modTableOf(m_table).entry(row);
        return e != nullptr ? e->depth : nullptr;
    }
};

class ModulationTableTableColumn_DeleteInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const vec2&, uint32_t, int32_t row) override {
        // The row may be gone once this returns, so false is returned and no drag is tracked on
        // it.
        modTableOf(m_table).removeRow(row);
        return false;
    }
};

class ModulationTable_AddNewRowInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const vec2&, uint32_t, int32_t) override {
        // This changes no parameter. The assignment is made only when an input is chosen from the
        // menu of the new row's first cell.
        m_table->setShowAddRow(true);
        return false;
    }
};

// ---------------------------------------------------------------- columns

class ModulationTableTableColumn_Parameter : public AbstractTableColumn {
public:
    ModulationTableTableColumn_Parameter()
        : AbstractTableColumn("Parameter", 0, 0,
                              new ModulationTableTableColumn_ParameterInteraction) {}
    void drawCell(ZT_Context* context, int32_t dataRow, float rowTop, float, ZT_Colour* border,
                  ZT_Colour* text, ZT_Colour* background) override {
        ZT_View_ModulationTable& t = modTableOf(m_table);
        const ZT_View_ModulationTable::Entry* e = t.entry(dataRow);
        // Only a row without an entry, that is the add-row, shows the prompt.
        const std::string s = e != nullptr ? t.inputText(*e) : std::string("-click to assign-");
        drawTextCell(m_offsetX, rowTop, m_width, m_table, context, s.c_str(), border, text,
                     background, m_alignment);
    }
};

// Each call makes new objects, and the two depth columns get an interaction each, because an
// interaction keeps the state of its own press (row, fine mode) and must not be shared.
std::vector<AbstractTableColumn*> modulationColumns() {
    return {new ModulationTableTableColumn_Parameter,
            new GenericTableColumn_FloatValueSlider("Mod Depth", 1, 1,
                                                    new ModulationTable_DragDepthInteraction(1)),
            new GenericTableColumn_FloatValueDisplay("Mod Depth 2", 1, 2,
                                                     new ModulationTable_DragDepthInteraction(0)),
            new GenericTableColumn_NoHeaderTrigger(
                "Delete", 1, 3, new ModulationTableTableColumn_DeleteInteraction, "deleteRow")};
}

}  // namespace

// ---------------------------------------------------------------- creation

ZT_ViewControl* ZT_View_ModulationTable::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* table = new ZT_View_ModulationTable(viewMan, bounds);
    table->setFactory(&ZT_View_ModulationTable::create);
    return table;
}

ZT_View_ModulationTable::ZT_View_ModulationTable(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_View_AbstractTableControl(
          viewMan, bounds, modulationColumns(),
          {new TableToolbarButton("Add", new ModulationTable_AddNewRowInteraction, 0)}) {
    assertEditorThread();
    setTimerEnabled(true);
    // The source names come from the selector with the widest range; on
    // equal spans the first in parameter order.
    std::vector<Entry> all;
    // Parsed into a local list, so m_candidates stays empty until setProperty() has set a watched
    // source and parses again.
    parseParameterList(&all);
    const ZT_parameter* widest = nullptr;
    int32_t widestSpan = 0;
    for (const Entry& e : all) {
        const int32_t span =
            static_cast<int32_t>(e.selector->maxValue) - static_cast<int32_t>(e.selector->minValue);
        if (widest == nullptr || span > widestSpan) {
            widest = e.selector;
            widestSpan = span;
        }
    }
    // The range is half open: a selector from 0 to 24 gives 24 names for the values 0 to 23, and
    // m_endSource is 24. parseParameterList() treats the maximum as out of reach in the same way.
    if (widest != nullptr && widestSpan > 0) {
        m_firstSource = static_cast<int32_t>(widest->minValue);
        m_endSource = static_cast<int32_t>(widest->maxValue);
        m_sourceNames.resize(static_cast<size_t>(widestSpan));
        // Not tested for null: a widest selector exists only if parseParameterList() found an
        // interface to ask.
        ZT_View_Interface* d = door();
        for (int32_t i = 0; i < widestSpan; ++i) {
            float value = static_cast<float>(m_firstSource + i);
            char text[32] = {};
            // Asks for the text that belongs to the given value, not for the parameter's current
            // one. The buffer is cleared first, so a call that writes nothing leaves an empty
            // name.
            d->getParameterValue(widest->ParamID, &value, text, sizeof text);
            std::memcpy(m_sourceNames[static_cast<size_t>(i)].data(), text, sizeof text);
            // Names are cut to 31 characters; setProperty() relies on this limit when it looks one
            // up.
            m_sourceNames[static_cast<size_t>(i)][31] = 0;
        }
    }
    // The first refresh a period after the table was made.
    m_refresh.restart(tickTime());
    ++g_modulationTables;
    createButtonActions();
    layoutColumns();
}

ZT_View_ModulationTable::~ZT_View_ModulationTable() {
    --g_modulationTables;
    ZT_STD::printv("instantCounter: %d", g_modulationTables);
}

int32_t ZT_View_ModulationTable::liveCount() {
    return g_modulationTables;
}

// Gives null without a view manager, and passes on a null interface, so callers test the result
// before using it.
ZT_View_Interface* ZT_View_ModulationTable::door() const {
    return m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
}

// ---------------------------------------------------------------- data

void ZT_View_ModulationTable::parseParameterList(std::vector<Entry>* list) {
    // A null argument refreshes the table's own candidates. The list is emptied before the
    // interface is tested, so a table without one ends with no candidates instead of old ones.
    std::vector<Entry>& out = list != nullptr ? *list : m_candidates;
    out.clear();
    ZT_View_Interface* d = door();
    if (d == nullptr) return;
    const int32_t n = d->getNumParameters(false);
    for (int32_t i = 0; i < n; ++i) {
        ZT_parameter* p = d->getParamInfo(i, false);
        if (p == nullptr || (p->flags & ZT_ParamFlag_ModSource) == 0) continue;
        Entry e;
        e.selector = p;
        e.module = d->getModuleInfo(p->moduleIndex);
        // The selector's record names its depth parameter, which is looked up in the same module.
        // Only if that finds nothing is the name given by the skin tried.
        const std::string paired = modRecordText(p->pairedName, sizeof p->pairedName);
        if (e.module != nullptr && !paired.empty())
            e.depth = d->findParameter(
                modRecordText(e.module->shortName, sizeof e.module->shortName).c_str(),
                paired.c_str());
        if (e.depth == nullptr) e.depth = skinDepth(e);
        // Drops selectors that cannot take the watched source: with source 12 a maximum of 12 is
        // dropped and 13 is kept. A negative source switches the test off.
        if (m_watchedSource >= 0 && m_watchedSource >= static_cast<int32_t>(p->maxValue)) continue;
        out.push_back(e);
        if (e.module == nullptr)
            ZT_STD::printv(
                "WARNING! ZT_View_ModulationTable::parseParameterList: no module info???");
    }
}

const char* ZT_View_ModulationTable::sourceName(int32_t value) const {
    // Computed in 64 bits so that an extreme value cannot overflow the subtraction. Values outside
    // the table give an empty string, never null, so the result can be printed directly.
    const int64_t i = static_cast<int64_t>(value) - m_firstSource;
    if (i < 0 || i >= static_cast<int64_t>(m_sourceNames.size())) return "";
    return m_sourceNames[static_cast<size_t>(i)].data();
}

// Null for the add-row and any other row outside the list. The pointer leads into m_rows and is
// good only until updateRows() adds or erases a row, so use it before that call.
const ZT_View_ModulationTable::Entry* ZT_View_ModulationTable::entry(int32_t dataRow) const {
    if (dataRow < 0 || dataRow >= static_cast<int32_t>(m_rows.size())) return nullptr;
    return &m_rows[static_cast<size_t>(dataRow)];
}

// Follows the master links to the first table of the chain, which holds the candidates for all. If
// that table is of another class, this table serves as its own head.
ZT_View_ModulationTable* ZT_View_ModulationTable::head() {
    ZT_View_AbstractTableControl* t = this;
    while (t->getMasterTable() != nullptr) t = t->getMasterTable();
    auto* h = dynamic_cast<ZT_View_ModulationTable*>(t);
    return h != nullptr ? h : this;
}

// ---------------------------------------------------------------- the player's words

const std::string* ZT_View_ModulationTable::findWords(const std::vector<Words>& list,
                                                      const std::string& key) {
    // The returned pointer leads into the list and ends with the next putWords() on it.
    for (const Words& w : list)
        if (w.key == key) return &w.text;
    return nullptr;
}

// Keeps one text per key: setting a key again replaces its text in place, so outputProperties()
// writes it once and in the original order.
void ZT_View_ModulationTable::putWords(std::vector<Words>& list, const std::string& key,
                                       const std::string& text) {
    for (Words& w : list)
        if (w.key == key) {
            w.text = text;
            return;
        }
    list.push_back({key, text});
}

// The key joins the short names of the module and the selector with a colon, in the form
// "module:selector"; a skin has to use exactly this on the left of its arrow. Without module
// information the key is empty.
std::string ZT_View_ModulationTable::inputKey(const Entry& e) const {
    ZT_View_Interface* d = door();
    const ZT_parameterModuleInfo* m =
        d != nullptr && e.selector != nullptr ? d->getModuleInfo(e.selector->moduleIndex) : nullptr;
    if (m == nullptr || e.selector == nullptr) return {};
    return modRecordText(m->shortName, sizeof m->shortName) + ":" +
           modRecordText(e.selector->shortName, sizeof e.selector->shortName);
}

ZT_parameter* ZT_View_ModulationTable::skinDepth(const Entry& e) const {
    ZT_View_Interface* d = door();
    if (d == nullptr || e.module == nullptr) return nullptr;
    // The skin's text is the name of a parameter in the input's own module; a depth in another
    // module cannot be reached this way.
    const std::string* depth = findWords(m_inputDepths, inputKey(e));
    if (depth == nullptr) return nullptr;
    return d->findParameter(modRecordText(e.module->shortName, sizeof e.module->shortName).c_str(),
                            depth->c_str());
}

// For display only. Looking up or saving a source needs the plain sourceName(), because
// setProperty() compares with that.
std::string ZT_View_ModulationTable::shownSourceName(int32_t value) const {
    const std::string name = sourceName(value);
    const std::string* words = findWords(m_sourceWords, name);
    return words != nullptr ? *words : name;
}

std::string ZT_View_ModulationTable::titleText() const {
    if (m_titleFormat.empty()) return {};
    std::string title = m_titleFormat;
    // Only the first "%s" is replaced, by text substitution and not by printf, so other percent
    // signs in the skin's format stay as they are. With the format "Source: %s" and no source
    // above 0 the title reads "Source: -".
    const size_t at = title.find("%s");
    if (at != std::string::npos)
        title.replace(at, 2,
                      m_watchedSource > 0 ? shownSourceName(m_watchedSource) : std::string("-"));
    return title;
}

void ZT_View_ModulationTable::updateTitle() {
    // Both the control's name and the format must be known, so the two properties may arrive in
    // either order: the second one sets the title.
    if (m_titleControl.empty() || m_titleFormat.empty() || m_viewMan == nullptr) return;
    // The control is searched by name at each update and no pointer is kept, so it may be created
    // later or removed. If it is not found, or is neither a header nor a label, nothing happens.
    ZT_ViewControl* root = m_viewMan->getRootControl();
    ZT_Tree* found =
        root != nullptr ? ZT_ViewMan::findViewNode(root, m_titleControl.c_str()) : nullptr;
    const std::string title = titleText();
    if (auto* header = dynamic_cast<ZT_View_Header*>(found)) {
        header->setTitle(title);
        header->redraw();
    } else if (auto* label = dynamic_cast<ZT_View_Label*>(found)) {
        label->setText(title.c_str());
    }
}

// The result tells whether the name was one of the skin's word properties, not whether the value
// was usable: a value without an arrow is logged and still counts as handled, so setProperty()
// does not pass it on.
bool ZT_View_ModulationTable::readWords(const char* name, const char* value) {
    std::vector<Words>* list = nullptr;
    if (std::strcmp(name, kKeySourceName) == 0)
        list = &m_sourceWords;
    else if (std::strcmp(name, kKeyInputName) == 0)
        list = &m_inputWords;
    else if (std::strcmp(name, kKeyInputDepth) == 0)
        list = &m_inputDepths;
    if (list != nullptr) {
        std::string left, right;
        if (!modSplitArrow(value, left, right)) {
            ZT_STD::printv(
                "ZT_View_ModulationTable::setProperty no delimiter '->' found, will ignore: %s",
                value != nullptr ? value : "");
            return true;
        }
        putWords(*list, left, right);
        // Entries already built get the new depth as well, since the property can arrive after the
        // list was parsed. A depth that was found earlier is kept.
        if (list == &m_inputDepths)
            for (std::vector<Entry>* entries : {&m_candidates, &m_rows})
                for (Entry& e : *entries)
                    if (e.depth == nullptr) e.depth = skinDepth(e);
        if (list != &m_inputDepths) updateTitle();
        redraw();
        return true;
    }
    std::string* title = std::strcmp(name, kKeyTitleControl) == 0  ? &m_titleControl
                         : std::strcmp(name, kKeyTitleFormat) == 0 ? &m_titleFormat
                                                                   : nullptr;
    if (title == nullptr) return false;
    *title = value != nullptr ? value : "";
    updateTitle();
    return true;
}

std::string ZT_View_ModulationTable::inputText(const Entry& e) const {
    // The skin's words replace the whole text, group included; without them the cell shows the
    // long names as "module:selector".
    if (const std::string* words = findWords(m_inputWords, inputKey(e))) return *words;
    ZT_View_Interface* d = door();
    const ZT_parameterModuleInfo* m =
        d != nullptr && e.selector != nullptr ? d->getModuleInfo(e.selector->moduleIndex) : nullptr;
    const std::string module = m != nullptr ? modRecordText(m->longName, sizeof m->longName) : "";
    return module + ":" + modRecordText(e.selector->longName, sizeof e.selector->longName);
}

float ZT_View_ModulationTable::valueOf(const ZT_parameter* p) const {
    ZT_View_Interface* d = door();
    return d != nullptr && p != nullptr ? d->getParameterValue(p->ParamID, false) : 0.0f;
}

int32_t ZT_View_ModulationTable::sourceOf(const ZT_parameter* selector) const {
    const float v = valueOf(selector);
    // NaN and infinity have no integer value, so they count as source 0. Other values are
    // truncated, 3.9 to 3.
    return std::isfinite(v) ? static_cast<int32_t>(v) : 0;
}

void ZT_View_ModulationTable::updateRows() {
    assertEditorThread();
    bool changed = false;
    // The index advances only when the row stays; after an erase the next row has moved to the
    // same index and would be skipped otherwise.
    for (size_t i = 0; i < m_rows.size();) {
        Entry& e = m_rows[i];
        if (e.depth == nullptr) e.depth = skinDepth(e);
        if (e.depth != nullptr) {
            const float depth = valueOf(e.depth);
            // shownDepth is remembered only to notice a change, so that an unchanged table is not
            // redrawn at each refresh.
            if (depth != e.shownDepth) {
                e.shownDepth = depth;
                changed = true;
            }
        }
        if (sourceOf(e.selector) == m_watchedSource) {
            ++i;
            continue;
        }
        // Logged before the erase, because e refers to the element that is about to go.
        ZT_STD::printv("removing %s %s",
                       e.module != nullptr
                           ? modRecordText(e.module->longName, sizeof e.module->longName).c_str()
                           : "",
                       e.selector->longName);
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }
    // Missing inputs are appended at the end, so rows already shown keep their order. Parameters
    // are compared by ParamID, as the rows are copies of the candidates.
    for (const Entry& c : head()->m_candidates) {
        if (sourceOf(c.selector) != m_watchedSource) continue;
        const bool listed = std::any_of(m_rows.begin(), m_rows.end(), [&](const Entry& r) {
            return r.selector->ParamID == c.selector->ParamID;
        });
        if (listed) continue;
        ZT_STD::printv("updating / adding %s %s",
                       c.module != nullptr
                           ? modRecordText(c.module->longName, sizeof c.module->longName).c_str()
                           : "",
                       c.selector->longName);
        m_rows.push_back(c);
        changed = true;
    }
    if (changed) redraw();
}

void ZT_View_ModulationTable::timer() {
    assertEditorThread();
    // Hidden ticks do not count.
    if (!isVisible(true)) {
        m_refresh.pause();
        return;
    }
    if (m_refresh.due(tickTime())) updateRows();
}

// ---------------------------------------------------------------- edits

void ZT_View_ModulationTable::changeParameter(ZT_parameter* p, float value) {
    ZT_View_Interface* d = door();
    if (d == nullptr || p == nullptr) return;
    // The undo object is made while the parameter still has its old value, and the group is closed
    // right after the change, so each assignment or removal is one step of its own.
    if (m_viewMan != nullptr)
        m_viewMan->addUndoObject(
            new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter", p, this));
    d->view_setParameter(p->ParamID, &value);
    if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
}

// On true an undo step is left open: the caller must end it with closeEdit(). On false nothing was
// recorded.
bool ZT_View_ModulationTable::beginDepthEdit(int32_t dataRow) {
    const Entry* e = entry(dataRow);
    if (e == nullptr || e->depth == nullptr) return false;
    if (m_viewMan != nullptr)
        m_viewMan->addUndoObject(
            new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter", e->depth, this));
    return true;
}

void ZT_View_ModulationTable::closeEdit() {
    if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
}

// Records no undo itself; it runs many times during a drag, all inside the step opened by
// beginDepthEdit().
void ZT_View_ModulationTable::setDepth(int32_t dataRow, float value) {
    const Entry* e = entry(dataRow);
    ZT_View_Interface* d = door();
    if (e == nullptr || e->depth == nullptr || d == nullptr) return;
    d->view_setParameter(e->depth->ParamID, &value);
}

// Brings the tables above this one up to date before the page count is read. This table's own rows
// are left alone, so the caller refreshes them when needed.
int32_t ZT_View_ModulationTable::chainPageAfterUpdate() {
    for (ZT_View_AbstractTableControl* t = getMasterTable(); t != nullptr; t = t->getMasterTable())
        t->updateRows();
    return head()->chainMaxPage();
}

void ZT_View_ModulationTable::removeRow(int32_t dataRow) {
    // The add-row stands for no assignment, so it is only hidden and no parameter is touched.
    if (isAddRow(dataRow)) {
        ZT_View_AbstractTableControl::setShowAddRow(false);
        redraw();
        return;
    }
    const Entry* e = entry(dataRow);
    if (e == nullptr) return;
    // The entry pointer survives this call because only the master tables' rows are refreshed; it
    // is last used in the next line, before this table's updateRows().
    const int32_t maxPageBefore = chainPageAfterUpdate();
    changeParameter(e->selector, 0.0f);
    updateRows();
    // Only a table showing the last page can be left on a page that no longer exists. With page 3
    // of 3 shown and its last row deleted, the highest page becomes 2 and the table moves there.
    if (getPage() != maxPageBefore) return;
    const int32_t maxPage = chainPageAfterUpdate();
    if (maxPage != maxPageBefore) {
        setPage(maxPage);
        updateRows();
    }
}

void ZT_View_ModulationTable::openTargetMenu(const vec2& point) {
    if (m_viewMan == nullptr || door() == nullptr) return;
    m_viewMan->beginMenu(this, &point, 0);
    const std::vector<Entry>& candidates = head()->m_candidates;
    // Submenus in the order of their first input: the skin's group of the
    // input's words, else the module's long name.
    const auto groupOf = [&](const Entry& c) {
        const std::string* words = findWords(m_inputWords, inputKey(c));
        const std::string group = words != nullptr ? modWordsGroup(*words) : std::string();
        return !group.empty() ? group
                              : modRecordText(c.module->longName, sizeof c.module->longName);
    };
    // The words "Filter: Cutoff" put "Cutoff" into the submenu "Filter"; the 2 skips the colon and
    // the space. Words without a group are used whole, under the module's long name.
    const auto captionOf = [&](const Entry& c) {
        const std::string* words = findWords(m_inputWords, inputKey(c));
        if (words == nullptr || modWordsGroup(*words).empty())
            return words != nullptr
                       ? *words
                       : modRecordText(c.selector->longName, sizeof c.selector->longName);
        return words->substr(modWordsGroup(*words).size() + 2);
    };
    const auto inUse = [&](const Entry& c) {
        return c.module != nullptr &&
               door()->isModuleInUse(
                   modRecordText(c.module->shortName, sizeof c.module->shortName).c_str());
    };
    std::vector<std::string> groups;
    // Groups are collected first, from modules in use only, so no submenu comes out empty and
    // inputs of one group share a submenu even when they are not neighbours in the list.
    for (const Entry& c : candidates)
        if (inUse(c) && std::find(groups.begin(), groups.end(), groupOf(c)) == groups.end())
            groups.push_back(groupOf(c));
    for (const std::string& group : groups) {
        const int32_t sub = m_viewMan->addSubMenu(0, group.c_str(), nullptr, true);
        for (const Entry& c : candidates) {
            if (!inUse(c) || groupOf(c) != group) continue;
            const int32_t source = sourceOf(c.selector);
            const int32_t id = ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kArgumentAssign);
            // Source 0 means the input is free, and its item carries the selector that
            // menuCommand() will set. A taken input stays visible but disabled, shows its source
            // in brackets and carries no data.
            if (source == 0) {
                m_viewMan->addMenuItem(sub, id, captionOf(c).c_str(), nullptr,
                                       ZT_MenuItem::kOwnedText, c.selector);
            } else {
                const std::string taken = captionOf(c) + " (" + shownSourceName(source) + ")";
                m_viewMan->addMenuItem(sub, id, taken.c_str(), nullptr,
                                       ZT_MenuItem::kDisabled | ZT_MenuItem::kOwnedText, nullptr);
            }
        }
    }
    m_viewMan->showPopupMenu(0, 0);
}

// ---------------------------------------------------------------- chains, script, menus

void ZT_View_ModulationTable::setSlaveTable(ZT_View_AbstractTableControl* table) {
    // Must come before the slave's updateRows(), which finds its candidates through head() and so
    // needs the link to this table in place.
    ZT_View_AbstractTableControl::setSlaveTable(table);
    if (auto* slave = dynamic_cast<ZT_View_ModulationTable*>(table)) {
        slave->m_watchedSource = m_watchedSource;
        slave->updateRows();
    }
}

void ZT_View_ModulationTable::cloneSettingsTo(ZT_ViewControl* copy) {
    ZT_View_AbstractTableControl::cloneSettingsTo(copy);
    auto* table = dynamic_cast<ZT_View_ModulationTable*>(copy);
    if (table == nullptr) return;
    table->m_sourceWords = m_sourceWords;
    table->m_inputWords = m_inputWords;
    table->m_inputDepths = m_inputDepths;
    table->m_titleControl = m_titleControl;
    table->m_titleFormat = m_titleFormat;
}

void ZT_View_ModulationTable::setProperty(const char* name, int32_t index, const char* value) {
    assertEditorThread();
    // The skin's word properties end here; everything else, the watched source included, also goes
    // to the base class below.
    if (name != nullptr && readWords(name, value)) return;
    if (name != nullptr && std::strcmp(name, "watchedModSource") == 0 &&
        getMasterTable() == nullptr) {
        const char* text = value != nullptr ? value : "";
        while (*text == ' ' || *text == '\t') ++text;
        bool found = false;
        // Stored names have at most 31 characters, so a longer text cannot match and the search is
        // skipped.
        if (std::strlen(text) <= 31) {
            for (size_t j = 0; j < m_sourceNames.size(); ++j) {
                if (std::strcmp(m_sourceNames[j].data(), text) != 0) continue;
                // The order counts: parsing filters the candidates by the watched source, and
                // updateRows() then picks its rows from those candidates. If two sources have the
                // same name, the first is taken.
                m_watchedSource = m_firstSource + static_cast<int32_t>(j);
                parseParameterList(nullptr);
                updateRows();
                found = true;
                break;
            }
        }
        if (!found)
            ZT_STD::printv("ERROR: mod source '%s' not found.. that's suboptimal..", text);
        else
            updateTitle();
    }
    ZT_View_AbstractTableControl::setProperty(name, index, value);
}

void ZT_View_ModulationTable::outputProperties(FILE* file) {
    ZT_View_AbstractTableControl::outputProperties(file);
    if (file == nullptr) {
        ZT_STD::printv("ERROR! ZT_View_ModulationTable::outputProperties file NULL?");
        return;
    }
    // Saves the plain source name, not the skin's wording, because setProperty() looks it up among
    // the plain names. Source 0 or a negative one is not written.
    if (m_watchedSource > 0)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='1' value='%s'", m_name,
                     "watchedModSource", sourceName(m_watchedSource));
    const struct {
        const char* key;
        const std::vector<Words>& list;
    } lists[] = {{kKeySourceName, m_sourceWords},
                 {kKeyInputName, m_inputWords},
                 {kKeyInputDepth, m_inputDepths}};
    // Written in the "left->right" form that readWords() takes apart. The round trip is exact,
    // since a key never contains an arrow itself.
    for (const auto& l : lists)
        for (const Words& w : l.list)
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='1' value='%s->%s'", m_name,
                         l.key, w.key.c_str(), w.text.c_str());
    if (!m_titleControl.empty())
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='1' value='%s'", m_name,
                     kKeyTitleControl, m_titleControl.c_str());
    if (!m_titleFormat.empty())
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='1' value='%s'", m_name,
                     kKeyTitleFormat, m_titleFormat.c_str());
}

bool ZT_View_ModulationTable::createMenu(const vec2& point, bool standalone) {
    assertEditorThread();
    // If the frame refuses to begin, nothing is added and end() is not called.
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    // Called with false because this method already begins and ends the menu around it.
    ZT_View_AbstractTableControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t sources = m_viewMan->addSubMenu(0, "Mod Source", nullptr, false);
    // Each item shows the skin's wording but carries the plain name as its data. The pointer stays
    // good because m_sourceNames is sized only in the constructor.
    for (size_t j = 0; j < m_sourceNames.size(); ++j) {
        const bool watched = m_firstSource + static_cast<int32_t>(j) == m_watchedSource;
        const std::string shown = shownSourceName(m_firstSource + static_cast<int32_t>(j));
        m_viewMan->addMenuItem(sources,
                               ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kArgumentWatch),
                               shown.c_str(), nullptr,
                               ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
                                   (watched ? uint32_t{ZT_MenuItem::kChecked} : 0u),
                               m_sourceNames[j].data());
    }
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_ModulationTable::menuCommand(const vec2& point, int32_t value, int32_t index,
                                          ZT_MenuItem* item) {
    assertEditorThread();
    // A menu closed without a choice ends here and counts as handled.
    if (index == 0 || item == nullptr) return true;
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    if (command == ZT_MenuCommand::Action && argument == kArgumentWatch &&
        value == ZT_MenuValue::GuiEdit) {
        // Goes through setProperty() so that a choice from the menu takes the same path as the
        // skin's property, with parsing, rows and title.
        if (item->data != nullptr)
            setProperty("watchedModSource", 1, static_cast<const char*>(item->data));
        return true;
    }
    if (command == ZT_MenuCommand::Action && argument == kArgumentAssign &&
        (value == 0 || value == ZT_MenuValue::GuiEdit)) {
        // Only free inputs carry a selector. Writing the source number into it makes the
        // assignment; updateRows() then finds and lists it, and the add-row has served its
        // purpose.
        if (item->data != nullptr) {
            changeParameter(static_cast<ZT_parameter*>(item->data),
                            static_cast<float>(m_watchedSource));
            updateRows();
            setShowAddRow(false);
        }
        return true;
    }
    return ZT_View_AbstractTableControl::menuCommand(point, value, index, item);
}
