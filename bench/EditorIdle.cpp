// What an open editor that shows nothing new costs, beside what a repaint
// costs. The product's own editor as its VST3 front end builds it (the
// processor in the in-tree host, the editor made by the view's getSize
// without a window, over the product's data folder as the build stages it,
// with its preset lists and database): one idle frame-timer tick (nothing
// dirty, nothing new from the engine or the database), one full repaint of
// the whole frame into the backing store, and 100 ticks of the engine's
// idle 50 ms housekeeping (the product's engine on a manual loop). An idle
// tick should cost under 1 % of a full repaint.
//
// Then the whole process as a host runs it, under an Xvfb of its own: its
// CPU share (user and system time of all its threads over wall time, as
// getrusage counts them: the utime and stime of /proc/<pid>/stat), that of
// its main thread (the host's loop, which runs the editor), and its
// wake-ups a second (voluntary context switches of all its threads) while
// the product's editor sits for 20 s in the window of a host that maps
// nothing (as Ardour) and serves its run loop: shown, hidden by the host
// (how Ardour closes a plug-in window), and with no editor at all. The
// host renders no audio here, so the engine's change count stands still.
// The targets: an open idle editor at most 0.3 % of one core (its timer
// comes 30 times a second, 10 once it rests), hidden and without an
// editor at most 0.1 % and a few wake-ups a second. On the shared 8-core
// build machine (load 16 to 21, four runs): shown 0.32 to 0.87 % with 10
// wake-ups a second, no editor 0.09 to 0.21 % (before the resting timer
// and the database's stamps, shown was 1.3 to 1.8 % at load 35 to 42,
// with 29 wake-ups a second). What a host pays on top is measured from
// outside it: Ardour 7 under Xvfb, the utime and stime of its GUI thread
// (/proc/<pid>/task/<tid>/stat) over 45 to 60 s with the editor open
// against the mixer alone (doc/hosts.md, "An idle editor").
#include <benchmark/benchmark.h>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Platform/VST3/Host/ZT_Vst3HostEditor.h"
#include "Platform/ZT_Housekeeping.h"
#include "ZT_VST3/ZT_VST3_ViewInterface.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/FrameTicks.h"
#include "tests/support/ProductVst3Host.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestSupport.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace ZT_Vst3;

// One home for the whole program, the product's data copied into it once,
// as a host's instances share one user's folders. The preset system keeps
// its databases and their folder watches for the life of the process: with
// a home of each case's own, the next case's editor served the watches of
// folders that were gone, looking for them at every read.
void useEditorIdleHome() {
    static ZT_Test::ScopedHome home;
    static const bool copied = [] {
        ZT_Test::copyProductData(ZT_STAGED_PRODUCT_DATA,
                                 home.home() / "local-domain" / "Vorn" / "Pulsemire");
        return true;
    }();
    (void)copied;
}

