// The VST3 editor inside a host: the product's processor in this process
// (and the built Pulsemire.vst3) opened by the in-tree host as a Linux host
// does, in its own X window under Xvfb, served by the host's run loop
// through the plug-in frame; real input from xdotool, the window read back
// with xprop and xwd.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Platform/VST3/Host/ZT_Vst3HostEditor.h"
#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_VST3/ZT_VST3_ViewInterface.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/ControlBase/ZT_ControlTypeInfo.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/Controls/Curves/ZT_View_GenericStep.h"
#include "ZT_View/Controls/Keyboard/ZT_View_Keyboard.h"
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/Tables/ZT_View_MidiAssignMenu.h"
#include "ZT_View/Presets/ZT_View_PresetSelector.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/HousekeepingTicks.h"
#include "tests/support/ProductVst3Host.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/XEmbedTestHost.h"
#include "tests/support/XTestSupport.h"
#include "tools/EditorShot/ZT_EditorShot.h"

#include <X11/Xlib.h>
#include <sqlite3.h>
#if ZT_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

using namespace ZT_Vst3;

namespace {

// A small GUI script of our own (colours only): the editor is 320 x 200.
const char* const kVst3EditorScript =
    "COLOUR name='back' rgba='20242cff'\n"
    "CONTROL type='Pane' name='Main' bounds='0 0 320 200' parent='root'\n"
    "PROPERTY control='Main' name='colours' id='0' value='back'\n";

// The product's processor hosted through the binary interface, with the
// product's data folder in a temporary home holding `script` (null: the
// product's own data).
struct Vst3EditorRig {
    explicit Vst3EditorRig(bool offerRunLoop = false, const char* script = kVst3EditorScript) {
        start(offerRunLoop);
        if (!host) return;
        const auto data = SFindDirectoryForProduct(
            ZT_FolderType::ProductData, ZT_FolderDomain::Local, engine().getProcessDescription(),
            ZT_FolderCreateMode::CreateIfMissing);
        EXPECT_TRUE(data);
        if (data && script != nullptr)
            ZT_Test::writeFile(*data / "Scripts" / "Pulsemire.txt", script);
        if (data && script == nullptr) ZT_Test::copyProductData(ZT_STAGED_PRODUCT_DATA, *data);
    }
    // The host quits and starts again in the same home: a new instance,
    // whose engine reads the user's files afresh.
    void restart(bool offerRunLoop = false) {
        host.reset();
        processor = nullptr;
        start(offerRunLoop);
    }
    void start(bool offerRunLoop) {
        std::string error;
        ZT_Test::HostedProductVst3 hosted =
            ZT_Test::hostProductVst3("Editor Host", offerRunLoop, error);
        host = std::move(hosted.host);
        processor = hosted.processor;
        EXPECT_TRUE(host) << error;
        if (!host) return;
        host->activateDefaultBuses();
        EXPECT_EQ(host->setupProcessing(48000.0, 256), kResultOk);
        EXPECT_EQ(host->start(), kResultOk);
    }
    ZT_AudioMan& engine() { return *processor->audioMan(); }
    std::unique_ptr<HostEditor> open(HostEditor::Style style = HostEditor::Style::XEmbed) {
        std::string error;
        auto editor = HostEditor::open(host->controller(), error, ZT_Test::xDisplay(), style);
        EXPECT_TRUE(editor) << error;
        return editor;
    }
    ZT_Test::ScopedHome home;  // HOME, XDG and the local domain in a temporary folder
    std::unique_ptr<HostInstance> host;
    ZT_VST3_Processor* processor = nullptr;
};

// The editor open with a test control on its main pane showing the first
// published float parameter, dragged by the pointer (a hundredth of the
// range per point down).
struct Vst3KnobEditor {
    Vst3KnobEditor() {
        if (!rig.host) return;
        ZT_AudioMan& e = rig.engine();
        const ZT_parameterModuleInfo* module = nullptr;
        for (int32_t i = 0; i < e.getNumParameters(true) && module == nullptr; ++i) {
            p = e.getParamInfo(i, true);
            if (p != nullptr && p->type == k_float && p->maxValue > p->minValue)
                module = e.getModuleInfo(p->moduleIndex);
        }
        if (module == nullptr) return;
        editor = rig.open();
        if (!editor) return;
        ZT_X11_ViewMan* vm = rig.processor->view()->viewMan();
        ZT_ViewControl* main = vm->getRootControl()->getFirstChildControl();
        const ZT_Rect bounds = {100, 50, 100, 100};
        knob = ZT_Test::TestControl::make(*vm, bounds);
        main->addControl(knob, ZT_ViewControl::kAllLayers, false);
        knob->setEditMode(false);  // made after the tree, which left edit mode then
        knob->connectParameter("Value", module->shortName, p->shortName, nullptr);
        knob->dragsValue = true;
        knob->dragStep = (p->maxValue - p->minValue) / 100.0f;
    }
    float at(double normalized) const {
        return p->minValue + static_cast<float>(normalized) * (p->maxValue - p->minValue);
    }
    Vst3EditorRig rig;
    const ZT_parameter* p = nullptr;
    std::unique_ptr<HostEditor> editor;
    ZT_Test::TestControl* knob = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- the view without a window

TEST(Vst3EditorView, AnswersTheHostsQuestionsBeforeItIsAttached) {
    Vst3EditorRig rig;
    ASSERT_TRUE(rig.host);
    IPlugView* a = rig.host->controller()->createView("editor");
    ASSERT_NE(a, nullptr);
    // While the host holds the view, no second one (never the same twice).
    EXPECT_EQ(rig.host->controller()->createView("editor"), nullptr);
    EXPECT_EQ(rig.host->controller()->createView("Editor"), nullptr);
    EXPECT_EQ(rig.processor->view()->refCount(), 2u) << "the host and the processor";
    EXPECT_EQ(rig.host->controller()->createView("other"), nullptr);

    const struct {
        const char* type;
        tresult answer;
    } types[] = {{"X11EmbedWindowID", kResultTrue},
                 {"NSView", kResultFalse},
                 {"HWND", kResultFalse},
                 {"", kResultFalse}};
    for (const auto& t : types) EXPECT_EQ(a->isPlatformTypeSupported(t.type), t.answer) << t.type;

    // The host-format preset: a program file of the engine's state, named
    // "init" while the editor keeps no preset list.
    int32_t length = 0;
    rig.engine().getStateInfo(&length, 0, nullptr);
    const std::vector<uint8_t> fxp = rig.processor->view()->createNativePreset();
    ASSERT_EQ(fxp.size(), size_t(60 + length));
    EXPECT_EQ(std::string(fxp.begin(), fxp.begin() + 4), "CcnK");
    EXPECT_EQ(std::string(fxp.begin() + 28, fxp.begin() + 33), std::string("init\0", 5));

    // The editor's real size from the first question (its script's), not
    // a default: a host opens its frame at the full size.
    ViewRect r = {};
    ASSERT_EQ(a->getSize(&r), kResultOk);
    EXPECT_EQ(std::vector<int32>({r.left, r.top, r.right, r.bottom}),
              std::vector<int32>({0, 0, 320, 200}));
    EXPECT_TRUE(rig.processor->view()->isEditorBuilt()) << "built without a window";
    ViewRect moved = {10, 20, 810, 620};
    ASSERT_EQ(a->onSize(&moved), kResultOk);
    ASSERT_EQ(a->getSize(&r), kResultOk);
    EXPECT_EQ(std::vector<int32>({r.left, r.top, r.right, r.bottom}),
              std::vector<int32>({10, 20, 810, 620}));
    EXPECT_EQ(a->canResize(), kResultFalse);
    ViewRect proposed = {0, 0, 333, 444};
    ASSERT_EQ(a->checkSizeConstraint(&proposed), kResultOk);
    EXPECT_EQ(proposed.right, 320) << "the editor's own size, not the host's";
    EXPECT_EQ(proposed.bottom, 200);

    // Released, the kept view is handed out again, as it was left.
    a->release();
    IPlugView* again = rig.host->controller()->createView("Editor");
    EXPECT_EQ(again, a);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->getSize(&r), kResultOk);
    EXPECT_EQ(r.right, 810);
    again->release();
}

TEST(Vst3EditorView, KeysAndModifiersFollowTheTable) {
    const struct {
        int16 code;
        int32_t key;
    } keys[] = {{KEY_LEFT, ZT_Key::Left},
                {KEY_RIGHT, ZT_Key::Right},
                {KEY_UP, ZT_Key::Up},
                {KEY_DOWN, ZT_Key::Down},
                {KEY_RETURN, ZT_Key::Return},
                {KEY_ESCAPE, ZT_Key::Escape},
                {KEY_SPACE, ' '},
                {KEY_F1, 'g'},
                {KEY_F5, 'h'},
                {129, '1'},
                {128, '0'},
                {0, ZT_Key::NoCode},
                {KEY_DELETE, ZT_Key::NoCode}};
    for (const auto& k : keys) EXPECT_EQ(ZT_VST3_ViewInterface::editorKey(k.code), k.key) << k.code;
    EXPECT_EQ(ZT_VST3_ViewInterface::editorModifiers(kShiftKey), uint32_t{ZT_Modifier::Shift});
    EXPECT_EQ(ZT_VST3_ViewInterface::editorModifiers(kControlKey), uint32_t{ZT_Modifier::Control});
    EXPECT_EQ(ZT_VST3_ViewInterface::editorModifiers(kAlternateKey), uint32_t{ZT_Modifier::Option});
    EXPECT_EQ(ZT_VST3_ViewInterface::editorModifiers(kCommandKey), uint32_t{ZT_Modifier::Command});
}

// ---------------------------------------------------------------- in a host window

TEST(Vst3EditorWindow, TheHostEmbedsOurChildAndRefusesOneWithoutXEmbedInfo) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xprop", "x11-utils");
    Vst3EditorRig rig;
    ASSERT_TRUE(rig.host);
    auto editor = rig.open();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->verdictOf(editor->child()), HostEditor::Verdict::Embedded);
    EXPECT_EQ(editor->xembedFlagsOf(editor->child()), 0) << "\"mapped\" clear: the host maps";
    EXPECT_EQ(editor->width(), 320);
    EXPECT_EQ(editor->height(), 200);
    EXPECT_GE(editor->frame().timerCount(), 1);
    EXPECT_GE(editor->frame().handlerCount(), 1) << "the X connection's descriptor";
    std::string xprop;
    ASSERT_EQ(
        ZT_Test::runTool({"xprop", "-id", std::to_string(editor->child()), "_XEMBED_INFO"}, &xprop),
        0);
    EXPECT_NE(xprop.find("_XEMBED_INFO(_XEMBED_INFO) = 0x0, 0x0"), std::string::npos) << xprop;

    // A child of somebody else's making without the property: refused.
    Display* other = XOpenDisplay(ZT_Test::xDisplay().c_str());
    ASSERT_NE(other, nullptr);
    const Window plain = XCreateSimpleWindow(other, editor->window(), 0, 0, 10, 10, 0, 0, 0);
    XSync(other, False);
    editor->run(0.5, [&] { return editor->verdictOf(plain) != HostEditor::Verdict::Unseen; });
    EXPECT_EQ(editor->verdictOf(plain), HostEditor::Verdict::Refused);
    XDestroyWindow(other, plain);
    XCloseDisplay(other);
}

