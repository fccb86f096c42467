// The built module as outside programs see it: its exported symbols, the
// legacy `main` entry, and Debian's Ardour VST scanner (a real Linux
// host's) indexing it.
//
// The scanner runs the module built without sanitizers: an ASan module
// cannot load into an uninstrumented process (the runtime must be the
// first library of the process; the scanner stops with "ASan runtime does
// not come first in initial library list").
#include <gtest/gtest.h>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "tests/support/PluginScan.h"
#include "tests/support/TestSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

// Inside a namespace of its own, so that the using-directive stays in this
// file when several test files are compiled as one unit.
namespace ZT_Vst2ModuleTest {

using namespace ZT_VST2;

namespace {

const char* const kNm = "/usr/bin/nm";

ZT_VST2::intptr minimalHost(AEffect*, int32 opcode, int32, ZT_VST2::intptr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

}  // namespace

// Everything but the entry points is hidden, in both builds of the module.
TEST(Vst2Module, ExportsOnlyItsEntryPoints) {
    if (access(kNm, X_OK) != 0) GTEST_SKIP() << kNm << " is not installed (binutils)";
    ZT_Test::TempDir dir;
    const std::set<std::string> expected = {"VSTPluginMain", "main"};
    EXPECT_EQ(ZT_Test::exportedSymbols(ZT_VST2_TEST_SYNTH, dir.path()), expected);
    EXPECT_EQ(ZT_Test::exportedSymbols(ZT_VST2_TEST_SYNTH_UNSANITIZED, dir.path()), expected);
}

// Hosts older than VSTPluginMain look up `main`; it creates the same effect.
TEST(Vst2Module, LegacyMainEntryCreatesTheEffect) {
    void* handle = dlopen(ZT_VST2_TEST_SYNTH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto legacyMain = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(handle, "main"));
    ASSERT_NE(legacyMain, nullptr);
    AEffect* effect = legacyMain(&minimalHost);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, fourCC('Z', 't', 'S', 'n'));
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    dlclose(handle);
}

TEST(Vst2Module, ArdourScannerIndexesItAsAStereoInstrument) {
    if (access(ZT_Test::kArdourVstScanner, X_OK) != 0)
        GTEST_SKIP() << "Ardour's VST scanner " << ZT_Test::kArdourVstScanner
                     << " is not installed (Debian package ardour); not scanning the module";
    ZT_Test::TempDir home;
    const std::string module = ZT_VST2_TEST_SYNTH_UNSANITIZED;
    std::string log;
    const std::map<std::string, std::string> attributes =
        ZT_Test::ardourVst2Info(module, home.path(), &log);
    ASSERT_FALSE(attributes.empty()) << log;

    const std::map<std::string, std::string> expected = ZT_Test::ardourStereoInstrument(
        fourCC('Z', 't', 'S', 'n'), "ZT Test Synth", "Zentrix Tests");
    EXPECT_EQ(ZT_Test::attributeMismatches(attributes, expected), "") << log;

    // Ardour's index keeps no parameter count; the same module in our host
    // publishes its two.
    std::string error;
    auto synth = HostedEffect::load(module, HostSettings(), &error);
    ASSERT_TRUE(synth) << error;
    EXPECT_EQ(synth->numParams(), 2);
}

}  // namespace ZT_Vst2ModuleTest
