// The product's own editor (its main script from the data folder the build
// stages, over the product's engine with the default patch): a full repaint
// at GUI scales 1 and 2, and the time from `initialize` (the set-up that
// reads the script and makes every control) to the end of the first full
// paint. The frame timer runs at 30 frames per second: a full repaint at
// scale 2 should stay within 33 ms.
#include <benchmark/benchmark.h>

// The rig's engine, its run loop and the controls it provides are this
// benchmark's parts too.
#include "Instrument/Pulsemire_AudioMan.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/ZT_View/Controls/ScriptEngineEditor.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <string>

namespace {

std::string productEditorScript() {
    return ZT_Test::readFile(std::string(ZT_STAGED_PRODUCT_DATA) + "/Scripts/Pulsemire.txt");
}

void BM_ProductEditorFullRepaint(benchmark::State& state) {
    ZT_Test::ScopedHome home;
    ZT_ControlsTest::ScriptEngineEditor editor(productEditorScript(), ZT_STAGED_PRODUCT_DATA,
                                               false);
    editor.vm->setGuiScale(static_cast<float>(state.range(0)));
    editor.vm->redrawAll();  // images and caches in place
    for (auto _ : state) editor.vm->redrawAll();
    state.counters["pixels"] = static_cast<double>(editor.vm->getViewWidth()) *
                               static_cast<double>(editor.vm->getViewHeight());
}
BENCHMARK(BM_ProductEditorFullRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The engine is made outside the timing: a host has it long before the
// editor opens.
void BM_ProductEditorInitializeToFirstPaint(benchmark::State& state) {
    ZT_Test::ScopedHome home;
    const std::string script = productEditorScript();
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<ZT_ControlsTest::ScriptEngineEditor>(
            script, ZT_STAGED_PRODUCT_DATA, false, false);
        state.ResumeTiming();
        editor->open();
        editor->vm->redrawAll();
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProductEditorInitializeToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
