// A host that exits with an instance and its editor open: the process's
// exit runs the static destructors of the editor's code first, and only
// then does the host's exit handler close the editor and release the
// engine. Every control family is in that editor (the product's main
// script, and one control of every registered type besides), drawn and
// ticked before the exit: whatever process-wide object a control, the
// view manager, the door or the engine touches in its teardown must still
// be whole then.
#include <gtest/gtest.h>

#include "Platform/ZT_ProcessLifetime.h"
#include "ZT_View/ControlBase/ZT_ControlTypeInfo.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Wires/ZT_WirePaintThread.h"
#include "tests/ZT_View/Controls/ScriptEngineEditor.h"
#include "tests/support/LateExit.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

ZT_ControlsTest::ScriptEngineEditor* g_exitEditor = nullptr;

// The product's editor on its engine, one control of every registered type
// added on the editor's root, the cables in the weight "natural" (their
// paint thread running), everything drawn and ticked.
void exitEditorOpenEveryControlFamily() {
    const std::string script = ZT_Test::readFile(boost::filesystem::path(ZT_STAGED_PRODUCT_DATA) /
                                                 "Scripts" / "Pulsemire.txt");
    if (script.empty()) std::_Exit(90);
    if (!ZT_Test::preferNaturalCables()) std::_Exit(94);
    g_exitEditor = new ZT_ControlsTest::ScriptEngineEditor(script, ZT_STAGED_PRODUCT_DATA, false);
    ZT_Test::TestViewMan& vm = *g_exitEditor->vm;
    ZT_ViewControl* root = vm.getRootControl();
    if (root == nullptr || !ZT_View_ControlsRegistrar::exists()) std::_Exit(91);
    int32_t made = 0;
    for (const ZT_ControlTypeInfo* type = ZT_View_ControlsRegistrar::getInstance()->getFirstEntry();
         type != nullptr; type = type->next) {
        if (type->factory == nullptr) continue;  // the graphic filters: no controls
        const ZT_Rect bounds = {0, 0, type->defaultWidth, type->defaultHeight};
        ZT_ViewControl* control = vm.createControl(type->name, &bounds);
        if (control == nullptr) std::_Exit(92);
        root->addControl(control, ZT_ViewControl::kAllLayers, false);
        ++made;
    }
    if (made == 0) std::_Exit(93);
    for (int tick = 0; tick < 3; ++tick) {
        vm.timerUpdate();
        vm.redrawAll();
    }
}

// The host's teardown at exit: the editor, its door, then the engine.
void exitEditorTearDown() {
    delete g_exitEditor;
}

}  // namespace

// Ends with the host's status 0 and no sanitizer report.
TEST(EditorExit, AHostThatExitsWithEveryControlFamilyOpenEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        ZT_Test::exitWithInstanceAlive(0, &exitEditorOpenEveryControlFamily, &exitEditorTearDown),
        testing::ExitedWithCode(0), ZT_Test::lateTeardownLogged("ZT_ViewMan::beforeDelete"));
}

namespace {

ZT_Platform::ProcessUser* g_exitPaintUser = nullptr;
ZT_WireImage* g_exitPaintImage = nullptr;

ZT_WirePaintJob exitPaintJob() {
    ZT_WirePaintJob job;
    job.owner = g_exitPaintImage;
    job.image = g_exitPaintImage;
    job.count = 2;
    job.points[0] = {4, 4};
    job.points[1] = {40, 20};
    job.rect = {0, 0, 48, 28};
    std::lock_guard<std::mutex> lock(g_exitPaintImage->mutex);
    g_exitPaintImage->pending = true;
    job.generation = ++g_exitPaintImage->generation;
    return job;
}

// An instance the host keeps (a user of the process-wide objects) and a
// cable painted by the process's paint thread.
void exitPaintOneCable() {
    g_exitPaintUser = new ZT_Platform::ProcessUser;
    g_exitPaintImage = new ZT_WireImage;
    ZT_WirePaintThread& worker = ZT_WirePaintThread::shared();
    if (!worker.queue(exitPaintJob()) || !worker.waitUntilIdle(std::chrono::seconds(120)))
        std::_Exit(90);
}

// The socket's teardown after the static destructors: the paint thread is
// still there to forget it, its worker was joined at the module's exit, and
// a cable asked for now starts no worker in a module whose code may be
// going.
void exitPaintLateTearDown() {
    ZT_WirePaintThread& worker = ZT_WirePaintThread::shared();
    if (worker.isRunning()) std::_Exit(80);
    if (worker.queue(exitPaintJob()) || worker.isRunning()) std::_Exit(81);
    worker.forget(g_exitPaintImage);
    if (worker.queuedJobs() != 0) std::_Exit(82);
    delete g_exitPaintImage;
    delete g_exitPaintUser;
}

}  // namespace

TEST(EditorExit, ThePaintThreadStopsAtTheModulesExitAndStaysForTheSocketsThatGoLater) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ZT_Test::exitWithInstanceAlive(0, &exitPaintOneCable, &exitPaintLateTearDown),
                testing::ExitedWithCode(0),
                ZT_Test::lateTeardownLogged("killing wirePaintWorker thread"));
}
