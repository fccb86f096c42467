// ZT_ViewMan: the flat menu model, text-input requests, the product's
// preferences as far as the life cycle needs them, and the GUI editor's
// root view. Script loading answers with a log line until the GUI-script
// reader joins the view manager.
#include "ZT_View/ZT_ViewMan.h"

#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/ZT_RootView.h"
#include "ZT_View/ZT_ViewControl.h"
#include "ZT_View/ZT_ViewInstanceRecord.h"
#include "ZT_View/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <cstring>

namespace {

// Fixed size of each copied menu text; longer texts are cut to 63 characters.
constexpr size_t kOwnedTextBytes = 64;

// The copy comes from the tracked allocator and must go back through trackedFree. Its entry needs
// the kOwnedText flag, because nextMenuEntry() and endMenu() free only texts marked that way.
char* copyMenuText(const char* text) {
    auto* copy = static_cast<char*>(ZT_TRACKED_ALLOC(kOwnedTextBytes));
    std::snprintf(copy, kOwnedTextBytes, "%s", text != nullptr ? text : "");
    return copy;
}

}  // namespace

// --- Preferences ---

void ZT_ViewMan::loadPreferences() {
    // Held until the method returns, so both read attempts and both changes of the shared loading
    // flag happen under the file lock.
    std::lock_guard<std::mutex> lock(ZT_Preferences::fileMutex());
    ZT_Preferences::loading = true;
    const std::string file = ZT_Preferences::fileName(&m_description, false);
    // The older file name is tried only when the current one cannot be read. The result of that
    // second attempt is not looked at.
    if (!ZT_Preferences::readFile(file.c_str(), &m_description, *this)) {
        const std::string older = ZT_Preferences::fileName(&m_description, true);
        ZT_Preferences::readFile(older.c_str(), &m_description, *this);
    }
    ZT_Preferences::loading = false;
}

// The store belongs to the instance record, so the pointer is valid only as long as that record,
// and a change made through it is seen by every editor that shares the record.
ZT_PreferencesView* ZT_ViewMan::getPreferencesStore() {
    return getInstanceRecord()->preferences.get();
}

void ZT_ViewMan::setPreference(const char* group, const char* name, const char* value, int32_t key,
                               int32_t kind) {
    if (ZT_PreferencesView* store = getPreferencesStore())
        store->set(group, name, value, key, kind);
}

const char* ZT_ViewMan::getPreference(const char* group, const char* name) {
    ZT_PreferencesView* store = getPreferencesStore();
    return store != nullptr ? store->get(group, name) : nullptr;
}

const char* ZT_ViewMan::getOrCreatePreference(const char* group, const char* name, int32_t key,
                                              const char* defaultValue, int32_t flags) {
    // A stored value wins and is not overwritten. Otherwise the default is stored and read back,
    // so the caller receives the store's answer rather than its own pointer, and null when there
    // is no store.
    if (const char* value = getPreference(group, name)) return value;
    setPreference(group, name, defaultValue, key, 0);
    return getPreference(group, name);
}

// --- Menu model ---

void ZT_ViewMan::beginMenu(ZT_ViewControl* target, const vec2* position, int32_t value) {
    endMenu();  // a model left open is freed first
    // Starts as true so that a separator at the very top of the menu is dropped like a doubled
    // one.
    m_lastMenuEntryWasSeparator = true;
    m_menuControl = target;
    m_menuPosition = position != nullptr ? *position : vec2{0, 0};
    m_menuItemCount = 0;
    m_subMenuCount = 0;
    // Entry 0 stands for the menu itself. Its text is a literal without kOwnedText, so endMenu()
    // does not try to free it.
    m_menuItems[0] = {"MainMenu", ZT_MenuItem::kSubMenu, value, nullptr, nullptr};
    m_menuOpen = true;
}

// The item count is also the index of the last entry, because entry 0 is not counted. An index
// equal to the count is therefore valid.
ZT_MenuItem* ZT_ViewMan::getMenuItem(int32_t index) {
    return index >= 0 && index <= m_menuItemCount ? &m_menuItems[index] : nullptr;
}

// Makes room for one entry and leaves m_menuItemCount at its index; the caller then fills that
// slot. Entry 0 takes part of the capacity, so a capacity of 4 would leave indices 1 to 3, and a
// fourth item would replace the one at 3.
int32_t ZT_ViewMan::nextMenuEntry() {
    if (m_menuItemCount + 1 >= kMenuCapacity) {
        // The last entry is reused (its owned text freed first).
        ZT_STD::printv("WARNING: more than max MenuItems!");
        m_menuItemCount = kMenuCapacity - 1;
        ZT_MenuItem& reused = m_menuItems[m_menuItemCount];
        if ((reused.flags & ZT_MenuItem::kOwnedText) != 0)
            ZT_STD::trackedFree(const_cast<char*>(reused.text));
        // Clears the flags as well, so that the text freed above is not freed again by endMenu().
        reused = {};
    } else {
        ++m_menuItemCount;
    }
    return m_menuItemCount;
}

