// What a host that keeps its own copy of the parameter values reads from
// the product's module. Ardour does: it starts every value at the declared
// default, re-reads them only when told (restartComponent with
// kParamValuesChanged) and turns them into plain values through
// normalizedParamToPlain, from single-precision copies. It showed the voice
// count ("Voices") as 2 while the instance played 6 voices: the default
// patch and a restored state change values that the host was never told
// about.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "Platform/VST3/ZT_Vst3MemoryStream.h"
#include "Platform/VST3/ZT_Vst3String.h"
#include "tests/ZentrixFrame/LogCapture.h"

using namespace ZT_Vst3;

namespace {

// The host's copy: declared defaults first, refreshed on kParamValuesChanged.
struct ShadowingHost {
    explicit ShadowingHost(std::shared_ptr<HostModule> module) {
        std::string error;
        in = HostInstance::create(module, module->classes()[0], error);
        EXPECT_TRUE(in) << error;
        if (!in) return;
        IEditController* ec = in->controller();
        for (int32 i = 0; i < ec->getParameterCount(); ++i) {
            ParameterInfo info{};
            if (ec->getParameterInfo(i, info) != kResultOk || !(info.flags & kCanAutomate))
                continue;
            shadow[info.id] = float(info.defaultNormalizedValue);
            titles[toUtf8(info.title, 128)] = info.id;
        }
        refreshIfTold();
        // The host hands the component's state to the controller, as hosts
        // do once they have both sides (Ardour: right after the parameter
        // list, and after every state load).
        synchronise();
    }
    void synchronise() {
        auto s = Ptr<MemoryStream>::adopt(new MemoryStream);
        ASSERT_EQ(in->component()->getState(s->face()), kResultOk);
        s->rewind();
        in->controller()->setComponentState(s->face());
        refreshIfTold();
    }
    void refreshIfTold() {
        if (!(in->handler().takeRestartFlags() & kParamValuesChanged)) return;
        for (auto& [id, value] : shadow) value = float(in->controller()->getParamNormalized(id));
    }
    // The plain value the host shows, and its text.
    double plain(ParamID id) { return in->controller()->normalizedParamToPlain(id, shadow[id]); }
    std::string text(ParamID id) {
        TChar s[128] = {};
        in->controller()->getParamStringByValue(id, shadow[id], s);
        return toUtf8(s, 128);
    }
    std::unique_ptr<HostInstance> in;
    std::map<ParamID, float> shadow;
    std::map<std::string, ParamID> titles;
};

}  // namespace

TEST(Vst3HostValues, AHostThatKeepsItsOwnCopyReadsWhatTheEnginePlays) {
    ZT_Test::LogCapture log;
    std::string error;
    auto module = HostModule::load(ZT_PULSEMIRE_BUNDLE, error);
    ASSERT_TRUE(module) << error;
    ShadowingHost host(module);
    ASSERT_TRUE(host.in);
    ASSERT_TRUE(host.titles.count("Voices"));
    const ParamID voices = host.titles["Voices"];
    IEditController* ec = host.in->controller();
    // The declared default is step 2 of the counts 2, 3, 4, 5, 6, 8; the
    // default patch a new instance plays has six voices (step 4)...
    EXPECT_EQ(host.plain(voices), 4.0);
    EXPECT_EQ(host.text(voices), "6");
    for (const auto& [id, value] : host.shadow)
        EXPECT_NEAR(value, ec->getParamNormalized(id), 1e-6) << "parameter " << id;

    // ... and a state from another instance five (step 3).
    ShadowingHost other(module);
    ASSERT_EQ(other.in->controller()->setParamNormalized(voices, 0.6), kResultOk);
    HostState saved;
    ASSERT_EQ(other.in->saveState(saved), kResultOk);
    ASSERT_EQ(host.in->loadState(saved), kResultOk);
    host.refreshIfTold();
    EXPECT_EQ(host.plain(voices), 3.0);
    EXPECT_EQ(host.text(voices), "5");
    host.synchronise();
    EXPECT_EQ(host.text(voices), "5");
}

// Normalised values of stepped parameters cross the boundary in single
// precision; the plain value a host reads back is the step, exactly.
TEST(Vst3HostValues, SteppedValuesFromSinglePrecisionAreWholeSteps) {
    ZT_Test::LogCapture log;
    std::string error;
    auto module = HostModule::load(ZT_PULSEMIRE_BUNDLE, error);
    ASSERT_TRUE(module) << error;
    auto in = HostInstance::create(module, module->classes()[0], error);
    ASSERT_TRUE(in) << error;
    IEditController* ec = in->controller();
    int stepped = 0;
    for (int32 i = 0; i < ec->getParameterCount(); ++i) {
        ParameterInfo info{};
        if (ec->getParameterInfo(i, info) != kResultOk || info.stepCount <= 1 || info.id >= 200000)
            continue;
        ++stepped;
        const double low = ec->normalizedParamToPlain(info.id, 0.0);
        for (int32 k = 0; k <= info.stepCount; ++k) {
            const float v = float(double(k) / info.stepCount);
            EXPECT_EQ(ec->normalizedParamToPlain(info.id, v), low + k)
                << toUtf8(info.title, 128) << " step " << k << " of " << info.stepCount;
        }
    }
    EXPECT_GT(stepped, 10);
}
