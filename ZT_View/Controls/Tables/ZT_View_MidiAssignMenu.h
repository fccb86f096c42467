// ZT_View_MidiAssignMenu ("MidiAssignMenu"): the table of the product's
// MIDI controller assignments. Each data row is one assignment of the
// editor's MidiAssignMap (kept in the product's preference store, shared by
// the product's editors in the process): target parameter, channel,
// controller, mode and type, and a Delete cell; the toolbar has Add and
// Delete All.
//
// The table never writes the MIDI-assign file. Every edit goes to the
// engine's audio preferences (addressee "Preferences") as an InterCom
// message: "ADD_MIDI_ASSIGN" (the assignment's file line),
// "SINGLE_MIDI_ASSIGN_CHANGED" ("<row>-><line>") and
// "SINGLE_MIDI_ASSIGN_DELETED" ("<row>"). The engine changes its map,
// writes the file, raises the process-wide change number and answers
// "MIDI_ASSIGN_MAP_CHANGED" with it; the table then reloads the file into
// the editor's map. A visible table also polls the change number every
// 0.83 s (25 ticks at 30 frames a second, kept in time: ZT_TickPeriod.h),
// so changes by other instances show without a message.
//
// A reload that arrives while a press, a drag or one of the table's menus
// is open waits until it ends: an edit always hits the row the user saw.
// A full map (1023 assignments) sends no addition: the add-row stays and
// the log says why.
//
// Hand-edited files may hold values outside the name tables (channel 0,
// controller 0, mode 15, type 4, a negative or unknown parameter): such a
// cell shows "?" or "no parameter", never reads outside its table.
//
// Thread contract: main (GUI) thread only (mouse, menus, timer, InterCom
// delivery, painting); debug builds assert it at each entry.
#pragma once

#include "ZT_View/Controls/Tables/ZT_View_AbstractTableControl.h"
#include "ZT_View/ZT_View_OverlayState.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/ZT_TickPeriod.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct ZT_parameter;

class ZT_View_MidiAssignMenu : public ZT_View_AbstractTableControl {
public:
    static constexpr const char* kTypeName = "MidiAssignMenu";
    static constexpr std::chrono::milliseconds kPollPeriod{833};
    // The arguments of the menu's ZT_MenuCommand::Action entries (its
    // parameters are ZT_ContextCommand::Parameter entries).
    enum ChoiceArgument : int32_t {
        kChoiceMode = 3,
        kChoiceType = 4,
        kChoiceSelected = 5,
        kChoiceFineSelected = 6
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_MidiAssignMenu(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_MidiAssignMenu() override;

    const char* getTypeName() const override { return kTypeName; }
    void receiveCom(const char* subject, const char* body) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    // Nothing: a clone made in the GUI editor keeps the base clone's copies
    // and not this table's font settings.
    void cloneSettingsTo(ZT_ViewControl* copy) override {}
    void setShowAddRow(bool show) override;
    int32_t getNumberOfRows() override;
    void updateRows() override {}

    // The editor's map, made empty in the preference store when missing
    // (null without a store).
    MidiAssignMap* getMap();
    // The record of a data row: the map's entry, or pendingAssign for the
    // add-row.
    ZT_MidiAssignment& record(int32_t dataRow);
    bool isAddRow(int32_t dataRow) { return dataRow >= getNumberOfRows(); }
    // "SINGLE_MIDI_ASSIGN_CHANGED" for the selected row.
    void sendSelectedAssignChanged();
    // "ADD_MIDI_ASSIGN" of pendingAssign; false (logged, nothing sent) when
    // the map is full.
    bool sendPendingAssign();
    // Opens the confirmation pane of Delete All (logged when it cannot).
    void deleteAllMidiAssigns();
    // The text of a row's target; `found` tells whether it names a
    // parameter.
    std::string parameterText(int32_t dataRow);
    // Sends through the view interface (nothing without one).
    void send(const char* subject, const char* body);

    const std::vector<ZT_parameter*>& getAssignableParameters() const {
        return assignableParameters;
    }
    const std::vector<std::string>& getModuleNames() const { return moduleNames; }
    bool isUnprefixed(const char* moduleName) const;
    int32_t getLastMode() const { return lastMode; }
    int32_t getLastChangeNumber() const { return lastChangeNumber; }

    // Two module names in menu order: a name before the longer names that
    // begin with it less its last character (Osc 2 before Osc 10), else by
    // bytes.
    static bool moduleNameLess(const std::string& a, const std::string& b);

    ZT_MidiAssignment pendingAssign{};

private:
    // A press, a drag or one of this table's menus is open.
    bool isGestureOpen();
    // Reloads the file when `number` is new and no gesture is open;
    // otherwise keeps it for the next tick.
    void takeChangeNumber(int32_t number);

    bool assignChangedByDrag = false;
    ZT_TickPeriod poll{kPollPeriod};
    int32_t lastChangeNumber = -1;
    int32_t pendingChangeNumber = -1;  // a notice that waits for the gesture's end
    int32_t lastMode = 3;
    std::vector<ZT_parameter*> assignableParameters;
    std::vector<std::string> moduleNames;
    std::vector<std::string> unprefixedModules;
    ZT_View_OverlayState overlayState;
};
