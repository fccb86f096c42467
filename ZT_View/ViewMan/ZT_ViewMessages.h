// Integer object messages of the editor and the masks they are broadcast
// with. The editor has an object host of its own, so these numbers are
// separate from the engine's (ZentrixFrame/ZT_Messages.h) even where they
// coincide; 0 and 33 mean the same in both.
#pragma once

#include <cstdint>

enum ZT_ViewMessageId : int32_t {
    ZT_ViewMessage_HostGone = 0,
    ZT_ViewMessage_InterCom = 8,    // an inter-object message for a type: read it from the door
    ZT_ViewMessage_LogMarker = 12,  // a marker line in the debug log
    // argument = a parameter id, data = the depth parameter of a matrix
    // slot: modulation clients of that parameter attach; -1 and no data:
    // every client detaches; a source number and no data: its assigner
    // shows its modulations.
    ZT_ViewMessage_ShowModulation = 29,
    ZT_ViewMessage_Reply = 33,              // answer the sender with id = argument, argument 33
    ZT_ViewMessage_CollectSelected = 34,    // selected controls answer like 33, argument 34
    ZT_ViewMessage_ModulatorUsage = 35,     // argument = in use, data = the source's name
    ZT_ViewMessage_BeforeSaving = 37,       // disposed controls announce 38
    ZT_ViewMessage_ControlRemoved = 38,     // the sender is being deleted
    ZT_ViewMessage_WriteDefinitions = 39,   // data = FILE*
    ZT_ViewMessage_WriteProperties = 40,    // data = FILE*
    ZT_ViewMessage_BoundsChanged = 42,      // data = float[5] {0, dx, dy, dw, dh}
    ZT_ViewMessage_PrototypeGraphic = 43,   // argument = slot, data = ZT_Graphic*
    ZT_ViewMessage_PrototypeColour = 44,    // argument = slot, data = ZT_Colour*
    ZT_ViewMessage_PaneLayerSwitched = 45,  // argument = the pane's layer
    // argument = a submenu id, data = ZT_ViewTypeTargets: the controls of
    // that type name add themselves to the submenu.
    ZT_ViewMessage_CollectTypeTargets = 49,
    ZT_ViewMessage_ListColour = 51,          // a colour lists itself into a colour menu
    ZT_ViewMessage_PortProviderSearch = 52,  // argument = listener index, data = submenu id
    ZT_ViewMessage_PortValue = 53,           // argument = port id, data = value pointer
    ZT_ViewMessage_GraphicChanged = 54,      // data = ZT_Graphic*
    ZT_ViewMessage_ColourChanged = 56,       // data = ZT_Colour*
    // The reply ids of message 33 asked of colours and of graphics: each
    // answers the asker with this id and the request's data.
    ZT_ViewMessage_ColourAnswer = 57,
    ZT_ViewMessage_GraphicAnswer = 58,
    ZT_ViewMessage_PaneEmbed = 59,        // argument = layer mask: adopt the sender
    ZT_ViewMessage_DisplayInfo = 60,      // along the display chain
    ZT_ViewMessage_DragInfoChanged = 61,  // data = the ZT_DragDrop::Session
    ZT_ViewMessage_EditorGrid = 64,       // the GUI editor's grid on or off
    ZT_ViewMessage_TextInputEnded = 67,   // argument = cancelled, data = user data
    ZT_ViewMessage_MovePorts = 68,        // argument = base index, data = int32 offset
    ZT_ViewMessage_TextInputEdited = 69,  // data = the open field's text (const char*)
    ZT_ViewMessage_RefreshAll = 70,       // the view manager refreshes every control
    // The same number to the controls: a preset list changed its preset
    // (data: the module name).
    ZT_ViewMessage_PresetListChanged = 70,
    ZT_ViewMessage_ViewInitialized = 74,  // data = the UI open count
    ZT_ViewMessage_GuiScaleChanged = 75,
    ZT_ViewMessage_TypeKey = 76,            // data = key text, '^' Shift and '@' Command first
    ZT_ViewMessage_EditorRootPressed = 77,  // a press on the GUI editor's root (no one acts on it)
    ZT_ViewMessage_ShowNamed = 78,          // argument 1 show, 0 clear; data = the name
    // The patch wires' own messages (ZT_View/Controls/Wires).
    ZT_ViewMessage_CountWires = 92,       // argument 99 or 0, data = int32 count
    ZT_ViewMessage_FindWireBoss = 93,     // data = ZT_View_WireIn** to fill
    ZT_ViewMessage_RegisterWire = 94,     // argument = registry size, data = registry
    ZT_ViewMessage_WireSourceMoved = 95,  // data = the new source's name or null
    ZT_ViewMessage_WireProxyMoved = 96,   // data = the wire taking the sender's place or null
    ZT_ViewMessage_RackLayer = 99,        // data = a layer name the sender asks for
    ZT_ViewMessage_ChildChanged = 100,
    ZT_ViewMessage_WirePreferencesChanged = 101,
    ZT_ViewMessage_AddTypeSize = 103,  // data = int32 sum
    // Every hotspot writes its part of the HTML image map to the log:
    // argument 0 its style, 1 its area, 2 its tip block.
    ZT_ViewMessage_HotspotHtml = 104,
    // To a colour view: edit colour slot `argument` of the sender (data =
    // the slot's ZT_Colour* or null); argument -1 announces the view's
    // edited colour to the others.
    ZT_ViewMessage_ColourViewSelectColour = 107,
    ZT_ViewMessage_SetColourAndInspect = 108,  // argument = slot, data = ZT_Colour*
    // An inspector field changed the value it edits for its target.
    ZT_ViewMessage_FieldApplied = 109,
    ZT_ViewMessage_CollectImageLoads = 127,  // data = ZT_ImageLoadRequests*
    ZT_ViewMessage_AnswerOne = 128,          // data = int32, set to 1
    ZT_ViewMessage_ScriptCommand = 189,
    // argument = a submenu id, data = the control linked now: knobs and
    // rotary switches add themselves to the submenu.
    ZT_ViewMessage_CollectLinkTargets = 190,
    ZT_ViewMessage_StopWirePainting = 199,
};

enum ZT_ViewMask : uint32_t {
    ZT_ViewMask_All = 0,
    ZT_ViewMask_Controls = 0x800,
    ZT_ViewMask_Graphics = 0x1000,
    ZT_ViewMask_Colours = 0x2000,
};

// The data of ZT_ViewMessage_CollectTypeTargets: the type name asked for
// and the control chosen now (its entry is checked).
struct ZT_ViewTypeTargets {
    char type[32];
    const void* current;
};
