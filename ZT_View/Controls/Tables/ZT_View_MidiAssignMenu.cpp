/*
 * Builds the table in which MIDI controllers are tied to parameters, one row per stored
 * assignment, plus an optional row for one not yet stored. Each cell's interaction reads and
 * writes through record(), which yields either a stored row or pendingAssign. Cell edits go by
 * drag or popup menu: a drag writes straight to the record and is announced on mouse up, while a
 * menu pick comes back through menuCommand(). Changes are announced as text messages, and a new
 * assignment is only requested that way, never inserted here. A change number, received by message
 * or polled in timer(), makes the table reload the map, but not while a drag or menu is open.
 */
#include "ZT_View/Controls/Tables/ZT_View_MidiAssignMenu.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_HeaderTables.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The interactions only know their table by its base class. The cast is unchecked, so these
// interactions may be attached to no other kind of table.
ZT_View_MidiAssignMenu& midiTableOf(ZT_View_AbstractTableControl* t) {
    return *static_cast<ZT_View_MidiAssignMenu*>(t);
}

// Packs the command into the low 16 bits and the argument into the high 16, so command 3 with
// argument 2 gives 0x00020003. menuCommand() takes the two apart again. An argument above 65535
// loses its upper bits, which is why the menus also pass a data pointer with each item.
int32_t midiItemId(int32_t command, int32_t argument) {
    return static_cast<int32_t>((static_cast<uint32_t>(argument) << 16) |
                                (static_cast<uint32_t>(command) & 0xFFFFu));
}

constexpr uint32_t kMidiItem = ZT_MenuItem::kCheckable;
constexpr uint32_t kMidiMarked = ZT_MenuItem::kCheckable | ZT_MenuItem::kChecked;

// ---------------------------------------------------------------- interactions

class MidiAssignMenu_ChannelInteraction : public DragIntValueInteraction {
public:
    MidiAssignMenu_ChannelInteraction() : DragIntValueInteraction(2.0f / 17.0f, 1, 16) {}
    int32_t getValue(int32_t row) override { return midiTableOf(m_table).record(row).channel; }
    void setValue(int32_t row, int32_t v) override {
        midiTableOf(m_table).record(row).channel = static_cast<uint8_t>(v);
    }
    // Channels are stored as 1 to 16 but the name table starts at 0, so channel 10 shows name 9.
    int32_t getDisplayValue(int32_t row) override { return getValue(row) - 1; }
};

// Edits the controller number by dragging, within 1 to 127. The number shown depends on the row's
// type as well, so a change of type can change this cell's text while the stored number stays the
// same.
class MidiAssignMenu_ControllerInteraction : public DragIntValueInteraction {
public:
    MidiAssignMenu_ControllerInteraction() : DragIntValueInteraction(2.0f / 17.0f, 1, 127) {}
    int32_t getValue(int32_t row) override { return midiTableOf(m_table).record(row).controller; }
    void setValue(int32_t row, int32_t v) override {
        midiTableOf(m_table).record(row).controller = static_cast<uint8_t>(v);
    }
    // A 14-bit pair (controllers 0 to 31 of type Continuous14bit) shows
    // both numbers, "05+37".
    int32_t getDisplayValue(int32_t row) override {
        // The name table has 159 entries: 0 to 126 for the single controllers 1 to 127, then 127
        // to 158 for the 32 pairs. Controller 5 gives index 4 as a single controller and 5 + 127 =
        // 132 as a pair.
        const ZT_MidiAssignment& a = midiTableOf(m_table).record(row);
        if (a.type == MidiAssignMap::kContinuous14bit && a.controller < 32)
            return a.controller + 127;
        return a.controller - 1;
    }
};

