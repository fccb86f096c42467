// The editor over the product's real engine (Pulsemire_AudioMan) through
// the view interface: edits reach the engine, values from other threads
// wait for the frame tick, the connection table, the lookups, the text
// messages in both directions and the stored preset name.
#include <gtest/gtest.h>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;

namespace {

// An engaged engine, its door and an editor whose script is `count` test
// controls in a row (40 x 30 each, 50 apart).
struct EngineEditor {
    ZT_Test::LogCapture log;
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    std::unique_ptr<ZT_AudioMan> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    ZT_Test::TempDir data;
    std::unique_ptr<TestViewMan> vm;
    std::vector<TestControl*> controls;

    explicit EngineEditor(int count = 2) {
        engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
        engine->setRunLoop(&loop);
        engine->engage();
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        vm = std::make_unique<TestViewMan>(door.get(), engine->getProcessDescription());
        TestControl::registerType(*vm);
        vm->script = [this, count](TestViewMan& v, ZT_ViewControl* root) {
            for (int i = 0; i < count; ++i) {
                controls.push_back(
                    TestControl::make(v, {50.0f * static_cast<float>(i), 0, 40, 30}));
                root->addControl(controls.back(), ZT_ViewControl::kAllLayers, false);
            }
        };
        vm->setUpGUI(data.path().string());
    }
    ~EngineEditor() {
        vm.reset();  // the editor goes before its door and engine
        door.reset();
    }
    // The first published float parameter with a range of at least 20.
    ZT_parameter* floatParameter() {
        for (int32_t i = 0; i < door->getNumParameters(); ++i) {
            ZT_parameter* p = door->getParamInfo(i, false);
            if (p != nullptr && p->type == k_float && (p->flags & ZT_ParamFlag_Automatable) != 0 &&
                p->maxValue - p->minValue >= 20.0f)
                return p;
        }
        return nullptr;
    }
    float engineValue(const ZT_parameter* p) {
        return engine->getParameterValue(p->ParamID, false);
    }
};

TEST(EngineDoor, AnEditReachesTheEngineClampedToTheRange) {
    EngineEditor e;
    ZT_parameter* p = e.floatParameter();
    ASSERT_NE(p, nullptr);
    TestControl* c = e.controls[0];
    c->connectParameterPort(0, p);
    c->dragsValue = true;
    c->dragStep = (p->maxValue - p->minValue) / 10.0f;
    const float before = e.engineValue(p);
    vec2 at = {20, 15};
    e.vm->handleMouseDown(&at, 0);
    for (float y : {10.0f, -20.0f, -200.0f}) {  // far beyond the maximum
        vec2 to = {20, y};
        e.vm->handleMouseDrag(&to, 0);
    }
    vec2 end = {20, -200};
    e.vm->handleMouseUp(&end, 0);
    EXPECT_FLOAT_EQ(e.engineValue(p), p->maxValue);
    EXPECT_FLOAT_EQ(c->getValue(0), p->maxValue);
    e.vm->undo();
    EXPECT_FLOAT_EQ(e.engineValue(p), before);
    EXPECT_FLOAT_EQ(c->getValue(0), before);
    // A second control bound to the parameter follows every change.
    e.controls[1]->connectParameterPort(0, p);
    e.vm->redo();
    EXPECT_FLOAT_EQ(e.controls[1]->getValue(0), p->maxValue);
}

TEST(EngineDoor, AValueFromAnotherThreadShowsAfterTheNextTick) {
    EngineEditor e;
    ZT_parameter* p = e.floatParameter();
    ASSERT_NE(p, nullptr);
    TestControl* c = e.controls[0];
    c->connectParameterPort(0, p);
    const float target = p->minValue + (p->maxValue - p->minValue) * 0.25f;
    ASSERT_NE(c->getValue(0), target);
    std::thread host([&] {
        float v = target;
        e.engine->setParameterValue(p->ParamID, false, v);
        e.door->extern_setParameter(p->ParamID, &v, false);
    });
    host.join();
    EXPECT_NE(c->getValue(0), target);  // nothing touched the control yet
    e.vm->timerUpdate();
    EXPECT_FLOAT_EQ(c->getValue(0), target);
    // A published index from the other thread is mapped the same way.
    const int32_t published = p->publishedIndex;
    ASSERT_GE(published, 0);
    std::thread again([&] {
        float v = p->minValue;
        e.engine->setParameterValue(p->ParamID, false, v);
        e.door->extern_setParameter(published, &v, true);
    });
    again.join();
    e.vm->timerUpdate();
    EXPECT_FLOAT_EQ(c->getValue(0), p->minValue);
}

TEST(EngineDoor, TwoThreadsAtOnceLeaveTheNewestValue) {
    EngineEditor e;
    ZT_parameter* p = e.floatParameter();
    ASSERT_NE(p, nullptr);
    e.controls[0]->connectParameterPort(0, p);
    std::atomic<bool> done{false};
    const float span = p->maxValue - p->minValue;
    const float last = p->minValue + span * 0.75f;
    // As a host does it: the engine takes each value, then the editor hears
    // of it (the editor's preset list refreshes every control from the
    // engine when its database reports, at any tick).
    std::thread automation([&] {
        for (int i = 0; i < 20000; ++i) {
            float v = p->minValue + span * static_cast<float>(i % 100) / 100.0f;
            e.engine->setParameterValue(p->ParamID, false, v);
            e.door->extern_setParameter(p->ParamID, &v, false);
        }
        float v = last;
        e.engine->setParameterValue(p->ParamID, false, v);
        e.door->extern_setParameter(p->ParamID, &v, false);
        done = true;
    });
    int ticks = 0;
    while (!done.load()) {
        e.vm->timerUpdate();
        ++ticks;
    }
    automation.join();
    e.vm->timerUpdate();
    EXPECT_FLOAT_EQ(e.controls[0]->getValue(0), last);
    EXPECT_GT(ticks, 0);
}

TEST(EngineDoor, AValueFromTheAudioThreadAllocatesNothing) {
    EngineEditor e;
    ZT_parameter* p = e.floatParameter();
    ASSERT_NE(p, nullptr);
    e.controls[0]->connectParameterPort(0, p);
    long news = -1, mallocs = -1;
    bool counted = false;
    // The count is the process's: the editor's preset database finishes
    // its first scan (on a thread of its own) before the count is armed.
    ModulePresetList* presets = e.door->findModulePresetList("Presets");
    ASSERT_NE(presets, nullptr);
    ASSERT_TRUE(ZT_Test::waitUntil([&] {
        ZT_Platform::RunLoop::main().runDue();
        e.vm->timerUpdate();
        return presets->database && presets->database->lastToldState() == ZT_Presets::kReady;
    }));
    std::thread audio([&] {
        ZT_Test::AllocationCount count(true);
        for (int i = 0; i < 1000; ++i) {
            // As a host does it: the engine takes the value, then the
            // editor hears of it (the preset notice makes the list refresh
            // every control from the engine at the tick).
            float v = p->minValue + static_cast<float>(i % 10);
            e.engine->setParameterValue(p->ParamID, false, v);
            e.door->extern_setParameter(p->ParamID, &v, false);
            e.door->presentPresetChanged();
        }
        news = count.news();
        mallocs = count.mallocs();
        counted = count.mallocsCounted();
    });
    audio.join();
    EXPECT_EQ(news, 0);
    if (counted) {
        EXPECT_EQ(mallocs, 0);
    }
    e.vm->timerUpdate();
    EXPECT_FLOAT_EQ(e.controls[0]->getValue(0), p->minValue + 9.0f);
}

TEST(EngineDoor, EightPlacesPerParameter) {
    EngineEditor e(9);
    ZT_parameter* p = e.floatParameter();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 8; ++i) e.controls[i]->connectParameterPort(0, p);
    EXPECT_TRUE(e.door->isParameterConnected(p->ParamID));
    e.controls[8]->connectParameterPort(0, p);
    ZT_STD::flushLogRepeats();
    EXPECT_NE(e.log.text().find("no empty slot found to connect parameter"), std::string::npos);
    float v = p->maxValue;
    e.door->extern_setParameter(p->ParamID, &v, false);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(e.controls[i]->getValue(0), p->maxValue);
    EXPECT_NE(e.controls[8]->getValue(0), p->maxValue);
    // Moving one away frees its place; connecting twice keeps one place.
    ZT_parameter* other = e.door->findParameter("PCore", "PAGE");
    ASSERT_NE(other, nullptr);
    e.controls[0]->connectParameterPort(0, other);
    e.controls[8]->connectParameterPort(0, p);
    e.controls[8]->connectParameterPort(0, p);
    v = p->minValue + (p->maxValue - p->minValue) * 0.5f;
    e.door->extern_setParameter(p->ParamID, &v, false);
    EXPECT_FLOAT_EQ(e.controls[8]->getValue(0), v);
    EXPECT_NE(e.controls[0]->getValue(0), v);
}

