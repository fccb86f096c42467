// ZT_ViewMan: the flat menu model and text-input requests.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_View/ZT_Menu.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <cstring>

namespace {

constexpr size_t kOwnedTextBytes = 64;

// A title of more than 63 bytes is cut before the character that would
// not fit whole, never inside one (a cut sequence shows as garbage).
char* copyMenuText(const char* text) {
    auto* copy = static_cast<char*>(ZT_TRACKED_ALLOC(kOwnedTextBytes));
    const char* source = text != nullptr ? text : "";
    size_t n = std::strlen(source);
    if (n >= kOwnedTextBytes) {
        n = kOwnedTextBytes - 1;
        while (n > 0 && (static_cast<unsigned char>(source[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(copy, source, n);
    copy[n] = '\0';
    return copy;
}

}  // namespace

// --- Menu model ---

void ZT_ViewMan::beginMenu(ZT_ViewControl* target, const vec2* position, int32_t value) {
    endMenu();  // a model left open is freed first
    m_lastMenuEntryWasSeparator = true;
    m_menuControl = target;
    m_menuPosition = position != nullptr ? *position : vec2{0, 0};
    m_menuItemCount = 0;
    m_subMenuCount = 0;
    m_menuItems[0] = {"MainMenu", ZT_MenuItem::kSubMenu, value, nullptr, nullptr};
    m_menuOpen = true;
}

ZT_MenuItem* ZT_ViewMan::getMenuItem(int32_t index) {
    return index >= 0 && index <= m_menuItemCount ? &m_menuItems[index] : nullptr;
}

int32_t ZT_ViewMan::nextMenuEntry() {
    if (m_menuItemCount + 1 >= kMenuCapacity) {
        // The last entry is reused (its owned text freed first).
        ZT_STD::printv("WARNING: more than max MenuItems!");
        m_menuItemCount = kMenuCapacity - 1;
        ZT_MenuItem& reused = m_menuItems[m_menuItemCount];
        if ((reused.flags & ZT_MenuItem::kOwnedText) != 0)
            ZT_STD::trackedFree(const_cast<char*>(reused.text));
        reused = {};
    } else {
        ++m_menuItemCount;
    }
    return m_menuItemCount;
}

int32_t ZT_ViewMan::addMenuItem(int32_t menu, int32_t id, const char* text, ZT_Graphic* icon,
                                uint32_t flags, void* data) {
    const bool separator = (flags & ZT_MenuItem::kSeparator) != 0;
    if (separator && m_lastMenuEntryWasSeparator) return 0;
    m_lastMenuEntryWasSeparator = separator;
    nextMenuEntry();
    if ((flags & ZT_MenuItem::kOwnedText) != 0) text = copyMenuText(text);
    m_menuItems[m_menuItemCount] = {text, flags | static_cast<uint32_t>(menu & 0xFF), id, data,
                                    icon};
    return m_menuItemCount;
}

int32_t ZT_ViewMan::addSubMenu(int32_t menu, const char* text, ZT_Graphic* icon, bool copyText) {
    nextMenuEntry();
    if (m_subMenuCount + 1 > kMaxSubMenus) {
        ZT_STD::printv("WARNING: more than max SubMenus!");
        m_subMenuCount = kMaxSubMenus;
    } else {
        ++m_subMenuCount;
    }
    uint32_t flags = ZT_MenuItem::kSubMenu | static_cast<uint32_t>(menu & 0xFF);
    if (copyText) {
        text = copyMenuText(text);
        flags |= ZT_MenuItem::kOwnedText;
    }
    m_menuItems[m_menuItemCount] = {text, flags, m_subMenuCount, nullptr, icon};
    return m_subMenuCount;
}

int32_t ZT_ViewMan::showPopupMenu(int32_t reserved, int32_t indexUnderMouse) {
    return 0;
}

bool ZT_ViewMan::dispatchMenuItem(ZT_ViewControl* control, const vec2* position, int32_t value,
                                  int32_t index, ZT_MenuItem* item) {
    if (m_menu != nullptr) {
        const bool taken = item != nullptr && m_menu->dispatch(item->id);
        if (taken || control == nullptr) return true;
    }
    if (control == nullptr) return false;
    const vec2 point = position != nullptr ? *position : vec2{0, 0};
    if (control->isInSelection() && item != nullptr &&
        (item->flags & ZT_MenuItem::kToSelection) != 0) {
        bool taken = false;
        for (ZT_ViewControl* c = getFirstSelected(); c != nullptr; c = c->getNextSelected())
            taken = c->menuCommand(point, value, index, item) || taken;
        if (taken) return true;
    }
    return control->menuCommand(point, value, index, item);
}

void ZT_ViewMan::finishPressAwaitingMenu() {
    ZT_ViewControl* control = m_pressAwaitingMenu;
    m_pressAwaitingMenu = nullptr;
    if (control != nullptr) control->endPressWithoutTracking();
}

void ZT_ViewMan::endMenu() {
    if (m_menuItems == nullptr) return;
    for (int32_t i = 0; i <= m_menuItemCount && i < kMenuCapacity; ++i) {
        ZT_MenuItem& entry = m_menuItems[i];
        if ((entry.flags & ZT_MenuItem::kOwnedText) == 0) continue;
        ZT_STD::printv("ZT_ViewMan::endMenu() freeing %s", entry.text);
        ZT_STD::trackedFree(const_cast<char*>(entry.text));
        entry.text = nullptr;
        entry.flags = 0;
    }
    m_menuItemCount = 0;
    m_menuOpen = false;
    delete m_menu;
    m_menu = nullptr;
}

// --- Text input ---

void ZT_ViewMan::openTextInput(ZT_ViewControl* client, int32_t size, char* buffer, void* data,
                               bool multiLine) {
    m_textInputClient = client;
    m_textInputSize = size;
    m_textInputBuffer = buffer;
    m_textInputUserData = data;
    ++m_openTextInputCount;
}

void ZT_ViewMan::openInlineTextInput(ZT_ViewControl* client, int32_t size, char* buffer,
                                     void* data) {
    if (m_inlineTextInput != 0) return;
    m_inlineTextInput = 1;
    openTextInput(client, size, buffer, data, false);
}

void ZT_ViewMan::textInputEdited(const std::string& text) {
    if (m_inlineTextInput == 0 || m_textInputClient == nullptr) return;
    m_textInputClient->receiveMessage(this, ZT_ViewMessage_TextInputEdited, 0,
                                      const_cast<char*>(text.c_str()));
}

void ZT_ViewMan::abortTextInput(bool cancelled) {
    m_inlineTextInput = 0;
    ZT_STD::printv("ZT_ViewMan::abortTextInput()");
    if (m_textInputClient != nullptr)
        m_textInputClient->receiveMessage(this, ZT_ViewMessage_TextInputEnded, cancelled ? 1 : 0,
                                          m_textInputUserData);
    m_textInputClient = nullptr;
    m_textInputSize = 0;
    m_textInputUserData = nullptr;
    m_textInputBuffer = nullptr;
    m_eventBusy = false;
    if (m_openTextInputCount > 0) --m_openTextInputCount;
    ZT_STD::printv("ZT_ViewMan::abortTextInput called");
}

void ZT_ViewMan::openPresetSaveDialog(const char* listName, const char* suggestedName,
                                      int32_t bufferSize) {
    ZT_STD::printv("preset save box for '%s' ('%s', %d bytes): no window to show it in",
                   listName != nullptr ? listName : "Presets",
                   suggestedName != nullptr ? suggestedName : "", bufferSize);
}