int32_t ZT_ViewMan::addMenuItem(int32_t menu, int32_t id, const char* text, ZT_Graphic* icon,
                                uint32_t flags, void* data) {
    const bool separator = (flags & ZT_MenuItem::kSeparator) != 0;
    // A separator that would lead the menu or follow another one is dropped. The result 0 cannot
    // be mistaken for an entry, since added items start at index 1.
    if (separator && m_lastMenuEntryWasSeparator) return 0;
    m_lastMenuEntryWasSeparator = separator;
    nextMenuEntry();
    if ((flags & ZT_MenuItem::kOwnedText) != 0) text = copyMenuText(text);
    // The low byte of the flags carries the number of the menu that the entry belongs to. It is
    // combined by or, so the caller's flags have to leave that byte clear.
    m_menuItems[m_menuItemCount] = {text, flags | static_cast<uint32_t>(menu & 0xFF), id, data,
                                    icon};
    return m_menuItemCount;
}

// Uses up both a menu entry and a submenu number, and returns the number, not the entry index.
// Pass it as `menu` to put items into the submenu. Past the limit, further submenus share the last
// number.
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
    if (control == nullptr) return false;
    const vec2 point = position != nullptr ? *position : vec2{0, 0};
    // An item marked for the selection goes to all selected controls, but only if the clicked
    // control is itself selected.
    if (control->isInSelection() && item != nullptr &&
        (item->flags & ZT_MenuItem::kToSelection) != 0) {
        bool taken = false;
        // The command stands before the || so that each selected control receives it even after
        // another has taken it. The next link is read after the command, so a command must not
        // destroy its own control.
        for (ZT_ViewControl* c = getFirstSelected(); c != nullptr; c = c->getNextSelected())
            taken = c->menuCommand(point, value, index, item) || taken;
        if (taken) return true;
    }
    // Reached for ordinary items and also when no selected control took the command.
    return control->menuCommand(point, value, index, item);
}

void ZT_ViewMan::endMenu() {
    if (m_menuItems == nullptr) return;
    // Runs up to and including the count, as that is the last used index. Clearing text and flags
    // makes a second call harmless, which matters because beginMenu() always calls this first.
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
}

// --- Text input ---

void ZT_ViewMan::openTextInput(ZT_ViewControl* client, int32_t size, char* buffer, void* data,
                               bool multiLine) {
    // The pointers are kept as given, so client, buffer and data have to stay valid until
    // abortTextInput() clears them.
    m_textInputClient = client;
    m_textInputSize = size;
    m_textInputBuffer = buffer;
    m_textInputUserData = data;
    ++m_openTextInputCount;
}

void ZT_ViewMan::openInlineTextInput(ZT_ViewControl* client, int32_t size, char* buffer,
                                     void* data) {
    // One inline input at a time: a further request is ignored until abortTextInput() resets the
    // flag.
    if (m_inlineTextInput != 0) return;
    m_inlineTextInput = 1;
    openTextInput(client, size, buffer, data, false);
}

void ZT_ViewMan::abortTextInput(bool cancelled) {
    m_inlineTextInput = 0;
    ZT_STD::printv("ZT_ViewMan::abortTextInput()");
    // The client is told while the request is still stored. It must not open a new input from
    // inside this message, because the lines below would clear it again.
    if (m_textInputClient != nullptr)
        m_textInputClient->receiveMessage(this, ZT_ViewMessage_TextInputEnded, cancelled ? 1 : 0,
                                          m_textInputUserData);
    m_textInputClient = nullptr;
    m_textInputSize = 0;
    m_textInputUserData = nullptr;
    m_textInputBuffer = nullptr;
    m_eventBusy = false;
    // The check keeps the count from going negative when nothing is open.
    if (m_openTextInputCount > 0) --m_openTextInputCount;
    ZT_STD::printv("ZT_ViewMan::abortTextInput called");
}

// --- Scripts and the GUI editor's root ---

void ZT_ViewMan::loadSetup(const std::string& path, int32_t editable, const char* parentName) {
    ZT_STD::printv("NOTE: GUI scripts are not read yet, '%s' left unread", path.c_str());
}

void ZT_ViewMan::showInstallationErrorPane(const char* message, int32_t centre) {
    ZT_STD::printv("%s", message != nullptr ? message : "");
}

void ZT_ViewMan::createEditorRoot() {
    flushUndoHistory();
    delete[] m_topLayerControls;
    delete[] m_topLayerData;
    m_topLayerControls = nullptr;
    m_topLayerData = nullptr;
    // The focus control may belong to the tree deleted below, so the pointer is dropped before it
    // could dangle.
    m_focusControl = nullptr;
    if (m_editorRoot != nullptr) {
        ZT_ViewControl* old = m_editorRoot;
        old->unlink();
        delete old;  // the script's controls with it
        m_editorRoot = nullptr;
    }
    for (ZT_displayInfo& info : m_displayInfo) info.object = nullptr;
    if (m_editRootControl == nullptr) return;
    const ZT_Rect& area = m_editRootControl->getBounds();
    // Takes only the size and starts at 0, 0, so the new root covers its parent: an area of 800 by
    // 600 at 10, 20 gives 0, 0, 800, 600.
    const ZT_Rect bounds = {0.0f, 0.0f, area.w, area.h};
    auto* root = new ZT_RootView(this, &bounds);
    m_editorRoot = root;
    m_editRootControl->addControl(root, ZT_ViewControl::kAllLayers, true);
    // To the front of editRootControl's children; the others keep their order.
    if (m_editRootControl->getFirstChildControl() != root) {
        root->unlink();
        root->insertAsFirstChild(m_editRootControl);
    }
    // The chains are rebuilt last, once the new root has its final place in the tree.
    updateTimerChain();
    updateDisplayChain();
}