TEST(EngineDoor, LookupsAndRefusals) {
    EngineEditor e;
    ZT_parameter* file = e.door->findParameter("PCore", "PFile");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->shortName, "PFile");
    EXPECT_EQ(e.door->findParameter("PCore", "NoSuch"), nullptr);
    EXPECT_EQ(e.door->findParameter("NoModule", "PFile"), nullptr);
    EXPECT_STREQ(e.door->getNextMetaParameterName(), "NoMeta");
    float v = 1.0f;
    e.door->extern_setParameter(100000, &v, true);
    e.door->extern_setParameter(-1, &v, false);
    e.door->extern_setParameter(0, nullptr, false);
    ZT_STD::flushLogRepeats();
    const std::string log = e.log.text();
    EXPECT_NE(log.find("extern_setParameter with numAutomatable paramID 100000"),
              std::string::npos);
    EXPECT_NE(log.find("extern_setParameter with paramID -1"), std::string::npos);
    EXPECT_NE(log.find("extern_setParameter with NULL value"), std::string::npos);
}

TEST(EngineDoor, AStoredPresetNameLosesItsExtension) {
    EngineEditor e;
    ZT_parameter* file = e.door->findParameter("PCore", "PFile");
    ASSERT_NE(file, nullptr);
    struct Row {
        const char* stored;
        bool keep;
        const char* name;
    };
    for (const Row& row : {Row{"Warm Pad.vpt", false, "Warm Pad"},
                           Row{"Warm Pad.vpt", true, "Warm Pad.vpt"}, Row{"ab.cd", false, "ab"},
                           Row{"a.bc", false, "a.bc"}, Row{".hidden", false, ".hidden"}}) {
        ZT_View_Interface::setComplexParameterText(e.door.get(), file, row.stored);
        char out[256] = "unchanged";
        ZT_View_Interface::getPresetnameFromState(e.vm.get(), out, sizeof out, row.keep);
        EXPECT_STREQ(out, row.name) << row.stored;
    }
}

