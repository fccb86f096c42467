// The VST 2.4 editor inside a host: the product's effect in this process,
// opened by the in-tree host into an X window of a host's side of XEmbed,
// served by effEditIdle as hosts do from their GUI loop; real input from
// xdotool under Xvfb.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "Platform/VST2/ZT_Vst2Entry.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_VST/common/ZT_VST_Editor.h"
#include "ZT_VST/common/ZT_VST_View_Interface.h"
#include "ZT_VST/common/ZT_VST_base.h"
#include "Platform/ZT_PlatformWindow.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Graph/ZT_View_DataGraph.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/HousekeepingTicks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/XEmbedTestHost.h"
#include "tests/support/XTestSupport.h"

using namespace ZT_VST2;

namespace {

AEffect* vstEditorEntry(audioMasterCallback host) {
    return pluginMain(host, [](audioMasterCallback h) { return ZT_VST_base::createPlugin(h); });
}

// The product's effect hosted in this process, its data folder in a
// temporary home with a small script of our own (the editor is 320 x 200),
// or (`productData`) the product's own scripts, images and fonts as the
// build stages them.
struct VstEditorRig {
    explicit VstEditorRig(bool productData = false, const std::string& script = {}) {
        std::string error;
        host = HostedEffect::create(HostModule::inProcess(&vstEditorEntry, "Pulsemire"),
                                    HostSettings(), &error);
        EXPECT_TRUE(host) << error;
        if (!host) return;
        host->open();
        host->setSampleRate(48000.0f);
        host->setBlockSize(256);
        host->resume();
        effect = dynamic_cast<ZT_VST_base*>(static_cast<AudioEffectX*>(host->effect()->object));
        const auto data = SFindDirectoryForProduct(
            ZT_FolderType::ProductData, ZT_FolderDomain::Local,
            effect->getAudioMan()->getProcessDescription(), ZT_FolderCreateMode::CreateIfMissing);
        EXPECT_TRUE(data);
        if (!data) return;
        if (!productData) {
            ZT_Test::writeFile(
                *data / "Scripts" / "Pulsemire.txt",
                "COLOUR name='back' rgba='20242cff'\n"
                "CONTROL type='Pane' name='Main' bounds='0 0 320 200' parent='root'\n"
                "PROPERTY control='Main' name='colours' id='0' value='back'\n" +
                    script);
            return;
        }
        ZT_Test::copyProductData(ZT_STAGED_PRODUCT_DATA, *data);
    }
    ZT_VST_Editor* editor() { return static_cast<ZT_VST_Editor*>(effect->getEditor()); }
    // effEditIdle every 10 ms and the host window's events, for `seconds`
    // or until `done`.
    void idle(ZT_Test::XEmbedTestHost& window, double seconds,
              const std::function<bool()>& done = {}) {
        idleEffect(*host, window, seconds, done);
    }
    // The same for another instance of the module.
    static void idleEffect(HostedEffect& effect, ZT_Test::XEmbedTestHost& window, double seconds,
                           const std::function<bool()>& done = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            effect.idleEditor();
            window.serve(0.01);
            if (done && done()) return;
        }
    }
    ZT_Test::ScopedHome home;  // HOME, XDG and the local domain in a temporary folder
    std::unique_ptr<HostedEffect> host;
    ZT_VST_base* effect = nullptr;
};

}  // namespace

// effEditGetRect answers the editor's real size (its script's) before the
// first opening, so a host sizes its window right at once, and follows the
// GUI scale while the editor is closed.
TEST(VstEditor, TheRectangleIsTheScriptsSizeAndFollowsTheGuiScale) {
    VstEditorRig rig;
    ASSERT_TRUE(rig.host);
    EXPECT_TRUE(rig.host->flags() & effFlagsHasEditor);
    auto before = rig.host->editorRect();
    ASSERT_TRUE(before);
    const int width = before->right - before->left, height = before->bottom - before->top;
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(320, 200));
    // GScale step 10 is 200 %: through the host's index of the internal
    // parameter.
    ZT_AudioMan& engine = *rig.effect->getAudioMan();
    const ZT_parameter* scale = engine.findParameter("PCore", "GScale");
    ASSERT_NE(scale, nullptr);
    rig.host->setParameter(ZT_VST_base::kInternalIndexBase + scale->ParamID,
                           (10.0f - scale->minValue) / (scale->maxValue - scale->minValue));
    auto after = rig.host->editorRect();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->right - after->left, 2 * width);
    EXPECT_EQ(after->bottom - after->top, 2 * height);
}

