// Presenting the editor's backing store to its X11 window under Xvfb: the
// whole window of a 1000 x 700 point editor at GUI scale 2 (2000 x 1400
// pixels, 11.2 MB), and one small dirty rectangle (20 x 20 points, 40 x 40
// pixels), each through shared memory (what a local server offers) and
// through the connection (ZT_X11_NO_SHM; what a remote server gets).
//
// The program starts an Xvfb of its own with a screen large enough for the
// whole window (a window clipped by the screen would be cheaper to draw),
// and both windows once, before any case runs (every case and repetition
// presents to the same window). When it cannot (no Xvfb, no window, no
// exposure) it says so and exits with 1 before measuring anything; a case
// that fails makes the exit status 1 as well. The Xvfb ends with the
// program on every way out (XvfbServer).
//
// Each present ends with a round trip on the window's connection
// (pointerPosition), so the time includes the server's drawing, not only
// the queueing of the request. The frame timer runs at 30 frames per
// second: a full present at scale 2 should stay well within 33 ms.
#include <benchmark/benchmark.h>

#include "Platform/ZT_PlatformFactory.h"
#include "Platform/ZT_PlatformWindow.h"
#include "tests/support/XTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPresentWidth = 2000;
constexpr int kPresentHeight = 1400;

struct PresentBenchWatcher : ZT_Platform::WindowListener {
    bool exposed = false;
    void windowEvent(const ZT_Platform::WindowEvent& event) override {
        if (event.type == ZT_Platform::WindowEventType::Exposed) exposed = true;
    }
};

// A mapped, exposed top-level window of the editor's size and its backing
// store (a gradient, so no run of equal pixels is special); `sharedMemory`
// false sends the pixels through the connection. `problem` says what went
// wrong when there is no window.
struct PresentBenchWindow {
    PresentBenchWatcher watcher;
    std::unique_ptr<ZT_Platform::Window> window;
    std::vector<uint8_t> pixels;
    std::string problem;

    PresentBenchWindow(const std::string& display, bool sharedMemory) {
        if (sharedMemory)
            unsetenv("ZT_X11_NO_SHM");
        else
            setenv("ZT_X11_NO_SHM", "1", 1);
        ZT_Platform::WindowOptions options;
        options.width = kPresentWidth;
        options.height = kPresentHeight;
        options.title = "present bench";
        options.display = display;
        window = ZT_Platform::platformFactory().createWindow(options);
        unsetenv("ZT_X11_NO_SHM");
        if (window == nullptr) {
            problem = "no window on the display " + display;
            return;
        }
        window->setListener(&watcher);
        window->map();
        // Until the server has shown it; the time-out only guards against
        // a server that never answers.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!watcher.exposed && std::chrono::steady_clock::now() < deadline) {
            window->flush();
            if (window->waitForEvents(0.1)) window->dispatchEvents();
        }
        if (!watcher.exposed) {
            problem = "the window was never exposed";
            window.reset();
            return;
        }
        pixels.resize(static_cast<size_t>(kPresentWidth) * kPresentHeight * 4);
        for (int y = 0; y < kPresentHeight; ++y)
            for (int x = 0; x < kPresentWidth; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * kPresentWidth + x) * 4];
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x + y);
                p[3] = 255;
            }
    }

    void present(const ZT_Platform::PixelRect& rect) {
        window->present(pixels.data(), kPresentWidth * 4, kPresentWidth, kPresentHeight, &rect, 1);
        double x = 0, y = 0;
        window->pointerPosition(&x, &y);  // a round trip: the server has drawn
    }
};

// The two windows, made in main before any case runs: [0] through the
// connection, [1] through shared memory.
PresentBenchWindow* g_presentWindows[2] = {nullptr, nullptr};

void presentBench(benchmark::State& state, const ZT_Platform::PixelRect& rect) {
    PresentBenchWindow& w = *g_presentWindows[state.range(0) != 0 ? 1 : 0];
    for (auto _ : state) w.present(rect);
    // Known once the first present has tried the shared image.
    state.SetLabel(w.window->presentsThroughSharedMemory() ? "shared memory" : "connection");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * rect.width * rect.height *
                            4);
}

void BM_PresentFullWindowScale2(benchmark::State& state) {
    presentBench(state, {0, 0, kPresentWidth, kPresentHeight});
}
BENCHMARK(BM_PresentFullWindowScale2)
    ->ArgName("shm")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

void BM_PresentSmallDirtyRectangle(benchmark::State& state) {
    presentBench(state, {900, 700, 40, 40});
}
BENCHMARK(BM_PresentSmallDirtyRectangle)
    ->ArgName("shm")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

// The console's report, counting the runs that failed.
class PresentBenchReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) failed += run.error_occurred ? 1 : 0;
        ConsoleReporter::ReportRuns(runs);
    }
    int failed = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    static ZT_Test::XvfbServer server("2048x1536");
    if (server.display().empty()) {
        std::fprintf(stderr, "bench_WindowPresent: no Xvfb could be started (package xvfb)\n");
        return 1;
    }
    int status = 0;
    {
        PresentBenchWindow connection(server.display(), false), shared(server.display(), true);
        for (const PresentBenchWindow* w : {&connection, &shared}) {
            if (w->window == nullptr) {
                std::fprintf(stderr, "bench_WindowPresent: %s\n", w->problem.c_str());
                return 1;
            }
        }
        g_presentWindows[0] = &connection;
        g_presentWindows[1] = &shared;
        PresentBenchReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        g_presentWindows[0] = g_presentWindows[1] = nullptr;
        if (reporter.failed > 0) {
            std::fprintf(stderr, "bench_WindowPresent: %d run(s) failed\n", reporter.failed);
            status = 1;
        }
    }
    return status;
}
