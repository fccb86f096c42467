#include "Platform/ZT_InputTranslation.h"

#include "Platform/ZT_EditorKeys.h"

#include <cmath>

namespace ZT_Platform {

namespace {

// The server's keysyms and state bits used here (X11/keysymdef.h, X.h),
// spelled out so that this file needs no Xlib.
enum : uint32_t {
    kXkBackSpace = 0xff08,
    kXkTab = 0xff09,
    kXkReturn = 0xff0d,
    kXkEscape = 0xff1b,
    kXkHome = 0xff50,
    kXkLeft = 0xff51,
    kXkUp = 0xff52,
    kXkRight = 0xff53,
    kXkDown = 0xff54,
    kXkEnd = 0xff57,
    kXkKpEnter = 0xff8d,
    kXkKpLeft = 0xff96,
    kXkKpUp = 0xff97,
    kXkKpRight = 0xff98,
    kXkKpDown = 0xff99,
    kXkKpDelete = 0xff9f,
    kXkDelete = 0xffff,
    kXkIsoLeftTab = 0xfe20,
};
enum : unsigned int {
    kShiftMask = 1u << 0,
    kControlMask = 1u << 2,
    kMod1Mask = 1u << 3,
    kMod4Mask = 1u << 6,
};

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

int32_t editorKeyForKeysym(uint32_t keysym) {
    switch (keysym) {
        case kXkLeft:
        case kXkKpLeft:
            return ZT_Key::Left;
        case kXkRight:
        case kXkKpRight:
            return ZT_Key::Right;
        case kXkUp:
        case kXkKpUp:
            return ZT_Key::Up;
        case kXkDown:
        case kXkKpDown:
            return ZT_Key::Down;
        case kXkHome:
            return ZT_Key::Home;
        case kXkEnd:
            return ZT_Key::End;
        case kXkBackSpace:
            return ZT_Key::BackSpace;
        case kXkDelete:
        case kXkKpDelete:
            return ZT_Key::Delete;
        case kXkReturn:
        case kXkKpEnter:
            return ZT_Key::Return;
        case kXkEscape:
            return ZT_Key::Escape;
        case kXkTab:
        case kXkIsoLeftTab:
            return ZT_Key::Tab;
        default:
            break;
    }
    // Latin-1 keysyms are their characters; the printable ASCII ones pass.
    if (keysym >= 0x20 && keysym <= 0x7E) return static_cast<int32_t>(keysym);
    return ZT_Key::NoCode;
}

uint32_t editorModifiers(unsigned int state, bool keyEvent) {
    uint32_t mask = 0;
    if ((state & kShiftMask) != 0) mask |= ZT_Modifier::Shift;
    if ((state & kControlMask) != 0)
        mask |= keyEvent ? (ZT_Modifier::Control | ZT_Modifier::Command) : ZT_Modifier::Control;
    if ((state & kMod1Mask) != 0) mask |= ZT_Modifier::Option;
    if ((state & kMod4Mask) != 0) mask |= ZT_Modifier::Command;
    return mask;
}

bool isModifierKeysym(uint32_t keysym) {
    // Shift_L .. Hyper_R, ISO_Lock .. ISO_Level5_Lock, Mode_switch, Num_Lock.
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe13) ||
           keysym == 0xff7e || keysym == 0xff7f;
}

uint32_t modifiersAfterKey(unsigned int stateBefore, uint32_t keysym, bool press) {
    constexpr uint32_t kControlAsCommand = ZT_Modifier::Control | ZT_Modifier::Command;
    uint32_t mask = editorModifiers(stateBefore, true);
    uint32_t bit = 0;
    switch (keysym) {
        case 0xffe1:  // Shift_L
        case 0xffe2:
            bit = ZT_Modifier::Shift;
            break;
        case 0xffe3:  // Control_L
        case 0xffe4:
            bit = kControlAsCommand;
            break;
        case 0xffe9:  // Alt_L
        case 0xffea:
        case 0xffe7:  // Meta_L
        case 0xffe8:
            bit = ZT_Modifier::Option;
            break;
        case 0xffeb:  // Super_L
        case 0xffec:
            bit = ZT_Modifier::Command;
            break;
        default:
            break;
    }
    if (press) return mask | bit;
    mask &= ~bit;
    // Command stays while Control or Super is still held.
    if ((stateBefore & kControlMask) != 0 && bit == ZT_Modifier::Command) mask |= kControlAsCommand;
    if ((stateBefore & kMod4Mask) != 0 && bit == kControlAsCommand) mask |= ZT_Modifier::Command;
    return mask;
}

std::string textForKeysym(uint32_t keysym) {
    uint32_t c = 0;
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        c = keysym;
    else if (keysym >= 0x1000100 && keysym <= 0x110FFFF)
        c = keysym - 0x1000000;
    std::string out;
    if (c != 0 && !(c >= 0xD800 && c <= 0xDFFF)) appendUtf8(out, c);
    return out;
}

int ClickCounter::press(int button, uint64_t timeMs, double x, double y) {
    const bool continues = m_count > 0 && button == m_button && timeMs >= m_time &&
                           timeMs - m_time <= kIntervalMs && std::fabs(x - m_x) <= kDistance &&
                           std::fabs(y - m_y) <= kDistance;
    m_count = continues ? m_count + 1 : 1;
    m_button = button;
    m_time = timeMs;
    m_x = x;
    m_y = y;
    return m_count;
}

}  // namespace ZT_Platform