TEST(VstEditor, OpensIdlesAndClosesAgainAndAgain) {
    ZT_REQUIRE_XVFB();
    VstEditorRig rig;
    ASSERT_TRUE(rig.host);
    ZT_Test::XEmbedTestHost window(ZT_Test::xDisplay(), 400, 300);
    ASSERT_TRUE(window.ok());
    for (int round = 0; round < 3; ++round) {
        rig.host->clearRecord();
        ASSERT_TRUE(rig.host->openEditor(window.parent())) << round;
        ASSERT_NE(rig.editor()->getViewMan(), nullptr);
        EXPECT_NE(rig.effect->getViewInterface(), nullptr);
        rig.idle(window, 0.3);
        auto rect = rig.host->editorRect();
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->right, 320);
        EXPECT_EQ(rect->bottom, 200);
        ASSERT_FALSE(rig.host->record().windowSizes.empty());
        EXPECT_EQ(rig.host->record().windowSizes.back(), std::make_pair(320, 200));
        if (round == 0) {
            // A GUI-scale change asks the host for the new size.
            rig.editor()->getViewMan()->setGuiScale(2.0f);
            EXPECT_EQ(rig.host->record().windowSizes.back(), std::make_pair(640, 400));
            EXPECT_EQ(rig.host->editorRect()->right, 640);
            rig.editor()->getViewMan()->setGuiScale(1.0f);
        }
        rig.host->closeEditor();
        EXPECT_EQ(rig.editor()->getViewMan(), nullptr);
        EXPECT_EQ(rig.effect->getViewInterface(), nullptr);
        rig.host->idleEditor();  // closed: nothing to serve
    }
    EXPECT_EQ(rig.host->callsFromOtherThreads(), 0);
}