// Chooses the mode from a popup. The menu only opens here; the pick arrives in menuCommand() under
// kChoiceMode, which finds the mode by comparing the name carried as item data.
class MidiAssignMenu_ModeInteraction : public ValueChooserMenuInteraction {
public:
    int32_t getValue(int32_t row) override { return midiTableOf(m_table).record(row).mode; }
    void setValue(int32_t row, int32_t v) override {
        midiTableOf(m_table).record(row).mode = static_cast<uint8_t>(v);
    }
    bool onMouseDown(const vec2& point, uint32_t, int32_t row) override {
        ZT_View_MidiAssignMenu& t = midiTableOf(m_table);
        ZT_ViewMan* vm = t.getViewMan();
        if (vm == nullptr) return false;
        const int32_t mode = getValue(row);
        vm->beginMenu(&t, &point, 0);
        const int32_t id = midiItemId(ZT_MenuCommand::Action, ZT_View_MidiAssignMenu::kChoiceMode);
        // A row that follows the last clicked control has a mode that is set from the parameter
        // menu, so only that one mode is listed, already marked. Picking a parameter for the row
        // puts it back to the normal mode.
        if (mode == MidiAssignMap::kModeFineSelected || mode == MidiAssignMap::kModeSelected) {
            vm->addMenuItem(0, id, ZT_MidiAssignModeNames[mode], nullptr, kMidiMarked,
                            const_cast<char*>(ZT_MidiAssignModeNames[mode]));
        } else {
            // Starts at 1, so mode 0 is never offered. The search in menuCommand() covers the same
            // range, 1 to lastMode, and the two must stay in step.
            for (int32_t m = 1; m <= t.getLastMode(); ++m)
                vm->addMenuItem(0, id, ZT_MidiAssignModeNames[m], nullptr,
                                m == mode ? kMidiMarked : kMidiItem,
                                const_cast<char*>(ZT_MidiAssignModeNames[m]));
        }
        vm->showPopupMenu(0, 0);
        return false;
    }
};

// Chooses the controller type from a popup with the four type names. As with the mode, the name
// travels as item data and menuCommand() looks it up again under kChoiceType.
class MidiAssignMenu_TypeInteraction : public ValueChooserMenuInteraction {
public:
    int32_t getValue(int32_t row) override { return midiTableOf(m_table).record(row).type; }
    void setValue(int32_t row, int32_t v) override {
        midiTableOf(m_table).record(row).type = static_cast<uint8_t>(v);
    }
    bool onMouseDown(const vec2& point, uint32_t, int32_t row) override {
        ZT_View_MidiAssignMenu& t = midiTableOf(m_table);
        ZT_ViewMan* vm = t.getViewMan();
        if (vm == nullptr) return false;
        vm->beginMenu(&t, &point, 0);
        for (int32_t type = 0; type < 4; ++type)
            vm->addMenuItem(0,
                            midiItemId(ZT_MenuCommand::Action, ZT_View_MidiAssignMenu::kChoiceType),
                            ZT_MidiControllerTypeNames[type], nullptr,
                            type == getValue(row) ? kMidiMarked : kMidiItem,
                            const_cast<char*>(ZT_MidiControllerTypeNames[type]));
        vm->showPopupMenu(0, 0);
        return false;
    }
};

// Chooses what a row controls: a parameter, grouped by module, or the control last clicked.
// Parameter items carry the ZT_parameter pointer as data, while the two last items carry a mode
// name, and menuCommand() casts the data according to the command in the item id.
class MidiAssignMenuTable_ParameterInteraction : public ValueChooserMenuInteraction {
public:
    int32_t getValue(int32_t row) override { return midiTableOf(m_table).record(row).parameter; }
    void setValue(int32_t row, int32_t v) override {
        midiTableOf(m_table).record(row).parameter = v;
    }
    bool onMouseDown(const vec2& point, uint32_t, int32_t row) override {
        ZT_View_MidiAssignMenu& t = midiTableOf(m_table);
        ZT_ViewMan* vm = t.getViewMan();
        ZT_View_Interface* door = vm != nullptr ? vm->getViewInterface() : nullptr;
        if (door == nullptr) return false;
        const ZT_MidiAssignment& a = t.record(row);
        const bool existing = !t.isAddRow(row);
        const bool selectedMode =
            a.mode == MidiAssignMap::kModeSelected || a.mode == MidiAssignMap::kModeFineSelected;
        // The add row has no parameter yet, and a row that follows the last clicked control
        // ignores its parameter number, so in both cases no parameter is marked.
        const bool markParameter = existing && !selectedMode;
        vm->beginMenu(&t, &point, 0);
        for (const std::string& name : t.getModuleNames()) {
            const ZT_parameterModuleInfo* module = door->findModuleByLongName(name.c_str());
            if (module == nullptr) continue;
            // The submenu is made at the first matching parameter, so a module without assignable
            // parameters leaves no empty submenu. Parameters of an unprefixed module go straight
            // into the root menu, 0.
            int32_t menu = -1;
            for (ZT_parameter* p : t.getAssignableParameters()) {
                if (p->moduleIndex != module->moduleIndex) continue;
                if (menu < 0)
                    menu = t.isUnprefixed(name.c_str())
                               ? 0
                               : vm->addSubMenu(0, module->longName, nullptr, true);
                vm->addMenuItem(
                    menu, midiItemId(ZT_ContextCommand::Parameter, p->ParamID), p->longName,
                    nullptr, markParameter && p->ParamID == a.parameter ? kMidiMarked : kMidiItem,
                    p);
            }
        }
        // These ids differ only in their argument. menuCommand() tells the two modes apart by the
        // name passed as data, so that pointer matters as much as the id.
        const int32_t selectedId =
            midiItemId(ZT_MenuCommand::Action, ZT_View_MidiAssignMenu::kChoiceSelected);
        const int32_t fineId =
            midiItemId(ZT_MenuCommand::Action, ZT_View_MidiAssignMenu::kChoiceFineSelected);
        vm->addMenuItem(0, selectedId, "Last Clicked Control", nullptr,
                        a.mode == MidiAssignMap::kModeSelected ? kMidiMarked : kMidiItem,
                        const_cast<char*>(ZT_MidiAssignModeNames[MidiAssignMap::kModeSelected]));
        vm->addMenuItem(
            0, fineId, "Last Clicked Control Fine", nullptr,
            a.mode == MidiAssignMap::kModeFineSelected ? kMidiMarked : kMidiItem,
            const_cast<char*>(ZT_MidiAssignModeNames[MidiAssignMap::kModeFineSelected]));
        vm->showPopupMenu(0, 0);
        return false;
    }
};

