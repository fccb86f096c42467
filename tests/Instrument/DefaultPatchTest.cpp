// The built-in default patch: the checked-in text is what our writer writes
// from the listed values today, its selectors name the same sources in the
// module set's lists as here, and a new instance carries every listed value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_DefaultPatch.h"
#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/TestSupport.h"

namespace {

using Product = ZT_Test::EngineDriver<Pulsemire_AudioMan>;

TEST(DefaultPatch, TheCheckedInTextIsWhatTheWriterWritesNow) {
    std::vector<std::string> missing, problems;
    const std::string written = Pulsemire::writeDefaultPatch(&missing, &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    const std::string checkedIn(Pulsemire::kDefaultPatch, size_t(Pulsemire::kDefaultPatchLength));
    const char* update = std::getenv("ZT_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        const auto path = ZT_Test::sourceDir() / "Instrument" / "Pulsemire_DefaultPatchText.cpp";
        std::ofstream(path.string(), std::ios::binary) << Pulsemire::defaultPatchSource(written);
        return;
    }
    EXPECT_EQ(written, checkedIn)
        << "the default patch is out of date: run build/test/bin/pulsemire-default-patch "
           "Instrument/Pulsemire_DefaultPatchText.cpp (or this test with ZT_UPDATE_GOLDENS=1)";
    EXPECT_EQ(checkedIn.rfind("#ZT=Velmora\n", 0), 0u);
    EXPECT_NE(checkedIn.find("#nm=29\n#ms=none\n#ms=ModWhl\n#ms=PitchW\n#ms=Breath\n"),
              std::string::npos);
    EXPECT_NE(checkedIn.find("#ms=MMap2\n#ms=CV1\n#ms=CV2\n#nv=5\n#mv=Gate\n#mv=Env1\n#mv=Env2\n"
                             "#mv=Env3\n#mv=Env4\n"),
              std::string::npos);
}

TEST(DefaultPatch, ANewInstanceCarriesTheListedValues) {
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    Pulsemire_AudioMan& am = p.audioMan;
    int32_t checked = 0;
    for (const Pulsemire::DefaultValue& v : Pulsemire::defaultPatchValues()) {
        if (!am.findModuleInfo(v.module.c_str())) continue;  // not built yet
        const ZT_parameter* r = am.findParameter(v.module.c_str(), v.parameter.c_str());
        if (!r) continue;
        const float expected = std::clamp(v.value, r->minValue, r->maxValue);
        EXPECT_FLOAT_EQ(am.getParameterValue(r->ParamID, false), expected)
            << v.module << ":" << v.parameter;
        ++checked;
    }
    EXPECT_GT(checked, 30);
    EXPECT_EQ(am.getParameterValue(am.getParameterID("VCC", "Trsp"), false), -12.0f);
    EXPECT_EQ(am.getParameterValue(am.getParameterID("Scope1", "frq"), false), -4.0f);
    if (am.findModuleInfo("ENV2")) {
        EXPECT_EQ(am.getParameterValue(am.getParameterID("ENV2", "Sus"), false), 50.0f);
    }
    if (am.findModuleInfo("Delay1")) {
        EXPECT_EQ(am.getParameterValue(am.getParameterID("Delay1", "FeedB"), false), 35.0f);
    }
    // Voices 4 in the patch: 6 voices once the audio thread takes it over.
    p.render(64);
    auto* vcc = dynamic_cast<ZT_VoiceCircuit*>(am.findModule("VCC"));
    ASSERT_NE(vcc, nullptr);
    EXPECT_EQ(vcc->getEffectiveVoiceCount(), 6);
}

TEST(DefaultPatch, AnotherIdLoadsNoPatch) {
    Product p(ZT_fourCC("Xxxx"));
    p.engage();
    EXPECT_EQ(p.audioMan.findModuleInfo("VCC"), nullptr);
}

}  // namespace
