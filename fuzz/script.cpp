// The script language of patch texts: the input compiled and run as one
// block on the machine a patch read makes (the product engine's parameter
// manager hands it out, with the keyword manager that reaches the engine's
// objects), then its variables logged, as a read ends.
//
// Scripts bound their own runs (100,000 instruction chains, call depth,
// array sizes). The log at the end writes every array element on a line of
// its own, by design, and arrays may hold a million elements together: an
// input whose arrays hold more than kMaxLoggedElements is compiled and run
// but not logged (322,222 elements took more than 2 s under the
// sanitizers, about 6 us a line).
//
// dictionary: script.dict
#include "ZentrixFrame/Patch/ZT_PatchScript.h"
#include "ZentrixFrame/Script/ZT_PScript.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "fuzz/ZT_FuzzEngine.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <memory>
#include <string>

namespace fuzz_script {

constexpr int32_t kMaxLoggedElements = 1024;

}  // namespace fuzz_script

ZT_FUZZ_TARGET(script) {
    ZT_ParaMan* manager = ZT_Fuzz::productEngine().getParaMan();
    if (!manager) __builtin_trap();
    const std::unique_ptr<ZT_PatchScript> machine = manager->createPatchScript();
    if (!machine) __builtin_trap();
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t line = 1;
    const int32_t used = machine->run(text.c_str(), int32_t(text.size()), line);
    if (used < 0 || used > int32_t(text.size())) __builtin_trap();
    const auto* own = dynamic_cast<const ZT_PScript*>(machine.get());
    if (!own || own->arrayElements <= fuzz_script::kMaxLoggedElements) machine->logVariables();
    return 0;
}