// Handles the delete cell. On a stored row it announces the deletion; on the add row it only hides
// that row, since nothing has been stored for it.
class MidiAssignMenuTable_DeleteInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const vec2&, uint32_t, int32_t row) override {
        ZT_View_MidiAssignMenu& t = midiTableOf(m_table);
        MidiAssignMap* map = t.getMap();
        if (map == nullptr) return false;
        const int32_t count = map->getNumberOfMIDIassigns();
        if (row < count) {
            // The row number is read before the count shrinks and before the selection is cleared,
            // because the message needs the row as it was when clicked.
            const int32_t selected = t.displayRowToDataRow(t.getSelectedDisplayRow());
            map->setNumberOfMIDIassigns(count - 1);
            // The longest 32-bit number takes 11 characters with its sign, so 16 bytes leave room
            // for the terminator.
            char body[16];
            ZT_STD::snprintv(body, sizeof body, "%d", selected);
            t.send("SINGLE_MIDI_ASSIGN_DELETED", body);
            t.clearSelectionField();
        } else if (t.isShowAddRow()) {
            // Names the base version on purpose: the override in this class would also reset the
            // mode of pendingAssign, which is needed only when the row is opened.
            t.ZT_View_AbstractTableControl::setShowAddRow(false);
            t.redraw();
        }
        return false;
    }
};

class MidiAssignMenuTable_AddNewRowInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const vec2&, uint32_t, int32_t) override {
        m_table->setShowAddRow(true);
        return false;
    }
};

// Only opens the confirmation pane by way of deleteAllMidiAssigns(); no assignment is removed by
// the click itself.
class MidiAssignMenuTable_DeleteAllInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const vec2&, uint32_t, int32_t) override {
        midiTableOf(m_table).deleteAllMidiAssigns();
        return false;
    }
};

// ---------------------------------------------------------------- columns

class MidiAssignMenuTableColumn_Enum : public GenericTableColumn_Enum {
public:
    MidiAssignMenuTableColumn_Enum(const char* name, int32_t columnId, const char* widthName,
                                   const char (*names)[32], int32_t count,
                                   IntValueInteraction* interaction)
        : GenericTableColumn_Enum(name, 1, columnId, interaction, names, count),
          m_widthName(widthName) {}
    std::string getWidthPropertyName() override { return m_widthName; }

private:
    std::string m_widthName;
};

