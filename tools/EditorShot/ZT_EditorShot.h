// The screenshot tool's job: the editor over a real engine, painted once
// into a PNG file, with no window and no host; with --show also in a window
// of its own, to try the editor by hand.
//
//   pulsemire-editor-shot [--patch FILE.vpt] [--script FILE.txt] [--data DIR]
//                         [--scale S] [--open NAME] [--point NAME]
//                         [--preference GROUP:NAME=VALUE]
//                         [-o OUT.png] [--show]
//                         [--gui-editor] [--quiet | --verbose]
//   pulsemire-editor-shot --help
//
// In order: the engine is built as pulsemire-render builds it (the
// product's engine factory, the file layer's preset reader, engaged, the
// patch loaded when one is given) with a view interface that reaches it
// directly; the platform view manager (ZT_X11_ViewMan) is set up on the
// data folder (--data, else the product's installed data folder, found as
// the plug-ins find it, a build's staged copy last; with --script that
// script is the main GUI script, its INCLUDEs read from the data folder,
// which is an empty temporary one without --data), offscreen, or in a
// top-level window with --show; the frame timer runs until the images are
// loaded, the start-up displays have settled (12 ticks) and the shaded
// images of "natural" cables are painted, the preferences --preference
// names set (told to the controls, not saved), the control
// --open names (each --open one, in turn) shown first with every hidden
// pane above it (a pane of a
// top layer joins the top layer, as its button would put it; a control on
// another page of its pane turns the pane to that page), or without such a
// control the page (a pane's layer) of that name; the pointer moved onto
// the middle of the control --point names (as a hovering mouse: a cable
// whose socket it is shows solid); the whole
// editor is painted at the GUI scale
// (--scale, 0.25 to 4, default 1) into the view's backing store (what a
// window shows) and written as PNG (libpng). It prints the editor's size
// and the time of the paint. With --gui-editor the built-in GUI editor is
// on, as "!EDITOR=YES" in the machine's default preset turns it on: the
// editor is in GUI-edit mode with the panes of Scripts/EditorSetup.txt
// (each hidden until an --open names it). With --show the window then stays until it is
// closed (its close button, or the window going), served by a poll loop.
//
// Failures are one line and an exit code: 2 for the command line (no -o
// without --show; an -o that is the same file as --patch, --script or the
// data folder's main script, which it would replace, or any file of the
// folders the editor reads from: the data folder, the maker's folders with
// the preferences and the preset database, the preset folders; an empty
// option), 1 for a missing or broken file (a folder given for one, a
// --patch that is no patch text, a
// --script with no script statement), an --open name no control has, an
// output that cannot be written (opened before the engine is built, as the
// render opens its own) or no display for --show, or a picture that cannot
// be written. An alert of the editor (a preset database that cannot be
// used, which the plug-in shows in a dialog) is one line on standard error,
// with --show as well, and the shot goes on. The log goes only to its log
// file (ZT_Log.h) unless --verbose shows it on standard error; --quiet is
// the same (the tool shows no progress).
//
// Thread contract: one thread, the main thread, for editor and engine.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ZT_EditorShot {

// Frame ticks before the picture, a frame apart on the editor's clock: a
// readout shows its start-up record for its first 10 ticks (a third of a
// second) before it settles on the sound's name, which is what an editor
// open in a host shows.
constexpr int kSettleTicks = 12;

struct Preference {
    std::string group, name, value;
};

struct Options {
    std::string patch;   // empty: the default patch
    std::string script;  // empty: the data folder's main script
    std::string data;    // empty: the product's data folder (or a temporary one with --script)
    double scale = 1.0;
    // Controls (their panes and pages too) or pages shown before painting,
    // in the order given.
    std::vector<std::string> open;
    std::string point;                    // the control the pointer rests on; empty: none
    std::vector<Preference> preferences;  // set for this picture only, not saved
    std::string output;                   // empty with --show: no picture
    bool show = false;
    bool guiEditor = false;
    bool quiet = false;
    bool verbose = false;
    bool help = false;
};

const char* usage();

// False and a one-line reason when the command line is not understood.
bool parseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

// The whole program; answers the exit code.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ZT_EditorShot