TEST(Vst3EditorWindow, RemovedThenAttachedAgainBuildsANewEditor) {
    ZT_REQUIRE_XVFB();
    Vst3EditorRig rig;
    ASSERT_TRUE(rig.host);
    auto first = rig.open();
    ASSERT_TRUE(first);
    ZT_X11_ViewMan* before = rig.processor->view()->viewMan();
    ASSERT_NE(before, nullptr);
    first.reset();
    EXPECT_EQ(rig.processor->view()->viewMan(), nullptr);
    EXPECT_FALSE(rig.processor->view()->isAttached());
    auto second = rig.open();
    ASSERT_TRUE(second);
    EXPECT_NE(rig.processor->view()->viewMan(), nullptr);
    EXPECT_EQ(second->verdictOf(second->child()), HostEditor::Verdict::Embedded);
    ASSERT_FALSE(second->frame().resizes().empty()) << "the host frame is sized again";
    EXPECT_EQ(second->frame().resizes().back().right, 320);
}

// A host that hands over its window and maps nothing (Ardour, Qtractor)
// sees the editor: the child maps itself, at the size getSize gave before
// the first attached (the host made its window from it and never has to
// resize it), and the editor paints into it.
TEST(Vst3EditorWindow, AHostThatMapsNothingSeesTheEditorAtTheSizeGetSizeGave) {
    ZT_REQUIRE_XVFB();
    Vst3EditorRig rig;
    ASSERT_TRUE(rig.host);
    auto editor = rig.open(HostEditor::Style::Plain);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->width(), 320);
    EXPECT_EQ(editor->height(), 200);
    for (const ViewRect& asked : editor->frame().resizes())
        EXPECT_EQ(std::make_pair(asked.getWidth(), asked.getHeight()), std::make_pair(320, 200));
    editor->run(20.0, [&] { return editor->childViewable(); });
    ASSERT_TRUE(editor->childViewable()) << "nobody else maps it";
    int width = 0, height = 0;
    ASSERT_TRUE(editor->childSize(&width, &height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(320, 200));
    const ZT_Pulsemire_X11View* view = rig.processor->view()->nativeView();
    editor->run(20.0, [&] { return view->getPaintedRegionCount() > 0; });
    EXPECT_GT(view->getPaintedRegionCount(), 0u) << "painted into the window";
}

// While the editor is open a second createView is refused: attaching the
// same view to a second window would take the editor out of the first.
// The open editor stays where it is; closed, the view is handed out again.
TEST(Vst3EditorWindow, ASecondViewIsRefusedWhileTheEditorIsOpen) {
    ZT_REQUIRE_XVFB();
    Vst3EditorRig rig;
    ASSERT_TRUE(rig.host);
    auto first = rig.open(HostEditor::Style::Plain);
    ASSERT_TRUE(first);
    ZT_X11_ViewMan* open = rig.processor->view()->viewMan();
    const uint64_t child = first->child();
    std::string error;
    EXPECT_EQ(HostEditor::open(rig.host->controller(), error, ZT_Test::xDisplay()), nullptr);
    EXPECT_EQ(error, "the controller made no editor view");
    EXPECT_EQ(rig.processor->view()->viewMan(), open);
    EXPECT_EQ(rig.processor->view()->nativeView()->getWindow()->nativeId(), child);
    first->run(20.0, [&] { return first->childViewable(); });
    EXPECT_TRUE(first->childViewable()) << "the first window keeps the editor";
    first.reset();
    IPlugView* again = rig.host->controller()->createView("editor");
    ASSERT_NE(again, nullptr);
    again->release();
}

namespace {

ZT_ViewControl* vst3ThrowingControl(ZT_ViewMan*, const ZT_Rect*) {
    throw std::runtime_error("a control that cannot be made");
}

}  // namespace