// Shows what a row controls. It draws its own text because that text is put together from mode,
// module and parameter rather than looked up in a name table.
class MidiAssignMenuTableColumn_Parameter : public AbstractTableColumn {
public:
    MidiAssignMenuTableColumn_Parameter()
        : AbstractTableColumn("Parameter", 0, 0, new MidiAssignMenuTable_ParameterInteraction) {}
    std::string getWidthPropertyName() override { return "widthParamName"; }
    void drawCell(ZT_Context* context, int32_t dataRow, float rowTop, float rowHeight,
                  ZT_Colour* border, ZT_Colour* text, ZT_Colour* background) override {
        ZT_View_MidiAssignMenu& t = midiTableOf(m_table);
        // The add row needs its own text: its record is pendingAssign, whose parameter starts at
        // 0, and parameterText() would show parameter 0 as if it had been chosen.
        if (t.isAddRow(dataRow)) {
            drawTextCell(m_offsetX, rowTop, m_width, m_table, context, " -not assigned- ",
                         t.textHighlightColour(), t.textHighlightColour(), background,
                         t.getFontAlignment());
            return;
        }
        drawTextCell(m_offsetX, rowTop, m_width, m_table, context, t.parameterText(dataRow).c_str(),
                     border, text, background, 0);
    }
};

class MidiTableAddRowButton : public TableToolbarAddRowButton {
public:
    MidiTableAddRowButton()
        : TableToolbarAddRowButton("Add", new MidiAssignMenuTable_AddNewRowInteraction, 0) {}
    std::string getWidthPropertyName() override { return "widthAddButton"; }
    std::string getOffsetXPropertyName() override { return "offsetXAddButton"; }
};

class MidiTableDeleteAllButton : public TableToolbarDeleteAllButton {
public:
    MidiTableDeleteAllButton()
        : TableToolbarDeleteAllButton("Delete All", new MidiAssignMenuTable_DeleteAllInteraction,
                                      1) {}
    std::string getWidthPropertyName() override { return "widthDeleteAll"; }
    std::string getOffsetXPropertyName() override { return "offsetXDeleteAll"; }
};

// Makes a fresh set of columns and interactions for each table, since an interaction refers to its
// own table through m_table. The numbers 0 to 5 are the column ids, in display order.
std::vector<AbstractTableColumn*> midiColumns() {
    return {
        new MidiAssignMenuTableColumn_Parameter,
        new MidiAssignMenuTableColumn_Enum("Channel", 1, "widthChannel", ZT_MidiChannelNames, 16,
                                           new MidiAssignMenu_ChannelInteraction),
        new MidiAssignMenuTableColumn_Enum("Controller", 2, "widthControllerNr",
                                           ZT_MidiControllerNumberNames, 159,
                                           new MidiAssignMenu_ControllerInteraction),
        new MidiAssignMenuTableColumn_Enum("Mode", 3, "widthMode", ZT_MidiAssignModeNames, 15,
                                           new MidiAssignMenu_ModeInteraction),
        new MidiAssignMenuTableColumn_Enum("Type", 4, "widthResolution", ZT_MidiControllerTypeNames,
                                           4, new MidiAssignMenu_TypeInteraction),
        new GenericTableColumn_NoHeaderTrigger(
            "Delete", 1, 5, new MidiAssignMenuTable_DeleteInteraction, "Delete")};
}

}  // namespace

// ---------------------------------------------------------------- the table

ZT_ViewControl* ZT_View_MidiAssignMenu::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    // The factory is recorded on the new table so that the function which made it can be found
    // from the control.
    auto* table = new ZT_View_MidiAssignMenu(viewMan, bounds);
    table->setFactory(&ZT_View_MidiAssignMenu::create);
    return table;
}

