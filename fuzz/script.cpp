// The script language of patch texts: the input compiled and run as one
// block on the machine a patch read makes (the product engine's parameter
// manager hands it out, with the keyword manager that reaches the engine's
// objects), then its variables logged, as a read ends.
//
// Scripts bound their own runs (100,000 instruction chains, call depth,
// array sizes, the elements the log writes), so no input needs a bound of
// the target's.
//
// dictionary: script.dict
#include "ZentrixFrame/Patch/ZT_PatchScript.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "fuzz/ZT_FuzzEngine.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <memory>
#include <string>

ZT_FUZZ_TARGET(script) {
    ZT_ParaMan* manager = ZT_Fuzz::productEngine().getParaMan();
    if (!manager) __builtin_trap();
    const std::unique_ptr<ZT_PatchScript> machine = manager->createPatchScript();
    if (!machine) __builtin_trap();
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t line = 1;
    const int32_t used = machine->run(text.c_str(), int32_t(text.size()), line);
    if (used < 0 || used > int32_t(text.size())) __builtin_trap();
    machine->logVariables();
    return 0;
}