// The view's calls at the wrong time or failing, each with its answer,
// under the processor's guard and housekeeping lock like its other
// main-thread entry points: nothing half done stays, nothing unwinds into
// the host, and a normal opening works afterwards.
TEST(Vst3EditorWindow, CallsAtTheWrongTimeOrFailingAreAnswered) {
    ZT_REQUIRE_XVFB();
    enum class Calls {
        RemovedFirst,
        GetSizeThenRemoved,
        OnSizeFirst,
        AttachedTwice,
        Attached,
        GetSize
    };
    const std::string throwing = std::string(kVst3EditorScript) +
                                 "CONTROL type='Vst3Throwing' name='T' bounds='0 0 10 10' "
                                 "parent='Main'\n";
    const struct {
        const char* what;
        Calls calls;
        bool throws;  // the script's set-up throws
        tresult answer;
        bool attachedAfter, builtAfter;
    } rows[] = {
        {"removed before attached", Calls::RemovedFirst, false, kResultOk, false, false},
        {"removed after getSize built the editor", Calls::GetSizeThenRemoved, false, kResultOk,
         false, false},
        {"onSize before attached", Calls::OnSizeFirst, false, kResultOk, false, false},
        {"attached twice", Calls::AttachedTwice, false, kResultFalse, true, true},
        {"attached with a script whose set-up throws", Calls::Attached, true, kInternalError, false,
         false},
        {"getSize with a script whose set-up throws", Calls::GetSize, true, kResultOk, false,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Vst3EditorRig rig(false, row.throws ? throwing.c_str() : kVst3EditorScript);
        ASSERT_TRUE(rig.host);
        if (row.throws) {
            ZT_ControlTypeInfo type = {};
            std::snprintf(type.name, sizeof type.name, "Vst3Throwing");
            type.factory = &vst3ThrowingControl;
            ZT_View_ControlsRegistrar::getInstance()->registerControlType(type);
        }
        ZT_Test::XEmbedTestHost window(ZT_Test::xDisplay(), 400, 300, false);
        ASSERT_TRUE(window.ok());
        void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(window.parent()));
        IPlugView* view = rig.host->controller()->createView("editor");
        ASSERT_NE(view, nullptr);
        ZT_VST3_ViewInterface* editor = rig.processor->view();
        ViewRect r = {};
        tresult answer = kResultFalse;
        switch (row.calls) {
            case Calls::RemovedFirst:
                answer = view->removed();
                break;
            case Calls::GetSizeThenRemoved:
                view->getSize(&r);
                EXPECT_TRUE(editor->isEditorBuilt());
                answer = view->removed();
                break;
            case Calls::OnSizeFirst:
                r = {0, 0, 640, 480};
                answer = view->onSize(&r);
                break;
            case Calls::AttachedTwice: {
                ASSERT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowID), kResultOk);
                ZT_X11_ViewMan* first = editor->viewMan();
                answer = view->attached(parent, kPlatformTypeX11EmbedWindowID);
                EXPECT_EQ(editor->viewMan(), first) << "the open editor stays";
                break;
            }
            case Calls::Attached:
                answer = view->attached(parent, kPlatformTypeX11EmbedWindowID);
                break;
            case Calls::GetSize:
                answer = view->getSize(&r);
                break;
        }
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(editor->isAttached(), row.attachedAfter);
        EXPECT_EQ(editor->isEditorBuilt(), row.builtAfter);
        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_FALSE(editor->isEditorBuilt());
        if (!row.throws) {
            // The usual opening, at the editor's own size.
            ASSERT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowID), kResultOk);
            EXPECT_EQ(editor->nativeView()->getFrameWidth(), 320.0f);
            EXPECT_EQ(editor->nativeView()->getFrameHeight(), 200.0f);
            EXPECT_EQ(view->removed(), kResultOk);
        }
        view->release();
    }
}

// The value controls live above the editor core: the front end fills
// their types in before the script is read, so a script's knob is made.
TEST(Vst3EditorWindow, AScriptsKnobIsMadeInTheHostsEditor) {
    ZT_REQUIRE_XVFB();
    const std::string script = std::string(kVst3EditorScript) +
                               "CONTROL type='Knob' name='Cutoff' bounds='20 20 48 48' "
                               "parent='Main'\n"
                               "PARAMETER control='Cutoff' port='Knob Value' module='Filt1' "
                               "parameter='Cutoff'\n";
    Vst3EditorRig rig(false, script.c_str());
    ASSERT_TRUE(rig.host);
    auto editor = rig.open();
    ASSERT_TRUE(editor);
    int knobs = 0;
    std::vector<ZT_ViewControl*> todo = {rig.processor->view()->viewMan()->getRootControl()};
    while (!todo.empty()) {
        ZT_ViewControl* c = todo.back();
        todo.pop_back();
        const char* type = c->getTypeName();
        if (type != nullptr && std::string(type) == "Knob") ++knobs;
        for (ZT_ViewControl* k = c->getFirstChildControl(); k != nullptr; k = k->getNextControl())
            todo.push_back(k);
    }
    EXPECT_EQ(knobs, 1) << "the script's knob is made";
}

TEST(Vst3EditorWindow, ContentScaleTwoDoublesThePixelSizeAsked) {
    ZT_REQUIRE_XVFB();
    Vst3EditorRig rig;
    ASSERT_TRUE(rig.host);
    auto editor = rig.open();
    ASSERT_TRUE(editor);
    auto scale = Ptr<IPlugViewContentScaleSupport>::query(editor->view());
    ASSERT_TRUE(scale);
    ASSERT_EQ(scale->setContentScaleFactor(2.0f), kResultOk);
    ASSERT_FALSE(editor->frame().resizes().empty());
    const ViewRect asked = editor->frame().resizes().back();
    EXPECT_EQ(asked.getWidth(), 640);
    EXPECT_EQ(asked.getHeight(), 400);
    EXPECT_EQ(editor->width(), 640);
    EXPECT_EQ(scale->setContentScaleFactor(0.0f), kInvalidArgument);
}

TEST(Vst3EditorWindow, ADragEditsTheEngineAndTellsTheHost) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    Vst3KnobEditor k;
    ASSERT_NE(k.knob, nullptr);
    Vst3EditorRig& rig = k.rig;
    const ZT_parameter* p = k.p;
    HostEditor* editor = k.editor.get();
    ZT_Test::TestControl* knob = k.knob;
    rig.host->handler().takeEdits();
    const std::string id = std::to_string(editor->child());
    std::thread pointer([&] {
        ZT_Test::runTool({"xdotool",   "mousemove", "--window", id,      "150",       "100",
                          "mousedown", "1",         "sleep",    "0.1",   "mousemove", "--window",
                          id,          "150",       "110",      "sleep", "0.1",       "mousemove",
                          "--window",  id,          "150",      "120",   "sleep",     "0.1",
                          "mouseup",   "1"});
    });
    bool ended = false;
    std::vector<HostComponentHandler::Edit> edits;
    editor->run(10.0, [&] {
        for (const auto& e : rig.host->handler().takeEdits()) edits.push_back(e);
        ended = !edits.empty() && edits.back().kind == HostComponentHandler::EditKind::End;
        return ended;
    });
    pointer.join();
    ASSERT_TRUE(ended) << edits.size() << " edits, " << knob->mouseUps << " releases";
    ASSERT_GE(edits.size(), 3u);
    const ParamID published = static_cast<ParamID>(p->publishedIndex);
    EXPECT_EQ(edits.front().kind, HostComponentHandler::EditKind::Begin);
    for (const auto& e : edits) EXPECT_EQ(e.id, published);
    const float value = rig.engine().getParameterValue(p->ParamID, false);
    const double normalized = (value - p->minValue) / (p->maxValue - p->minValue);
    const auto& last = edits[edits.size() - 2];
    ASSERT_EQ(last.kind, HostComponentHandler::EditKind::Perform);
    for (size_t i = 1; i + 1 < edits.size(); ++i) {
        EXPECT_GE(edits[i].value, 0.0);
        EXPECT_LE(edits[i].value, 1.0);
    }
    EXPECT_NEAR(last.value, normalized, 1e-6) << "the host hears what the engine kept";
    EXPECT_LT(value, p->defaultValue) << "dragged down";
    EXPECT_NEAR(knob->getValue(0), value, 1e-4);
}

