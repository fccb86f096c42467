// The exported entry points of a Linux VST3 module: ModuleEntry (called once
// the host has loaded the library, with its dlopen handle), ModuleExit
// (before it unloads it) and GetPluginFactory. They are defined once, in
// ZT_Vst3ModuleEntry.cpp, and linked into a module by the CMake function
// zt_vst3_bundle, which also hides every other symbol of the module.
//
// The module itself supplies createModuleFactory: the entry points call it
// when the host asks for the factory and none is alive.
//
// Thread contract: the host calls the entry points on its main thread; they
// are also safe against concurrent calls (one mutex).
#pragma once

#include "Platform/VST3/ZT_Vst3Factory.h"

namespace ZT_Vst3 {

// Defined by each module: a new factory with its classes registered, holding
// the one reference that GetPluginFactory hands to the host.
PluginFactory* createModuleFactory();

// The module's dlopen handle as ModuleEntry received it; null before.
void* moduleHandle();

// Runs `action` when the host's last ModuleExit comes, before it unloads
// the module (a thread of the module's is stopped there). Registering the
// same action again changes nothing; at most 8 actions
// (ZT_Vst3ModuleExitActions.cpp, apart from the entry points so that code
// linked into a program without them may register too).
void addModuleExitAction(void (*action)());
// Runs the registered actions (ModuleExit does).
void runModuleExitActions();

}  // namespace ZT_Vst3

extern "C" {
__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle);
__attribute__((visibility("default"))) bool ModuleExit(void);
__attribute__((visibility("default"))) ZT_Vst3::IPluginFactory* GetPluginFactory();
}
