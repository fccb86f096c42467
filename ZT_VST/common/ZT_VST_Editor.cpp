/*
 * Builds, opens, serves and takes down the plug-in's editor window for a VST 2 host. getRect and
 * open both go through buildEditor, so an editor built just to learn its size is reused by the
 * opening that follows. m_isOpen separates a built editor from an open one: it gates idle,
 * getViewInterface and the calls that tell the effect of a closing. tearDownEditor undoes a build
 * in either state, and the view interface stays for the next one.
 */
#include "ZT_VST/common/ZT_VST_Editor.h"

#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_PlatformWindow.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_VST/common/ZT_VST_View_Interface.h"
#include "ZT_VST/common/ZT_VST_base.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdio>
#include <cstring>
#include <exception>

using namespace ZT_VST2;

ZT_VST_Editor::ZT_VST_Editor(ZT_VST_base* effect) : AEffEditor(effect), m_effect(effect) {}

// close also drops an editor that was built but not opened; the effect must still be alive, since
// closing an open editor calls it.
ZT_VST_Editor::~ZT_VST_Editor() {
    close();
}

ZT_VST_base* ZT_VST_Editor::getVSTBase() const {
    return m_effect;
}

ZT_VST_View_Interface* ZT_VST_Editor::getViewInterface() const {
    return m_isOpen ? m_viewInterface.get() : nullptr;
}

bool ZT_VST_Editor::getRect(ERect** rect) {
    // Closed: the size the editor will have, the script's at the GUI scale
    // the patch holds now. The first question builds the editor to learn
    // the script's size.
    if (!m_isOpen) {
        // After a failed build m_sizeKnown stays false, so the next question tries again; the size
        // given meanwhile is whatever the effect reports.
        if (!m_sizeKnown) {
            try {
                buildEditor();
            } catch (const std::exception& e) {
                ZT_STD::printv("ERROR: ZT_VST_Editor::getRect: the editor could not be built: %s",
                               e.what());
                tearDownEditor();
            }
        }
        m_rect.top = m_rect.left = 0;
        m_rect.right = static_cast<int16>(m_effect->getSizedWidth());
        m_rect.bottom = static_cast<int16>(m_effect->getSizedHeight());
    }
    *rect = &m_rect;
    return true;
}

// An exception can leave m_viewMan set on a half-built editor, so a caller that catches one must
// call tearDownEditor.
void ZT_VST_Editor::buildEditor() {
    ZT_AudioMan* engine = m_effect->getAudioMan();
    if (engine == nullptr) return;
    const float scale = m_effect->currentGuiScale();
    // An exact comparison will do, as m_builtAtScale is a stored copy of an earlier answer. An
    // editor built at 1.0 for getRect is rebuilt by open if the patch has gone to 1.5 since.
    if (m_viewMan != nullptr && m_builtAtScale == scale) return;
    tearDownEditor();
    ZT_ProcessDescription description;
    // A bytewise copy, which is valid only while ZT_ProcessDescription stays trivially copyable.
    std::memcpy(&description, engine->getProcessDescription(), sizeof description);
    if (!m_viewInterface) m_viewInterface = std::make_unique<ZT_VST_View_Interface>(this);
    // The value controls live above the editor core; their types are
    // filled into the registry before the first script is read.
    ZT_ControlFactories::provideControlFactories();
    m_nativeView = std::make_unique<ZT_Pulsemire_X11View>();
    m_viewMan = new ZT_X11_ViewMan(m_viewInterface.get(), nullptr, this, m_nativeView.get());
    m_nativeView->setViewMan(m_viewMan, false);
    m_viewMan->setProcessDescription(&description);
    ZT_STD::printv("Before ViewMan->initialize()");
    ZT_Rect rect = {0, 0, 1300, 700};
    m_viewMan->setUpGUI(&description, &rect);
    ZT_STD::printv("After ViewMan->initialize()");
    // The image loader waits for the first load of the preset lists; an
    // editor that keeps none lets it start at once.
    if (m_viewInterface->getNumModulePresetLists() == 0) m_viewMan->setImagesMayLoad(true);
    m_builtAtScale = scale;
    // Without a root control the size stays unknown, and the effect keeps the one it had.
    if (const ZT_ViewControl* root = m_viewMan->getRootControl()) {
        const ZT_Rect& unscaled = root->getBounds();
        m_effect->setEditorSize(static_cast<int32_t>(unscaled.w), static_cast<int32_t>(unscaled.h));
        m_sizeKnown = true;
    }
}

