// ZT_IParameterProvider: parameter access as the editor-side base classes
// see it. The audio manager implements it, and so does each view interface
// of a plug-in format; controls and the MIDI-assign messages reach
// parameters only through it.
//
// Thread contract: each implementation states its own; the audio manager's
// are in ZT_AudioMan.h.
#pragma once

#include <cstdint>

struct ZT_parameter;
struct ZT_parameterModuleInfo;

class ZT_IParameterProvider {
public:
    virtual ~ZT_IParameterProvider() = default;

    // The record of `index` (a published number when `published`); none
    // outside the count.
    virtual ZT_parameter* getParamInfo(int32_t index, bool published) = 0;
    virtual int32_t getNumParameters() = 0;
    virtual int32_t getNumParameters(bool published) = 0;
    virtual int32_t getNumModules() = 0;
    virtual ZT_parameterModuleInfo* getModuleInfo(int32_t index) = 0;
    // The first module record whose short name (or one of its alias names)
    // equals `shortName`; none when absent.
    virtual ZT_parameterModuleInfo* findModuleInfo(const char* shortName) = 0;
    virtual bool hasBypassParameter() = 0;
    virtual float getParameterValue(int32_t index, bool published) { return 0.0f; }
    virtual void setParameterValue(int32_t index, bool published, float value) = 0;
};
