// A host that asks for a second editor view, as a host's "second window"
// option does: two createView before either view is attached, one window
// per view, then the windows closed (the frame taken back, then removed),
// the views released and the module unloaded. The product's module used to
// hand out the same view twice: the second window's attached was refused,
// and such a host gave up and exited with the instance and the first
// editor still open. Now the second createView gives no view (the host
// shows one editor), and a host that exits after a refusal exits with its
// own status: nothing of ours crashes in the process's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/VST3/Host/ZT_Vst3HostEditor.h"
#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "tests/support/LateExit.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestSupport.h"
#include "tools/EditorShot/ZT_EditorShot.h"

#include <X11/Xlib.h>
#if ZT_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

using namespace ZT_Vst3;

namespace {

std::unique_ptr<HostInstance> secondViewBundleInstance(std::string& error) {
    auto module = HostModule::load(ZT_PULSEMIRE_BUNDLE, error);
    return module ? HostInstance::create(module, module->classes().front(), error) : nullptr;
}

// A window closed as such hosts close theirs: the frame taken back first,
// then removed, then the view released with the window.
void closeSecondViewWindow(std::unique_ptr<HostEditor>& window) {
    if (!window) return;
    window->view()->setFrame(nullptr);
    EXPECT_EQ(window->view()->removed(), kResultOk);
    window.reset();
}

}  // namespace

// Both views asked for first, each given its window, then attached: the
// second createView gives none (or, were it a view, one of its own that
// attaches too), never the first one again. The one editor opens, and
// after the windows close and the instance and module go, nothing the
// editor made stays on the heap.
TEST(Vst3SecondView, TwoViewsAskedBeforeEitherIsAttachedGiveOneEditorThenUnloadCleanly) {
    ZT_REQUIRE_XVFB();
    ZT_Test::ScopedHome home;
    {
        std::string error;
        auto host = secondViewBundleInstance(error);
        ASSERT_TRUE(host) << error;
        IPlugView* first = host->controller()->createView("editor");
        IPlugView* second = host->controller()->createView("editor");
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first, second) << "the same view twice";
        std::vector<std::unique_ptr<HostEditor>> windows;
        for (IPlugView* view : {first, second}) {
            if (view == nullptr) continue;
            windows.push_back(HostEditor::prepare(view, error, ZT_Test::xDisplay()));
            ASSERT_TRUE(windows.back()) << error;
        }
        for (auto& window : windows) {
            ASSERT_TRUE(window->attach(error)) << error;
            window->run(20.0, [&] { return window->childViewable(); });
            EXPECT_TRUE(window->childViewable());
        }
        EXPECT_EQ(windows.size(), second == nullptr ? 1u : 2u);
        for (auto& window : windows) closeSecondViewWindow(window);
        // The host released its view: a later opening gets one again.
        IPlugView* again = host->controller()->createView("editor");
        EXPECT_NE(again, nullptr);
        if (again != nullptr) again->release();
    }
#if ZT_TEST_ASAN
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer's report is above";
#endif
}

namespace {

std::shared_ptr<HostModule>* g_secondViewModule = nullptr;
bool g_secondViewProductEditor = false;
HostInstance* g_secondViewInstance = nullptr;
HostEditor* g_secondViewWindow = nullptr;
Display* g_secondViewDisplay = nullptr;  // the host's second window's

// The host of the old failure: two views asked for, the first attached
// in its window, an attached refused (the view is attached already),
// then it exits. No view for the second window is the refusal it meets
// now; the refused attached is one a host can still meet.
void secondViewOpenThenRefused() {
    std::string error;
    g_secondViewModule =
        new std::shared_ptr<HostModule>(HostModule::load(ZT_PULSEMIRE_BUNDLE, error));
    if (!*g_secondViewModule) std::_Exit(90);
    g_secondViewInstance =
        HostInstance::create(*g_secondViewModule, (*g_secondViewModule)->classes()[0], error)
            .release();
    if (g_secondViewInstance == nullptr) std::_Exit(91);
    IEditController* controller = g_secondViewInstance->controller();
    IPlugView* view = controller->createView("editor");
    IPlugView* second = controller->createView("editor");
    if (view == nullptr || second != nullptr) std::_Exit(92);
    // $DISPLAY: the parent's server.
    g_secondViewWindow = HostEditor::prepare(view, error).release();
    if (g_secondViewWindow == nullptr || !g_secondViewWindow->attach(error)) std::_Exit(93);
    g_secondViewWindow->run(20.0, [] { return g_secondViewWindow->childViewable(); });
    if (!g_secondViewWindow->childViewable()) std::_Exit(94);
    // The product's editor: served until its cables have been painted
    // (as many frame ticks as the screenshot tool waits for).
    if (g_secondViewProductEditor) {
        const HostPlugFrame& frame = g_secondViewWindow->frame();
        const auto settled = [&] {
            return frame.timerCallbacks() >= uint64_t(ZT_EditorShot::kSettleTicks);
        };
        g_secondViewWindow->run(60.0, settled);
        if (!settled()) std::_Exit(97);
    }
    // A second window of the host, and the view attached there too.
    g_secondViewDisplay = XOpenDisplay(nullptr);
    Display* display = g_secondViewDisplay;
    if (display == nullptr) std::_Exit(95);
    const Window other =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 200, 0, 0, 0);
    XMapWindow(display, other);
    XSync(display, False);
    if (view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(other)),
                       kPlatformTypeX11EmbedWindowID) == kResultOk)
        std::_Exit(96);
}