// The product's editor in the host's window: a drag over the mapper's
// step editor draws a falling line into the steps; the state the host
// saves holds it, and a fresh instance that loads that state has the same
// block and shows it in its step editor.
TEST(Vst3EditorWindow, ADrawnStepSequenceIsInTheSavedStateAndComesBackAfterAReload) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    const auto stepBlock = [](ZT_AudioMan& e) {
        const auto* bytes = static_cast<const uint8_t*>(
            e.getParameterValueComplex(e.getParameterID("MMap1", "Stps")));
        return std::vector<uint8_t>(bytes, bytes + 512);
    };
    const auto stepEditor = [](Vst3EditorRig& rig) {
        ZT_X11_ViewMan* vm = rig.processor->view()->viewMan();
        return dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(vm->getRootControl(), "Mapper Step Editor"));
    };
    HostState saved;
    std::vector<uint8_t> drawn;
    {
        Vst3EditorRig rig(false, nullptr);
        ASSERT_TRUE(rig.host);
        auto editor = rig.open();
        ASSERT_TRUE(editor);
        editor->run(20.0, [&] { return editor->childViewable(); });
        ZT_ViewControl* steps = stepEditor(rig);
        ASSERT_NE(steps, nullptr);
        // The steps are on the editor's page of envelopes and effects.
        auto* pages = dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(rig.processor->view()->viewMan()->getRootControl(), "Pages"));
        ASSERT_NE(pages, nullptr);
        pages->setLayer(1);
        const std::vector<uint8_t> before = stepBlock(rig.engine());
        const float s = rig.processor->view()->viewMan()->getGuiScale();
        const ZT_Rect b = steps->getBounds();
        const auto px = [s](float v) { return std::to_string(static_cast<int>(v * s)); };
        const std::string id = std::to_string(editor->child());
        std::atomic<bool> done{false};
        std::thread pointer([&] {
            ZT_Test::runTool({"xdotool",
                              "mousemove",
                              "--window",
                              id,
                              px(b.x + 6),
                              px(b.y + 6),
                              "mousedown",
                              "1",
                              "sleep",
                              "0.1",
                              "mousemove",
                              "--window",
                              id,
                              px(b.x + b.w / 2),
                              px(b.y + b.h / 2),
                              "sleep",
                              "0.1",
                              "mousemove",
                              "--window",
                              id,
                              px(b.x + b.w - 6),
                              px(b.y + b.h - 6),
                              "sleep",
                              "0.1",
                              "mouseup",
                              "1"});
            done = true;
        });
        // Served until the tool is done and the release has reached the
        // editor with the drawn block.
        editor->run(30.0, [&] {
            return done.load() && !steps->isTracking() && stepBlock(rig.engine()) != before;
        });
        pointer.join();
        drawn = stepBlock(rig.engine());
        ASSERT_NE(drawn, before);
        float first = 0, last = 0;
        std::memcpy(&first, drawn.data(), 4);
        std::memcpy(&last, drawn.data() + 4 * 15, 4);
        EXPECT_GT(first, last) << "a falling line";
        editor.reset();
        ASSERT_EQ(rig.host->saveState(saved), kResultOk);
    }
    Vst3EditorRig fresh(false, nullptr);
    ASSERT_TRUE(fresh.host);
    ASSERT_NE(stepBlock(fresh.engine()), drawn);
    ASSERT_EQ(fresh.host->loadState(saved), kResultOk);
    EXPECT_EQ(stepBlock(fresh.engine()), drawn) << "the engine's block, byte for byte";
    auto editor = fresh.open();
    ASSERT_TRUE(editor);
    editor->run(20.0, [&] { return editor->childViewable(); });
    ZT_ViewControl* steps = stepEditor(fresh);
    ASSERT_NE(steps, nullptr);
    const auto* shown = static_cast<ZT_View_GenericStep*>(steps)->steps();
    EXPECT_EQ(std::memcmp(shown, drawn.data(), 512), 0) << "the step editor shows it";
}

TEST(Vst3EditorWindow, HostAutomationReachesTheControlOnTheNextTickOnTheMainThread) {
    ZT_REQUIRE_XVFB();
    Vst3KnobEditor k;
    ASSERT_NE(k.knob, nullptr);
    auto shows = [&](double normalized) {
        return std::fabs(k.knob->getValue(0) - k.at(normalized)) < 1e-3f;
    };
    // The controller side: setParamNormalized on the host's main thread.
    ASSERT_EQ(k.rig.host->controller()->setParamNormalized(k.p->publishedIndex, 0.25), kResultOk);
    k.editor->run(1.0, [&] { return shows(0.25); });
    EXPECT_TRUE(shows(0.25));

    // Inside a block on another thread: queued, shown by the editor's tick.
    k.rig.host->inputChanges().addChange(k.p->publishedIndex, 0, 0.75);
    std::thread audio([&] { EXPECT_EQ(k.rig.host->process(256), kResultOk); });
    audio.join();
    EXPECT_TRUE(shows(0.25)) << "nothing reaches the control from the audio thread";
    k.editor->run(1.0, [&] { return shows(0.75); });
    EXPECT_TRUE(shows(0.75));
}

// The engine's 50 ms housekeeping runs on the housekeeping thread, moves to
// the host's run loop while the editor is open and back when it closes:
// every tick on exactly one thread, none lost, none doubled.
TEST(Vst3EditorWindow, TheOpenEditorTakesTheHousekeepingOverWithoutGapOrDoubleTick) {
    ZT_REQUIRE_XVFB();
    Vst3EditorRig rig;
    ASSERT_TRUE(rig.host);
    std::mutex mutex;
    std::vector<std::pair<double, std::thread::id>> ticks;
    ZT_Platform::RunLoop* loop = rig.engine().getRunLoop();
    ASSERT_NE(loop, nullptr);
    // A probe on the engine's own loop with the engine timer's interval:
    // where and when the engine's housekeeping runs.
    const auto start = std::chrono::steady_clock::now();
    const auto probe = loop->addTimer(0.0, 0.05, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ticks.emplace_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            std::this_thread::get_id());
    });
    ZT_Test::waitForThreadTicks(mutex, ticks, 0, 3, std::this_thread::get_id());
    {
        auto editor = rig.open();
        ASSERT_TRUE(editor);
        // Open until the host's loop has run the housekeeping a few times.
        const auto mainThread = std::this_thread::get_id();
        editor->run(20.0,
                    [&] { return ZT_Test::housekeepingTicksOn(mutex, ticks, mainThread) >= 6; });
    }
    const size_t closedAt = ZT_Test::housekeepingTickCount(mutex, ticks);
    ZT_Test::waitForThreadTicks(mutex, ticks, closedAt, 3, std::this_thread::get_id());
    {
        // Removing the probe waits for a callback of it on the thread.
        loop->removeTimer(probe);
    }
    std::lock_guard<std::mutex> lock(mutex);
    ZT_Test::expectHousekeepingHandedOver(ticks, 0.05, std::this_thread::get_id());
}

// ---------------------------------------------------------------- the built module

// An instance of Pulsemire.vst3 as a host loads it (the instance keeps its
// module); none, with the reason, when either step fails.
std::unique_ptr<HostInstance> vst3BundleInstance(std::string& error) {
    auto module = HostModule::load(ZT_PULSEMIRE_BUNDLE, error);
    return module ? HostInstance::create(module, module->classes().front(), error) : nullptr;
}

// The host's loop for waitForWindowPicture: a second at a time, or until
// the comparisons are done.
std::function<void(const std::function<bool()>&)> serveVst3Editor(HostEditor& editor) {
    return [&editor](const std::function<bool()>& done) { editor.run(1.0, done); };
}

