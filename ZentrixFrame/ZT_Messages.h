// Integer object messages and the type-mask bits the object host routes by.
//
// Objects of one engine (or one editor) talk by small integer messages that
// their object host delivers synchronously to every registered object whose
// type mask shares a bit with the broadcast's mask (0 = every object). The
// meaning of `argument` and `data` is fixed per id; each id below says it.
#pragma once

#include <cstdint>

enum ZT_MessageId : int32_t {
    ZT_Message_HostGone = 0,                 // host destructor; data = the host
    ZT_Message_InterCom = 8,                 // sender = the iCom object; read subject and body back
    ZT_Message_WriteModuleInfo = 10,         // data = ZT_parameterModuleInfo table
    ZT_Message_AssignModSources = 11,        // data = int32 counter, starts at 1
    ZT_Message_AssignBlockRecords = 12,      // data = int32 counter, starts at 1
    ZT_Message_WriteModSourceNames = 13,     // data = ZT_ModSourceInfo table by source number
    ZT_Message_AssignModuleIndex = 14,       // data = int32 counter, starts at 0
    ZT_Message_CollectModules = 15,          // data = ZT_AudioObject* table by module index
    ZT_Message_ProcessFunctionChanged = 16,  // data = a state block, or none for every record
    ZT_Message_StoreTable = 18,              // data = 32 int32 values
    ZT_Message_CountReply = 25,              // answer to engage's count request
    ZT_Message_AssignCircuitIndex = 26,      // data = int32 counter, starts at 0
    ZT_Message_CollectCircuits = 27,         // data = int32 table by circuit index
    ZT_Message_AttachCircuit = 28,           // the sender becomes the circuit's attached object
    ZT_Message_VoicesIdle = 30,              // voice circuit: the sounding voices fell to 0
    ZT_Message_VoicesReset = 31,             // voice circuit: its voices were reset (prepare)
    ZT_Message_Diagnostics = 32,             // printDiagnostics
    ZT_Message_Reply = 33,                   // answer the sender with id = argument, argument 33
    ZT_Message_MainLoopNotice = 55,          // main loop -> audio manager, argument 69
    ZT_Message_HookWithoutData = 65,         // audio manager: onMessageHook with no data
    ZT_Message_HostStateApplied = 79,     // front end after a host state; argument = seconds alive
    ZT_Message_FirstVoiceOn = 82,         // voice circuit, mask 0
    ZT_Message_AllVoicesOff = 83,         // voice circuit, mask 0
    ZT_Message_StateWrite = 88,           // patch writer
    ZT_Message_StateRead = 89,            // argument 0 before a state or snapshot load, 12001 after
    ZT_Message_PresetChangedViaGui = 90,  // audio manager, mask 2
    ZT_Message_LoadModuleState = 91,      // argument = module index, data = a patch text
    ZT_Message_PatchVersion = 98,         // argument = the patch version
    ZT_Message_RenderModeChanged = 110,   // argument = new render mode
    ZT_Message_MidiAssignChanged = 191,   // mask 1
    ZT_Message_PluginInitState = 197,     // data = the message body
};

// Type-mask bits of the engine's objects. A mask is copied into the host's
// registry when the object registers, so it must be final by then.
enum ZT_TypeBit : uint32_t {
    ZT_TYPE_AudioMan = 0x1,
    ZT_TYPE_AudioObject = 0x2,
    ZT_TYPE_Circuit = 0x4,
    ZT_TYPE_MetaProcess = 0x8,              // the inter-object message object
    ZT_TYPE_ChannelSplit = 0x10,            // runs once per channel group in a splitting circuit
    ZT_TYPE_ModSourceGated = 0x20,          // active only while one of its sources is used
    ZT_TYPE_AudioProxy = 0x100,             // in-object registrations go to the parent
    ZT_TYPE_MidiChain = 0x20000,            // member of the MIDI event chain
    ZT_TYPE_GateChain = 0x40000,            // member of the gate event chain
    ZT_TYPE_Bypassable = 0x1000000,         // has an "Active %s" parameter in its circuit
    ZT_TYPE_ForceActive = 0x2000000,        // always active
    ZT_TYPE_GatherAllSources = 0x40000000,  // circuit gathers every lane's value after it runs
};