ZT_View_MidiAssignMenu::ZT_View_MidiAssignMenu(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_View_AbstractTableControl(viewMan, bounds, midiColumns(),
                                   {new MidiTableAddRowButton, new MidiTableDeleteAllButton}) {
    assertEditorThread();
    nameAfterType(kTypeName);
    ZT_STD::printv("ZT_View_MidiAssignMenu::ZT_View_MidiAssignMenu number of graphics: %d",
                   getNumGraphics());
    // The first poll a period after the table was made.
    poll.restart(tickTime());
    // Starting values for the add row. They are inside the ranges of the drag interactions, and
    // they stay in pendingAssign between uses, so a later add row begins with the channel,
    // controller and type last set.
    pendingAssign.channel = 1;
    pendingAssign.controller = 1;
    pendingAssign.parameter = 0;
    pendingAssign.mode = MidiAssignMap::kModeNormal;
    pendingAssign.type = MidiAssignMap::kContinuous7bit;
    gapXColumn = 10;
    gapYRow = 5;
    // A synth is offered modes up to 5; other processes keep the default of lastMode.
    if (viewMan != nullptr && viewMan->getProcessDescription().isSynth) lastMode = 5;
    ZT_View_Interface* door = viewMan != nullptr ? viewMan->getViewInterface() : nullptr;
    const int32_t n = door != nullptr ? door->getNumParameters(false) : 0;
    for (int32_t i = 0; i < n; ++i) {
        ZT_parameter* p = door->getParamInfo(i, false);
        if (p == nullptr) continue;
        // Only the low byte of the type holds the kind, so the higher bits are masked off before
        // the comparison.
        const int32_t kind = p->type & 0xFF;
        if (kind == 3 || kind == 4 || kind == 5) continue;
        // Any one of these three flag bits rules a parameter out, and so does a range with equal
        // ends, where a controller would have nothing to move.
        if ((p->flags & (0x100u | 0x400u | 0x1000000u)) != 0 || p->minValue == p->maxValue)
            continue;
        // Added before the module lookup, so a parameter without module information is still in
        // this list. The menu goes through moduleNames, which gains no entry for it.
        assignableParameters.push_back(p);
        const ZT_parameterModuleInfo* m = door->getModuleInfo(p->moduleIndex);
        if (m == nullptr) {
            ZT_STD::printv("no module info???");
            continue;
        }
        // The name may fill its array without a terminator, so its length is limited to the array
        // size. The search after it keeps each module name in the list once.
        const std::string name(m->longName, strnlen(m->longName, sizeof m->longName));
        if (std::find(moduleNames.begin(), moduleNames.end(), name) != moduleNames.end()) continue;
        if (name.empty())
            ZT_STD::printv("what?? no module name?");
        else
            moduleNames.push_back(name);
    }
    // The parameter menu walks this list in order, so sorting once here sorts the entries within
    // every submenu.
    std::sort(assignableParameters.begin(), assignableParameters.end(),
              [](const ZT_parameter* a, const ZT_parameter* b) {
                  return std::strcmp(a->longName, b->longName) < 0;
              });
    // With a single module a prefix would tell nothing, so its parameters appear directly in the
    // root menu and without "module:" in the cell text.
    if (moduleNames.size() == 1) unprefixedModules.push_back(moduleNames.front());
    std::sort(moduleNames.begin(), moduleNames.end(), moduleNameLess);
    layoutColumns();
    setTimerEnabled(true);
}

ZT_View_MidiAssignMenu::~ZT_View_MidiAssignMenu() = default;

// Orders module names so that a short number comes before a longer one. Names of equal length
// compare by bytes. Otherwise, if the longer name begins with the shorter one minus its last
// character, the shorter goes first: "Osc 9" has the stem "Osc ", which "Osc 10" shares, so "Osc
// 9" precedes "Osc 10", while a byte comparison would reverse them. A one-character name has an
// empty stem and so precedes any longer name.
bool ZT_View_MidiAssignMenu::moduleNameLess(const std::string& a, const std::string& b) {
    auto bytesLess = [](const std::string& x, const std::string& y) {
        return std::lexicographical_compare(
            x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
                // char may be signed, which would put bytes above 127 before the letters;
                // comparing them unsigned gives the same order on every platform.
                return static_cast<unsigned char>(l) < static_cast<unsigned char>(r);
            });
    };
    if (a.size() == b.size()) return bytesLess(a, b);
    const bool aShorter = a.size() < b.size();
    const std::string& s = aShorter ? a : b;
    const std::string& l = aShorter ? b : a;
    const std::string stem = s.substr(0, s.empty() ? 0 : s.size() - 1);
    if (l.compare(0, stem.size(), stem) == 0) return aShorter;
    return bytesLess(a, b);
}

bool ZT_View_MidiAssignMenu::isUnprefixed(const char* moduleName) const {
    return std::find(unprefixedModules.begin(), unprefixedModules.end(), moduleName) !=
           unprefixedModules.end();
}

// Returns the map owned by the preferences store and creates an empty one on first use, so a mere
// row count can bring the map into being. Without a view manager or store the result is null,
// which callers must check.
MidiAssignMap* ZT_View_MidiAssignMenu::getMap() {
    ZT_PreferencesView* store = m_viewMan != nullptr ? m_viewMan->getPreferencesStore() : nullptr;
    if (store == nullptr) return nullptr;
    if (store->getMidiAssignMap() == nullptr)
        store->setMidiAssignMap(std::make_unique<MidiAssignMap>());
    return store->getMidiAssignMap();
}

int32_t ZT_View_MidiAssignMenu::getNumberOfRows() {
    MidiAssignMap* map = getMap();
    return map != nullptr ? map->getNumberOfMIDIassigns() : 0;
}

