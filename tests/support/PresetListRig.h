// The preset list model's surroundings for tests and benchmarks: a view
// interface over a real engine of the product (EngineHost: the product's
// engine as the front ends make it, with the file layer's preset reader, on
// a run loop of its own) and an editor that records what the list asks of
// it (RecordingEditor: messages, message boxes, timer clients, preferences).
// attachDatabase and makeDatabaseTree give a list what the preset manager
// will give it: its database and the root with the folders "Local" and
// "User".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ZT_Files/PresetFolders/PresetFolderDrops.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "tests/support/FrameTicks.h"

class ZT_AudioMan;
class PresetDBFolder;
namespace ZT_Platform {
class RunLoop;
}

namespace ZT_Test {

class EngineHost final : public ZT_PresetHost {
public:
    EngineHost();
    ~EngineHost() override;

    ZT_AudioMan& engine() { return *m_engine; }

    // ZT_IParameterProvider: the engine's.
    ZT_parameter* getParamInfo(int32_t index, bool published) override;
    int32_t getNumParameters() override;
    int32_t getNumParameters(bool published) override;
    int32_t getNumModules() override;
    ZT_parameterModuleInfo* getModuleInfo(int32_t index) override;
    ZT_parameterModuleInfo* findModuleInfo(const char* shortName) override;
    bool hasBypassParameter() override;
    float getParameterValue(int32_t index, bool published) override;
    void setParameterValue(int32_t index, bool published, float value) override;

    // ZT_PresetHost: "Presets" states go to the engine; every call is
    // recorded.
    void setStateInfo(const char* bytes, int32_t length, const char* moduleName,
                      int32_t mode) override;
    std::vector<uint8_t> getStateInfo(const char* moduleName) override;
    ZT_parameter* findParameter(const char* moduleName, const char* parameterName) override;
    void* getParameterValue(int32_t index) override;
    void view_setParameter(int32_t index, void* value) override;
    ZT_parameterModuleInfo* findModuleByLongName(const char* name) override;
    void updateModuleControls(int32_t moduleIndex) override;
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override;
    void getProcessDescription(ZT_ProcessDescription& description) override;
    int32_t getPresetFormat() override { return presetFormat; }
    std::string getPresetExtension() override { return presetExtension; }
    // The native preset of the format `presetExtension` names (".fxp",
    // ".vstpreset", ".aupreset"), as the front ends make theirs; the
    // ".repatch" document is the state text.
    std::vector<uint8_t> createNativePreset(const std::string& path) override;
    std::vector<uint8_t> createJukeboxPatch() override { return getStateInfo("Presets"); }
    void addStateUndoStep(const char* label) override { undoSteps.push_back(label); }
    // The engine's controller pages (as the view interfaces ask for them),
    // or none while engineLayout is false.
    void getControllerLayout(std::vector<ZT_ControllerLayoutPage>& pages) override;
    bool engineLayout = true;

    // What the view interface does when the host reports its present
    // preset, on the host's thread: the engine's "PFile" (read in place,
    // without its extension) to the list's hand-over.
    void presentPresetChanged(ModulePresetList& list);

    // The product has no tuning parameter: a tuning list is bound to this
    // index, whose tables are recorded (tuningTables) and go nowhere else.
    static constexpr int32_t kTuningParameter = 1000000;

    // The text of a "PCore" text parameter.
    std::string coreText(const char* parameter);

    // Called by setStateInfo before the state reaches the engine.
    std::function<void()> onSetStateInfo;

    struct State {
        std::string module;
        std::string bytes;
    };
    std::vector<State> states;
    std::vector<std::string> interCom;  // "addressee|subject|body"
    std::vector<std::string> undoSteps;
    std::vector<int32_t> updatedModules;
    std::vector<std::pair<int32_t, std::vector<float>>> tuningTables;
    std::string lastState;  // the text getStateInfo answered last
    int32_t presetFormat = 1;
    std::string presetExtension = ".vstpreset";

private:
    std::unique_ptr<ZT_Platform::RunLoop> m_loop;
    std::unique_ptr<ZT_AudioMan> m_engine;
    ZT_parameter* m_presetFile = nullptr;  // found once: the report path looks nothing up
};

class RecordingEditor final : public ZT_PresetEditor {
public:
    explicit RecordingEditor(ZT_PresetHost* host = nullptr) : m_host(host) {}

    struct Message {
        int32_t id;
        int32_t argument;
        std::string text;  // the text sent, or "" for a pointer
        const void* data;
    };

