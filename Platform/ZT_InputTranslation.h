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

// The editor's code of a key: Left 28, Right 29, Up 30, Down 31, BackSpace
// and Delete 8, Return and keypad Enter 13, Escape 27, Tab (also
// Shift-Tab) 9, the printable ASCII characters as themselves, every other
// key 0.
int32_t editorKeyForKeysym(uint32_t keysym);

// The editor's modifier mask of a server state: Shift 1, Control 2, Alt
// (Mod1) 4, Super (Mod4) 8. Keys follow the desktop's convention that
// Control does what Command does elsewhere: for key events Control adds
// the Command bit 8 too, so Control-U is the editor's Command-U; pointer
// events keep Control as 2 alone (Control-click stays the context menu).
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