// Pulsemire.vst3 as a host loads it, its editor on a fixture data folder:
// a drag over it, then the window read with xwd equals what
// pulsemire-editor-shot paints of the same script and the default patch.
TEST(Vst3EditorBundle, TheBuiltModulesEditorShowsWhatTheScreenshotToolPaints) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xwd", "x11-apps");
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_REQUIRE_TOOL("compare", "imagemagick");
    ZT_Test::ScopedHome home;
    const std::string script =
        ZT_Test::readFile(ZT_Test::sourceDir() / "tests/tools/editorshot/Shot.txt");
    ZT_Test::TempDir dir;
    const std::string png = (dir.path() / "shot.png").string();
    ASSERT_EQ(ZT_Test::runTool(
                  {ZT_EDITOR_SHOT_PROGRAM, "--script",
                   (ZT_Test::sourceDir() / "tests/tools/editorshot/Shot.txt").string(), "-o", png},
                  nullptr, 60.0),
              0);

    std::string error;
    auto host = vst3BundleInstance(error);
    ASSERT_TRUE(host) << error;
    // The product's data folder under the temporary local domain.
    ZT_Test::writeFile(
        home.home() / "local-domain" / "Vorn" / "Pulsemire" / "Scripts" / "Pulsemire.txt", script);
    auto editor = HostEditor::open(host->controller(), error, ZT_Test::xDisplay());
    ASSERT_TRUE(editor) << error;
    EXPECT_EQ(editor->width(), 320);
    EXPECT_EQ(editor->height(), 200);
    editor->run(20.0, [&] { return editor->childViewable(); });
    ASSERT_TRUE(editor->childViewable());
    const std::string id = std::to_string(editor->child());
    std::atomic<bool> dragged{false};
    std::thread pointer([&] {
        ZT_Test::runTool({"xdotool", "mousemove", "--window", id, "40", "40", "mousedown", "1",
                          "mousemove", "--window", id, "40", "80", "mouseup", "1"},
                         nullptr, 60.0);
        dragged = true;
    });
    editor->run(90.0, [&] { return dragged.load(); });
    pointer.join();
    ASSERT_TRUE(dragged.load());
    // xdotool has left (its connection closed after a round trip): the
    // server has sent the drag to the editor. The editor reads all of it,
    // and a frame tick after that paints what it changed.
    const HostPlugFrame& frame = editor->frame();
    editor->run(20.0, [&] { return !frame.inputPending(); });
    ASSERT_FALSE(frame.inputPending());
    const uint64_t ticked = frame.timerCallbacks();
    editor->run(20.0, [&] { return frame.timerCallbacks() > ticked; });
    ASSERT_GT(frame.timerCallbacks(), ticked);
    EXPECT_EQ(ZT_Test::waitForWindowPicture(editor->child(), png, dir.path().string(),
                                            serveVst3Editor(*editor)),
              "0")
        << "pixels differing between the host's window and the screenshot";
}

// An editor closed the moment its window appeared, then the instance and
// the module unloaded: nothing the editor made stays on the heap (a
// never-destroyed object of the module is lost with the module's memory).
TEST(Vst3EditorBundle, AnEditorClosedAtOnceLeavesNothingBehindWhenTheModuleGoes) {
    ZT_REQUIRE_XVFB();
#if !ZT_TEST_ASAN
    GTEST_SKIP() << "needs LeakSanitizer (the sanitizer build)";
#else
    ZT_Test::ScopedHome home;
    {
        std::string error;
        auto host = vst3BundleInstance(error);
        ASSERT_TRUE(host) << error;
        auto editor = HostEditor::open(host->controller(), error, ZT_Test::xDisplay());
        ASSERT_TRUE(editor) << error;
    }
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer's report is above";
#endif
}

// The product as shipped: Pulsemire.vst3 on the data folder the build
// stages (its main script, fonts and images under the local domain) opens
// its own editor, not the "No GUI resources" pane, in both kinds of host:
// one that embeds with XEmbed and maps the child, and one that hands over
// its window and maps nothing (Ardour, Qtractor). The host opens its frame
// at the size getSize answered, the child is viewable at that size, and
// the window read with xwd equals what pulsemire-editor-shot paints of the
// same default patch.
TEST(Vst3EditorBundle, TheProductsOwnEditorShowsWhatTheScreenshotToolPaints) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xwd", "x11-apps");
    ZT_REQUIRE_TOOL("compare", "imagemagick");
    ZT_Test::ScopedHome home;
    const boost::filesystem::path data = home.home() / "local-domain" / "Vorn" / "Pulsemire";
    ZT_Test::copyProductData(ZT_STAGED_PRODUCT_DATA, data);
    ZT_Test::TempDir dir;
    const std::string png = (dir.path() / "shot.png").string();
    ASSERT_EQ(ZT_Test::runTool({ZT_EDITOR_SHOT_PROGRAM, "--data", data.string(), "-o", png},
                               nullptr, 60.0),
              0);

    // The pointer away from where the editor opens: a control it rests on
    // would show its value in the readout, which the screenshot has not.
    if (ZT_Test::haveProgram("xdotool")) ZT_Test::runTool({"xdotool", "mousemove", "1919", "1199"});
    for (const HostEditor::Style style : {HostEditor::Style::XEmbed, HostEditor::Style::Plain}) {
        SCOPED_TRACE(style == HostEditor::Style::XEmbed ? "XEmbed host" : "host that maps nothing");
        std::string error;
        auto host = vst3BundleInstance(error);
        ASSERT_TRUE(host) << error;
        auto editor = HostEditor::open(host->controller(), error, ZT_Test::xDisplay(), style);
        ASSERT_TRUE(editor) << error;
        // The script's size: the installation pane has another.
        EXPECT_EQ(editor->width(), 1354);
        EXPECT_EQ(editor->height(), 610);
        for (const ViewRect& asked : editor->frame().resizes())
            EXPECT_EQ(std::make_pair(asked.getWidth(), asked.getHeight()),
                      std::make_pair(1354, 610))
                << "the frame was opened at the size getSize gave";
        editor->run(20.0, [&] { return editor->childViewable(); });
        ASSERT_TRUE(editor->childViewable()) << "the child maps itself";
        int width = 0, height = 0;
        ASSERT_TRUE(editor->childSize(&width, &height));
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(1354, 610));
        // The module's editor lives in the loaded library, out of the
        // test's reach: first the frame ticks the screenshot tool gives its
        // editor before the picture (a readout settles, the scope renders
        // its glow), then served until the window shows the picture (its
        // images load on a thread of their own, the scope's trail builds up
        // on later ticks).
        const HostPlugFrame& frame = editor->frame();
        editor->run(
            60.0, [&] { return frame.timerCallbacks() >= uint64_t(ZT_EditorShot::kSettleTicks); });
        ASSERT_GE(frame.timerCallbacks(), uint64_t(ZT_EditorShot::kSettleTicks));
        EXPECT_EQ(ZT_Test::waitForWindowPicture(editor->child(), png, dir.path().string(),
                                                serveVst3Editor(*editor)),
                  "0")
            << "pixels differing between the host's window and the screenshot";
    }
}

// The product's own editor in a host, on the data folder the build stages:
// the preset selector of its browser page opens on the factory bank; a
// click (real input) on
// its third preset loads that preset, and the engine's "PFile" names it.
TEST(Vst3EditorPresets, AClickOnTheThirdFactoryPresetLoadsItAndPFileNamesIt) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    Vst3EditorRig rig(false, nullptr);
    ASSERT_TRUE(rig.host);
    // The factory bank the build stages, in the local domain's presets.
    {
        namespace fs = boost::filesystem;
        const fs::path bank = rig.home.home() / "local-domain" / "Audio" / "Presets" / "Vorn";
        fs::create_directories(bank);
        ZT_Test::copyTree(fs::path(ZT_STAGED_SHARE) / "Audio" / "Presets" / "Vorn" / "Pulsemire",
                          bank / "Pulsemire");
    }
    auto editor = rig.open(HostEditor::Style::Plain);
    ASSERT_TRUE(editor);
    ZT_VST3_ViewInterface* door = rig.processor->view();
    ZT_X11_ViewMan* vm = door->viewMan();
    const ZT_Pulsemire_X11View* view = door->nativeView();
    ModulePresetList* presets = door->findModulePresetList("Presets");
    ASSERT_NE(presets, nullptr);
    ASSERT_TRUE(presets->database);
    auto* selector = dynamic_cast<ZT_View_PresetSelector*>(
        ZT_ViewMan::findViewNode(vm->getRootControl(), "_PresetSelectorView"));
    ASSERT_NE(selector, nullptr) << "the product script's preset selector";
    // It is on the editor's browser page (the fourth).
    auto* pages =
        dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm->getRootControl(), "Pages"));
    ASSERT_NE(pages, nullptr);
    pages->setLayer(3);
    // Shown, the database ready and its news taken in, the rows listed.
    editor->run(60.0, [&] {
        return view->getWindow()->isViewable() && view->getPaintedRegionCount() > 0 &&
               presets->database->lastToldState() == ZT_Presets::kReady &&
               !presets->databaseReadyPending && presets->displayedPresets.size() >= 3;
    });
    ASSERT_GE(presets->displayedPresets.size(), 3u) << "folder " << presets->selectedFolderPath;
    EXPECT_EQ(presets->selectedFolderPath.rfind("/Local/Factory", 0), 0u)
        << presets->selectedFolderPath;
    ASSERT_TRUE(presets->displayedPresets[2].record);
    const std::string name = presets->displayedPresets[2].record->name;
    const std::string file = name + presets->displayedPresets[2].record->extension;

    auto presetFile = [&] {
        ZT_AudioMan& e = rig.engine();
        const ZT_parameter* r = e.findParameter("PCore", "PFile");
        const char* text =
            r ? static_cast<const char*>(e.getParameterValueComplex(r->ParamID)) : nullptr;
        return text ? std::string(text, strnlen(text, 256)) : std::string("(none)");
    };
    ASSERT_NE(presetFile(), file) << "loaded before the click";

    // The row's centre as presses map it (rows are drawn 2 points low).
    const ZT_Rect row = selector->rowRect(2);
    const vec2 centre{row.x + row.w / 2, row.y + 2.0f + row.h / 2};
    ASSERT_EQ(selector->rowAt(centre), 2);
    const float s = vm->getGuiScale();
    const std::string x = std::to_string(static_cast<int>(centre.x * s));
    const std::string y = std::to_string(static_cast<int>(centre.y * s));
    const std::string id = std::to_string(view->getWindow()->nativeId());
    std::thread pointer([&] {
        ZT_Test::runTool({"xdotool", "mousemove", "--window", id, x, y, "click", "1"});
    });
    editor->run(30.0, [&] { return presetFile() == file; });
    pointer.join();
    EXPECT_EQ(presetFile(), file);
    EXPECT_EQ(presets->currentPresetName, name);
}

