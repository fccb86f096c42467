// The front end's test rig: the test product's processor in the in-tree
// host, its restart timer on a manual run loop (the test's stand-in for the
// host's main loop), the log captured, HOME isolated; and a component
// handler that notes on which thread each restart request arrived.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/VST3/ZT_Vst3Bindings.h"
#include "Platform/VST3/ZT_Vst3String.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "tests/ZT_VST3/support/Vst3TestProduct.h"
#include "tests/ZentrixFrame/LogCapture.h"

namespace ZT_Vst3Test {

class RecordingHandler : public ZT_Vst3::Object {
public:
    struct Call {
        ZT_Vst3::int32 flags;
        bool onAudioThread;
    };
    RecordingHandler() : m_face(&ZT_Vst3::Bind::kComponentHandler<RecordingHandler>, this) {
        addFace(ZT_Vst3::IComponentHandler::iid, &m_face);
    }
    ~RecordingHandler() override = default;
    ZT_Vst3::IComponentHandler* face() { return &m_face; }

    ZT_Vst3::tresult beginEdit(ZT_Vst3::ParamID) { return ZT_Vst3::kResultOk; }
    ZT_Vst3::tresult performEdit(ZT_Vst3::ParamID, ZT_Vst3::ParamValue) {
        return ZT_Vst3::kResultOk;
    }
    ZT_Vst3::tresult endEdit(ZT_Vst3::ParamID) { return ZT_Vst3::kResultOk; }
    ZT_Vst3::tresult restartComponent(ZT_Vst3::int32 flags) {
        calls.push_back({flags, ZT_ThreadContract::isAudioThread()});
        return ZT_Vst3::kResultOk;
    }

    std::vector<Call> calls;

private:
    ZT_Vst3::Face<ZT_Vst3::IComponentHandler> m_face;
};

struct Rig {
    explicit Rig(TestOptions options = {}, const std::string& hostName = "Test Host") {
        options.restartLoop = &mainLoop;
        hosted = hostTestProcessor(options, hostName);
    }

    bool ok() const { return hosted.host && hosted.processor; }
    ZT_Vst3::HostInstance& host() { return *hosted.host; }
    TestProcessor& p() { return *hosted.processor; }
    TestProduct& engine() { return *p().product(); }

    // Buses active, set up at 48 kHz with blocks of `block`, started.
    bool start(ZT_Vst3::int32 block) {
        if (!ok()) return false;
        host().activateDefaultBuses();
        return host().setupProcessing(48000.0, block) == ZT_Vst3::kResultOk &&
               host().start() == ZT_Vst3::kResultOk;
    }
    // What the host's main loop does between blocks.
    void deliverRestarts() { mainLoop.advance(0.06); }
    // The engine frame the next block starts at.
    int64_t engineFrame() { return p().audioMan()->getRenderInfo()->unitCounter * ZT_UNIT_FRAMES; }
    std::string presetFile() {
        const ZT_parameter* r = engine().findParameter("PCore", "PFile");
        const char* text =
            r ? static_cast<const char*>(engine().getParameterValueComplex(r->ParamID)) : nullptr;
        return text ? std::string(text, strnlen(text, 64)) : std::string("(none)");
    }

    // Declared first: the processor removes its timer from it when it goes.
    ZT_Platform::RunLoop mainLoop{ZT_Platform::RunLoop::ClockMode::Manual};
    ZT_Test::LogCapture log;
    HostedTestProcessor hosted;
};

}  // namespace ZT_Vst3Test
