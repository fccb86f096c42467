// ZT_StandAloneParams "StdAlne: StandAloneParams": the audio-interface
// choice of a stand-alone host application, an interface index ("IF") and a
// comma-separated interface list ("IFList"), saved with the patch like any
// module's parameters.
//
// Engage creates it as a child of the parameter manager only when the audio
// manager holds a stand-alone host pointer; the plug-in front ends never
// hand one over, so in the plug-in it is absent. It lives in the engine core
// because engage creates it.
//
// Thread contract: main thread (engage, patch reading); it has no process
// work.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_AudioObject.h"

// The state block.
struct ZT_StandAloneState {
    int32_t interfaceIndex;    // "IF"
    char interfaceList[2048];  // "IFList", zero-terminated
};

class ZT_StandAloneParams : public ZT_AudioObject {
public:
    explicit ZT_StandAloneParams(ZT_AudioMan* audioMan);
    ~ZT_StandAloneParams() override;

    // One int32 per voice.
    int32_t getDataSize() override { return int32_t(sizeof(int32_t)); }
    int32_t getStateSize() override { return int32_t(sizeof(ZT_StandAloneState)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    void* getParameterAddress(int32_t index) override;
    // Index 1: the fixed text "comma separated,list" (the engine's complex
    // read takes the address of "IFList" first, so only a direct call sees
    // it); none otherwise.
    void* getParameterData(int32_t index) override;
    // Clears every voice's integer.
    void* getProcessData(ZT_RenderInfo* renderContext) override;

    virtual void setStandAloneHost(void* host) { m_standAloneHost = host; }
    void* getStandAloneHost() const { return m_standAloneHost; }

private:
    void* m_standAloneHost = nullptr;
};
