// A host of one plug-in module in a process that loads no drawing library
// of its own: what the module's libraries keep after it is unloaded shows
// under LeakSanitizer here. A test program links cairo itself, which then
// stays loaded with everything it keeps reachable, so a leak of that kind
// is invisible there.
//
//   zt_module_unload_host vst3 <bundle>   two views asked for (the second
//       refused), the first sized (the editor is built to learn its size)
//       and removed without ever being attached, then released
//   zt_module_unload_host vst2 <module>   the editor's rectangle asked for
//       (the editor is built), never opened, the effect closed
//
// Then the instance and the module go, and LeakSanitizer looks. Exit 0:
// nothing was lost; 1: LeakSanitizer's report is on standard error; 2: the
// module or its editor could not be driven (the reason on standard error);
// 3: cairo was loaded before the module (nothing would show); 77: not an
// AddressSanitizer build (nothing to look with).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "tests/support/SanitizerBuild.h"

#if ZT_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

bool unloadHostDrivesVst3(const char* bundle) {
    using namespace ZT_Vst3;
    std::string error;
    std::shared_ptr<HostModule> module = HostModule::load(bundle, error);
    std::unique_ptr<HostInstance> instance =
        module ? HostInstance::create(module, module->classes().front(), error) : nullptr;
    if (!instance) {
        std::fprintf(stderr, "no instance: %s\n", error.c_str());
        return false;
    }
    IPlugView* view = instance->controller()->createView("editor");
    IPlugView* second = instance->controller()->createView("editor");
    if (view == nullptr || second != nullptr) {
        std::fprintf(stderr, "expected one view and a refused second, got %p and %p\n",
                     static_cast<void*>(view), static_cast<void*>(second));
        if (second != nullptr) second->release();
        if (view != nullptr) view->release();
        return false;
    }
    ViewRect size = {};
    const bool sized = view->getSize(&size) == kResultOk && size.getWidth() > 0;
    view->removed();
    view->release();
    instance.reset();
    module.reset();
    if (!sized) std::fprintf(stderr, "the view had no size: its editor was not built\n");
    return sized;
}

bool unloadHostDrivesVst2(const char* path) {
    using namespace ZT_VST2;
    std::string error;
    std::unique_ptr<HostedEffect> effect = HostedEffect::load(path, HostSettings{}, &error);
    if (!effect) {
        std::fprintf(stderr, "no effect: %s\n", error.c_str());
        return false;
    }
    const std::optional<ERect> rect = effect->editorRect();
    effect.reset();
    const bool sized = rect && rect->right > rect->left;
    if (!sized) std::fprintf(stderr, "no editor rectangle: its editor was not built\n");
    return sized;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "vst3") != 0 && std::strcmp(argv[1], "vst2") != 0)) {
        std::fprintf(stderr, "usage: %s vst3|vst2 <module>\n", argv[0]);
        return 2;
    }
#if ZT_TEST_ASAN
    if (void* cairo = dlopen("libcairo.so.2", RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(cairo);
        std::fprintf(stderr, "cairo is loaded before the module: what it keeps cannot show\n");
        return 3;
    }
    const bool driven = std::strcmp(argv[1], "vst3") == 0 ? unloadHostDrivesVst3(argv[2])
                                                          : unloadHostDrivesVst2(argv[2]);
    if (!driven) return 2;
    return __lsan_do_recoverable_leak_check() != 0 ? 1 : 0;
#else
    std::fprintf(stderr, "not an AddressSanitizer build: no leak check\n");
    return 77;
#endif
}
