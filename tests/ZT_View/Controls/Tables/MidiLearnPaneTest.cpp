// The MIDI-learn overlay over the product's engine: clicks write the learn
// commands to "PCore" "MidiC" (one parameter, a link's group, at most 8
// parameters in one command, unlearn, cancel), presses pass through to
// racks and tab strips marked throughMidiLearn, the skin's overlay panes
// stay hidden while it is shown, a marked control that is freed is
// forgotten, and a controller sent into the engine
// after a learn moves the parameter, reaches the MIDI table through the
// engine's notice and is in the assignment file a restarted product reads.
#include <gtest/gtest.h>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_View/Controls/Tables/ZT_View_MidiAssignMenu.h"
#include "ZT_View/Controls/Tables/ZT_View_MidiLearnPane.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "ZT_View/Controls/Containers/ZT_View_LayerSelector.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/FrameTicks.h"
#include "tests/support/TestViewMan.h"

#include <algorithm>
#include <boost/filesystem/path.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using LearnCommand = std::pair<int32_t, int32_t>;

// The engine's door, which also records the learn commands.
class LearnRecordingDoor : public ZT_View_EngineInterface {
public:
    using ZT_View_EngineInterface::ZT_View_EngineInterface;
    void view_setParameter(int32_t index, void* value) override {
        const ZT_parameter* midiC = findParameter("PCore", "MidiC");
        if (midiC != nullptr && index == midiC->ParamID && value != nullptr) {
            const auto* block = static_cast<const int32_t*>(value);
            commands.emplace_back(block[0], block[1]);
        }
        ZT_View_EngineInterface::view_setParameter(index, value);
    }
    std::vector<LearnCommand> commands;
};

// A button that stands for ten parameters (the learnable parameters of a
// group can outnumber what one learn command carries).
class LearnTenButton final : public ZT_View_Button {
public:
    using ZT_View_Button::ZT_View_Button;
    void getLearnableParameters(std::vector<ZT_parameter*>& parameters) override {
        parameters.insert(parameters.end(), ten.begin(), ten.end());
    }
    bool isMidiLearnable() override { return true; }
    std::vector<ZT_parameter*> ten;
};

const char kLearnScript[] =
    "CONTROL type='Pane' name='Back' bounds='0 0 640 360' parent='root' layerMask='1'\n"
    "CONTROL type='Knob' name='Dry' bounds='20 20 48 48' parent='Back' layerMask='1'\n"
    "PARAMETER control='Dry' port='Knob Value' module='Delay1' parameter='Dry'\n"
    "CONTROL type='Knob' name='HP' bounds='100 20 48 48' parent='Back' layerMask='1'\n"
    "PARAMETER control='HP' port='Knob Value' module='Delay1' parameter='HP'\n"
    "CONTROL type='Knob' name='LP' bounds='160 20 48 48' parent='Back' layerMask='1'\n"
    "PARAMETER control='LP' port='Knob Value' module='Delay1' parameter='LP'\n"
    "CONTROL type='ControlLink' name='Link' bounds='100 20 108 48' parent='Back' layerMask='1'\n"
    "PROPERTY control='Link' name='linkedControl1' id='1' value='HP'\n"
    "PROPERTY control='Link' name='linkedControl2' id='1' value='LP'\n"
    "CONTROL type='Pane' name='Pages' bounds='20 200 200 100' parent='Back' layerMask='1'\n"
    "PROPERTY control='Pages' name='layer' id='0' value='One'\n"
    "PROPERTY control='Pages' name='layer' id='1' value='Two'\n"
    "CONTROL type='LayerSelector' name='Tabs' bounds='20 180 200 16' parent='Back' layerMask='1'\n"
    "PROPERTY control='Tabs' name='clientpane' id='0' value='Pages'\n"
    "PROPERTY control='Tabs' name='throughMidiLearn' id='0' value='yes'\n"
    "CONTROL type='LayerSelector' name='Closed' bounds='240 180 200 16' parent='Back' "
    "layerMask='1'\n"
    "PROPERTY control='Closed' name='clientpane' id='0' value='Pages'\n"
    "CONTROL type='MidiAssignMenu' name='MidiAssignMenu' bounds='300 60 330 100' parent='Back' "
    "layerMask='1'\n"
    "CONTROL type='Pane' name='PresetBrowserOVL' bounds='400 200 100 100' parent='Back' "
    "layerMask='1'\n"
    "CONTROL type='Pane' name='TagPane' bounds='520 200 100 100' parent='Back' layerMask='1'\n"
    "CONTROL type='MidiLearnPane' name='MidiLearnPane' bounds='0 0 640 360' parent='Back' "
    "layerMask='1'\n"
    "PROPERTY control='MidiLearnPane' name='hideOnInit' id='0' value='YES'\n";