TEST(Vst3EditorView, ThePresetFileNameSplitsAtItsLastDot) {
    const struct {
        const char* text;
        bool split;
        const char* name;
        const char* extension;
    } cases[] = {{"Lead.fxp", true, "Lead", "fxp"},
                 {"Bass v1.2.vpt", true, "Bass v1.2", "vpt"},
                 {"Pad.vstpreset", true, "Pad", "vstpreset"},
                 {"NoExtension", true, "NoExtension", ""},
                 {".hidden", true, ".hidden", ""},
                 {"A.vp", false, "", ""},
                 {"", false, "", ""},
                 {nullptr, false, "", ""}};
    for (const auto& c : cases) {
        std::string name, extension;
        EXPECT_EQ(ZT_Base_View_Interface::splitPresetFile(c.text, name, extension), c.split)
            << (c.text != nullptr ? c.text : "null");
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(extension, c.extension);
    }
}

// ---------------------------------------------------------------- idle

namespace {

// What SQLite's trace reports of one connection: every statement run, by
// its handle.
struct Vst3SqlTrace {
    explicit Vst3SqlTrace(sqlite3* connection) : db(connection) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Vst3SqlTrace::seen, this);
    }
    ~Vst3SqlTrace() { sqlite3_trace_v2(db, 0, nullptr, nullptr); }
    static int seen(unsigned, void* self, void* statement, void* text) {
        auto* trace = static_cast<Vst3SqlTrace*>(self);
        std::lock_guard<std::mutex> lock(trace->mutex);
        trace->statements.push_back(statement);
        trace->texts.emplace_back(text != nullptr ? static_cast<const char*>(text) : "");
        return 0;
    }
    std::vector<void*> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return statements;
    }
    sqlite3* db;
    std::mutex mutex;
    std::vector<void*> statements;
    std::vector<std::string> texts;  // each statement's SQL as it ran
};

// A click at (x, y) points of the host's editor window (scale `s`) by
// xdotool, while the host serves the editor, until the tool is done and
// `done` holds. A minute is the guard, not a pause: what a click shows may
// come ticks later (the MIDI table reads the assignments' file at its 25th
// frame tick once shown), and at a load of 80 a bound of 20 s ran out
// before the table had read it.
void vst3ClickServing(HostEditor& editor, float s, float x, float y,
                      const std::function<bool()>& done) {
    const std::string id = std::to_string(editor.child());
    std::atomic<bool> finished{false};
    std::thread pointer([&] {
        ZT_Test::runTool({"xdotool", "mousemove", "--window", id,
                          std::to_string(static_cast<int>(x * s)),
                          std::to_string(static_cast<int>(y * s)), "click", "1"});
        finished = true;
    });
    editor.run(60.0, [&] { return finished.load() && done(); });
    pointer.join();
}

// The product's editor in the host's window: the MIDI pane's Add row and
// its parameter menu make an assignment; the host quits and starts again
// (a new instance in the same home), and the new engine and its editor's
// table hold the assignment.
TEST(Vst3EditorWindow, AMidiAssignmentMadeInTheEditorSurvivesAHostRestart) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    Vst3EditorRig rig(false, nullptr);
    ASSERT_TRUE(rig.host);
    const auto assignments = [](Vst3EditorRig& r) {
        MidiAssignMap* map = r.engine().getAudioPreferences()->getAssignMap(true);
        return map != nullptr ? map->getNumberOfMIDIassigns() : -1;
    };
    ASSERT_EQ(assignments(rig), 0);
    const auto find = [](Vst3EditorRig& r, const char* name) {
        ZT_X11_ViewMan* vm = r.processor->view()->viewMan();
        return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm->getRootControl(), name));
    };
    {
        auto editor = rig.open();
        ASSERT_TRUE(editor);
        editor->run(20.0, [&] { return editor->childViewable(); });
        ZT_X11_ViewMan* vm = rig.processor->view()->viewMan();
        std::atomic<int> menusShown{0};
        vm->onMenuShown = [&] { ++menusShown; };
        const float s = vm->getGuiScale();
        const std::string id = std::to_string(editor->child());
        const auto px = [s](float v) { return std::to_string(static_cast<int>(v * s)); };
        const auto clickAt = [&](float x, float y, const std::function<bool()>& done) {
            vst3ClickServing(*editor, s, x, y, done);
        };
        ZT_ViewControl* button = find(rig, "MIDI Button");
        auto* table = dynamic_cast<ZT_View_MidiAssignMenu*>(find(rig, "MidiAssignMenu"));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(table, nullptr);
        const ZT_Rect bb = button->getBounds();
        clickAt(bb.x + bb.w / 2, bb.y + bb.h / 2, [&] { return table->isVisible(false); });
        ASSERT_TRUE(table->isVisible(false));
        const ZT_Rect b = table->getBounds();
        TableToolbarButton* add = table->getToolbarButtons()[0];
        clickAt(b.x + add->getX() + 5, b.y + table->headerOffsetY + add->getY() + 5,
                [&] { return table->isShowAddRow(); });
        ASSERT_TRUE(table->isShowAddRow());
        // The first parameter of the first module's submenu, by keys once
        // the menu holds the keyboard.
        AbstractTableColumn* column = table->getColumns()[0];
        const float cx = b.x + column->getOffsetX() + column->getWidth() / 2;
        const float cy = b.y + table->headerOffsetY + table->getRowUnit() / 2;
        const int before = menusShown.load();
        std::atomic<bool> finished{false}, stop{false};
        std::thread tool([&] {
            ZT_Test::runTool(
                {"xdotool", "mousemove", "--window", id, px(cx), px(cy), "click", "1"});
            while (menusShown.load() == before && !stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!stop.load())
                ZT_Test::runTool({"xdotool", "key", "--delay", "40", "Down", "Right", "Return"});
            finished = true;
        });
        editor->run(30.0, [&] { return finished.load() && assignments(rig) == 1; });
        stop = true;
        tool.join();
        ASSERT_EQ(assignments(rig), 1);
        vm->onMenuShown = nullptr;
    }
    const ZT_ProcessDescription* d = rig.engine().getProcessDescription();
    const auto file = MidiAssignMap::filePath(d->manufacturer, d->main, d->sub);
    ASSERT_TRUE(file);
    EXPECT_NE(ZT_Test::readFile(*file).find("\n1:1="), std::string::npos)
        << ZT_Test::readFile(*file);

    rig.restart();
    ASSERT_TRUE(rig.host);
    EXPECT_EQ(assignments(rig), 1) << "the new engine read the file";
    auto editor = rig.open();
    ASSERT_TRUE(editor);
    editor->run(20.0, [&] { return editor->childViewable(); });
    auto* table = dynamic_cast<ZT_View_MidiAssignMenu*>(find(rig, "MidiAssignMenu"));
    ZT_ViewControl* button = find(rig, "MIDI Button");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(button, nullptr);
    // The pane opened by its button reads the assignments.
    const float s = rig.processor->view()->viewMan()->getGuiScale();
    const ZT_Rect bb = button->getBounds();
    vst3ClickServing(*editor, s, bb.x + bb.w / 2, bb.y + bb.h / 2,
                     [&] { return table->getNumberOfRows() == 1; });
    EXPECT_TRUE(table->isVisible(false));
    EXPECT_EQ(table->getNumberOfRows(), 1) << "the editor's table lists it";
}