// The drag waits, step by step, on what the editor has seen (its control
// painted, the press, a move, the release), never on fixed pauses that a
// loaded machine outruns.
TEST(VstEditor, ADragAutomatesBetweenBeginAndEndEdit) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    VstEditorRig rig;
    ASSERT_TRUE(rig.host);
    ZT_AudioMan& engine = *rig.effect->getAudioMan();
    const ZT_parameter* p = nullptr;
    const ZT_parameterModuleInfo* module = nullptr;
    for (int32_t i = 0; i < engine.getNumParameters(true) && module == nullptr; ++i) {
        p = engine.getParamInfo(i, true);
        if (p != nullptr && p->type == k_float && p->maxValue > p->minValue)
            module = engine.getModuleInfo(p->moduleIndex);
    }
    ASSERT_NE(module, nullptr);
    ZT_Test::XEmbedTestHost window(ZT_Test::xDisplay(), 320, 200);
    ASSERT_TRUE(rig.host->openEditor(window.parent()));
    ZT_X11_ViewMan* vm = rig.editor()->getViewMan();
    const ZT_Rect bounds = {100, 50, 100, 100};
    auto* knob = ZT_Test::TestControl::make(*vm, bounds);
    vm->getRootControl()->getFirstChildControl()->addControl(knob, ZT_ViewControl::kAllLayers,
                                                             false);
    knob->setEditMode(false);
    knob->connectParameter("Value", module->shortName, p->shortName, nullptr);
    knob->dragsValue = true;
    knob->dragStep = (p->maxValue - p->minValue) / 100.0f;
    // Embedded (so mapped) and painted: the pointer's events reach the
    // control.
    const uint64_t child = rig.editor()->getViewMan()->getView()->getWindow()->nativeId();
    const auto shown = [&] {
        return window.verdict(child) == ZT_Test::XEmbedTestHost::Verdict::Embedded &&
               knob->draws > 0;
    };
    rig.idle(window, 60.0, shown);
    ASSERT_TRUE(shown()) << "the editor was never embedded and painted";
    rig.host->clearRecord();

    const std::string id = std::to_string(child);
    const HostRecord& record = rig.host->record();
    // One pointer step: xdotool on a thread while the host idles the
    // editor, until the tool is done and the editor has seen `done`.
    const auto step = [&](std::vector<std::string> args, const std::function<bool()>& done) {
        args.insert(args.begin(), "xdotool");
        std::atomic<bool> finished{false};
        std::thread pointer([&] {
            ZT_Test::runTool(args, nullptr, 60.0);
            finished = true;
        });
        rig.idle(window, 60.0, [&] { return finished.load() && done(); });
        pointer.join();
        return done();
    };
    ASSERT_TRUE(step({"mousemove", "--window", id, "150", "100", "mousedown", "1"},
                     [&] { return !record.beginEdits.empty(); }));
    ASSERT_TRUE(step({"mousemove", "--window", id, "150", "120"}, [&] {
        return engine.getParameterValue(p->ParamID, false) < p->defaultValue &&
               !record.automated.empty();
    }));
    ASSERT_TRUE(step({"mouseup", "1"}, [&] { return !record.endEdits.empty(); }));
    ASSERT_EQ(record.beginEdits, std::vector<int32>{p->publishedIndex});
    ASSERT_EQ(record.endEdits, std::vector<int32>{p->publishedIndex});
    ASSERT_FALSE(record.automated.empty());
    const float value = engine.getParameterValue(p->ParamID, false);
    EXPECT_EQ(record.automated.back().index, p->publishedIndex);
    EXPECT_NEAR(record.automated.back().value, (value - p->minValue) / (p->maxValue - p->minValue),
                1e-6);
    EXPECT_LT(value, p->defaultValue) << "dragged down";
    rig.host->closeEditor();
}

// effEditIdle takes the engine's housekeeping over while the editor is
// open; the housekeeping thread runs it before and after: no tick lost,
// none doubled.
TEST(VstEditor, EditIdleTakesTheHousekeepingOverWithoutGapOrDoubleTick) {
    ZT_REQUIRE_XVFB();
    VstEditorRig rig;
    ASSERT_TRUE(rig.host);
    ZT_Platform::RunLoop* loop = rig.effect->getAudioMan()->getRunLoop();
    ASSERT_NE(loop, nullptr);
    std::mutex mutex;
    ZT_Test::HousekeepingTicks ticks;
    const auto start = std::chrono::steady_clock::now();
    const auto probe = loop->addTimer(0.0, 0.05, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ticks.emplace_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            std::this_thread::get_id());
    });
    ZT_Test::waitForThreadTicks(mutex, ticks, 0, 3, std::this_thread::get_id());
    ZT_Test::XEmbedTestHost window(ZT_Test::xDisplay(), 320, 200);
    ASSERT_TRUE(rig.host->openEditor(window.parent()));
    // Open until the host's idle has run the housekeeping a few times.
    const auto mainThread = std::this_thread::get_id();
    rig.idle(window, 20.0,
             [&] { return ZT_Test::housekeepingTicksOn(mutex, ticks, mainThread) >= 6; });
    rig.host->closeEditor();
    const size_t closedAt = ZT_Test::housekeepingTickCount(mutex, ticks);
    ZT_Test::waitForThreadTicks(mutex, ticks, closedAt, 3, std::this_thread::get_id());
    loop->removeTimer(probe);
    std::lock_guard<std::mutex> lock(mutex);
    ZT_Test::expectHousekeepingHandedOver(ticks, 0.05, std::this_thread::get_id());
}