// Returns a reference for reading and writing. Any row outside the stored range, including -1 and
// the add row, gives pendingAssign instead of failing. Code that means a stored row must therefore
// check first, or its write lands in the pending assignment.
ZT_MidiAssignment& ZT_View_MidiAssignMenu::record(int32_t dataRow) {
    MidiAssignMap* map = getMap();
    if (map != nullptr && dataRow >= 0 && dataRow < map->getNumberOfMIDIassigns())
        return map->at(dataRow);
    return pendingAssign;
}

// Gives the text of the parameter cell. The two modes that follow the last clicked control come
// first because they ignore the parameter number. Otherwise the result is "module:parameter", or
// the parameter name alone when the module is unprefixed or unknown.
std::string ZT_View_MidiAssignMenu::parameterText(int32_t dataRow) {
    const ZT_MidiAssignment& a = record(dataRow);
    if (a.mode == MidiAssignMap::kModeSelected) return "Last Clicked Control";
    if (a.mode == MidiAssignMap::kModeFineSelected) return "Last Clicked Control Fine";
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    // A negative or unknown id (a hand-edited file) names no parameter.
    const ZT_parameter* p =
        door != nullptr && a.parameter >= 0 && a.parameter < door->getNumParameters(false)
            ? door->getParamInfo(a.parameter, false)
            : nullptr;
    if (p == nullptr) return "no parameter";
    // A parameter was found only if the interface exists, so door needs no second check.
    const ZT_parameterModuleInfo* m = door->getModuleInfo(p->moduleIndex);
    if (m == nullptr ||
        isUnprefixed(std::string(m->longName, strnlen(m->longName, sizeof m->longName)).c_str()))
        return p->longName;
    return std::string(m->longName, strnlen(m->longName, sizeof m->longName)) + ":" + p->longName;
}

void ZT_View_MidiAssignMenu::send(const char* subject, const char* body) {
    if (ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr)
        door->sendInterComMessage("Preferences", subject, body);
}

// Announces the present state of the selected row as "row->line", for example "3->" followed by
// the line that writeLine() makes. The record must already hold the new value when this is called.
void ZT_View_MidiAssignMenu::sendSelectedAssignChanged() {
    const int32_t row = displayRowToDataRow(getSelectedDisplayRow());
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    // Without this check record() would hand over pendingAssign, and an assignment not yet stored
    // would be announced as a change to an existing row.
    if (door == nullptr || isAddRow(row) || row < 0) return;
    std::string line;
    MidiAssignMap::writeLine(line, record(row), *door);
    char body[512];
    ZT_STD::snprintv(body, sizeof body, "%d->%s", row, line.c_str());
    send("SINGLE_MIDI_ASSIGN_CHANGED", body);
}

// Asks for pendingAssign to be added. True means only that the message went out; the new row
// appears once the map has been reloaded. On false, with no interface or a full map, callers leave
// the add row open so that the choice is not lost.
bool ZT_View_MidiAssignMenu::sendPendingAssign() {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return false;
    if (getNumberOfRows() >= MidiAssignMap::kMaxCount) {
        ZT_STD::printv(
            "MidiAssignMenu: the map holds %d assignments, the most it can; "
            "delete one before adding another",
            MidiAssignMap::kMaxCount);
        return false;
    }
    std::string line;
    MidiAssignMap::writeLine(line, pendingAssign, *door);
    send("ADD_MIDI_ASSIGN", line.c_str());
    return true;
}

// Shows the confirmation pane and deletes nothing. The pane opens only if it is attached, not yet
// visible, and the map has at least one assignment; the log line in the other branch is written
// when any of these does not hold.
void ZT_View_MidiAssignMenu::deleteAllMidiAssigns() {
    MidiAssignMap* map = getMap();
    ZT_ViewControl* pane = getDeleteAllPane();
    if (pane != nullptr && !pane->isVisible(false) && map != nullptr &&
        map->getNumberOfMIDIassigns() > 0) {
        pane->setVisible(true, kAllLayers, false);
        if (pane->getTopLayerLevel() != 0 && m_viewMan != nullptr) {
            m_viewMan->addTopLayerControl(pane, false, false);
            m_viewMan->addTopLayerControl(pane, true, true);
        }
        pane->redraw();
    } else {
        ZT_STD::printv("ZT_View_MidiAssignMenu::deleteAllMidiAssigns -> no pane attached!");
    }
    redraw();
}

// ---------------------------------------------------------------- input

