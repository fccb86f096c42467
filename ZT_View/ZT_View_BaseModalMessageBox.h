// The in-editor modal message boxes: a question or a notice drawn with the
// editor's own controls. When its turn comes (the frame timer shows one
// queued box at a time, ZT_ViewMan::showModalMessageBox) a box parses its
// layout script into the blocker pane, a translucent pane over the whole
// editor ("ModalMessageBlockerPane", top-layer level 40, made once per
// editor by ZT_ViewMan::createModalBlockerPane), fills in its texts, shows
// itself centred and waits for one of its buttons, whose editor actions
// ('mmCC' confirm, 'mmAC' abort, 'mmDC' disagree; ZT_ViewMan::performAction)
// answer it and close it.
//
// Three layouts exist (ZT_ModalMessageBoxOptions): one button (OK), two
// (Cancel, OK) and three (Abort, No, Yes). The controls belong to the
// editor's tree; a box only points at them.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ZT_View_IModalMessageBox.h"

#include <string>

class ZT_ViewControl;
class ZT_ViewMan;

struct ZT_ModalMessageBoxOptions {
    bool hasAbortButton;
    bool hasDisagreeButton;
    const char* script;
};

extern const ZT_ModalMessageBoxOptions modalBoxOptionsOk;
extern const ZT_ModalMessageBoxOptions modalBoxOptionsCancelOk;
extern const ZT_ModalMessageBoxOptions modalBoxOptionsAbortNoYes;

class ZT_View_BaseModalMessageBox : public ZT_View_IModalMessageBox {
public:
    ZT_View_BaseModalMessageBox(const char* headline, const char* message, const char* confirm,
                                const ZT_ModalMessageBoxOptions* options, ZT_ViewMan* viewMan);
    ~ZT_View_BaseModalMessageBox() override = default;

    virtual std::string getHeadline() { return m_headlineText; }
    virtual std::string getMessage() { return m_messageText; }
    virtual std::string getConfirmLabel() { return m_confirmText; }
    virtual std::string getAbortLabel() { return "Cancel"; }
    virtual std::string getDisagreeLabel() { return "No"; }
    // The box pane centred in the blocker, its controls and the blocker
    // shown, the blocker in front of the other top-layer controls.
    void show() override;
    virtual void hide();
    // Builds the box in the blocker pane and binds its controls; false
    // (each missing one logged) when any is missing.
    bool init() override;
    void onAbortButtonClicked() override { m_done = true; }
    void close() override;
    virtual const char* getScript() { return m_options->script; }
    bool isDone() override { return m_done; }

    const ZT_ModalMessageBoxOptions* getOptions() const { return m_options; }
    ZT_ViewControl* getBoxPane() const { return m_boxPane; }
    ZT_ViewControl* getBlockerPane() const { return m_blockerPane; }

protected:
    // The control of that name under the editor's root, or null (logged).
    ZT_ViewControl* find(const char* name, bool& complete);

    const ZT_ModalMessageBoxOptions* m_options;
    std::string m_headlineText, m_messageText, m_confirmText;
    ZT_ViewMan* m_viewMan;
    bool m_done = false;
    ZT_ViewControl* m_blockerPane = nullptr;
    ZT_ViewControl* m_boxPane = nullptr;
    ZT_ViewControl* m_abortButton = nullptr;
    ZT_ViewControl* m_confirmButton = nullptr;
    ZT_ViewControl* m_disagreeButton = nullptr;
    ZT_ViewControl* m_abortLabel = nullptr;
    ZT_ViewControl* m_confirmLabel = nullptr;
    ZT_ViewControl* m_disagreeLabel = nullptr;
    ZT_ViewControl* m_headlineLabel = nullptr;
    ZT_ViewControl* m_messageLabel = nullptr;
};

// A notice with one "OK" button; every answer closes it (logged).
class ZT_View_SimpleMessageBox : public ZT_View_BaseModalMessageBox {
public:
    ZT_View_SimpleMessageBox(ZT_ViewMan* viewMan, const char* headline, const char* message);
    void onConfirmButtonClicked() override;
    void onAbortButtonClicked() override;
    void onDisagreeButtonClicked() override;
};

// "Base Latency Reset" (COM_LATENCY_EMERGENCY).
class ZT_View_BaseLatencyEmergencyMessageBox : public ZT_View_SimpleMessageBox {
public:
    using ZT_View_SimpleMessageBox::ZT_View_SimpleMessageBox;
};

// "File Missing" (COM_WAVETABLE_MISSING): the message names the file; it
// is formatted into 1024 bytes, the file name cut where it would not fit.
class ZT_View_WavetableFileMissingMessageBox : public ZT_View_SimpleMessageBox {
public:
    static constexpr size_t kMessageBytes = 1024;
    ZT_View_WavetableFileMissingMessageBox(ZT_ViewMan* viewMan, const char* headline,
                                           const char* fileName);
};
