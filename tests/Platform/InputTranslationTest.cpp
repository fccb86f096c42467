// The window layer's rules for keys, modifiers and click counts, without a
// server (keysyms and state bits are the X protocol's numbers).
#include "Platform/ZT_InputTranslation.h"

#include "Platform/ZT_EditorKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(InputTranslation, KeysGiveTheEditorsCodes) {
    const struct {
        uint32_t keysym;
        int32_t key;
        const char* what;
    } cases[] = {
        {0xff51, ZT_Key::Left, "Left"},
        {0xff53, ZT_Key::Right, "Right"},
        {0xff52, ZT_Key::Up, "Up"},
        {0xff54, ZT_Key::Down, "Down"},
        {0xff96, ZT_Key::Left, "KP_Left"},
        {0xff08, ZT_Key::BackSpace, "BackSpace"},
        {0xffff, ZT_Key::Delete, "Delete"},
        {0xff9f, ZT_Key::Delete, "KP_Delete"},
        {0xff50, ZT_Key::Home, "Home"},
        {0xff57, ZT_Key::End, "End"},
        {0xff0d, ZT_Key::Return, "Return"},
        {0xff8d, ZT_Key::Return, "KP_Enter"},
        {0xff1b, ZT_Key::Escape, "Escape"},
        {0xff09, ZT_Key::Tab, "Tab"},
        {0xfe20, ZT_Key::Tab, "Shift-Tab"},
        {'a', 'a', "a"},
        {'Z', 'Z', "Z"},
        {' ', ' ', "space"},
        {'~', '~', "asciitilde"},
        {0xe9, ZT_Key::NoCode, "eacute"},
        {0xffc2, ZT_Key::NoCode, "F5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZT_Platform::editorKeyForKeysym(c.keysym), c.key) << c.what;
}

TEST(InputTranslation, ModifierMaskAndControlAsCommandForKeys) {
    // X state bits: Shift 1, Lock 2, Control 4, Mod1 8, Mod2 (NumLock) 16, Mod4 64.
    EXPECT_EQ(ZT_Platform::editorModifiers(1, false), 1u);
    EXPECT_EQ(ZT_Platform::editorModifiers(4, false), 2u);  // Control-click: Control only
    EXPECT_EQ(ZT_Platform::editorModifiers(4, true), 10u);  // Control-U: Command-U
    EXPECT_EQ(ZT_Platform::editorModifiers(8, false), 4u);
    EXPECT_EQ(ZT_Platform::editorModifiers(64, false), 8u);
    EXPECT_EQ(ZT_Platform::editorModifiers(2 | 16, true), 0u);  // locks are no modifiers
    EXPECT_EQ(ZT_Platform::editorModifiers(1 | 4 | 8 | 64, false), 15u);
    // A modifier key's own event: the mask after it.
    EXPECT_TRUE(ZT_Platform::isModifierKeysym(0xffe9));  // Alt_L
    EXPECT_FALSE(ZT_Platform::isModifierKeysym('a'));
    EXPECT_EQ(ZT_Platform::modifiersAfterKey(0, 0xffe9, true), 4u);
    EXPECT_EQ(ZT_Platform::modifiersAfterKey(8, 0xffe9, false), 0u);
    EXPECT_EQ(ZT_Platform::modifiersAfterKey(1, 0xffe3, true), 11u);
}

TEST(InputTranslation, TextOfKeysyms) {
    EXPECT_EQ(ZT_Platform::textForKeysym('a'), "a");
    EXPECT_EQ(ZT_Platform::textForKeysym(0xe9), "\xC3\xA9");           // Latin-1 eacute
    EXPECT_EQ(ZT_Platform::textForKeysym(0x10020ac), "\xE2\x82\xAC");  // U+20AC
    EXPECT_EQ(ZT_Platform::textForKeysym(0xff0d), "");                 // Return
    EXPECT_EQ(ZT_Platform::textForKeysym(0x100d800), "");              // a lone surrogate
}

TEST(InputTranslation, ClickCountsByTimeAndDistance) {
    ZT_Platform::ClickCounter clicks;
    EXPECT_EQ(clicks.press(1, 1000, 10, 10), 1);
    EXPECT_EQ(clicks.press(1, 1400, 14, 6), 2);  // 400 ms, 4 pixels: still counts
    EXPECT_EQ(clicks.press(1, 1500, 14, 6), 3);
    EXPECT_EQ(clicks.press(1, 1901, 14, 6), 1);  // 401 ms
    EXPECT_EQ(clicks.press(1, 2000, 19, 6), 1);  // 5 pixels away
    EXPECT_EQ(clicks.press(3, 2100, 19, 6), 1);  // another button
    EXPECT_EQ(clicks.press(1, 2200, 19, 6), 1);
    EXPECT_EQ(clicks.press(1, 100, 19, 6), 1);  // the server's clock wrapped
}

}  // namespace
