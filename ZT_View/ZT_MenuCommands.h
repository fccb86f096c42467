// The editor's menu vocabulary: the values a menu is opened with and the
// command numbers its entries carry, an enum per menu. An entry's id holds
// its command in the low 16 bits and a signed argument in the high 16 bits
// (ZT_MenuItem::makeId); the chosen entry comes back to the control with
// the menu's value, and the value tells which menu's commands the id holds.
// Commands are named here once; nothing else spells their numbers. The
// numbers stay as they are: the GUI scripts' tools and the tests that
// drive menus by id rely on them.
//
// Thread contract: constants only, any thread.
#pragma once

#include <cstdint>

// The value a control's menu is opened with (ZT_ViewMan::beginMenu).
namespace ZT_MenuValue {

enum : int32_t {
    Context = 0,           // a control's run-time menu (a Control-click)
    GuiEdit = 0x7fffffff,  // the GUI editor's menu of a control, or its own standalone menu
};

}  // namespace ZT_MenuValue

// The commands of a control's own entries, in any of its menus.
namespace ZT_MenuCommand {

enum : int32_t {
    Action = 5,   // the control's own toggles and actions; the argument tells which
    Object = 16,  // a choice that carries its object as the entry's data
};

}  // namespace ZT_MenuCommand

// The base control's GUI-edit menu (ZT_MenuValue::GuiEdit): the editor's
// tools for a control.
namespace ZT_EditCommand {

enum : int32_t {
    CreateControl = 1,  // data: the control type's row
    Rename = 2,
    DefaultControls = 3,  // argument: the module
    SetGraphic = 4,       // argument: the graphic slot; data: the graphic
    ConnectPort = 6,      // argument: the port; data: the parameter
    SelectModule = 7,     // argument: the module
    SelectChildren = 8,
    ToggleLock = 11,
    Stacking = 12,  // argument: 0 to the front, 1 to the back
    SetLayer = 13,  // argument: the layer
    NewLayer = 14,
    LayerMask = 15,    // argument: the layer bit, 32 all layers
    SetColour = 18,    // argument: the colour slot; data: the colour
    SetFont = 19,      // argument: 0 the font, 1 the size
    SetListener = 20,  // argument: the listener; data: the port
    SizeToFit = 21,    // data: the graphic
    Reassign = 22,     // argument: the module
};

}  // namespace ZT_EditCommand

// A control's run-time menu (ZT_MenuValue::Context): the value lists of
// the controls and the parameter section the base adds and answers.
namespace ZT_ContextCommand {

enum : int32_t {
    Parameter = 6,        // an engine parameter chosen; argument: its index
    Value = 23,           // a value list's entry; argument: its offset in the list
    AssignMeta = 24,      // bits 16 to 23 the meta parameter, 24 to 31 the port
    SetValue = 25,        // argument: the value; data: the parameter's index
    MidiLearn = 26,       // data: the parameter
    MidiUnlearn = 27,     // data: the parameter
    LockParameters = 28,  // every port's parameter locked or unlocked
    WheelRaster = 29,     // argument 1: the preference "MouseWheel Raster" toggled
};

}  // namespace ZT_ContextCommand

// The editor's look, in the menus that offer it (the general menu of a
// pane, the skin switch); with menu value ZT_MenuValue::Context.
namespace ZT_LookCommand {

enum : int32_t {
    Scale = 5,  // argument: GUI scale entry + 1
    Skin = 23,  // argument: alternative script index, or MakeDefault
    Antialiasing = 30,
    Gamma = 31,         // argument: gamma level
    MakeDefault = 999,  // the skin command's "make default"
};

}  // namespace ZT_LookCommand
