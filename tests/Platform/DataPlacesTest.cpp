#include <gtest/gtest.h>

#include "Platform/ZT_DataPlaces.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

// The data a plug-in carries, from its own path: the VST3 bundle's
// Contents/Resources for a module inside a bundle, a "<name>.resources"
// folder beside any other module.
TEST(DataPlaces, APluginsDataLiesInItsBundleOrBesideIt) {
    const struct {
        const char* module;
        const char* data;
    } cases[] = {
        {"/h/.vst3/Pulsemire.vst3/Contents/x86_64-linux/Pulsemire.so",
         "/h/.vst3/Pulsemire.vst3/Contents/Resources"},
        {"/usr/lib/vst3/Pulsemire.vst3/Contents/aarch64-linux/Pulsemire.so",
         "/usr/lib/vst3/Pulsemire.vst3/Contents/Resources"},
        {"/h/.vst/Pulsemire.so", "/h/.vst/Pulsemire.resources"},
        {"/h/.vst/Synths/Pulsemire.so", "/h/.vst/Synths/Pulsemire.resources"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZT_Platform::carriedDataRootFor(c.module), fs::path(c.data)) << c.module;
}

// This test program is a program: no carried data; its own share folder
// beside bin/ comes last. The variable names the one place.
TEST(DataPlaces, ProgramsSearchTheUserThenTheSystemThenTheirOwnShare) {
    ZT_Test::ScopedHome home;
    unsetenv("ZT_LOCAL_DOMAIN_ROOT");
    const auto object = ZT_Platform::loadedObject();
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->isProgram);
    EXPECT_TRUE(fs::equivalent(object->file, "/proc/self/exe"));
    std::vector<fs::path> roots;
    for (const ZT_Platform::DataPlace& place : ZT_Platform::localDomainPlaces()) {
        EXPECT_FALSE(place.carried) << place.root;
        roots.push_back(place.root);
    }
    ASSERT_GE(roots.size(), 3u);
    EXPECT_EQ(roots[0], home.home() / ".local/share");
    EXPECT_EQ(roots[1], fs::path("/usr/local/share"));
    EXPECT_EQ(roots[2], fs::path("/usr/share"));
    if (object->file.parent_path().filename() == "bin") {
        ASSERT_EQ(roots.size(), 4u);
        EXPECT_EQ(roots[3],
                  (object->file.parent_path().parent_path() / "share").lexically_normal());
    }
    setenv("ZT_LOCAL_DOMAIN_ROOT", "/srv/pm", 1);
    ASSERT_EQ(ZT_Platform::localDomainPlaces().size(), 1u);
    EXPECT_EQ(ZT_Platform::localDomainPlaces()[0].root, fs::path("/srv/pm"));
    // Not an absolute path: ignored.
    setenv("ZT_LOCAL_DOMAIN_ROOT", "relative", 1);
    EXPECT_FALSE(ZT_Platform::localDomainRootIsSet());
}