bool ZT_View_MidiAssignMenu::isGestureOpen() {
    if (m_tracking) return true;
    return m_viewMan != nullptr && m_viewMan->isMenuAnswerPending() &&
           m_viewMan->getMenuControl() == this;
}

// The one way to a reload, shared by messages and polling. A number already loaded is ignored, so
// hearing of the same change by both routes reloads once. During a gesture the number is held for
// timer(); a newer one simply replaces it, as one reload brings in the latest file. A negative
// pendingChangeNumber means that nothing is held.
void ZT_View_MidiAssignMenu::takeChangeNumber(int32_t number) {
    if (number == lastChangeNumber) {
        pendingChangeNumber = -1;
        return;
    }
    if (isGestureOpen()) {
        pendingChangeNumber = number;
        return;
    }
    pendingChangeNumber = -1;
    if (m_viewMan != nullptr) m_viewMan->loadMidiAssignFile();
    redraw();
    lastChangeNumber = number;
}

void ZT_View_MidiAssignMenu::receiveCom(const char* subject, const char* body) {
    assertEditorThread();
    ZT_STD::printv("ZT_View_MidiAssignMenu::receiveCom: %s %s", subject != nullptr ? subject : "",
                   body != nullptr ? body : "");
    if (subject == nullptr || std::strcmp(subject, "MIDI_ASSIGN_MAP_CHANGED") != 0) return;
    // The framework's scanner counts a conversion even when the text holds
    // no number; a body that is no number must reload nothing.
    char* end = nullptr;
    const long number = body != nullptr ? std::strtol(body, &end, 10) : 0;
    // When no digits were read, strtol leaves end at the start of the body. Text after the digits
    // is accepted, so "12 x" counts as 12. Negative numbers are refused because they would read as
    // "nothing held" in pendingChangeNumber.
    if (body == nullptr || end == body || number < 0 || number > INT32_MAX) {
        ZT_STD::printv("format error.. will not do anything");
        return;
    }
    takeChangeNumber(static_cast<int32_t>(number));
}

void ZT_View_MidiAssignMenu::timer() {
    assertEditorThread();
    // Applies a held number on the first tick after the gesture ends. If this went before the end,
    // takeChangeNumber() would only hold it again.
    if (pendingChangeNumber >= 0 && !isGestureOpen()) takeChangeNumber(pendingChangeNumber);
    // Polling catches changes for which no message arrived. A hidden table does not poll, but
    // since the number is compared with the last one loaded, the change is noticed after the table
    // is shown again.
    if (poll.due(tickTime()) && isVisible(false)) {
        const int32_t number = MidiAssignMap::getChangeNumber();
        if (number != lastChangeNumber) takeChangeNumber(number);
    }
    if (deleteAllPaneShown &&
        (getDeleteAllPane() == nullptr || !getDeleteAllPane()->isVisible(false))) {
        ZT_STD::printv(
            "ZT_View_MidiAssignMenu::timer resetting button state because client pane is null / "
            "not visible");
        redraw();
        deleteAllPaneShown = false;
    }
}

bool ZT_View_MidiAssignMenu::mouseDown(const vec2& point, uint32_t modifiers) {
    assertEditorThread();
    // Cleared before the base class handles the press, so a change left over from an earlier drag
    // cannot be announced for the row now being selected.
    assignChangedByDrag = false;
    return ZT_View_AbstractTableControl::mouseDown(point, modifiers);
}

void ZT_View_MidiAssignMenu::mouseDrag(const vec2& point, uint32_t modifiers) {
    assertEditorThread();
    // The drag has already written to the record; the flag only notes that a message is owed.
    // Drags on the add row change pendingAssign, which is sent when its target is chosen.
    if (dragColumns(point) && !isAddRow(displayRowToDataRow(getSelectedDisplayRow())))
        assignChangedByDrag = true;
}

void ZT_View_MidiAssignMenu::mouseUp(const vec2& point, uint32_t modifiers) {
    assertEditorThread();
    ZT_View_AbstractTableControl::mouseUp(point, modifiers);
    // One message for the whole drag, sent on release, rather than one for each step of the value.
    if (assignChangedByDrag && getSelectedDisplayRow() >= 0) sendSelectedAssignChanged();
    assignChangedByDrag = false;
}

