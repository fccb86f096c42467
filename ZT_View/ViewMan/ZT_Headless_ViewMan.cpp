/*
 * Runs the view manager without a visible window: an offscreen Cairo context takes the window's
 * place, and user input comes from queues filled in advance. Each menu or text input that opens
 * takes the oldest queued answer and is finished before the call returns, so answers must be
 * queued beforehand and in the order of use.
 */
#include "ZT_View/ViewMan/ZT_Headless_ViewMan.h"

#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/Graphics/ZT_ImageFolderScan.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstring>

namespace {

// The longest start of `text` that fits in `bytes` bytes without cutting
// a UTF-8 sequence.
size_t utf8Prefix(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text.size();
    // The text is longer than the limit, so text[n] exists. If it is a continuation byte, the cut
    // would split a character and moves back to its lead byte. Example: "aé" has 3 bytes; a limit
    // of 2 lands on the second byte of "é" and returns 1.
    size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

ZT_Headless_ViewMan::ZT_Headless_ViewMan(ZT_View_Interface* viewInterface,
                                         const ZT_ProcessDescription* description)
    : ZT_ViewMan(viewInterface, nullptr, nullptr),
      m_window(std::make_unique<ZT_Cairo_Context>(ZT_Cairo_Context::Kind::Offscreen)) {
    m_window->setName("HeadlessView");
    if (description != nullptr) setProcessDescription(description);
}

ZT_Headless_ViewMan::~ZT_Headless_ViewMan() {
    // Our window goes with us: the tear-down runs while it still exists.
    beforeDelete();
}

void ZT_Headless_ViewMan::setUpGUI(const std::string& dataFolder) {
    registerDataFolders(dataFolder);
    ZT_Rect host = {0, 0, 2048, 1024};
    // The host rectangle is passed by address, and its size is read only afterwards, along with
    // the GUI scale, to size the window.
    initialize(&host);
    m_window->setScaleFactor(getGuiScale(), static_cast<int>(host.w), static_cast<int>(host.h));
}

int32_t ZT_Headless_ViewMan::getViewWidth() {
    return m_window->getPixelWidth();
}

int32_t ZT_Headless_ViewMan::getViewHeight() {
    return m_window->getPixelHeight();
}

// The caller owns the returned context; a stack folder, for example, keeps it in a unique_ptr.
ZT_Context* ZT_Headless_ViewMan::createGraphicsContext(int32_t width, int32_t height) {
    auto* context = new ZT_Cairo_Context(ZT_Cairo_Context::Kind::Offscreen);
    context->setSize(width, height);
    return context;
}

void ZT_Headless_ViewMan::loadImageFolder(const std::string& folder, int32_t flag) {
    ZT_scanImageFolder(*this, folder, 0);
}

void ZT_Headless_ViewMan::loadMultiFrameGraphics(const std::string& folder, int32_t pathId) {
    ZT_scanImageFolder(*this, folder, pathId);
}

// --- Menus ---

void ZT_Headless_ViewMan::answerMenuWith(const std::string& title) {
    m_menuAnswers.push_back({0, title});
}

void ZT_Headless_ViewMan::answerMenuWithIndex(int32_t index) {
    m_menuAnswers.push_back({index, {}});
}

void ZT_Headless_ViewMan::answerMenuWithNothing() {
    // Index 0 with an empty title selects no item, since items count from 1 and an empty title is
    // not searched for.
    m_menuAnswers.push_back({0, {}});
}

int32_t ZT_Headless_ViewMan::showPopupMenu(int32_t reserved, int32_t indexUnderMouse) {
    std::vector<std::string> shown;
    for (int32_t i = 1; i <= getMenuItemCount(); ++i) {
        const ZT_MenuItem* item = getMenuItem(i);
        shown.push_back(item->text != nullptr ? item->text : "");
    }
    // The texts are recorded as copies, so they remain available after endMenu.
    m_shownMenus.push_back(shown);

    MenuAnswer answer;
    if (!m_menuAnswers.empty()) {
        answer = m_menuAnswers.front();
        // Removed before the item is dispatched, so a menu opened by the handler gets the next
        // answer and not this one again.
        m_menuAnswers.pop_front();
    }
    int32_t chosen = answer.index;
    // A title picks the first item with exactly that text; later duplicates are not reached. If
    // nothing matches, chosen stays 0.
    if (!answer.title.empty())
        for (int32_t i = 1; i <= getMenuItemCount() && chosen == 0; ++i)
            if (shown[static_cast<size_t>(i - 1)] == answer.title) chosen = i;
    if (chosen < 0 || chosen > getMenuItemCount()) chosen = 0;

    ZT_MenuItem* item = chosen > 0 ? getMenuItem(chosen) : nullptr;
    const vec2 position = getMenuPosition();
    // Dispatched even when nothing was chosen, with index 0 and a null item, so the control also
    // learns of a dismissed menu.
    const bool taken =
        dispatchMenuItem(getMenuControl(), &position, getMenuItem(0)->id, chosen, item);
    if (item != nullptr && !taken) ZT_STD::printv("Control doesn't want to handle Menu :-(");
    endMenu();
    return 0;
}

// --- Text input ---

void ZT_Headless_ViewMan::answerTextInputWith(const std::string& text) {
    m_textAnswers.push_back({false, text});
}

void ZT_Headless_ViewMan::answerTextInputWithCancel() {
    m_textAnswers.push_back({true, {}});
}

void ZT_Headless_ViewMan::openTextInput(ZT_ViewControl* client, int32_t size, char* buffer,
                                        void* data, bool multiLine) {
    ZT_ViewMan::openTextInput(client, size, buffer, data, multiLine);
    TextAnswer answer;
    if (!m_textAnswers.empty()) {
        answer = m_textAnswers.front();
        m_textAnswers.pop_front();
    }
    if (!answer.cancel && buffer != nullptr && size > 0) {
        // size includes the terminator: a buffer of 8 takes at most 7 bytes of text. On cancel the
        // buffer is left as it was.
        const size_t n = utf8Prefix(answer.text, static_cast<size_t>(size) - 1);
        std::memcpy(buffer, answer.text.data(), n);
        buffer[n] = '\0';
    }
    // Closes the input that the base call opened, once the buffer is filled, and passes on whether
    // it was cancelled.
    abortTextInput(answer.cancel);
}

// --- Clipboard ---

bool ZT_Headless_ViewMan::copyToClipboard(const char* text) {
    // The text is kept in a member only, and null is stored as an empty text.
    m_clipboard = text != nullptr ? text : "";
    return true;
}