// A host that hands over its window and maps nothing (Ardour, Qtractor):
// the editor's child maps itself, at the size effEditGetRect gave before
// the opening, and is painted.
TEST(VstEditor, AHostThatMapsNothingSeesTheEditor) {
    ZT_REQUIRE_XVFB();
    VstEditorRig rig;
    ASSERT_TRUE(rig.host);
    const auto asked = rig.host->editorRect();
    ASSERT_TRUE(asked);
    ZT_Test::XEmbedTestHost window(ZT_Test::xDisplay(), asked->right, asked->bottom, false);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(rig.host->openEditor(window.parent()));
    const uint64_t child = rig.editor()->getViewMan()->getView()->getWindow()->nativeId();
    rig.idle(window, 20.0, [&] { return window.viewable(child); });
    ASSERT_TRUE(window.viewable(child)) << "nobody else maps it";
    int width = 0, height = 0;
    ASSERT_TRUE(window.sizeOf(child, &width, &height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(320, 200));
    const ZT_Pulsemire_X11View* view = rig.editor()->getViewMan()->getView();
    rig.idle(window, 20.0, [&] { return view->getPaintedRegionCount() > 0; });
    EXPECT_GT(view->getPaintedRegionCount(), 0u);
    rig.host->closeEditor();
}

// Opening and closing the product's own editor, as a user's host meets it
// (the factory bank installed, the preferences an earlier session left),
// changes nothing the host saves and tells the host of no change: both
// chunks byte for byte as they were, and no automation, gesture or display
// update on the way, at each instance's first opening and the next. Ardour
// marked its session modified at the first opening of every instance: the
// open path asked the host to refresh its display (audioMasterUpdateDisplay),
// which tells a host that the program or its parameters changed (and
// before, the editor counted its openings into the patch, "UI_op").
TEST(VstEditor, OpeningAndClosingTheEditorLeavesTheChunkAsItWas) {
    ZT_REQUIRE_XVFB();
    VstEditorRig rig(true);
    ASSERT_TRUE(rig.host);
    {
        namespace fs = boost::filesystem;
        const fs::path bank = rig.home.home() / "local-domain" / "Audio" / "Presets" / "Vorn";
        fs::create_directories(bank);
        ZT_Test::copyTree(fs::path(ZT_STAGED_SHARE) / "Audio" / "Presets" / "Vorn" / "Pulsemire",
                          bank / "Pulsemire");
    }
    ZT_Test::XEmbedTestHost window(ZT_Test::xDisplay(), 1354, 610, false);
    ASSERT_TRUE(window.ok());
    std::unique_ptr<HostedEffect> second;  // a second instance, after the first's session
    for (int instance = 0; instance < 2; ++instance) {
        SCOPED_TRACE(instance == 0 ? "first instance" : "second instance");
        if (instance == 1) {
            std::string error;
            second = HostedEffect::create(HostModule::inProcess(&vstEditorEntry, "Pulsemire"),
                                          HostSettings(), &error);
            ASSERT_TRUE(second) << error;
            second->open();
            second->setSampleRate(48000.0f);
            second->setBlockSize(256);
            second->resume();
        }
        HostedEffect& host = instance == 0 ? *rig.host : *second;
        auto* effect =
            dynamic_cast<ZT_VST_base*>(static_cast<AudioEffectX*>(host.effect()->object));
        auto* editor = static_cast<ZT_VST_Editor*>(effect->getEditor());
        // A played instance. (Not while the editor is open: the state holds
        // the engine's render position, "Slice", which every block moves.)
        float silence[2][256] = {};
        float* outputs[2] = {silence[0], silence[1]};
        float* inputs[2] = {silence[0], silence[1]};
        for (int block = 0; block < 40; ++block) host.processBlock({}, inputs, outputs, 256);
        const std::vector<uint8_t> bank = host.getChunk(false);
        const std::vector<uint8_t> program = host.getChunk(true);
        ASSERT_FALSE(bank.empty());
        ASSERT_TRUE(host.editorRect());  // hosts ask the size first
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first opening" : "second opening");
            host.clearRecord();
            ASSERT_TRUE(host.openEditor(window.parent()));
            const ZT_Pulsemire_X11View* view = editor->getViewMan()->getView();
            ZT_X11_ViewMan* vm = editor->getViewMan();
            ModulePresetList* presets = effect->getViewInterface()->findModulePresetList("Presets");
            ASSERT_NE(presets, nullptr);
            // Shown, its images loaded, the factory bank's database ready
            // and its news taken in; then some more frame ticks.
            VstEditorRig::idleEffect(host, window, 60.0, [&] {
                return view->getPaintedRegionCount() > 0 && !vm->isImageLoaderRunning() &&
                       presets->database &&
                       presets->database->lastToldState() == ZT_Presets::kReady &&
                       !presets->databaseReadyPending;
            });
            EXPECT_GT(view->getPaintedRegionCount(), 0u);
            int idles = 0;  // effEditIdle calls, as a host's GUI loop makes them
            VstEditorRig::idleEffect(host, window, 20.0, [&] { return ++idles > 30; });
            host.closeEditor();
            EXPECT_EQ(host.getChunk(false), bank);
            EXPECT_EQ(host.getChunk(true), program);
            const HostRecord& heard = host.record();
            EXPECT_TRUE(heard.automated.empty())
                << heard.automated.size() << " automated, the first: parameter "
                << heard.automated.front().index;
            EXPECT_TRUE(heard.beginEdits.empty());
            EXPECT_TRUE(heard.endEdits.empty());
            EXPECT_EQ(heard.updateDisplay, 0);
            EXPECT_EQ(heard.ioChanged, 0);
        }
    }
}

