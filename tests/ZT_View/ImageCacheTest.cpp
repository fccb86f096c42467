// Image graphics of this platform: one decoded image per file and
// adjustments for the whole process, lazy loading, unloading and
// reloading, the image folder scan with its multi-frame graphics, and a
// colour-profile change (reachable only through the test hook here).
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_ImageCache.h"
#include "ZT_View/Graphics/ZT_MultiFrameGraphic.h"
#include "ZT_View/Graphics/ZT_PngFileGraphic.h"
#include "ZT_View/Graphics/ZT_ImageFolderScan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestViewMan.h"

#include <boost/filesystem.hpp>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

std::string imageCachePng(uint8_t red) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {red, 0, 0, 255});
    return ZT_Test::encodePngRgba8(2, 2, pixels);
}

std::unique_ptr<ZT_PngFileGraphic> imageCacheGraphic(const std::string& path,
                                                     ZT_ViewMan* vm = nullptr) {
    return std::unique_ptr<ZT_PngFileGraphic>(ZT_PngFileGraphic::createFromPath(vm, path, 0));
}

TEST(ImageCache, TwoGraphicsOfOneFileShareOneDecodedImage) {
    ZT_Test::TempDir dir;
    const std::string path = dir.write("dot.png", imageCachePng(200)).string();
    auto a = imageCacheGraphic(path), b = imageCacheGraphic(path);
    a->load();
    EXPECT_FALSE(a->isLoaded()) << "loading is lazy";
    EXPECT_EQ(a->getWidth(), 2.0f);  // the size needs the image
    ASSERT_TRUE(a->isLoaded());
    ASSERT_TRUE(b->ensureLoaded());
    EXPECT_EQ(a->getDecodedImage(), b->getDecodedImage());
    const size_t entries = ZT_ImageCache::size();

    // Other adjustments: another image.
    auto hue = imageCacheGraphic(path);
    hue->setAdjustment(ZT_Graphic::kHue, 90.0f);
    ASSERT_TRUE(hue->ensureLoaded());
    EXPECT_NE(hue->getDecodedImage(), a->getDecodedImage());
    EXPECT_EQ(ZT_ImageCache::size(), entries + 1);

    // Unloading one takes the file out of the cache; the other keeps its
    // image, and a new load decodes anew.
    const ZT_DecodedImage* shared = a->getDecodedImage().get();
    a->unload(false);
    EXPECT_FALSE(a->isLoaded());
    EXPECT_EQ(b->getDecodedImage().get(), shared);
    auto c = imageCacheGraphic(path);
    ASSERT_TRUE(c->ensureLoaded());
    EXPECT_NE(c->getDecodedImage().get(), shared);
    EXPECT_EQ(c->getImage()->getPixels()[0], 200);

    // A reload reads the file again.
    dir.write("dot.png", imageCachePng(50));
    c->reload(false);
    EXPECT_EQ(c->getImage()->getPixels()[0], 50);
    EXPECT_EQ(b->getImage()->getPixels()[0], 200) << "b keeps what it had";
}

TEST(ImageCache, GammaLevelsOutsideTheFiveAreNeutral) {
    EXPECT_EQ(ZT_PngFileGraphic::gammaForLevel(0), 1.3f);
    EXPECT_EQ(ZT_PngFileGraphic::gammaForLevel(4), 0.8f);
    EXPECT_EQ(ZT_PngFileGraphic::gammaForLevel(7), 1.0f);
    EXPECT_EQ(ZT_PngFileGraphic::gammaForLevel(-1), 1.0f);
}