// The product's editor in the host's window: a click (real input) on the
// skin switch of its top bar opens the menu of skins and sizes; a smaller
// size chosen with the keys sets the engine's GScale, and the plug-in asks
// the host through resizeView for the script's size at that scale, which
// the host's window then takes.
TEST(Vst3EditorWindow, AClickOnTheSkinSwitchChoosesASizeAndTheHostResizesItsWindow) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    Vst3EditorRig rig(false, nullptr);
    ASSERT_TRUE(rig.host);
    auto editor = rig.open();
    ASSERT_TRUE(editor);
    editor->run(20.0, [&] { return editor->childViewable(); });
    ASSERT_TRUE(editor->childViewable());
    ZT_X11_ViewMan* vm = rig.processor->view()->viewMan();
    auto* sw = dynamic_cast<ZT_ViewControl*>(
        ZT_ViewMan::findViewNode(vm->getRootControl(), "Skin Switch"));
    ASSERT_NE(sw, nullptr) << "the product script's skin switch";
    EXPECT_STREQ(sw->getTypeName(), "GSwitch");
    const ZT_Rect root = vm->getRootControl()->getBounds();
    ASSERT_EQ(editor->width(), static_cast<int>(root.w));
    const ZT_parameter* gscale = rig.engine().findParameter("PCore", "GScale");
    ASSERT_NE(gscale, nullptr);
    const auto step = [&] { return rig.engine().getParameterValue(gscale->ParamID, false); };
    ASSERT_EQ(step(), 0.0f);
    const size_t resizesBefore = editor->frame().resizes().size();
    // The size the host should be asked for at the step the engine holds.
    const auto expected = [&] {
        const float scale = 1.0f + std::floor(step() + 0.5f) / 10.0f;
        return std::make_pair(ZT_ViewMan::scaledPixels(root.w, scale),
                              ZT_ViewMan::scaledPixels(root.h, scale));
    };
    const auto asked = [&] {
        const ViewRect r = editor->frame().resizes().back();
        return std::make_pair(static_cast<int>(r.getWidth()), static_cast<int>(r.getHeight()));
    };

    std::atomic<int> menusShown{0};
    vm->onMenuShown = [&] { ++menusShown; };
    const float s = vm->getGuiScale();
    const ZT_Rect b = sw->getBounds();
    const std::string id = std::to_string(editor->child());
    const std::string x = std::to_string(static_cast<int>((b.x + b.w / 2) * s));
    const std::string y = std::to_string(static_cast<int>((b.y + b.h / 2) * s));
    std::atomic<bool> finished{false}, stop{false};
    std::thread tool([&] {
        ZT_Test::runTool({"xdotool", "mousemove", "--window", id, x, y, "click", "1"});
        while (menusShown.load() == 0 && !stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // No skin is installed: the menu starts with the sizes, 70 % first.
        if (!stop.load())
            ZT_Test::runTool({"xdotool", "key", "--delay", "40", "Down", "Down", "Return"});
        finished = true;
    });
    editor->run(30.0, [&] {
        return finished.load() && step() < 0.0f &&
               editor->frame().resizes().size() > resizesBefore && asked() == expected() &&
               editor->width() == expected().first && editor->height() == expected().second;
    });
    stop = true;
    tool.join();
    vm->onMenuShown = nullptr;
    EXPECT_GE(menusShown.load(), 1);
    EXPECT_EQ(step(), -2.0f) << "80 %";
    ASSERT_GT(editor->frame().resizes().size(), resizesBefore) << "resizeView was called";
    EXPECT_EQ(asked(), expected());
    EXPECT_EQ(std::make_pair(editor->width(), editor->height()), expected());
    EXPECT_FLOAT_EQ(vm->getGuiScale(), 0.8f);
}

}  // namespace

// The product's own editor open in a host that maps nothing, left alone
// once it has settled (shown, images loaded, its preset database ready,
// nothing dirty). One second of the host's loop, whose timer runs the
// frame ticks: the preset database is asked nothing (SQLite's trace
// reports no statement on its connection), no preference is looked up
// and nothing is painted; after a quiet second the timer rests, coming 10
// times a second instead of 30. Hidden by the host, the editor does no
// work at all, not even for what is dirty, and its timer comes 4 times a
// second; shown again, it paints that.
TEST(Vst3EditorIdle, AnIdleEditorAsksLittleReadsNoPreferenceAndPaintsNothing) {
    ZT_REQUIRE_XVFB();
    Vst3EditorRig rig(false, nullptr);
    ASSERT_TRUE(rig.host);
    auto editor = rig.open(HostEditor::Style::Plain);
    ASSERT_TRUE(editor);
    ZT_VST3_ViewInterface* door = rig.processor->view();
    ZT_X11_ViewMan* vm = door->viewMan();
    const ZT_Pulsemire_X11View* view = door->nativeView();
    ModulePresetList* presets = door->findModulePresetList("Presets");
    ASSERT_NE(presets, nullptr);
    ASSERT_TRUE(presets->database);
    ZT_Presets::Database& database = *presets->database;
    // Settled: shown and painted, the images in, the database ready and its
    // news taken in (the preset selected, the refresh that follows done),
    // and a quiet frame or more since.
    auto settled = [&] {
        return view->getWindow()->isViewable() && view->getPaintedRegionCount() > 0 &&
               !vm->isImageLoaderRunning() && view->getUpdateRects().empty() &&
               database.lastToldState() == ZT_Presets::kReady && !presets->databaseReadyPending &&
               !vm->isParameterRefreshRequested();
    };
    for (int round = 0; round < 20; ++round) {
        editor->run(60.0, settled);
        const uint64_t before = view->getPaintedRegionCount();
        editor->run(0.3);
        if (settled() && view->getPaintedRegionCount() == before) break;
    }
    ASSERT_TRUE(settled());

    Vst3SqlTrace trace(database.connection().handle());
    const uint64_t lookups = vm->getPreferencesStore()->getLookupCount();
    const uint64_t painted = view->getPaintedRegionCount();
    const uint64_t shownCalls = editor->frame().timerCallbacks();
    editor->run(1.0);
    EXPECT_GE(editor->frame().timerCallbacks() - shownCalls, 1u) << "the frame ticks ran";
    EXPECT_EQ(trace.taken().size(), 0u)
        << "statements run in one idle second, the first: "
        << (trace.texts.empty() ? std::string() : trace.texts.front());
    EXPECT_EQ(vm->getPreferencesStore()->getLookupCount(), lookups) << "preferences read";
    EXPECT_EQ(view->getPaintedRegionCount(), painted) << "regions painted";
    const uint64_t restingCalls = editor->frame().timerCallbacks();
    editor->run(1.0);
    EXPECT_LE(editor->frame().timerCallbacks() - restingCalls, 12u)
        << "timer calls in a second at rest";

    editor->hideWindow();
    editor->run(20.0, [&] { return view->isHidden(); });
    ASSERT_TRUE(view->isHidden());
    vm->redrawAll();  // dirty: the next tick would paint it
    const size_t askedBeforeHiding = trace.taken().size();
    const uint64_t timerCalls = editor->frame().timerCallbacks();
    editor->run(1.0);
    EXPECT_EQ(trace.taken().size(), askedBeforeHiding) << "a tick ran while hidden";
    EXPECT_EQ(view->getPaintedRegionCount(), painted) << "painted while hidden";
    // Hidden, the editor's timer wakes the host 4 times a second (30 while
    // shown); a loaded machine only gives fewer.
    EXPECT_LE(editor->frame().timerCallbacks() - timerCalls, 5u)
        << "timer calls in a hidden second";
    editor->showWindow();
    editor->run(20.0, [&] { return view->getPaintedRegionCount() > painted; });
    EXPECT_GT(view->getPaintedRegionCount(), painted) << "shown again, what waited is painted";
}