// The door looks at the engine's message queue only when a message was
// posted since its last look; the first look after a post delivers it.
TEST(EngineDoor, AQueuedMessageReachesTheEditorAtTheFirstLookAfterItsPost) {
    EngineEditor e;
    e.door->processInterComMessages();  // what the engine said at engage
    e.vm->coms.clear();
    for (int i = 0; i < 3; ++i) e.door->processInterComMessages();
    EXPECT_TRUE(e.vm->coms.empty());
    e.engine->messageToInterCom("ViewMan", "later", "body");
    e.door->processInterComMessages();
    ASSERT_EQ(e.vm->coms.size(), 1u);
    EXPECT_EQ(e.vm->coms[0].first, "later");
    e.door->processInterComMessages();
    EXPECT_EQ(e.vm->coms.size(), 1u) << "delivered once";
}

TEST(EngineDoor, MessagesReachTheViewManagerAndNamedObjectsCutToTheirFields) {
    EngineEditor e;
    e.controls[0]->setName("Target");
    e.door->processInterComMessages();  // what the engine said at engage
    const std::string longSubject(40, 's');
    e.engine->messageToInterCom("ViewMan", longSubject.c_str(), "body one");
    e.engine->messageToInterCom("Target", "hello", "body two");
    e.engine->messageToInterCom("ViewControl", "to all", "");
    // A ninth addressee is dropped: the view manager is not reached.
    e.engine->messageToInterCom("a,b,c,d,e,f,g,h,ViewMan", "nine", "");
    e.vm->coms.clear();
    e.door->processInterComMessages();
    ASSERT_EQ(e.vm->coms.size(), 1u);
    EXPECT_EQ(e.vm->coms[0].first, std::string(31, 's'));
    EXPECT_EQ(e.vm->coms[0].second, "body one");
    EXPECT_EQ(e.controls[0]->lastComSubject, "hello");
    EXPECT_EQ(e.controls[0]->lastComBody, "body two");
    EXPECT_EQ(e.controls[1]->interComBroadcasts, 1);
    EXPECT_EQ(e.door->getInterComMessageSubject(), nullptr);

    // Editor to engine: a subject of 32 characters goes, one of 33 does not.
    const std::string subject32(32, 'x'), subject33(33, 'x');
    e.door->sendInterComMessage("AudioMan", subject32.c_str(), "");
    e.door->sendInterComMessage("AudioMan", subject33.c_str(), "");
    ZT_STD::flushLogRepeats();
    const std::string log = e.log.text();
    EXPECT_EQ(log.find("this subject string will explode"),
              log.rfind("this subject string will explode"));
    EXPECT_NE(log.find("this subject string will explode"), std::string::npos);
}

TEST(EngineDoor, ThePageParameterSelectsItsLayerWhilePagesAreOn) {
    EngineEditor e;
    ZT_parameter* page = e.door->findParameter("PCore", "PAGE");
    ZT_parameter* pagesOn = e.door->findParameter("PCore", "PagesOn");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(pagesOn, nullptr);
    float three = 3.0f;
    e.door->extern_setParameter(page->ParamID, &three, false);
    EXPECT_STRNE(e.vm->getHighlightedName(), "#page3");
    float on = 1.0f;
    e.door->view_setParameter(pagesOn->ParamID, &on);
    e.door->extern_setParameter(page->ParamID, &three, false);
    EXPECT_STREQ(e.vm->getHighlightedName(), "#page3");
}

TEST(EngineDoor, UpdateAllControlsPushesNoMeters) {
    EngineEditor e;
    ZT_parameter* meter = nullptr;
    for (int32_t i = 0; i < e.door->getNumParameters() && meter == nullptr; ++i) {
        ZT_parameter* p = e.door->getParamInfo(i, false);
        if (p != nullptr && p->type == k_meter) meter = p;
    }
    ASSERT_NE(meter, nullptr);
    e.controls[0]->connectParameterPort(0, meter);  // a meter takes no place
    EXPECT_FALSE(e.door->isParameterConnected(meter->ParamID));
    e.vm->paint(nullptr);
    const int before = e.controls[0]->draws;
    e.door->updateAllControls();
    e.vm->paint(nullptr);
    EXPECT_EQ(e.controls[0]->draws, before);
}

}  // namespace
