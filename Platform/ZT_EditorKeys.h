// The editor's input vocabulary: the key codes and modifier bits that every
// platform translation hands the editor (the X11 window's, ZT_InputTranslation,
// and the VST 2.4 and VST3 editors' key calls), and that the view manager,
// the controls, the menus and the text fields test against. Keys and
// modifiers are named here once; nothing above the translations spells a
// platform's key symbol or a number of its own.
//
// A key code is a printable ASCII character as itself ('a', '+', '0'), or
// one of the named keys below, whose codes lie outside the printable range;
// NoCode is a key the editor has no use for (function keys, accented
// letters: their text comes with the event). (Not "None": Xlib's headers
// define that word as a macro.)
//
// Thread contract: constants only, any thread.
#pragma once

#include <cstdint>

namespace ZT_Key {

enum : int32_t {
    NoCode = 0,
    Home = 1,
    Enter = 3,  // the keypad's Enter where a platform tells it from Return
    End = 4,
    BackSpace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Left = 28,
    Right = 29,
    Up = 30,
    Down = 31,
    Delete = 127,  // forward delete
};

// True for the keys that remove text or controls (BackSpace and Delete).
constexpr bool isDeletion(int32_t key) {
    return key == BackSpace || key == Delete;
}

// True for the four arrow keys.
constexpr bool isArrow(int32_t key) {
    return key >= Left && key <= Down;
}

}  // namespace ZT_Key

// The editor's modifier mask of every mouse, wheel and key event.
namespace ZT_Modifier {

enum : uint32_t {
    Shift = 1,
    Control = 2,
    Option = 4,   // Alt
    Command = 8,  // the Super key; key events with Control add it too
};

}  // namespace ZT_Modifier