// Opening and closing the product's own editor leaves the state the host
// saves byte for byte as it was (a host that compares states marks its
// session modified otherwise), and tells the host of no edit and no
// restart on the way.
TEST(Vst3EditorIdle, OpeningAndClosingTheEditorLeavesTheStateAsItWas) {
    ZT_REQUIRE_XVFB();
    Vst3EditorRig rig(false, nullptr);
    ASSERT_TRUE(rig.host);
    HostState before;
    ASSERT_EQ(rig.host->saveState(before), kResultOk);
    rig.host->handler().takeEdits();
    const int32 restarts = rig.host->handler().restartCalls();
    for (int round = 0; round < 2; ++round) {
        auto editor = rig.open(HostEditor::Style::Plain);
        ASSERT_TRUE(editor);
        const ZT_Pulsemire_X11View* view = rig.processor->view()->nativeView();
        ZT_X11_ViewMan* vm = rig.processor->view()->viewMan();
        editor->run(
            60.0, [&] { return view->getPaintedRegionCount() > 0 && !vm->isImageLoaderRunning(); });
        EXPECT_GT(view->getPaintedRegionCount(), 0u);
        editor.reset();
        HostState after;
        ASSERT_EQ(rig.host->saveState(after), kResultOk);
        EXPECT_EQ(after.component, before.component) << "round " << round;
        EXPECT_EQ(after.controller, before.controller) << "round " << round;
        EXPECT_TRUE(rig.host->handler().takeEdits().empty()) << "round " << round;
        EXPECT_EQ(rig.host->handler().restartCalls(), restarts) << "round " << round;
    }
}

// The product's own editor in a host that maps nothing, real input from
// xdotool: a cable dragged from a source's outlet onto a routing
// selector's socket sets the selector, and the host hears it as one edit
// (begin, perform, end).
TEST(Vst3EditorCables, ADragFromAnOutletOntoASocketSetsTheSelectorAsOneEdit) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    Vst3EditorRig rig(false, nullptr);
    ASSERT_TRUE(rig.host);
    auto editor = rig.open(HostEditor::Style::Plain);
    ASSERT_TRUE(editor);
    editor->run(20.0, [&] { return editor->childViewable(); });
    ZT_X11_ViewMan* vm = rig.processor->view()->viewMan();
    auto* outlet = dynamic_cast<ZT_View_WireOut*>(
        ZT_ViewMan::findViewNode(vm->getRootControl(), "Wire@LFO1 Tri"));
    auto* socket = dynamic_cast<ZT_View_WireIn*>(
        ZT_ViewMan::findViewNode(vm->getRootControl(), "Filt1 FMSrc1 Socket"));
    ASSERT_NE(outlet, nullptr);
    ASSERT_NE(socket, nullptr);
    ZT_AudioMan& engine = rig.engine();
    const ZT_parameter* selector = engine.findParameter("Filt1", "FMSrc1");
    ASSERT_NE(selector, nullptr);
    ASSERT_GE(selector->publishedIndex, 0);
    ASSERT_EQ(engine.getParameterValue(selector->ParamID, false), 0.0f);
    rig.host->handler().takeEdits();
    const float s = vm->getGuiScale();
    const auto px = [s](float v) { return std::to_string(static_cast<int>(v * s)); };
    const ZT_Rect a = outlet->getBounds(), b = socket->getBounds();
    const std::string id = std::to_string(editor->child());
    std::atomic<bool> done{false};
    std::thread pointer([&] {
        ZT_Test::runTool({"xdotool",
                          "mousemove",
                          "--window",
                          id,
                          px(a.x + a.w / 2),
                          px(a.y + a.h / 2),
                          "mousedown",
                          "1",
                          "sleep",
                          "0.1",
                          "mousemove",
                          "--window",
                          id,
                          px((a.x + b.x) / 2),
                          px((a.y + b.y) / 2),
                          "sleep",
                          "0.1",
                          "mousemove",
                          "--window",
                          id,
                          px(b.x + b.w / 2),
                          px(b.y + b.h / 2),
                          "sleep",
                          "0.1",
                          "mouseup",
                          "1"});
        done = true;
    });
    std::vector<HostComponentHandler::Edit> edits;
    const auto ended = [&] {
        return !edits.empty() && edits.back().kind == HostComponentHandler::EditKind::End;
    };
    editor->run(30.0, [&] {
        for (const auto& e : rig.host->handler().takeEdits()) edits.push_back(e);
        return done.load() && ended();
    });
    pointer.join();
    ASSERT_TRUE(ended()) << edits.size() << " edits";
    // The selector took the outlet's source: its value's text names it.
    float taken = engine.getParameterValue(selector->ParamID, false);
    char text[32] = {};
    rig.processor->view()->getParameterValue(selector->ParamID, &taken, text, sizeof text);
    EXPECT_STREQ(text, "LFO1 Tri");
    EXPECT_EQ(socket->sourceSocket(), outlet);
    std::vector<HostComponentHandler::Edit> ours;
    for (const auto& e : edits)
        if (e.id == static_cast<ParamID>(selector->publishedIndex)) ours.push_back(e);
    ASSERT_EQ(ours.size(), 3u) << "begin, perform, end";
    EXPECT_EQ(ours[0].kind, HostComponentHandler::EditKind::Begin);
    EXPECT_EQ(ours[1].kind, HostComponentHandler::EditKind::Perform);
    EXPECT_EQ(ours[2].kind, HostComponentHandler::EditKind::End);
    EXPECT_NEAR(ours[1].value,
                (taken - selector->minValue) / (selector->maxValue - selector->minValue), 1e-6);
}

// A click on G4 of the keyboard sends the note to the engine; the next
// block plays it (the voice circuit holds the key) and the keyboard lights
// it on a tick after that.
TEST(Vst3EditorCables, AClickOnAKeyPlaysItsNote) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    Vst3EditorRig rig(false, nullptr);
    ASSERT_TRUE(rig.host);
    auto editor = rig.open(HostEditor::Style::Plain);
    ASSERT_TRUE(editor);
    editor->run(20.0, [&] { return editor->childViewable(); });
    ZT_X11_ViewMan* vm = rig.processor->view()->viewMan();
    auto* keys = dynamic_cast<ZT_View_Keyboard*>(
        ZT_ViewMan::findViewNode(vm->getRootControl(), "Keyboard Keys"));
    ASSERT_NE(keys, nullptr);
    ZT_AudioMan& engine = rig.engine();
    const auto value = [&](const char* parameter) {
        const ZT_parameter* p = engine.findParameter("VCC", parameter);
        return p != nullptr ? engine.getParameterValue(p->ParamID, false) : -1.0f;
    };
    const ZT_Rect k = keys->getBounds();
    // G4 (67): white key 7 * 2 + 4 of the strip from C2, low on the key.
    vst3ClickServing(*editor, vm->getGuiScale(), k.x + 18.5f * k.w / 36.0f, k.y + k.h * 0.85f,
                     [&] { return value("RVel") > 0.0f; });
    EXPECT_EQ(value("RNote"), 67.0f);
    ASSERT_GT(value("RVel"), 0.0f);
    std::thread audio([&] { EXPECT_EQ(rig.host->process(256), kResultOk); });
    audio.join();
    editor->run(10.0, [&] { return keys->keys().isHeld(67); });
    EXPECT_TRUE(keys->keys().isHeld(67)) << "the engine holds the key and the keyboard shows it";
}