// A pending mode that follows the last clicked control would make the add row open with its mode
// menu cut down to that single entry, so it is put back to normal first.
void ZT_View_MidiAssignMenu::setShowAddRow(bool show) {
    if (pendingAssign.mode == MidiAssignMap::kModeSelected ||
        pendingAssign.mode == MidiAssignMap::kModeFineSelected)
        pendingAssign.mode = MidiAssignMap::kModeNormal;
    ZT_View_AbstractTableControl::setShowAddRow(show);
}

void ZT_View_MidiAssignMenu::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    ZT_View_AbstractTableControl::setVisible(visible, layerMask, withSiblings);
    ZT_View_OverlayState::hideOverlays(overlayState, visible, m_viewMan);
}

// Receives the picks from the popups and applies them to the selected row. Stored rows are changed
// and announced at once. On the add row, mode and type only change pendingAssign; choosing a
// parameter or the last clicked control is what sends it. Commands other than the two used here go
// to the base class.
bool ZT_View_MidiAssignMenu::menuCommand(const vec2& point, int32_t value, int32_t index,
                                         ZT_MenuItem* item) {
    assertEditorThread();
    if (index == 0 || item == nullptr) return true;
    const int32_t command = item->id & 0xFFFF;
    // Shifting as unsigned keeps an argument of 0x8000 or more positive; a signed shift would turn
    // it negative.
    const int32_t argument = static_cast<int32_t>(static_cast<uint32_t>(item->id) >> 16);
    if (value != 0 ||
        (command != ZT_ContextCommand::Parameter && command != ZT_MenuCommand::Action))
        return ZT_View_AbstractTableControl::menuCommand(point, value, index, item);
    const int32_t row = displayRowToDataRow(getSelectedDisplayRow());
    const bool addRow = isAddRow(row);
    if (getSelectedDisplayRow() < 0) return true;
    if (command == ZT_ContextCommand::Parameter) {
        if (item->data == nullptr) return true;
        // The id comes from the parameter itself, because the argument in the item id holds only
        // its low 16 bits.
        const int32_t id = static_cast<const ZT_parameter*>(item->data)->ParamID;
        if (!addRow) {
            ZT_MidiAssignment& a = record(row);
            // Leaving the mode as it was would hide the choice: the row would still follow the
            // last clicked control and its cell would still say so.
            if (a.mode == MidiAssignMap::kModeSelected ||
                a.mode == MidiAssignMap::kModeFineSelected)
                a.mode = MidiAssignMap::kModeNormal;
            a.parameter = id;
            sendSelectedAssignChanged();
        } else {
            pendingAssign.parameter = id;
            if (sendPendingAssign()) m_showAddRow = false;
        }
        redraw();
        return true;
    }
    const char* name = static_cast<const char*>(item->data);
    if (name == nullptr) return true;
    switch (argument) {
        case kChoiceMode:
        case kChoiceType: {
            const bool mode = argument == kChoiceMode;
            const int32_t first = mode ? 1 : 0, last = mode ? lastMode : 3;
            // Finds the number by comparing names, as the item id says only which column was
            // meant. If no name matches, the record is left alone and nothing is sent.
            for (int32_t m = first; m <= last; ++m) {
                const char* candidate =
                    mode ? ZT_MidiAssignModeNames[m] : ZT_MidiControllerTypeNames[m];
                if (std::strcmp(candidate, name) != 0) continue;
                ZT_MidiAssignment& a = record(row);
                (mode ? a.mode : a.type) = static_cast<uint8_t>(m);
                if (!addRow) sendSelectedAssignChanged();
                break;
            }
            break;
        }
        case kChoiceSelected:
        case kChoiceFineSelected: {
            // Any name other than "fineSelected" counts as the plain mode, so this text must match
            // the entry for the fine mode in ZT_MidiAssignModeNames.
            const uint8_t m = std::strcmp(name, "fineSelected") == 0
                                  ? MidiAssignMap::kModeFineSelected
                                  : MidiAssignMap::kModeSelected;
            if (!addRow) {
                record(row).mode = m;
                sendSelectedAssignChanged();
            } else {
                // The mode is set only for the message, which is written inside
                // sendPendingAssign(), and then goes back to normal whether or not the sending
                // worked. The parameter becomes 0 because this mode does not use one.
                pendingAssign.mode = m;
                pendingAssign.parameter = 0;
                const bool sent = sendPendingAssign();
                pendingAssign.mode = MidiAssignMap::kModeNormal;
                if (sent) m_showAddRow = false;
            }
            break;
        }
        default:
            break;
    }
    redraw();
    return true;
}