// The product's own editor as a host opens it, in both kinds of host (one
// that embeds with XEmbed and maps the child, one that maps nothing): the
// child is viewable at the size effEditGetRect gave before the opening,
// and the window read with xwd equals what pulsemire-editor-shot paints of
// the same data and the default patch.
TEST(VstEditor, TheProductsOwnEditorShowsWhatTheScreenshotToolPaints) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xwd", "x11-apps");
    ZT_REQUIRE_TOOL("compare", "imagemagick");
    // The pointer away from where the editor opens: a control it rests on
    // would show its value in the readout, which the screenshot has not.
    if (ZT_Test::haveProgram("xdotool")) ZT_Test::runTool({"xdotool", "mousemove", "1919", "1199"});
    for (const bool embeds : {true, false}) {
        SCOPED_TRACE(embeds ? "XEmbed host" : "host that maps nothing");
        VstEditorRig rig(true);
        ASSERT_TRUE(rig.host);
        ZT_Test::TempDir dir;
        const std::string png = (dir.path() / "shot.png").string();
        const auto data = SFindDirectoryForProduct(
            ZT_FolderType::ProductData, ZT_FolderDomain::Local,
            rig.effect->getAudioMan()->getProcessDescription(), ZT_FolderCreateMode::MustExist);
        ASSERT_TRUE(data);
        ASSERT_EQ(ZT_Test::runTool({ZT_EDITOR_SHOT_PROGRAM, "--data", data->string(), "-o", png},
                                   nullptr, 60.0),
                  0);
        const auto asked = rig.host->editorRect();
        ASSERT_TRUE(asked);
        EXPECT_EQ(std::make_pair(int(asked->right), int(asked->bottom)), std::make_pair(1354, 610));
        ZT_Test::XEmbedTestHost window(ZT_Test::xDisplay(), asked->right, asked->bottom, embeds);
        ASSERT_TRUE(window.ok());
        ASSERT_TRUE(rig.host->openEditor(window.parent()));
        const uint64_t child = rig.editor()->getViewMan()->getView()->getWindow()->nativeId();
        ZT_X11_ViewMan* vm = rig.editor()->getViewMan();
        const ZT_Pulsemire_X11View* view = vm->getView();
        // The scope renders its trace (with its glow) on its first ticks
        // and then rests: the window is compared once it shows the last of
        // those renders.
        auto* scope = dynamic_cast<ZT_View_DataGraph*>(
            ZT_ViewMan::findViewNode(vm->getRootControl(), "Scope Trace"));
        ASSERT_NE(scope, nullptr);
        rig.idle(window, 60.0, [&] {
            // The preset views settled as the screenshot tool waits for them.
            return window.viewable(child) && view->getPaintedRegionCount() > 0 &&
                   !vm->isImageLoaderRunning() && scope->renders() > 0 && scope->isStandingBy() &&
                   view->getUpdateRects().empty() &&
                   ZT_PresetLists::settled(vm->getViewInterface()->findModulePresetList("Presets"));
        });
        ASSERT_TRUE(window.viewable(child));
        int width = 0, height = 0;
        ASSERT_TRUE(window.sizeOf(child, &width, &height));
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(1354, 610));
        EXPECT_EQ(ZT_Test::windowPixelsDiffering(child, png, dir.path().string()), "0")
            << "pixels differing between the host's window and the screenshot";
        rig.host->closeEditor();
    }
}