// The order matters: the native view lets go of the manager before the manager is deleted, and the
// view itself goes last because the manager was built with a raw pointer to it. Each step tests
// for null, so calling this twice, or after a partial build, does no harm.
void ZT_VST_Editor::tearDownEditor() {
    if (m_nativeView) m_nativeView->setViewMan(nullptr, false);
    if (m_viewMan != nullptr) {
        m_viewInterface->clearModulePresetLists();
        // The destructor runs the tear-down (beforeDelete).
        delete m_viewMan;
        m_viewMan = nullptr;
    }
    m_nativeView.reset();
}

// Opening an open editor closes it first. Exceptions end here and become false, so none passes
// into the host.
bool ZT_VST_Editor::open(void* parent) {
    ZT_STD::printv("ZT_VST_Editor::open");
    if (m_effect->getAudioMan() == nullptr) return false;
    if (m_isOpen) close();
    try {
        return openEditor(parent);
    } catch (const std::exception& e) {
        ZT_STD::printv("ERROR: ZT_VST_Editor::open failed: %s", e.what());
    } catch (...) {
        ZT_STD::printv("ERROR: ZT_VST_Editor::open failed");
    }
    // Nothing half built stays.
    if (m_isOpen) {
        // Set when the failure came late in openEditor, after the editor was marked open; the
        // effect must then drop its pointer to the interface before the tear-down.
        m_isOpen = false;
        m_effect->setOpenViewInterface(nullptr);
        m_effect->editorClosed();
    }
    tearDownEditor();
    return false;
}

bool ZT_VST_Editor::openEditor(void* parent) {
    buildEditor();
    if (m_viewMan == nullptr) return false;
    // The interface outlives a closing, so a mark from the previous session could still be set.
    m_viewInterface->clearStateChangedByEditor();
    const ZT_Rect rect = {0, 0, m_nativeView->getFrameWidth(), m_nativeView->getFrameHeight()};
    // The child window carries its XEmbed information from the start and
    // maps itself.
    if (!m_nativeView->embed(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent)), rect))
        ZT_STD::printv("ZT_VST_Editor::open: no window, the editor stays hidden");
    m_viewMan->windowAttached();
    // Values the engine took while the editor waited for its window.
    m_viewMan->requestParameterRefresh();
    // From here on the interface's setSize reaches the host; sizes asked for during the build were
    // dropped because the editor did not count as open.
    m_isOpen = true;
    m_effect->setOpenViewInterface(m_viewInterface.get());
    m_effect->editorOpened();

    char program[ZT_VST_base::kProgramNameCapacity] = {};
    m_effect->getProgramName(program);
    // A program called "..." is treated as "initialize": the name is handed over directly instead
    // of being announced as a preset change.
    if (std::strcmp(program, "...") == 0) std::snprintf(program, sizeof program, "initialize");
    if (std::strcmp(program, "initialize") == 0) {
        m_viewInterface->externSetPresetName(program);
    } else {
        m_viewInterface->presentPresetChanged();
        m_viewMan->handlePresetNameChanged();
    }
    // setSize asks the host at once, and the next idle asks again through update with whatever
    // m_rect holds by then.
    m_resizePending = true;
    setSize(static_cast<int32_t>(rect.w), static_cast<int32_t>(rect.h));
    ZT_STD::printv("/ ZT_VST_Editor::open");
    return true;
}

void ZT_VST_Editor::close() {
    if (!m_isOpen) {
        tearDownEditor();  // one that getRect built and nobody opened
        return;
    }
    // Cleared before the tear-down, so a size request or an idle call arriving during it finds the
    // editor closed.
    m_isOpen = false;
    m_effect->setOpenViewInterface(nullptr);
    m_effect->editorClosed();
    tearDownEditor();
    ZT_STD::printv("closed editor.");
}