struct LearnEditor {
    ZT_Test::ScopedHome home;
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    std::unique_ptr<ZT_AudioMan> engine;
    std::unique_ptr<LearnRecordingDoor> door;
    ZT_Test::TempDir data;
    std::unique_ptr<ZT_Test::TestViewMan> vm;
    ZT_View_MidiLearnPane* overlay = nullptr;

    LearnEditor() {
        ZT_ControlFactories::provideControlFactories();
        engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
        engine->setRunLoop(&loop);
        engine->engage();
        {
            MidiAssignMap& map = *engine->getAudioPreferences()->getAssignMap(true);
            std::lock_guard<std::mutex> lock(map.mutex());
            map.setNumberOfMIDIassigns(0);
        }
        door = std::make_unique<LearnRecordingDoor>(engine.get());
        ZT_ProcessDescription description = *engine->getProcessDescription();
        description.editorEnabled = 0;
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        vm->setPath(ZT_ViewMan::kPathMainScript, data.write("Main.txt", kLearnScript).string());
        vm->setUpGUI((data.path() / "data").string());
        overlay = dynamic_cast<ZT_View_MidiLearnPane*>(find("MidiLearnPane"));
        vm->timerUpdate();
    }
    ~LearnEditor() {
        vm.reset();
        door.reset();
    }
    ZT_ViewControl* find(const char* name) {
        return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm->getRootControl(), name));
    }
    int32_t id(const char* parameter) { return door->findParameter("Delay1", parameter)->ParamID; }
    void show(bool on) { overlay->setVisible(on, ZT_ViewControl::kAllLayers, false); }
    void click(vec2 p) {
        vm->handleMouseDown(&p, 0);
        vm->handleMouseUp(&p, 0);
    }
    std::vector<LearnCommand> take() {
        std::vector<LearnCommand> out;
        out.swap(door->commands);
        return out;
    }
    // A controller on channel 1 as a front end hands it over, then one
    // 64-frame block at 48 kHz.
    void controller(int32_t number, int32_t value) {
        engine->handleMidiController(0, number, value, 0);
        ZT_RenderInfo* info = engine->getRenderInfo();
        if (info->sampleRateD == 0.0) {
            info->sampleRate = 48000.0f;
            info->invSampleRate = 1.0f / 48000.0f;
            info->sampleRateD = 48000.0;
            info->invSampleRateD = 1.0 / 48000.0;
            info->intSampleRate = 48000;
            engine->setOption(1, 0);
            engine->reset();
        }
        std::vector<float> left(64), right(64);
        for (int32_t c = 0; c < ZT_MAX_CHANNELS; ++c)
            info->inputs[c] = info->sideChains[c] = info->outputs[c] = nullptr;
        info->outputs[0] = left.data();
        info->outputs[1] = right.data();
        info->frameCount = 64;
        engine->render();
    }
};

}  // namespace

TEST(MidiLearnPane, ClicksWriteTheLearnCommands) {
    LearnEditor e;
    ASSERT_NE(e.overlay, nullptr);
    e.show(true);
    e.take();  // showing cancels a pending learn
    const int32_t dry = e.id("Dry"), hp = e.id("HP"), lp = e.id("LP");
    struct Row {
        const char* what;
        vec2 point;
        bool doubleClick;
        std::vector<LearnCommand> commands;
    };
    const Row rows[] = {
        {"one knob", {44, 44}, false, {{dry, 1}}},
        {"the link's two knobs", {150, 44}, false, {{hp, 1}, {lp, 3}}},
        {"nothing learnable", {600, 340}, false, {{-1, 1}}},
        {"unlearn one knob", {44, 44}, true, {{dry, 0}, {-1, 1}}},
        {"unlearn the link", {150, 44}, true, {{hp, 0}, {lp, 0}, {-1, 1}}},
    };
    for (const Row& row : rows) {
        vec2 p = row.point;
        if (row.doubleClick)
            e.vm->handleDoubleClick(&p, 0);
        else
            e.click(p);
        EXPECT_EQ(e.take(), row.commands) << row.what;
    }
}