    ZT_PresetHost* presetHost() override { return m_host; }
    void broadcastListMessage(int32_t id, int32_t argument, const void* data) override;
    void sendViewManagerMessage(int32_t id, int32_t argument, const void* data) override;
    void addTimerClient(ZT_TimerClient* client) override;
    void removeTimerClient(ZT_TimerClient* client) override;
    void showMessageBox(const std::string& title, const std::string& text) override;
    const char* getPreference(const char* section, const char* name, int32_t scope) override;
    void setPreference(const char* section, const char* name, const char* value, int32_t scope,
                       bool create) override;
    bool registerPreferenceListener(const char* section, const char* name, int32_t scope,
                                    ZT_PresetPreferenceListener* listener) override;
    void unregisterPreferenceListener(const char* section, const char* name, int32_t scope,
                                      ZT_PresetPreferenceListener* listener) override;
    int32_t askOverwritePreset(const std::string&) override { return overwriteAnswer; }
    void requestParameterRefresh() override { ++parameterRefreshes; }
    void handlePresetNameChanged() override { ++presetNameNotices; }
    void setImagesMayLoad(bool mayLoad) override { imagesMayLoad = mayLoad; }
    ZT_Graphic* getGraphic(const char* name) override;
    std::optional<std::string> getRegisteredFolder(int32_t number) override {
        const auto found = registeredFolders.find(number);
        if (found == registeredFolders.end()) return std::nullopt;
        return found->second;
    }

    // One frame tick, a frame (kFrameTick) after the last: every timer
    // client once.
    void tick();
    std::chrono::steady_clock::time_point tickTime = std::chrono::steady_clock::now();
    // The ids of the messages sent so far (and forgets them with clear).
    std::vector<int32_t> messageIds() const;
    bool sent(int32_t id) const;
    void clear() { messages.clear(); }

    std::vector<Message> messages;
    std::vector<Message> viewManagerMessages;
    std::vector<std::string> messageBoxes;  // "title|text"
    int32_t overwriteAnswer = 0;            // 0 cancel, 1 back up and save, 2 overwrite
    std::vector<ZT_TimerClient*> timerClients;
    std::vector<std::string> graphicsAsked;
    int parameterRefreshes = 0, presetNameNotices = 0;
    bool imagesMayLoad = false;
    // False: the store holds no preferences (no listener can register).
    bool preferencesLoaded = true;
    std::map<std::tuple<std::string, std::string, int32_t>, std::string> preferences;
    std::map<int32_t, std::string> registeredFolders;

private:
    ZT_PresetHost* m_host;
    std::map<std::tuple<std::string, std::string, int32_t>,
             std::vector<ZT_PresetPreferenceListener*>>
        m_listeners;
    std::map<std::string, int> m_graphics;
};

// The list's database as the preset manager gives it: the list becomes a
// delegate (and hears the last state at once), the database's timer client
// joins the editor.
void attachDatabase(ModulePresetList& list, RecordingEditor& editor,
                    std::shared_ptr<ZT_Presets::Database> database);

// The root with the folders of the database's roots ("Local", "User"; not
// selectable) below it. Answers the root's children: two, or one when
// `localFolder` is empty (a user install, whose one root is "User").
std::vector<PresetDBFolder*> makeDatabaseTree(ModulePresetList& list,
                                              const std::string& localFolder,
                                              const std::string& userFolder);

// The search folders of the product's tree under the list's root: the
// database's search history and its saved searches, their items listed.
void addSearchFolders(ModulePresetList& list, ZT_Presets::Database& database);

// A preset manager view dragging one of a list's folders, as a drop target
// finds it through the session's initiator.
class FolderDragSource final : public PresetManagerDragSource {
public:
    FolderDragSource(ModulePresetList* list, PresetFolder* folder)
        : m_list(list), m_folder(folder) {}
    ~FolderDragSource() = default;
    ModulePresetList* draggingPresetList() override { return m_list; }
    PresetFolder* draggedFolder() override { return m_folder; }
    void fillClipboard(ZT_Clipboard::Clipboard&) override {}
    int32_t getDragOperations() override { return 0; }
    void itemsMoved(const std::vector<std::string>&, bool) override {}
    std::string getModuleShortName() override { return "main"; }
    ZT_Clipboard::DragItemLook getDragItemLook(const std::string&, int32_t) override { return {}; }

private:
    ModulePresetList* m_list;
    PresetFolder* m_folder;
};

}  // namespace ZT_Test