void ZT_VST_Editor::idle() {
    if (!m_isOpen) return;
    if (m_viewMan != nullptr) {
        m_viewMan->processEvents();
        m_viewMan->runDueTimers();
    }
    // The file-system event streams and the preset layer's timers.
    ZT_Platform::RunLoop::main().runDue();
    m_effect->editorTick();
    update();
    // Flushed last, after the events, timers and engine tick that may have drawn in this pass.
    if (m_nativeView)
        if (ZT_Platform::Window* window = m_nativeView->getWindow()) window->flush();
}

void ZT_VST_Editor::update() {
    if (!m_resizePending) return;
    // Cleared before the host is called, so an idle that the host runs from inside sizeWindow does
    // not ask again. A refusal is logged and not retried.
    m_resizePending = false;
    // The debug log, not the host's standard output.
    ZT_STD::printv("editVST->sizeWindow ( %d, %d );", m_rect.right, m_rect.bottom);
    if (!m_effect->sizeWindow(m_rect.right, m_rect.bottom)) ZT_STD::printv("resize failed!");
}

void ZT_VST_Editor::setSize(int32_t width, int32_t height) {
    // The rectangle changes before the host is asked: while the editor is open getRect answers
    // from m_rect, so a host that queries the size from inside sizeWindow gets the new one. ERect
    // holds 16-bit sides, which limits them to 32767.
    m_rect.right = static_cast<int16>(m_rect.left + width);
    m_rect.bottom = static_cast<int16>(m_rect.top + height);
    if (m_nativeView)
        ZT_STD::printv("pb.w %f, pb.h %f", static_cast<double>(m_nativeView->getFrameWidth()),
                       static_cast<double>(m_nativeView->getFrameHeight()));
    m_effect->sizeWindow(width, height);
}

int32_t ZT_VST_Editor::editorKey(int32_t virtualKey, int32_t character) {
    // Tested before the table: virtual key 60 with character 'a' gives 'a', while virtual key 0
    // with the same character falls to the default and gives NoCode.
    if (virtualKey >= 58) return character;
    switch (virtualKey) {
        case VKEY_RETURN:
            return ZT_Key::Return;
        case VKEY_ESCAPE:
            return ZT_Key::Escape;
        case VKEY_LEFT:
            return ZT_Key::Left;
        case VKEY_UP:
            return ZT_Key::Up;
        case VKEY_RIGHT:
            return ZT_Key::Right;
        case VKEY_DOWN:
            return ZT_Key::Down;
        case VKEY_DELETE:
            return ZT_Key::Delete;
        case VKEY_F1:
            return 'g';
        case VKEY_F2:
            return 'c';
        case VKEY_F3:
            return 's';
        case VKEY_F4:
            return 'i';
        case VKEY_F5:
            return 'h';
        default:
            return ZT_Key::NoCode;
    }
}

bool ZT_VST_Editor::handleKeyEvent(int32_t key, uint32_t modifierFlags) {
    if (m_viewMan == nullptr) return false;
    // Each platform bit is translated by itself, so they combine: 0x1200 (bits 9 and 12) becomes
    // Shift and Control, and other bits are dropped.
    uint32_t mask = 0;
    if (modifierFlags & (1u << 9)) mask |= ZT_Modifier::Shift;
    if (modifierFlags & (1u << 12)) mask |= ZT_Modifier::Control;
    if (modifierFlags & (1u << 11)) mask |= ZT_Modifier::Option;
    if (modifierFlags & (1u << 8)) mask |= ZT_Modifier::Command;
    ZT_STD::printv("ZT_VST_Editor::handleKeyEvent %d", key);
    return m_viewMan->handleKeyEvent(key, mask);
}

bool ZT_VST_Editor::onKeyDown(VstKeyCode& code) {
    const int32_t key = editorKey(code.virt, code.character);
    // NoCode never reaches the view manager, and keys from this path carry no modifiers. Returning
    // false leaves the key to the host.
    if (key != ZT_Key::NoCode && handleKeyEvent(key, 0)) {
        ZT_STD::printv("key handled by Vorn plugin");
        return true;
    }
    ZT_STD::printv(
        "Vorn plugin doesn't use key, returns false (VST) or jumps to default key handler "
        "(WindowProc)");
    return false;
}
