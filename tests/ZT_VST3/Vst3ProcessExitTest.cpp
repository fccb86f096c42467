// The product's module in a host that exits with an instance still alive:
// the process's exit runs the module's static destructors first, and the
// host's exit handler then terminates and releases the instance, releases
// the factory, calls ModuleExit and unloads the module. The process ends
// with the status it chose and no sanitizer report.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "tests/support/LateExit.h"

using namespace ZT_Vst3;

namespace {

std::shared_ptr<HostModule>* g_vst3ExitModule = nullptr;
HostInstance* g_vst3ExitInstance = nullptr;

void vst3ExitLoadAndPlay() {
    std::string error;
    g_vst3ExitModule =
        new std::shared_ptr<HostModule>(HostModule::load(ZT_PULSEMIRE_BUNDLE, error));
    if (!*g_vst3ExitModule) std::_Exit(90);
    g_vst3ExitInstance =
        HostInstance::create(*g_vst3ExitModule, (*g_vst3ExitModule)->classes()[0], error).release();
    if (g_vst3ExitInstance == nullptr) std::_Exit(91);
    HostInstance& in = *g_vst3ExitInstance;
    in.activateDefaultBuses();
    if (in.setupProcessing(48000.0, 512) != kResultOk || in.start() != kResultOk) std::_Exit(92);
    in.inputEvents().addNoteOn(0, 60, 0.8f);
    if (in.process(512) != kResultOk) std::_Exit(93);
}

// Terminate and release; then the factory's release, ModuleExit, dlclose.
void vst3ExitTearDown() {
    delete g_vst3ExitInstance;
    delete g_vst3ExitModule;
}

// ModuleExit first, as a host that leaves the module before its instances.
void vst3ExitModuleFirst() {
    using ModuleExitFunction = bool (*)();
    const std::string library = HostModule::libraryPath(ZT_PULSEMIRE_BUNDLE);
    if (void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        if (auto exit = reinterpret_cast<ModuleExitFunction>(dlsym(handle, "ModuleExit"))) exit();
        dlclose(handle);
    }
    vst3ExitTearDown();
}

}  // namespace

TEST(Vst3ProcessExit, AnInstanceAliveAtExitIsTerminatedAfterTheStaticDestructors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ZT_Test::exitWithInstanceAlive(7, &vst3ExitLoadAndPlay, &vst3ExitTearDown),
                testing::ExitedWithCode(7),
                ZT_Test::lateTeardownLogged("ZT_VST3_Processor::~ZT_VST3_Processor"));
    EXPECT_EXIT(ZT_Test::exitWithInstanceAlive(0, &vst3ExitLoadAndPlay, &vst3ExitModuleFirst),
                testing::ExitedWithCode(0),
                ZT_Test::lateTeardownLogged("ZT_VST3_Processor::~ZT_VST3_Processor"));
}
