// ZT_AU_View_Interface: the Audio Unit editor's door to the engine. The
// editor may live outside the unit's process, so it reaches the unit only
// through the Audio Unit interfaces: the private properties (the engine's
// records 100001 and 100002, value texts 100003, the process description
// 100004, module states 100006, values 200000 + i), published parameters
// through AUParameterSet (the host's automation and every other listener
// hear an edit, this editor does not), gestures through an event listener,
// and listeners for what changes elsewhere: published values (a parameter
// listener), unpublished ones (property listeners on 200000 + i), the
// present preset (36) and the MIDI-learn controller (100005).
//
// Life: made with the unit; initialize (from the view manager) copies the
// tables and builds a cache per published parameter; buildNativeConnections
// starts the listeners ("connected"); removeNativeConnections stops them and
// clears the tag, so that a late notification finds "dead end call!".
// While not connected the door does nothing that would reach the unit.
//
// On Linux no Audio Unit host exists: the in-process test host drives it.
//
// Thread contract: the main thread; the listener procedures run there too
// (the stand-in delivers them in AUListenerDispatchPending).
#pragma once

#include "Platform/AudioUnit/AUListeners.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "ZT_View/Interface/ZT_View_Interface.h"

#include <memory>
#include <string>
#include <vector>

struct ZT_parameter;

// What the door keeps of one published, non-complex parameter.
struct ZT_AUParameterCache {
    AudioUnitParameter address{};
    AudioUnitParameterInfo info{};
    std::string name;
    std::string unitName;
    int16_t indexedCount = 0;
    CFArrayRef valueStrings = nullptr;  // retained
    ~ZT_AUParameterCache();
};

class ZT_AU_View_Interface : public ZT_View_Interface {
public:
    static constexpr uint32_t kInterfaceTag = 0x61755649;  // 'IVua'

    explicit ZT_AU_View_Interface(AudioUnit unit);
    ~ZT_AU_View_Interface() override;

    ZT_parameter* getParamInfo(int32_t index, bool published) override;
    int32_t getNumParameters() override { return m_parameterCount; }
    int32_t getNumParameters(bool published) override {
        return published ? m_numPublished : m_parameterCount;
    }
    bool hasBypassParameter() override { return false; }
    float getParameterValue(int32_t index, bool published) override;
    void setParameterValue(int32_t, bool, float) override {}

    void buildNativeConnections() override;
    void removeNativeConnections() override;
    bool isConnected() override { return m_connected; }
    void initialize(ZT_ViewMan* viewMan) override;
    ZT_AudioMan* getAudioMan() override { return nullptr; }
    void view_setParameter(int32_t index, void* value) override;
    bool handleParameterClick(int32_t, uint32_t) override { return false; }
    void* getParameterValue(int32_t index) override;
    void getParameterValue(int32_t index, void* value, char* text, size_t size = 32) override;
    void setParameterGesture(int32_t index, bool begin) override;
    void getProcessDescription(ZT_ProcessDescription* description) override;
    void* getNativeView() override { return nullptr; }
    void nativePresetChanged(const char* name) override;
    // The host's present preset (property 36) handed to the "Presets" list.
    void presentPresetChanged() override;
    std::vector<uint8_t> getStateInfo(const char* moduleName) override;
    void setStateInfo(const void* data, int32_t size, const char* moduleName,
                      int32_t flags = 0) override;
    // An ".aupreset" file: the unit's class info named after the "Presets"
    // list's current preset.
    std::vector<uint8_t> createNativePreset() override;
    // The same with the name given.
    std::vector<uint8_t> createNativePreset(const char* presetName);
    bool isNKSFormatAvailable() override { return false; }
    virtual void releaseParameterInfo();

    uint32_t interfaceTag() const { return m_interfaceTag; }
    AudioUnit unit() const { return m_unit; }
    uint32_t componentSubtype() const { return m_componentSubtype; }
    const ZT_AUParameterCache* parameterCache(int32_t index) const;
    bool isInitialized() const { return m_initialized; }
    uint64_t audioManAddress() const { return m_audioManAddress; }

    static void propertyListenProc(void* self, AudioUnit unit, AudioUnitPropertyID id,
                                   AudioUnitScope scope, AudioUnitElement element);
    static void parameterListenerProc(void* self, void* object, const AudioUnitParameter* parameter,
                                      AudioUnitParameterValue value);
    static void eventListenerProc(void* self, void* object, const AudioUnitEvent* event,
                                  UInt64 hostTime, AudioUnitParameterValue value);

private:
    // Selects a module through "PCore" "SelMod" (0 deselects).
    bool selectModule(const char* moduleName, bool select, bool log);
    void buildCache(int32_t index, int32_t published);

    uint32_t m_interfaceTag = kInterfaceTag;
    AudioUnit m_unit;
    AUEventListenerRef m_eventListener = nullptr;
    AUParameterListenerRef m_parameterListener = nullptr;
    bool m_connected = false;
    bool m_presetChangeFromEditor = false;
    uint32_t m_componentSubtype = 0;
    int32_t m_parameterCount = 0;
    std::vector<ZT_parameter> m_paramInfo;
    float m_valueSlot = 0.0f;
    std::vector<std::unique_ptr<ZT_AUParameterCache>> m_parameterCaches;
    std::vector<uint8_t> m_complexBuffer;
    bool m_initialized = false;
    uint64_t m_audioManAddress = 0;
};