// Images/Animations/Spinner_rot32 with two frames, a sticker, a control
// image, ".PNG" taken and ".Png" not.
TEST(ImageCache, TheFolderScanBuildsStripsAndGivesPathIds) {
    ZT_Test::LogCapture log;
    ViewRig rig;
    rig.data.write("Images/Animations/Spinner_rot32/b.png", imageCachePng(10));
    rig.data.write("Images/Animations/Spinner_rot32/a.png", imageCachePng(20));
    rig.data.write("Images/Stickers/Star/s.png", imageCachePng(30));
    rig.data.write("Images/Controls/knob.PNG", imageCachePng(40));
    rig.data.write("Images/Controls/skip.Png", imageCachePng(50));
    rig.data.write("Images/top.png", imageCachePng(60));
    rig.data.write("Images/Panes/Extra/e.png", imageCachePng(70));
    TestViewMan& vm = rig.open();
    auto* spinner = dynamic_cast<ZT_MultiFrameGraphic*>(vm.getGraphic("Spinner_rot32"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->getFrameCount(), 2);
    EXPECT_EQ(spinner->getPathId(), 4);
    EXPECT_EQ(spinner->getRotationDegrees(), 32.0f);
    char first[32];
    spinner->getFrameName(0, first);
    EXPECT_STREQ(first, "a");
    auto* star = dynamic_cast<ZT_MultiFrameGraphic*>(vm.getGraphic("Star"));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->getPathId(), 6);
    ZT_Graphic* knob = vm.getGraphic("knob");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getPathId(), vm.findGraphicPath("Controls"));
    EXPECT_EQ(vm.getGraphic("skip"), nullptr);
    ASSERT_NE(vm.getGraphic("top"), nullptr);
    // A second-level folder not named after the product is logged, and
    // scanned all the same.
    EXPECT_NE(log.text().find("omitting dir " + (rig.data.path() / "Images/Panes/Extra").string()),
              std::string::npos);
    EXPECT_NE(vm.getGraphic("e"), nullptr);

    // A folder that cannot be read is logged; the scan goes on elsewhere.
    ZT_scanImageFolder(vm, (rig.data.path() / "NoSuchFolder").string(), 3);
    EXPECT_NE(log.text().find("ERROR: can't read image folder"), std::string::npos);
}

// A theme whose Images folder is missing is logged, and the next theme's
// images still load.
TEST(ImageCache, AMissingThemeImageFolderIsLoggedAndTheNextThemeLoads) {
    ZT_Test::LogCapture log;
    const auto themes = log.home().home() / "local-domain/Vorn/Themes";
    ZT_Test::TempDir unused;
    for (const char* theme : {"A", "B"}) {
        boost::filesystem::create_directories(themes / theme / "Scripts");
        std::ofstream((themes / theme / "Scripts/TestProduct.txt").string()) << "// skin\n";
    }
    boost::filesystem::create_directories(themes / "B/Images");
    std::ofstream((themes / "B/Images/logo.png").string()) << imageCachePng(70);
    ViewRig rig;
    TestViewMan& vm = rig.open();
    EXPECT_NE(vm.findGraphic("logo", 2), nullptr);
    EXPECT_NE(log.text().find("ERROR: can't read image folder"), std::string::npos);
}

// A colour-profile change (the platform's report, here the test hook)
// makes the next tick unload every image and the loader load them again.
TEST(ImageCache, AColourProfileChangeReloadsTheImages) {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    rig.data.write("Images/pic.png", imageCachePng(90));
    TestViewMan& vm = rig.open();
    auto* pic = dynamic_cast<ZT_PngFileGraphic*>(vm.getGraphic("pic"));
    ASSERT_NE(pic, nullptr);
    pic->load();
    ASSERT_TRUE(pic->ensureLoaded());
    const ZT_DecodedImage* before = pic->getDecodedImage().get();
    const int32_t generation = ZT_ImageCache::generation();
    vm.setImagesMayLoad(true);
    vm.setImageLoadDelayMs(0);
    vm.colourProfileChanged();
    EXPECT_EQ(ZT_ImageCache::generation(), generation + 1);
    vm.timerUpdate();
    EXPECT_FALSE(pic->isLoaded() && pic->getDecodedImage().get() == before);
    ASSERT_TRUE(ZT_Test::waitUntil(
        [&] {
            vm.timerUpdate();
            return pic->isLoaded();
        },
        10.0));
    EXPECT_NE(pic->getDecodedImage().get(), before);
    EXPECT_EQ(pic->getDecodedImage()->generation, generation + 1);
}

}  // namespace