// MIDI learn in the host: with the learn overlay shown, a click on a knob
// arms the learn; the controller the host then sends as a MIDI event is
// learned, and from then on moves the knob's parameter, which the knob
// shows.
TEST(VstEditor, AControlLearnedByClickingMovesWithTheHostsController) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    VstEditorRig rig(
        false,
        "CONTROL type='Knob' name='Dry' bounds='100 50 48 48' parent='Main'\n"
        "PARAMETER control='Dry' port='Knob Value' module='Delay1' parameter='Dry'\n"
        "CONTROL type='MidiLearnPane' name='MidiLearnPane' bounds='0 0 320 200' parent='Main'\n");
    ASSERT_TRUE(rig.host);
    ZT_AudioMan& engine = *rig.effect->getAudioMan();
    {
        MidiAssignMap& map = *engine.getAudioPreferences()->getAssignMap(true);
        std::lock_guard<std::mutex> lock(map.mutex());
        map.setNumberOfMIDIassigns(0);
    }
    const ZT_parameter* dry = engine.findParameter("Delay1", "Dry");
    ASSERT_NE(dry, nullptr);
    ZT_Test::XEmbedTestHost window(ZT_Test::xDisplay(), 320, 200);
    ASSERT_TRUE(rig.host->openEditor(window.parent()));
    ZT_X11_ViewMan* vm = rig.editor()->getViewMan();
    auto* knob =
        dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm->getRootControl(), "Dry"));
    ASSERT_NE(knob, nullptr);
    const uint64_t child = vm->getView()->getWindow()->nativeId();
    const ZT_Pulsemire_X11View* view = vm->getView();
    rig.idle(window, 60.0, [&] {
        return window.verdict(child) == ZT_Test::XEmbedTestHost::Verdict::Embedded &&
               view->getPaintedRegionCount() > 0;
    });
    ASSERT_GT(view->getPaintedRegionCount(), 0u) << "the editor was never embedded and painted";

    // The click, through the overlay: the engine waits for a controller.
    const std::string id = std::to_string(child);
    std::atomic<bool> finished{false};
    std::thread pointer([&] {
        ZT_Test::runTool({"xdotool", "mousemove", "--window", id, "124", "74", "click", "1"},
                         nullptr, 60.0);
        finished = true;
    });
    rig.idle(window, 60.0, [&] { return finished.load() && engine.getMidiLearnCount() > 0; });
    pointer.join();
    ASSERT_GT(engine.getMidiLearnCount(), 0) << "the click armed no learn";

    float silence[2][256] = {};
    float* outputs[2] = {silence[0], silence[1]};
    float* inputs[2] = {silence[0], silence[1]};
    rig.host->processBlock({{0, 0xB0, 21, 127}}, inputs, outputs, 256);
    rig.idle(window, 60.0, [&] { return engine.getMidiLearnCount() == 0; });
    ASSERT_EQ(engine.getMidiLearnCount(), 0) << "the controller was not learned";
    const float before = engine.getParameterValue(dry->ParamID, false);
    rig.host->processBlock({{0, 0xB0, 21, 0}}, inputs, outputs, 256);
    EXPECT_FLOAT_EQ(engine.getParameterValue(dry->ParamID, false), dry->minValue);
    EXPECT_NE(before, dry->minValue);
    rig.idle(window, 60.0, [&] { return knob->getValue(0) == dry->minValue; });
    EXPECT_FLOAT_EQ(knob->getValue(0), dry->minValue) << "the knob shows the controller's value";
    rig.host->closeEditor();
}
