// ZT_Headless_ViewMan: the platform view manager without a window. It
// paints into an offscreen context of the platform's (ZT_Cairo_Context:
// the renderer's RGBA pixels of the view at the GUI scale, with text),
// keeps the clipboard in memory, and answers menus and text input from a
// script of answers given beforehand. Tests drive editors
// with it, and the screenshot tool renders skins with it.
//
// It plays the platform view's part too: setUpGUI registers the folders
// and initializes, the owner ticks timerUpdate, and the destructor runs
// beforeDelete when the owner did not.
//
// Thread contract: main thread, like every view manager.
#pragma once

#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class ZT_Headless_ViewMan : public ZT_ViewMan {
public:
    // Copies the description when given.
    explicit ZT_Headless_ViewMan(ZT_View_Interface* viewInterface,
                                 const ZT_ProcessDescription* description = nullptr);
    ~ZT_Headless_ViewMan() override;

    // The platform set-up: the folders "Scripts", "Images" and "Fonts" of
    // `dataFolder` (created when missing) become paths 3 to 5, then
    // initialize with (0, 0, 2048, 1024), and the view takes the size
    // initialize returns. An empty folder logs "ERROR(setUpGUI): could not
    // create pathes." and registers no path.
    void setUpGUI(const std::string& dataFolder);
    // The view's size in pixels.
    int32_t getViewWidth();
    int32_t getViewHeight();

    ZT_Context* getGraphicsContext() override { return m_window.get(); }
    ZT_Context* createGraphicsContext(int32_t width, int32_t height) override;
    // The images of the folder and its sub-folders (ZT_ImageFolderScan.h).
    void loadImageFolder(const std::string& folder, int32_t flag) override;
    void loadMultiFrameGraphics(const std::string& folder, int32_t pathId) override;

    // --- Menus: each shown menu takes the next scripted answer ---
    // Choose the entry whose text is `title` (the first match).
    void answerMenuWith(const std::string& title);
    // Choose entry `index` of the model.
    void answerMenuWithIndex(int32_t index);
    // Close the menu without a choice (also the answer when none is left).
    void answerMenuWithNothing();
    // The texts of the entries of every menu shown so far, in order.
    const std::vector<std::vector<std::string>>& getShownMenus() const { return m_shownMenus; }
    int32_t showPopupMenu(int32_t reserved, int32_t indexUnderMouse) override;

    // --- Text input: each request takes the next scripted answer ---
    void answerTextInputWith(const std::string& text);
    // Cancel (also the answer when none is left).
    void answerTextInputWithCancel();
    void openTextInput(ZT_ViewControl* client, int32_t size, char* buffer, void* data,
                       bool multiLine) override;

    // --- Clipboard ---
    bool copyToClipboard(const char* text) override;
    std::string pasteFromClipboard() override { return m_clipboard; }

private:
    struct MenuAnswer {
        int32_t index = 0;  // 0: nothing
        std::string title;  // when not empty: choose by text
    };
    struct TextAnswer {
        bool cancel = true;
        std::string text;
    };
    std::unique_ptr<ZT_Context> m_window;
    std::deque<MenuAnswer> m_menuAnswers;
    std::deque<TextAnswer> m_textAnswers;
    std::vector<std::vector<std::string>> m_shownMenus;
    std::string m_clipboard;
};
