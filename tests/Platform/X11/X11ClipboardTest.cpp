// The CLIPBOARD selection against xclip, the outside peer, in both
// directions, and a requester that gets no answer.
#include "tests/Platform/X11/X11TestRig.h"

#include <boost/filesystem.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using ZT_X11Rig::RawDisplay;
using ZT_X11Rig::Recorder;

// Runs a tool on a thread while the window answers its requests.
std::string x11ClipboardRunWhilePumping(ZT_Platform::Window& window,
                                        const std::vector<std::string>& argv) {
    std::string output;
    std::atomic<bool> done{false};
    std::thread tool([&] {
        ZT_Test::runTool(argv, &output, 5.0);
        done = true;
    });
    ZT_X11Rig::pumpUntil(
        window, [&] { return done.load(); }, 6.0);
    tool.join();
    return output;
}

TEST(X11Clipboard, XclipReadsWhatTheWindowOwns) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xclip", "xclip");
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 40, 40);
    ASSERT_NE(window, nullptr);
    const std::string text =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC 1";  // Grüße € 1
    ASSERT_TRUE(window->setClipboardText(text));
    EXPECT_EQ(x11ClipboardRunWhilePumping(
                  *window, {"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}),
              text);
    const std::string targets = x11ClipboardRunWhilePumping(
        *window, {"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    EXPECT_NE(targets.find("STRING"), std::string::npos) << targets;
    // Latin-1, the euro sign beyond it as "?".
    EXPECT_EQ(x11ClipboardRunWhilePumping(
                  *window, {"xclip", "-o", "-selection", "clipboard", "-t", "STRING"}),
              "Gr\xFC\xDF"
              "e ? 1");
    // Its own text needs no round trip.
    EXPECT_EQ(window->clipboardText(0.5), text);
}

TEST(X11Clipboard, TheWindowReadsWhatXclipOwns) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xclip", "xclip");
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 40, 40);
    ASSERT_NE(window, nullptr);
    ZT_Test::TempDir dir;
    const std::string text = "pasted \xC3\xA9 text\nline 2";
    const auto file = dir.write("clip.txt", text);
    // xclip owns the selection until it has answered once.
    ASSERT_EQ(
        ZT_Test::runTool({"xclip", "-i", "-selection", "clipboard", "-loops", "1", file.string()}),
        0);
    std::string got;
    for (int attempt = 0; attempt < 50 && got.empty(); ++attempt) {
        got = window->clipboardText(0.5);
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(got, text);
}

TEST(X11Clipboard, AnImageOnlyClipboardGivesEmptyText) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xclip", "xclip");
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 40, 40);
    ASSERT_NE(window, nullptr);
    ZT_Test::TempDir dir;
    const auto file = dir.write("pixel.png", std::string("\x89PNG\r\n\x1a\n", 8));
    // In the foreground (-quiet), so that the test ends it whatever it was
    // asked; the test waits until it owns the selection.
    const int xclip = ZT_Test::startTool(
        {"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "image/png", file.string()});
    ASSERT_GT(xclip, 0);
    RawDisplay raw;
    const Atom clipboard = raw.atom("CLIPBOARD");
    ZT_Test::waitUntil([&] { return XGetSelectionOwner(raw.display, clipboard) != None; }, 60.0);
    EXPECT_NE(XGetSelectionOwner(raw.display, clipboard), static_cast<::Window>(None));
    // xclip answers both text targets with the image, labelled image/png.
    EXPECT_EQ(window->clipboardText(0.5), "");
    ZT_Test::endTool(xclip);
}

TEST(X11Clipboard, AnOwnerThatNeverAnswersGivesEmptyTextAfterTheTimeout) {
    ZT_REQUIRE_XVFB();
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 40, 40);
    ASSERT_NE(window, nullptr);
    RawDisplay raw;
    const ::Window silent =
        XCreateSimpleWindow(raw.display, DefaultRootWindow(raw.display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(raw.display, raw.atom("CLIPBOARD"), silent, CurrentTime);
    XSync(raw.display, False);
    ASSERT_EQ(XGetSelectionOwner(raw.display, raw.atom("CLIPBOARD")), silent);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(window->clipboardText(0.5), "");
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, 0.45);
    EXPECT_LT(took, 2.0);
    // Events that came meanwhile are still there for the next dispatch.
    XDestroyWindow(raw.display, silent);
}

TEST(X11Clipboard, AnotherEditorOfTheProcessIsReadWithoutTheServer) {
    ZT_REQUIRE_XVFB();
    Recorder a, b;
    auto first = ZT_X11Rig::openTopLevel(a, 40, 40);
    auto second = ZT_X11Rig::openTopLevel(b, 40, 40, 100, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(first->setClipboardText("from the first editor"));
    // The first window's connection is not read while the second waits.
    EXPECT_EQ(second->clipboardText(0.5), "from the first editor");
    ASSERT_TRUE(second->setClipboardText("taken over"));
    ZT_X11Rig::pumpFor(*first, 0.1);  // the first learns it lost the selection
    EXPECT_EQ(first->clipboardText(0.5), "taken over");
}

}  // namespace
