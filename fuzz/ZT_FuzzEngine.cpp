#include "fuzz/ZT_FuzzEngine.h"

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "fuzz/ZT_FuzzSupport.h"

#include <memory>

namespace ZT_Fuzz {

namespace {

struct FuzzEngine {
    FuzzEngine() : loop(ZT_Platform::RunLoop::ClockMode::Manual) {
        scratchHome();
        engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
        engine->setRunLoop(&loop);
        engine->setPresetReader(&ZT_PresetFileReader::instance());
        engine->engage();
    }
    ZT_Platform::RunLoop loop;
    std::unique_ptr<ZT_AudioMan> engine;
};

// Never destroyed: the process ends with the engine alive, as a host may
// end, and no input's state is torn down at exit where a fault would be
// blamed on no input at all.
FuzzEngine& fuzzEngine() {
    static FuzzEngine* engine = new FuzzEngine;
    return *engine;
}

}  // namespace

ZT_AudioMan& productEngine() {
    return *fuzzEngine().engine;
}

void tickProductEngine() {
    fuzzEngine().loop.advance(0.05);
}

}  // namespace ZT_Fuzz
