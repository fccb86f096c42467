// ZT_VST_Editor: the VST 2.4 editor of one effect, on the layer's
// AEffEditor. effEditGetRect gives the editor's real size from the first
// question on: before the first opening the editor is built without a
// window to read its size from its GUI script (kept for the opening; the
// effect learns the unscaled size, ZT_VST_base::setEditorSize), and while
// closed the size is that times the GUI scale the patch holds now.
// effEditOpen takes the host's window (an X11 window id) and puts the
// editor (ZT_X11_ViewMan over a ZT_Pulsemire_X11View) into a child window
// of it, which maps itself (many hosts map nothing); effEditIdle serves it
// (its X events, the frame timer, the process's main run loop and, while
// it is open, the engine's housekeeping, which it takes over from the
// housekeeping thread); effEditClose takes it down. A GUI-scale change
// asks the host for the new size (audioMasterSizeWindow). A build that
// fails leaves no editor behind (logged; effEditOpen answers 0).
//
// Opening and closing change nothing a host saves and tell the host of no
// change: no automation, gesture or display update on the way (a host that
// hears one marks its session modified).
//
// Keys (effEditKeyDown) map by table: Return 13, Escape 27, the arrows 28
// to 31, Delete 8, F1 to F5 'g', 'c', 's', 'i', 'h'; virtual keys from 58
// on pass their character; anything else is not used.
//
// Thread contract: the host's main thread (every editor opcode runs under
// the effect's housekeeping lock, ZT_VST_base::dispatcher).
#pragma once

#include "Platform/VST2/ZT_Vst2Editor.h"

#include <memory>

class ZT_VST_base;
class ZT_VST_View_Interface;
class ZT_Pulsemire_X11View;
class ZT_X11_ViewMan;

class ZT_VST_Editor : public ZT_VST2::AEffEditor {
public:
    explicit ZT_VST_Editor(ZT_VST_base* effect);
    ~ZT_VST_Editor() override;

    ZT_VST_base* getVSTBase() const;
    bool getRect(ZT_VST2::ERect** rect) override;
    bool open(void* parent) override;
    void close() override;
    bool isOpen() override { return m_isOpen; }
    void idle() override;
    bool onKeyDown(ZT_VST2::VstKeyCode& key) override;

    // The editor's rectangle takes the size and the host is asked for it.
    void setSize(int32_t width, int32_t height);
    // The door while the editor is open, else null.
    ZT_VST_View_Interface* getViewInterface() const;
    ZT_X11_ViewMan* getViewMan() const { return m_viewMan; }
    // A resize asked at open goes to the host once more (a host that sized
    // its window before it embedded the editor may have missed the first).
    // No display refresh: audioMasterUpdateDisplay tells a host that the
    // program or the parameters changed, and opening the editor changed
    // neither (Ardour marked its session modified at each opening).
    void update();
    // The editor's key (ZT_EditorKeys.h) for a VST virtual key and
    // character (ZT_Key::NoCode: none).
    static int32_t editorKey(int32_t virtualKey, int32_t character);
    // The view manager's key handling with the platform modifier flags
    // (Shift bit 9, Control bit 12, Option bit 11, Command bit 8).
    bool handleKeyEvent(int32_t key, uint32_t modifierFlags);

private:
    // Builds the editor without a window unless one is built at the GUI
    // scale the patch holds now; learns its unscaled size.
    void buildEditor();
    void tearDownEditor();
    bool openEditor(void* parent);

    ZT_VST_base* m_effect;
    std::unique_ptr<ZT_VST_View_Interface> m_viewInterface;  // made by the first open
    std::unique_ptr<ZT_Pulsemire_X11View> m_nativeView;
    ZT_X11_ViewMan* m_viewMan = nullptr;  // owned while open
    ZT_VST2::ERect m_rect = {0, 0, 0, 0};
    bool m_isOpen = false;
    bool m_resizePending = false;
    bool m_sizeKnown = false;     // the effect has the script's size
    float m_builtAtScale = 0.0f;  // the GUI scale of the editor built
};
