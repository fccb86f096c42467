// ZT_AudioMan: the engine of one plug-in instance.
//
// Front ends construct it through the product subclass, configure it, call
// engage once and from then on reach the engine only through its virtual
// operations. It owns the engine's object host ("AudioHost"), the main loop
// circuit with the whole module tree below it, the stop watch and the
// instance's process description, and binds the process-wide shared record
// of its plug-in id.
//
// This file holds what the object model, the circuits, the message queue
// and the plug-in records need of the audio manager: its object host, the
// module tree root, the render record pointer, the random generator, the
// plug-in binding, and the parameter, module and host-callback operations
// that modules call. Engage, render, the event buffer, the parameter
// manager and the preferences complete it.
//
// Thread contract: construction, configuration and destruction on the main
// thread. nextRandom, getRenderInfo and the parameter operations are called
// from whichever thread the caller runs on (the audio thread for LFO draws
// and automation).
#pragma once

#include <cstdint>
#include <memory>

#include "ZentrixFrame/ZT_EventChains.h"
#include "ZentrixFrame/ZT_Object.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"

class ZT_AudioObject;
class ZT_CircuitObject;
class ZT_InterComObject;
class ZT_MainLoopCircuit;
class ZT_ObjectHost;
class ZT_StopWatch;
struct ZT_InstanceRec;
struct ZT_PluginDefinition;
struct ZT_RenderInfo;
struct ZT_parameter;

class ZT_AudioMan : public ZT_Object, public ZT_MidiEventChain, public ZT_GateEventChain {
public:
    // With no host the audio manager creates its own ("AudioHost", 256
    // entries) and registers with it under type mask 1. The product passes
    // none and 10 bus channels.
    ZT_AudioMan(ZT_ObjectHost* host, int32_t mainLoopChannels);
    // Destroys the stop watch and the module tree, releases the shared
    // instance record, then leaves and destroys its own host (which names any
    // object still registered).
    ~ZT_AudioMan() override;

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getClassName() const override { return "AudioMan"; }

    // ---- plug-in definition and shared record ----
    // The definition with that code, or none.
    static const ZT_PluginDefinition* findPluginDefinition(int32_t pluginID);
    // Binds the shared instance record of the id and copies the definition's
    // bus layout into the description ("ALERT! No plug-in definition for
    // Plug-In ID %X" and the defaults when there is none).
    virtual void setPluginID(int32_t pluginID);
    virtual int32_t getPluginID() const { return m_pluginID; }
    virtual ZT_InstanceRec* getInstanceRecord() const;
    virtual int32_t getInstanceCount() const;
    virtual ZT_ProcessDescription* getProcessDescription() { return &m_processDescription; }

    // ---- module tree ----
    // Adds an object under the main loop circuit "main: Main Output",
    // creating the circuit (with mainLoopChannels bus channels, four
    // modulation outputs and the engine host) on first use.
    virtual void createMainLoop(ZT_AudioObject* object);
    ZT_MainLoopCircuit* getMainLoop() const { return m_mainLoop; }
    ZT_ObjectHost* getOwnHost() const { return m_ownHost.get(); }
    int32_t getMainLoopChannels() const { return m_mainLoopChannels; }
    virtual ZT_RenderInfo* getRenderInfo() { return m_renderInfo; }
    // The location of the pointer to the inter-object message object.
    virtual ZT_InterComObject** getInterComLocation() { return &m_interCom; }
    // The first module whose long name equals `name` or whose short name is
    // `name`, depth first from the main loop circuit; none when absent.
    virtual ZT_AudioObject* findModule(const char* name);
    // Audio objects counted by engage (replies to message 33 with 25).
    int32_t getAudioObjectCount() const { return m_audioObjectCount; }

    // ---- parameter operations modules call ----
    // Without a parameter manager these answer "none": -1, null, 0.
    virtual int32_t findParameterIndex(int32_t moduleIndex, int32_t indexInModule);
    virtual ZT_parameter* getParamInfo(int32_t index, bool published);
    virtual float getParameterValue(int32_t index, bool published);
    virtual void setParameterValue(int32_t index, bool published, float value);
    // Host callback codes: 0 page, 1 parameter, 2 program name, 3 latency,
    // 8 MIDI assignments.
    virtual void callHostCallback(int32_t code, int32_t value) {}
    // A circuit's routing parameter changed; nothing in the base.
    virtual void routingChanged(ZT_CircuitObject* circuit, int32_t value) {}
    // Message 55 from the main loop circuit; nothing in the base.
    virtual void mainLoopNotice(int32_t argument, void* data) {}
    // A text message for the addressee "Preferences": the shared audio
    // preferences of the instance record handle it. Nothing in this base.
    virtual void deliverToPreferences(const char* subject, const char* body) {}
    // Posts a text message to the editor through the iCom object ("ZT_AudioMan::
    // messageToInterCom can't send InterCom is NULL" without one).
    virtual void messageToInterCom(const char* addressee, const char* subject, const char* body);

    // The engine's random generator (shared by the instance's modules, no
    // lock): the next number in [0, 1).
    float nextRandom();

protected:
    std::unique_ptr<ZT_ObjectHost> m_ownHost;
    int32_t m_mainLoopChannels;
    ZT_MainLoopCircuit* m_mainLoop = nullptr;  // owns the module tree
    ZT_InterComObject* m_interCom = nullptr;   // owned by the module tree
    std::unique_ptr<ZT_StopWatch> m_stopWatch;
    ZT_RenderInfo* m_renderInfo = nullptr;  // the start of the engine arena
    ZT_ProcessDescription m_processDescription;
    int32_t m_pluginID = 0;
    int32_t m_audioObjectCount = 0;
    uint32_t m_randomZ = 0x0056CA39;
    uint32_t m_randomW = 0x03E174BE;
};