// The same host with the product's own editor: the data folder the build
// stages, and the cables in the weight "natural", so that the wire paint
// thread renders the default patch's cable while the host exits.
void secondViewOpenProductEditorThenRefused() {
    const char* local = std::getenv("ZT_LOCAL_DOMAIN_ROOT");
    if (local == nullptr) std::_Exit(98);
    ZT_Test::copyProductData(ZT_STAGED_PRODUCT_DATA,
                             boost::filesystem::path(local) / "Vorn" / "Pulsemire");
    if (!ZT_Test::preferNaturalCables()) std::_Exit(99);
    g_secondViewProductEditor = true;
    secondViewOpenThenRefused();
}

// The host's own teardown at exit: the window, the instance, the module.
void secondViewTearDown() {
    if (g_secondViewWindow != nullptr) {
        g_secondViewWindow->view()->setFrame(nullptr);
        g_secondViewWindow->view()->removed();
        delete g_secondViewWindow;
    }
    delete g_secondViewInstance;
    delete g_secondViewModule;
    if (g_secondViewDisplay != nullptr) XCloseDisplay(g_secondViewDisplay);
}

// A host that releases the instance first (terminate: the editor closes
// with its engine) and its window with the view after it, then the module.
void secondViewTearDownInstanceFirst() {
    delete g_secondViewInstance;
    delete g_secondViewWindow;
    delete g_secondViewModule;
    if (g_secondViewDisplay != nullptr) XCloseDisplay(g_secondViewDisplay);
}

}  // namespace

// A host that meets a refusal and exits at once (status 255, as from
// exit(-1)) with the instance and its open editor alive: the module's
// static destructors run first, then the host closes the window and
// releases everything. The process ends with the host's status and no
// sanitizer report. The editor's teardown read two process-wide objects
// the static destructors had destroyed (the editors' instance records and
// the alert presenter): a use after free, the crash at such a host's exit.
TEST(Vst3SecondView, AHostThatExitsAfterARefusalEndsWithItsOwnStatus) {
    ZT_REQUIRE_XVFB();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        ZT_Test::exitWithInstanceAlive(255, &secondViewOpenThenRefused, &secondViewTearDown),
        testing::ExitedWithCode(255),
        ZT_Test::lateTeardownLogged("ZT_VST3_Processor::~ZT_VST3_Processor"));
}

// The host of the old failure with the product's own editor open, its
// cables drawn by the wire paint thread, exiting with status 0: the
// teardown of the editor's controls (the cable sockets among them) and of
// the engine comes after the module's static destructors and finds every
// process-wide object it uses intact. The cable sockets' shared state used
// to be destroyed by then (heap use after free in the socket's destructor).
TEST(Vst3SecondView, AHostThatExitsWithTheProductsEditorAndItsCablesOpenEndsCleanly) {
    ZT_REQUIRE_XVFB();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        ZT_Test::exitWithInstanceAlive(0, &secondViewOpenProductEditorThenRefused,
                                       &secondViewTearDown),
        testing::ExitedWithCode(0),
        testing::AllOf(testing::HasSubstr("start new WireCacheUpdater thread"),
                       ZT_Test::lateTeardownLogged("ZT_VST3_Processor::~ZT_VST3_Processor")));
}

// The same exit, the view released after the instance: the editor's door
// outlives the engine, and what its teardown touches outlives the door.
TEST(Vst3SecondView, AHostThatReleasesTheViewAfterTheInstanceAtExitEndsCleanly) {
    ZT_REQUIRE_XVFB();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ZT_Test::exitWithInstanceAlive(0, &secondViewOpenProductEditorThenRefused,
                                               &secondViewTearDownInstanceFirst),
                testing::ExitedWithCode(0),
                ZT_Test::lateTeardownLogged("ZT_Base_View_Interface::~ZT_Base_View_Interface()"));
}