// The product's processor in the in-tree host with its editor built
// offscreen and settled (images loaded, nothing dirty).
struct EditorIdleRig {
    EditorIdleRig() {
        useEditorIdleHome();
        std::string error;
        ZT_Test::HostedProductVst3 hosted = ZT_Test::hostProductVst3("Idle Bench", false, error);
        host = std::move(hosted.host);
        if (!host) return;
        view = Ptr<IPlugView>::adopt(host->controller()->createView("editor"));
        ViewRect size = {};
        view->getSize(&size);  // builds the editor without a window
        door = hosted.processor->view();
        vm = door->viewMan();
        native = door->nativeView();
        // Settled: the images in, the first frame painted, nothing dirty.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int ticks = 0; std::chrono::steady_clock::now() < end; ++ticks) {
            {
                const ZT_Platform::HousekeepingLock lock;
                tick();
            }
            if (ticks > 10 && !vm->isImageLoaderRunning() && native->getUpdateRects().empty())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~EditorIdleRig() {
        if (view) view->removed();
    }
    // One frame tick, a frame after the last on the rig's own clock, so
    // that what the editor does every so often or for a while
    // (ZT_TickPeriod.h) comes after as many ticks as at the frame rate,
    // however fast they run here.
    void tick() { vm->timerUpdate(frameTime += ZT_Test::kFrameTick); }
    std::chrono::steady_clock::time_point frameTime = std::chrono::steady_clock::now();
    std::unique_ptr<HostInstance> host;
    Ptr<IPlugView> view;
    ZT_VST3_ViewInterface* door = nullptr;
    ZT_X11_ViewMan* vm = nullptr;
    ZT_Pulsemire_X11View* native = nullptr;
};

void BM_EditorIdleFrameTick(benchmark::State& state) {
    EditorIdleRig rig;
    if (rig.vm == nullptr) {
        state.SkipWithError("no editor");
        return;
    }
    const uint64_t painted = rig.native->getPaintedRegionCount();
    // As the host's timer calls it: the main-thread lock held.
    const ZT_Platform::HousekeepingLock lock;
    for (auto _ : state) rig.tick();
    if (rig.native->getPaintedRegionCount() != painted) state.SkipWithError("an idle tick painted");
}
BENCHMARK(BM_EditorIdleFrameTick)->Unit(benchmark::kMicrosecond);

void BM_EditorFullRepaint(benchmark::State& state) {
    EditorIdleRig rig;
    if (rig.native == nullptr) {
        state.SkipWithError("no editor");
        return;
    }
    const ZT_Platform::HousekeepingLock lock;
    for (auto _ : state) rig.native->paintWholeFrame();
    state.counters["pixels"] = static_cast<double>(rig.native->getFrameWidth()) *
                               static_cast<double>(rig.native->getFrameHeight());
}
BENCHMARK(BM_EditorFullRepaint)->Unit(benchmark::kMicrosecond);

// The engine's timer on a manual loop: advancing it by the interval fires
// one housekeeping tick, as the housekeeping thread's relay does.
void BM_EngineIdleHousekeeping100(benchmark::State& state) {
    useEditorIdleHome();
    ZT_Test::EngineDriver<Pulsemire_AudioMan> engine(Pulsemire_AudioMan::kProductID);
    engine.engage();
    engine.runLoop.advance(1.0);  // the first ticks' set-up out of the way
    for (auto _ : state)
        for (int i = 0; i < 100; ++i) engine.runLoop.advance(ZT_AudioMan::kTimerInterval);
}
BENCHMARK(BM_EngineIdleHousekeeping100)->Unit(benchmark::kMicrosecond);

// The process's CPU time (user and system, every thread) and its
// wake-ups: each time one of its threads went to sleep (a poll, a
// condition variable, a futex) and was woken is one voluntary context
// switch.
struct EditorIdleUsage {
    double cpuSeconds = 0;
    double mainThreadSeconds = 0;  // the calling thread's
    double wakeUps = 0;
};

double editorIdleSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

EditorIdleUsage editorIdleUsage() {
    rusage usage = {}, thread = {};
    getrusage(RUSAGE_SELF, &usage);
    getrusage(RUSAGE_THREAD, &thread);
    EditorIdleUsage u;
    u.cpuSeconds = editorIdleSeconds(usage);
    u.mainThreadSeconds = editorIdleSeconds(thread);
    u.wakeUps = static_cast<double>(usage.ru_nvcsw);
    return u;
}

// Argument: 0 the editor shown, 1 hidden by the host, 2 no editor.
void BM_IdleEditorCpuShare(benchmark::State& state) {
    static ZT_Test::XvfbServer server("1600x1200");
    if (server.display().empty()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    // The plug-in's editor connects to $DISPLAY, as in a host.
    setenv("DISPLAY", server.display().c_str(), 1);
    const int64_t mode = state.range(0);
    useEditorIdleHome();
    std::string error;
    ZT_Test::HostedProductVst3 hosted = ZT_Test::hostProductVst3("Idle Host", false, error);
    if (!hosted.host) {
        state.SkipWithError(error.c_str());
        return;
    }
    hosted.host->activateDefaultBuses();
    hosted.host->setupProcessing(48000.0, 256);
    hosted.host->start();
    std::unique_ptr<HostEditor> editor;
    if (mode != 2) {
        editor = HostEditor::open(hosted.host->controller(), error, server.display(),
                                  HostEditor::Style::Plain);
        if (!editor) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Shown, painted and its images in before the measurement.
        const ZT_Pulsemire_X11View* view = hosted.processor->view()->nativeView();
        ZT_X11_ViewMan* vm = hosted.processor->view()->viewMan();
        editor->run(30.0, [&] {
            return view->getPaintedRegionCount() > 0 && !vm->isImageLoaderRunning() &&
                   view->getUpdateRects().empty();
        });
        editor->run(2.0);
        if (mode == 1) {
            editor->hideWindow();
            editor->run(10.0, [&] { return view->isHidden(); });
        }
    }
    for (auto _ : state) {
        const EditorIdleUsage before = editorIdleUsage();
        const auto start = std::chrono::steady_clock::now();
        if (editor)
            editor->run(20.0);
        else
            std::this_thread::sleep_for(std::chrono::seconds(20));
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const EditorIdleUsage after = editorIdleUsage();
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall;
        state.counters["main_thread_cpu_percent"] =
            100.0 * (after.mainThreadSeconds - before.mainThreadSeconds) / wall;
        // The bench's own sleep in the case without an editor is one.
        state.counters["wakeups_per_s"] = (after.wakeUps - before.wakeUps) / wall;
    }
}
BENCHMARK(BM_IdleEditorCpuShare)
    ->ArgName("editor_shown0_hidden1_none2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
