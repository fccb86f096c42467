// Runs script blocks on a fresh machine of an engine's parameter manager
// (the machine a patch read would make) and reads the variables they leave.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZentrixFrame/Script/ZT_PScript.h"
#include "ZentrixFrame/ZT_ParaMan.h"

namespace ZT_Test {

struct EngineScript {
    // Compiles and runs one block; the compile error (0 when it compiled).
    int32_t run(ZT_ParaMan& manager, const std::string& text) {
        machine.reset();
        auto script = manager.createPatchScript();
        machine.reset(static_cast<ZT_PScript*>(script.release()));
        int32_t line = 1;
        machine->run(text.c_str(), int32_t(text.size()), line);
        return machine->lastCompileError;
    }
    // A scalar variable's value; -999 when there is none.
    double var(const char* name) const {
        const ZT_ScriptVariable* v = machine ? machine->findVariable(name) : nullptr;
        if (!v) return -999;
        return v->type == kScriptFloat ? machine->floats[v->slot] : machine->ints[v->slot];
    }

    std::unique_ptr<ZT_PScript> machine;
};

}  // namespace ZT_Test
