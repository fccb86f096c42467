// What the window layer makes of the server's input before the editor sees
// it: the editor's key codes and modifier mask, and the click count that
// X11 does not give. Plain functions over the server's numbers (keysyms,
// state bits), so that the rules are tested without a server.
//
// Thread contract: any thread; ClickCounter is one window's.
#pragma once

#include <cstdint>
#include <string>

namespace ZT_Platform {

// The editor's code of a key (ZT_EditorKeys.h): the arrows (keypad's too),
// Home, End, BackSpace, Delete (keypad's too), Return (keypad Enter too),
// Escape, Tab (also Shift-Tab), the printable ASCII characters as
// themselves, every other key ZT_Key::NoCode.
int32_t editorKeyForKeysym(uint32_t keysym);

// The editor's modifier mask (ZT_Modifier) of a server state: Shift,
// Control, Alt (Mod1) as Option, Super (Mod4) as Command. Keys follow the
// desktop's convention that Control does what Command does elsewhere: for
// key events Control adds the Command bit too, so Control-U is the
// editor's Command-U; pointer events keep Control alone (Control-click
// stays the context menu).
uint32_t editorModifiers(unsigned int state, bool keyEvent);

// True for the keysyms of modifier keys (Shift, Control, Alt, Super, ...).
bool isModifierKeysym(uint32_t keysym);

// The editor's mask after a modifier key went down (`press`) or up, from
// the server's state before the event.
uint32_t modifiersAfterKey(unsigned int stateBefore, uint32_t keysym, bool press);

// The character of a keysym (Latin-1 keysyms are their code points, the
// keysyms 0x1000000 + c the Unicode character c), UTF-8; empty for keys
// that type nothing (functions, modifiers, control characters).
std::string textForKeysym(uint32_t keysym);

// Counts presses into clicks: a press of the same button within 400 ms
// (server time) and 4 pixels (each axis) of the previous press counts one
// more, any other press starts again at 1.
class ClickCounter {
public:
    static constexpr uint64_t kIntervalMs = 400;
    static constexpr double kDistance = 4.0;

    int press(int button, uint64_t timeMs, double x, double y);
    void reset() { m_count = 0; }

private:
    int m_button = 0;
    int m_count = 0;
    uint64_t m_time = 0;
    double m_x = 0, m_y = 0;
};

}  // namespace ZT_Platform
