/*
 * Builds the table of audio preference types on first use and answers lookups by type name and
 * value name. makeType creates a shared description together with its value objects, and each
 * value refers back to that description, so any one value can register all its siblings. The table
 * owns the descriptions and hands out plain pointers to them in the same order, valid as long as
 * the table lives. findValue matches the type name itself and leaves the value name to the first
 * value's findByName.
 */
#include "ZentrixFrame/Preferences/AudioPrefEnum.h"

#include <cstring>
#include <utility>

#include "Platform/ZT_ProcessLifetime.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_MidiCCNames.h"

// Keeps a reference to `type`, not a copy, so the description must outlive the value; it does here
// because the description owns its values.
AudioPrefEnum::AudioPrefEnum(const AudioPrefType& type, std::string valueName, int32_t v)
    : SmartEnum(std::move(valueName)), value(v), m_type(type) {}

void AudioPrefEnum::populate() {
    for (const std::unique_ptr<AudioPrefEnum>& v : m_type.values) registerValue(v.get());
}

namespace {

using Values = std::vector<std::pair<std::string, int32_t>>;

// The description is allocated on its own, so its address stays fixed when the pointer moves into
// the table; the references held by its values rely on that.
template <class Class>
std::unique_ptr<AudioPrefType> makeType(const char* name, int32_t option, const Values& values) {
    auto type = std::make_unique<AudioPrefType>();
    type->name = name;
    type->engineOption = option;
    for (const auto& [valueName, v] : values) {
        type->values.push_back(std::make_unique<Class>(*type, valueName, v));
    }
    return type;
}

// "none" with 0, then every MIDI controller name with its number.
Values controllerValues() {
    Values values{{"none", 0}};
    const ZT_MidiCCName* cc = ZT_MidiCCNames::table();
    for (int32_t i = 0; i < ZT_MidiCCNames::kCount; ++i)
        values.emplace_back(cc[i].name, cc[i].number);
    return values;
}

struct AudioPrefEnumTable {
    std::vector<std::unique_ptr<AudioPrefType>> owned;
    std::vector<const AudioPrefType*> types;

    AudioPrefEnumTable() {
        const Values noYes{{"NO", 0}, {"YES", 1}};
        const Values whenever{{"never", 0}, {"on load", 1}, {"if empty", 2}};
        const Values controllers = controllerValues();
        // The row order here is the order types() reports. As an example of a row, "LIGHT" carries
        // 1 and shares the smoothing option with its siblings, while rows with -1 drive no engine
        // option.
        owned.push_back(makeType<MidiControlSmoothing>("SmoothMidiCtrls",
                                                       ZT_AudioMan::kOptionMidiSmoothing,
                                                       {{"OFF", 0}, {"LIGHT", 1}, {"SMOOTH", 2}}));
        owned.push_back(
            makeType<BaseLatency>("BaseLatencyBuffer16", ZT_AudioMan::kOptionLatencyBuffer, noYes));
        owned.push_back(makeType<XY_AutoSetup>("XY Auto Setup", -1, whenever));
        owned.push_back(makeType<NKS_AutoMap>("NKS Auto Map", -1, noYes));
        owned.push_back(makeType<NKS_ColourFit>("NKS Colour Fit", -1, noYes));
        owned.push_back(makeType<AutoTag_Features>("Auto Tag Features", -1, whenever));
        owned.push_back(makeType<RT_LatencyCompensation>("RT Latency Compensation", -1, noYes));
        owned.push_back(makeType<Sequencer_AutoRootNote>("SequencerAutoRoot", -1, noYes));
        owned.push_back(makeType<HQ_On_By_Default>("HQ Default", -1, noYes));
        owned.push_back(makeType<Sleepy_On_By_Default>("Sleepy Default", -1, noYes));
        owned.push_back(makeType<Multicore_NumberOfThreads>(
            "Number Of Threads", -1,
            {{"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}}));
        owned.push_back(makeType<ControlADefaultCC>("Control A Default", -1, controllers));
        owned.push_back(makeType<ControlBDefaultCC>("Control B Default", -1, controllers));
        for (const auto& t : owned) types.push_back(t.get());
    }
};

AudioPrefEnumTable& table() {
    // Built once, on first use; lives as long as the process, or the module
    // while no engine outlives its unloading.
    static ZT_Platform::ProcessObject<AudioPrefEnumTable> t;
    return *t;
}

}  // namespace

namespace AudioPrefs {

const std::vector<const AudioPrefType*>& types() {
    return table().types;
}

AudioPrefEnum* findValue(const char* typeName, const char* valueName) {
    if (!typeName || !valueName) return nullptr;
    for (const AudioPrefType* type : types()) {
        if (std::strcmp(type->name, typeName) != 0) continue;
        // front() needs at least one value, which every row of the table has. The cast holds
        // because populate registers AudioPrefEnum objects only.
        SmartEnum* found = type->values.front()->findByName(valueName);
        return static_cast<AudioPrefEnum*>(found);
    }
    return nullptr;
}

}  // namespace AudioPrefs
