// XEmbed between the window and a host that behaves like the reference
// VST3 host: it reads _XEMBED_INFO the moment the child exists and refuses
// a child without it.
#include "tests/Platform/X11/X11TestRig.h"
#include "tests/support/XEmbedTestHost.h"

namespace {

using ZT_Platform::WindowEventType;
using ZT_Test::XEmbedTestHost;

TEST(X11XEmbed, TheHostRefusesAChildWithoutItsInformation) {
    ZT_REQUIRE_XVFB();
    XEmbedTestHost host(ZT_Test::xDisplay(), 300, 200);
    ASSERT_TRUE(host.ok());
    ZT_X11Rig::RawDisplay raw;
    const ::Window bare = XCreateSimpleWindow(raw.display, host.parent(), 0, 0, 100, 100, 0, 0, 0);
    XSync(raw.display, False);
    host.serve(10.0, [&] { return host.verdict(bare) != XEmbedTestHost::Verdict::Unseen; });
    EXPECT_EQ(host.verdict(bare), XEmbedTestHost::Verdict::Refused);
    XWindowAttributes attributes = {};
    XGetWindowAttributes(raw.display, bare, &attributes);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
}

TEST(X11XEmbed, OurChildIsEmbeddedAndHearsTheHost) {
    ZT_REQUIRE_XVFB();
    XEmbedTestHost host(ZT_Test::xDisplay(), 300, 200);
    ASSERT_TRUE(host.ok());
    ZT_Platform::WindowOptions options;
    options.parent = host.parent();
    options.width = 200;
    options.height = 100;
    auto child = ZT_Platform::platformFactory().createWindow(options);
    ASSERT_NE(child, nullptr);
    ZT_X11Rig::Recorder recorder;
    child->setListener(&recorder);
    host.serve(10.0,
               [&] { return host.verdict(child->nativeId()) != XEmbedTestHost::Verdict::Unseen; });
    ASSERT_EQ(host.verdict(child->nativeId()), XEmbedTestHost::Verdict::Embedded);
    EXPECT_EQ(host.flagsOf(child->nativeId()), 0);  // "mapped" clear
    host.sendActivation(true);
    host.sendFocus(true);
    host.sendFocus(false);
    host.sendActivation(false);
    ASSERT_TRUE(ZT_X11Rig::pumpUntil(
        *child, [&] { return !recorder.of(WindowEventType::EmbedDeactivate).empty(); }));
    std::vector<WindowEventType> got;
    for (const auto& e : recorder.events)
        if (e.type >= WindowEventType::EmbeddedNotify && e.type <= WindowEventType::EmbedFocusOut)
            got.push_back(e.type);
    EXPECT_EQ(got, (std::vector<WindowEventType>{
                       WindowEventType::EmbeddedNotify, WindowEventType::EmbedActivate,
                       WindowEventType::EmbedFocusIn, WindowEventType::EmbedFocusOut,
                       WindowEventType::EmbedDeactivate}));
    // The host mapped it.
    EXPECT_TRUE(ZT_X11Rig::pumpUntil(
        *child, [&] { return !recorder.of(WindowEventType::Exposed).empty(); }));
}

}  // namespace