// The frames after a learn click (one knob armed) and after a press passed
// through to a tab strip repaint only what changed, and the picture is the
// one a whole repaint gives. The image is built again only when a
// pass-through tab strip's hole moves, not at every tick that looks at the
// controls again.
TEST(MidiLearnPane, LaterFramesRepaintTheChangedMarksAndKeepTheImage) {
    LearnEditor e;
    // An opaque editor under a tinted overlay: a whole repaint gives the
    // same picture however often it runs.
    e.find("Back")->setColour(e.vm->getColour("grey20"), 0);
    e.overlay->setColour(e.vm->getColour("grey20"), 0);
    e.show(true);
    e.vm->redrawAll();
    e.vm->timerUpdate();
    const auto picture = [&] {
        ZT_Context* c = e.vm->getGraphicsContext();
        const uint8_t* p = c->getPixels();
        return std::vector<uint8_t>(
            p, p + static_cast<size_t>(c->getPixelStride()) * c->getPixelHeight() * 4);
    };
    const std::vector<uint8_t> before = picture();
    const int32_t builds = e.overlay->countImageBuilds();
    ASSERT_GT(builds, 0);
    e.click({44, 44});  // arms "Dry"
    for (int32_t i = 0; i < 3; ++i) e.vm->timerUpdate();
    const std::vector<uint8_t> later = picture();
    EXPECT_NE(later, before) << "the armed mark was painted";
    EXPECT_EQ(e.overlay->countImageBuilds(), builds) << "the marks changed, not the holes";
    e.vm->redrawAll();
    e.vm->timerUpdate();
    EXPECT_TRUE(later == picture()) << "a later frame left a mark as it was";
    // A press passed through to a tab strip switches its pages: the frames
    // after it show the other page's marks as a whole repaint does.
    e.click({170, 188});
    ASSERT_EQ(e.find("Pages")->getCurrentLayer(), 1);
    for (int32_t i = 0; i < 32; ++i) e.vm->timerUpdate();
    const std::vector<uint8_t> switched = picture();
    e.vm->redrawAll();
    e.vm->timerUpdate();
    EXPECT_TRUE(switched == picture()) << "a later frame left the page switch half painted";

    ZT_ViewControl* tabs = e.find("Tabs");
    ZT_Rect moved = tabs->getBounds();
    moved.x += 10;
    tabs->setBounds(moved);
    e.click({600, 340});  // nothing learnable: the overlay looks at the controls again
    e.vm->timerUpdate();
    EXPECT_EQ(e.overlay->countImageBuilds(), builds + 1) << "the hole moved";
}

// A learnable control freed while the overlay shows its mark (an owner
// rebuilding its children) is no longer painted or looked at.
TEST(MidiLearnPane, AControlFreedWhileMarkedIsForgotten) {
    LearnEditor e;
    e.show(true);
    e.vm->redrawAll();
    ZT_ViewControl* dry = e.find("Dry");
    ASSERT_NE(dry, nullptr);
    const std::vector<ZT_ViewControl*>& marked = e.overlay->getLearnableControls();
    ASSERT_NE(std::find(marked.begin(), marked.end(), dry), marked.end());
    dry->unlink();
    delete dry;
    EXPECT_EQ(std::find(marked.begin(), marked.end(), dry), marked.end());
    e.vm->redrawAll();
    e.vm->timerUpdate();
    e.click({44, 44});
}

TEST(MidiLearnPane, ALearnCommandCarriesAtMostEightParameters) {
    LearnEditor e;
    e.show(true);
    const ZT_Rect bounds = {300, 300, 40, 20};
    auto* button = new LearnTenButton(e.vm.get(), &bounds);
    button->nameAfterType("LearnTen");
    for (int32_t i = 0; i < 10; ++i) button->ten.push_back(e.door->getParamInfo(i + 1, false));
    e.find("Back")->addControl(button, ZT_ViewControl::kAllLayers, false);
    e.overlay->unlink();  // back on top of the new button
    e.find("Back")->addControl(e.overlay, ZT_ViewControl::kAllLayers, false);
    e.take();
    e.click({310, 310});
    const std::vector<LearnCommand> sent = e.take();
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0], LearnCommand(button->ten[0]->ParamID, 1));
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], LearnCommand(button->ten[i]->ParamID, 3));
}

TEST(MidiLearnPane, TabStripsMarkedThroughMidiLearnTakePresses) {
    LearnEditor e;
    e.show(true);
    e.take();
    ZT_ViewControl* pages = e.find("Pages");
    ASSERT_EQ(pages->getCurrentLayer(), 0);
    e.click({300, 188});  // "Closed": not through MIDI learn
    EXPECT_EQ(pages->getCurrentLayer(), 0);
    EXPECT_EQ(e.take(), (std::vector<LearnCommand>{{-1, 1}})) << "a click there cancels";
    e.click({170, 188});  // "Tabs": the second tab
    EXPECT_EQ(pages->getCurrentLayer(), 1);
    EXPECT_TRUE(e.take().empty()) << "a pass-through press learns nothing";
}

