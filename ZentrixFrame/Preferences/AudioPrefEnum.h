// The audio preferences' option sets: one SmartEnum type per preference
// ("SmoothMidiCtrls", "BaseLatencyBuffer16", "Control A Default", ...),
// whose value objects carry the integer the engine uses and, for the two
// that drive the engine directly, the engine option they set.
//
// Every value object belongs to its preference's class and can answer for
// the whole type (findByName, getValues), so a preference list keeps just
// the current value object of each preference. Value objects are made once
// per process and live as long as it.
//
// Thread contract: any thread but the audio thread; the types are built on
// first use under the language's once-only initialisation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZentrixFrame/SmartEnum.h"

class AudioPrefEnum;

// The description a preference's values share.
struct AudioPrefType {
    const char* name;      // the preference's name
    int32_t engineOption;  // -1: none
    std::vector<std::unique_ptr<AudioPrefEnum>> values;
};

class AudioPrefEnum : public SmartEnum {
public:
    AudioPrefEnum(const AudioPrefType& type, std::string valueName, int32_t value);

    // Registers every value of the preference, in table order.
    void populate() override;
    // The preference's name.
    virtual const char* getTypeName() const { return m_type.name; }
    virtual int32_t getEngineOption() const { return m_type.engineOption; }

    const int32_t value;

private:
    const AudioPrefType& m_type;
};

// The preference classes, by preference name (values in registration order):
class MidiControlSmoothing final
    : public AudioPrefEnum {  // "SmoothMidiCtrls": OFF LIGHT SMOOTH, option 4
    using AudioPrefEnum::AudioPrefEnum;
};
class BaseLatency final : public AudioPrefEnum {  // "BaseLatencyBuffer16": NO YES, option 1
    using AudioPrefEnum::AudioPrefEnum;
};
class XY_AutoSetup final : public AudioPrefEnum {  // "XY Auto Setup"
    using AudioPrefEnum::AudioPrefEnum;
};
class NKS_AutoMap final : public AudioPrefEnum {  // "NKS Auto Map"
    using AudioPrefEnum::AudioPrefEnum;
};
class NKS_ColourFit final : public AudioPrefEnum {  // "NKS Colour Fit"
    using AudioPrefEnum::AudioPrefEnum;
};
class AutoTag_Features final : public AudioPrefEnum {  // "Auto Tag Features"
    using AudioPrefEnum::AudioPrefEnum;
};
class RT_LatencyCompensation final : public AudioPrefEnum {  // "RT Latency Compensation"
    using AudioPrefEnum::AudioPrefEnum;
};
class Sequencer_AutoRootNote final : public AudioPrefEnum {  // "SequencerAutoRoot"
    using AudioPrefEnum::AudioPrefEnum;
};
class HQ_On_By_Default final : public AudioPrefEnum {  // "HQ Default"
    using AudioPrefEnum::AudioPrefEnum;
};
class Sleepy_On_By_Default final : public AudioPrefEnum {  // "Sleepy Default"
    using AudioPrefEnum::AudioPrefEnum;
};
class Multicore_NumberOfThreads final : public AudioPrefEnum {  // "Number Of Threads": "2" to "8"
    using AudioPrefEnum::AudioPrefEnum;
};
class ControlADefaultCC final : public AudioPrefEnum {  // "Control A Default": "none", the CC names
    using AudioPrefEnum::AudioPrefEnum;
};
class ControlBDefaultCC final : public AudioPrefEnum {  // "Control B Default"
    using AudioPrefEnum::AudioPrefEnum;
};

namespace AudioPrefs {

// Every preference type, in the order of the table above.
const std::vector<const AudioPrefType*>& types();
// The value `valueName` of preference `typeName`; none when either is unknown.
AudioPrefEnum* findValue(const char* typeName, const char* valueName);

}  // namespace AudioPrefs
