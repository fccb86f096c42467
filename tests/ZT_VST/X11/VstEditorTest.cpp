// The VST 2.4 editor inside a host: the product's effect in this process,
// opened by the in-tree host into an X window of a host's side of XEmbed,
// served by effEditIdle as hosts do from their GUI loop; real input from
// xdotool under Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "Platform/VST2/ZT_Vst2Entry.h"
#include "ZT_VST/common/ZT_VST_Editor.h"
#include "ZT_VST/common/ZT_VST_base.h"
#include "Platform/ZT_PlatformWindow.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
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
// temporary home with a small script of our own (the editor is 320 x 200).
struct VstEditorRig {
    VstEditorRig() {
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
        if (data)
            ZT_Test::writeFile(*data / "Scripts" / "Pulsemire.txt",
                               "COLOUR name='back' rgba='20242cff'\n"
                               "CONTROL type='Pane' name='Main' bounds='0 0 320 200' parent='root'\n"
                               "PROPERTY control='Main' name='colours' id='0' value='back'\n");
    }
    ZT_VST_Editor* editor() { return static_cast<ZT_VST_Editor*>(effect->getEditor()); }
    // effEditIdle every 10 ms and the host window's events, for `seconds`
    // or until `done`.
    void idle(ZT_Test::XEmbedTestHost& window, double seconds, const std::function<bool()>& done = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            host->idleEditor();
            window.serve(0.01);
            if (done && done()) return;
        }
    }
    ZT_Test::ScopedHome home;  // HOME, XDG and the local domain in a temporary folder
    std::unique_ptr<HostedEffect> host;
    ZT_VST_base* effect = nullptr;
};

}  // namespace

TEST(VstEditor, TheRectangleFollowsTheGuiScale) {
    VstEditorRig rig;
    ASSERT_TRUE(rig.host);
    EXPECT_TRUE(rig.host->flags() & effFlagsHasEditor);
    auto before = rig.host->editorRect();
    ASSERT_TRUE(before);
    const int width = before->right - before->left, height = before->bottom - before->top;
    EXPECT_EQ(width, rig.effect->getEditorWidth());
    EXPECT_EQ(height, rig.effect->getEditorHeight());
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
    rig.idle(window, 0.2);
    ASSERT_NE(window.verdict(rig.editor()->getViewMan()->getView()->getWindow()->nativeId()),
              ZT_Test::XEmbedTestHost::Verdict::Refused);
    ZT_X11_ViewMan* vm = rig.editor()->getViewMan();
    const ZT_Rect bounds = {100, 50, 100, 100};
    auto* knob = ZT_Test::TestControl::make(*vm, bounds);
    vm->getRootControl()->getFirstChildControl()->addControl(knob, ZT_ViewControl::kAllLayers, false);
    knob->setEditMode(false);
    knob->connectParameter("Value", module->shortName, p->shortName, nullptr);
    knob->dragsValue = true;
    knob->dragStep = (p->maxValue - p->minValue) / 100.0f;
    rig.host->clearRecord();

    const std::string id = std::to_string(rig.editor()->getViewMan()->getView()->getWindow()->nativeId());
    // Each step waits for the editor to take the last one: a loaded machine
    // may let the editor read the press only after a timed move had ended.
    const auto pointer = [&](std::vector<std::string> args, const std::function<bool()>& done) {
        args.insert(args.begin(), "xdotool");
        std::thread tool([&] { ZT_Test::runTool(args); });
        rig.idle(window, 20.0, done);
        tool.join();
    };
    pointer({"mousemove", "--window", id, "150", "100", "mousedown", "1"},
            [&] { return !rig.host->record().beginEdits.empty(); });
    pointer({"mousemove", "--window", id, "150", "120"},
            [&] { return !rig.host->record().automated.empty(); });
    pointer({"mouseup", "1"}, [&] { return !rig.host->record().endEdits.empty(); });
    const HostRecord& record = rig.host->record();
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
    rig.idle(window, 20.0, [&] { return ZT_Test::housekeepingTicksOn(mutex, ticks, mainThread) >= 6; });
    rig.host->closeEditor();
    const size_t closedAt = ZT_Test::housekeepingTickCount(mutex, ticks);
    ZT_Test::waitForThreadTicks(mutex, ticks, closedAt, 3, std::this_thread::get_id());
    loop->removeTimer(probe);
    std::lock_guard<std::mutex> lock(mutex);
    ZT_Test::expectHousekeepingHandedOver(ticks, 0.05, std::this_thread::get_id());
}
