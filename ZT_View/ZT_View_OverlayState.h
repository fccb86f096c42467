// ZT_View_OverlayState: what one control hid of the skin's overlay panes.
//
// A skin may float three panes above the editor: "PresetBrowserOVL",
// "TagPane" and "GeneralLinkOVL". A control that needs the whole editor
// for a while (the MIDI assignment table and the preferences menu while
// they are shown, a value display while it is dragged) hides them for that
// time and afterwards shows exactly the ones it hid. Each such control
// embeds its own record; the panes are looked up by name at every call, so
// a script without them costs nothing and a pane made later is found.
//
// A flag is set only when this record hid a visible pane and cleared only
// when its restore shows the pane again: repeated hides (every drag step)
// change nothing after the first; a pane that was already hidden is never
// shown by the restore; a pane someone else showed in between keeps its
// flag, so a later restore after it was hidden again brings it back.
//
// Thread contract: main (GUI) thread, from visibility changes and mouse
// handlers of the owning control.
#pragma once

class ZT_ViewMan;

struct ZT_View_OverlayState {
    bool generalLinkHidden = false;
    bool presetBrowserHidden = false;
    bool tagPaneHidden = false;

    // hide: hides the visible overlay panes and remembers them; !hide:
    // shows again the hidden ones this record remembers. Nothing without a
    // view manager or a root control.
    static void hideOverlays(ZT_View_OverlayState& state, bool hide, ZT_ViewMan* viewMan);
};