TEST(MidiLearnPane, TheOverlayPanesStayHiddenWhileLearning) {
    LearnEditor e;
    ZT_ViewControl* browser = e.find("PresetBrowserOVL");
    ZT_ViewControl* tags = e.find("TagPane");
    tags->setVisible(false, ZT_ViewControl::kAllLayers, false);
    ASSERT_TRUE(browser->isVisible(false));
    e.show(true);
    EXPECT_FALSE(browser->isVisible(false));
    e.click({44, 44});
    for (int32_t i = 0; i < 30; ++i) e.vm->timerUpdate();
    EXPECT_FALSE(browser->isVisible(false)) << "still hidden while learning";
    e.show(false);
    EXPECT_TRUE(browser->isVisible(false)) << "restored";
    EXPECT_FALSE(tags->isVisible(false)) << "a pane hidden before stays hidden";
}

// The overlay and the MIDI table poll the change number every 0.83 s
// whether the frame timer comes 30 times a second or rests at 10 (counted
// in ticks, the resting timer made it 2.5 s): with a new number written
// before every tick, each poll takes one.
TEST(MidiLearnPane, TheOverlayAndTheTablePollAsOftenAtEveryPaceOfTheTimer) {
    for (const std::chrono::nanoseconds pace : {ZT_Test::kFrameTick, ZT_Test::kRestingTick}) {
        SCOPED_TRACE(testing::Message() << "a tick every " << pace.count() << " ns");
        LearnEditor e;
        e.show(true);
        auto* table = dynamic_cast<ZT_View_MidiAssignMenu*>(e.find("MidiAssignMenu"));
        ASSERT_NE(table, nullptr);
        MidiAssignMap& map = *e.engine->getAudioPreferences()->getAssignMap(true);
        const boost::filesystem::path other = e.data.path() / "other.midiassign.txt";
        int overlayPolls = 0, tablePolls = 0;
        const auto start = e.vm->tickTime();
        while (e.vm->tickTime() - start < std::chrono::seconds(10)) {
            ASSERT_TRUE(MidiAssignMap::writeFile(other, map, *e.door));  // another editor's write
            const int32_t overlayBefore = e.overlay->getLastChangeNumber();
            const int32_t tableBefore = table->getLastChangeNumber();
            e.vm->tickAfter(pace);
            overlayPolls += e.overlay->getLastChangeNumber() != overlayBefore;
            tablePolls += table->getLastChangeNumber() != tableBefore;
        }
        // 10 s / 0.83 s = 12 (the overlay's random first poll may add one).
        EXPECT_NEAR(overlayPolls, 12, 1);
        EXPECT_NEAR(tablePolls, 12, 1);
    }
}

TEST(MidiLearnPane, ALearnedControllerMovesTheParameterAndReachesTheTable) {
    LearnEditor e;
    e.show(true);
    const int32_t dry = e.id("Dry");
    e.click({44, 44});
    e.controller(21, 127);
    e.loop.advance(0.2);  // the engine's timer saves the learn and posts its notice
    e.loop.runDue();
    for (int32_t i = 0; i < 3; ++i) e.vm->timerUpdate();
    auto* table = dynamic_cast<ZT_View_MidiAssignMenu*>(e.find("MidiAssignMenu"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getNumberOfRows(), 1) << "the table shows the learned row";
    EXPECT_EQ(e.overlay->getLastChangeNumber(), MidiAssignMap::getChangeNumber());
    e.controller(21, 0);
    const ZT_parameter* record = e.door->getParamInfo(dry, false);
    EXPECT_FLOAT_EQ(e.engine->getParameterValue(dry, false), record->minValue)
        << "controller 21 now drives the learned parameter";
    e.controller(21, 127);
    EXPECT_FLOAT_EQ(e.engine->getParameterValue(dry, false), record->maxValue);

    // A restarted product reads the assignment file at its first engage:
    // the learned row is in it, read by a fresh engine into a fresh map.
    const ZT_ProcessDescription& d = *e.engine->getProcessDescription();
    const auto path = MidiAssignMap::filePath(d.manufacturer, d.main, d.sub);
    ASSERT_TRUE(path.has_value());
    std::unique_ptr<ZT_AudioMan> restarted = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
    restarted->setRunLoop(&e.loop);
    restarted->engage();
    MidiAssignMap reread;
    MidiAssignMap::readFile(*path, reread, *restarted);
    ASSERT_EQ(reread.getNumberOfMIDIassigns(), 1);
    EXPECT_EQ(reread.at(0).controller, 21);
    EXPECT_EQ(reread.at(0).parameter, dry);
}
