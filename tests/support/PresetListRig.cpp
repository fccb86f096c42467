/*
 * Puts a preset list between a real engine and a recording editor, so that a test can drive the
 * list and then read what it asked for. Calls on EngineHost mostly go straight to its engine, and
 * some are noted in public vectors, on the way there or instead. RecordingEditor stores messages
 * and preferences in plain containers, and its timer clients run only when a test calls tick. The
 * free functions then furnish a list: attachDatabase ties a database to list and editor,
 * makeDatabaseTree makes the root, and addSearchFolders needs that root to be there already.
 */
#include "tests/support/PresetListRig.h"

#include <algorithm>
#include <boost/filesystem/path.hpp>
#include <cstring>

#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Presets/ZT_PresetContainerWriters.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace ZT_Test {

// ---------------------------------------------------------------- EngineHost

EngineHost::EngineHost()
    : m_loop(std::make_unique<ZT_Platform::RunLoop>(ZT_Platform::RunLoop::ClockMode::Manual)),
      m_engine(Pulsemire_createEngine(ZT_PluginDefinitions::kProductCode)) {
    // The engine is handed a bare pointer to the loop. m_loop is declared before m_engine and so
    // is destroyed after it, which keeps the pointer good for the engine's whole life; the two
    // members must stay in that order.
    m_engine->setRunLoop(m_loop.get());
    m_engine->setHostName("ZT Preset List Test");
    m_engine->setPluginAPI("VST3");
    m_engine->setPresetReader(&ZT_PresetFileReader::instance());
    m_engine->engage();
    m_presetFile = m_engine->findParameter("PCore", "PFile");
}

// The timer is stopped in the destructor's body, while engine and loop both still exist; the
// members go only afterwards.
EngineHost::~EngineHost() {
    m_engine->stopTimer();
}

ZT_parameter* EngineHost::getParamInfo(int32_t index, bool published) {
    return m_engine->getParamInfo(index, published);
}
int32_t EngineHost::getNumParameters() {
    return m_engine->getNumParameters();
}
int32_t EngineHost::getNumParameters(bool published) {
    return m_engine->getNumParameters(published);
}
int32_t EngineHost::getNumModules() {
    return m_engine->getNumModules();
}
ZT_parameterModuleInfo* EngineHost::getModuleInfo(int32_t index) {
    return m_engine->getModuleInfo(index);
}
ZT_parameterModuleInfo* EngineHost::findModuleInfo(const char* shortName) {
    return m_engine->findModuleInfo(shortName);
}
bool EngineHost::hasBypassParameter() {
    return m_engine->hasBypassParameter();
}
float EngineHost::getParameterValue(int32_t index, bool published) {
    return m_engine->getParameterValue(index, published);
}
void EngineHost::setParameterValue(int32_t index, bool published, float value) {
    m_engine->setParameterValue(index, published, value);
}

// The hook runs first, so a test can still see the engine as it was before the new state. States
// for modules other than "Presets" end in the record and change nothing in the engine.
void EngineHost::setStateInfo(const char* bytes, int32_t length, const char* moduleName,
                              int32_t mode) {
    if (onSetStateInfo) onSetStateInfo();
    // A negative length is recorded as an empty state; cast to size_t unclamped it would ask for a
    // huge string.
    states.push_back({moduleName, std::string(bytes, size_t(std::max(length, 0)))});
    if (std::strcmp(moduleName, "Presets") == 0) m_engine->setStateInfo(bytes, length, mode);
}

// The module name is ignored: whatever is asked for, the answer is the engine's whole state. A
// null answer becomes an empty state. Each call overwrites lastState, also the one
// createNativePreset makes.
std::vector<uint8_t> EngineHost::getStateInfo(const char*) {
    int32_t length = 0;
    const char* text = m_engine->getStateInfo(&length, 0, nullptr);
    lastState.assign(text ? text : "", text ? size_t(length) : 0);
    return std::vector<uint8_t>(lastState.begin(), lastState.end());
}

ZT_parameter* EngineHost::findParameter(const char* moduleName, const char* parameterName) {
    return m_engine->findParameter(moduleName, parameterName);
}

// Unlike the overload with `published`, which answers a float, this one hands out the address of
// the parameter's value, as text parameters need.
void* EngineHost::getParameterValue(int32_t index) {
    return m_engine->getParameterValueComplex(index);
}

// A tuning table must hold 128 floats, as that many are copied whatever the caller passed. A null
// value changes nothing, for the tuning index too, which then falls through to the check below.
void EngineHost::view_setParameter(int32_t index, void* value) {
    if (index == kTuningParameter && value) {
        const auto* table = static_cast<const float*>(value);
        tuningTables.push_back({index, std::vector<float>(table, table + 128)});
        return;
    }
    ZT_parameter* record = m_engine->getParamInfo(index, false);
    if (!record || !value) return;
    // The length passed is the record's maxValue, the limit that coreText also reads by, and not
    // the length of this text.
    m_engine->setParameterValueComplex(index, static_cast<const char*>(value),
                                       int32_t(record->maxValue));
}

// Compares the whole long name, case included, and answers the first match in index order, or null
// when none fits.
ZT_parameterModuleInfo* EngineHost::findModuleByLongName(const char* name) {
    for (int32_t i = 0; i < m_engine->getNumModules(); ++i) {
        ZT_parameterModuleInfo* module = m_engine->getModuleInfo(i);
        if (module && std::strcmp(module->longName, name) == 0) return module;
    }
    return nullptr;
}

void EngineHost::updateModuleControls(int32_t moduleIndex) {
    updatedModules.push_back(moduleIndex);
}

// Noted before it is passed on, so interCom keeps the order of the calls even if handling one
// message leads to another.
void EngineHost::sendInterComMessage(const char* addressee, const char* subject, const char* body) {
    interCom.push_back(std::string(addressee) + "|" + subject + "|" + body);
    m_engine->messageToInterCom(addressee, subject, body);
}

// Nothing is written to `path`; it only supplies the preset's name, so "/a/Acid Line.fxp" gives
// "Acid Line". The container is chosen by presetExtension and not by the path's own extension, and
// a value other than the two tested for ends in the VST3 container.
std::vector<uint8_t> EngineHost::createNativePreset(const std::string& path) {
    const std::vector<uint8_t> state = getStateInfo("Presets");
    const std::string text(state.begin(), state.end());
    const std::string name = boost::filesystem::path(path).stem().string();
    using namespace ZT_PresetContainers;
    if (presetExtension == ".fxp") {
        return makeFxpProgram(ZT_PluginDefinitions::kProductCode, 1, name,
                              "#pgm=" + name + "\n" + text);
    }
    if (presetExtension == ".aupreset") {
        return makeAuPreset(ZT_fourCC("aumu"), ZT_PluginDefinitions::kProductCode,
                            ZT_fourCC("VAvO"), name, text);
    }
    // The VST3 front end's state: a 32-bit byte count, then the text.
    std::string component(4, '\0');
    // The count covers the text without its own four bytes: a state of 300 bytes gives a count of
    // 300 and a component of 304 bytes. memcpy writes it in the machine's byte order.
    const uint32_t size = uint32_t(text.size());
    std::memcpy(component.data(), &size, 4);
    return makeVstPreset("5C7A91E42B6D4F081234567856725070", component + text);
}

void EngineHost::getProcessDescription(ZT_ProcessDescription& description) {
    description = *m_engine->getProcessDescription();
}

// Cleared first, so that with engineLayout false the caller gets no pages instead of those from an
// earlier call.
void EngineHost::getControllerLayout(std::vector<ZT_ControllerLayoutPage>& pages) {
    pages.clear();
    if (engineLayout) m_engine->getControllerLayout(5, 8, pages);
}

void EngineHost::presentPresetChanged(ModulePresetList& list) {
    // As the view interface does it on the host's thread: the name read in
    // place, its extension cut, into a buffer on the stack.
    char name[256] = {};
    if (m_presetFile) {
        const auto* value =
            static_cast<const char*>(m_engine->getParameterValueComplex(m_presetFile->ParamID));
        if (value) {
            // Bounded twice: by maxValue, as the value may fill its space without a terminator,
            // and by 255, so that the last byte of `name` stays zero.
            size_t length = strnlen(value, std::min<size_t>(size_t(m_presetFile->maxValue), 255));
            std::memcpy(name, value, length);
            // Only the last dot counts, and not one in first place: "Acid v1.2.vpt" becomes "Acid
            // v1.2", while ".vpt" stays whole instead of turning into an empty name.
            if (char* dot = std::strrchr(name, '.'); dot && dot != name) *dot = 0;
        }
    }
    // Told in every case: without the parameter or a value the list receives an empty name.
    list.presentPresetChanged(name);
}

// An unknown parameter and a null value both answer "", so a test cannot tell a misspelt name from
// an empty text by the result.
std::string EngineHost::coreText(const char* parameter) {
    ZT_parameter* record = m_engine->findParameter("PCore", parameter);
    if (!record) return {};
    const auto* value =
        static_cast<const char*>(m_engine->getParameterValueComplex(record->ParamID));
    return value ? std::string(value, strnlen(value, size_t(record->maxValue))) : std::string();
}

// ---------------------------------------------------------------- RecordingEditor

void RecordingEditor::broadcastListMessage(int32_t id, int32_t argument, const void* data) {
    // These two ids carry an object in `data`, which must not be read as a C string. The pointer
    // itself is stored for every message but not kept alive, so a test may follow it only while
    // the sender's object exists.
    const bool isList = id == kMessageSelectionChanged || id == kMessagePresetSaved;
    messages.push_back({id, argument, !isList && data ? static_cast<const char*>(data) : "", data});
}

void RecordingEditor::sendViewManagerMessage(int32_t id, int32_t argument, const void* data) {
    viewManagerMessages.push_back({id, argument, "", data});
}

// A client is listed once however often it is added; otherwise one frame would tick it twice.
void RecordingEditor::addTimerClient(ZT_TimerClient* client) {
    if (std::find(timerClients.begin(), timerClients.end(), client) == timerClients.end())
        timerClients.push_back(client);
}

void RecordingEditor::removeTimerClient(ZT_TimerClient* client) {
    timerClients.erase(std::remove(timerClients.begin(), timerClients.end(), client),
                       timerClients.end());
}

void RecordingEditor::showMessageBox(const std::string& title, const std::string& text) {
    messageBoxes.push_back(title + "|" + text);
}

// Null means never set, which differs from a preference set to "". The pointer leads into the
// stored string, so a later setPreference for the same key can invalidate it.
const char* RecordingEditor::getPreference(const char* section, const char* name, int32_t scope) {
    const auto it = preferences.find({section, name, scope});
    return it == preferences.end() ? nullptr : it->second.c_str();
}

void RecordingEditor::setPreference(const char* section, const char* name, const char* value,
                                    int32_t scope, bool) {
    // Stored before the listeners hear of it, so one that calls getPreference reads the new value.
    // The entry is made whether or not `create` is set, and listeners are told even if the value
    // is the same.
    preferences[{section, name, scope}] = value;
    // A copy, because a listener may register or unregister while it is being told, which would
    // upset a loop over the live list.
    const auto listeners = m_listeners[{section, name, scope}];
    for (ZT_PresetPreferenceListener* l : listeners) l->preferenceChanged(name, value);
}

// Registering the same listener again succeeds without a second entry, so one change tells it once
// and one unregister removes it.
bool RecordingEditor::registerPreferenceListener(const char* section, const char* name,
                                                 int32_t scope,
                                                 ZT_PresetPreferenceListener* listener) {
    if (!preferencesLoaded) return false;
    auto& list = m_listeners[{section, name, scope}];
    if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
    return true;
}

void RecordingEditor::unregisterPreferenceListener(const char* section, const char* name,
                                                   int32_t scope,
                                                   ZT_PresetPreferenceListener* listener) {
    auto& list = m_listeners[{section, name, scope}];
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

ZT_Graphic* RecordingEditor::getGraphic(const char* name) {
    graphicsAsked.push_back(name);
    // A distinct token per name; the list never looks inside a graphic.
    return reinterpret_cast<ZT_Graphic*>(&m_graphics[name]);
}

void RecordingEditor::tick() {
    // Time moves by a fixed step and not by the clock, so what depends on it does not vary with
    // the speed of the machine.
    tickTime += kFrameTick;
    // Clients may add or remove themselves and others during their tick, so the loop runs over a
    // copy. One added meanwhile gets its first tick in the next frame.
    const std::vector<ZT_TimerClient*> clients = timerClients;
    for (ZT_TimerClient* c : clients) {
        // The search comes before the call: a client removed earlier in this frame may already be
        // destroyed, and its pointer must not be followed. A client that answers false is done and
        // is dropped.
        if (std::find(timerClients.begin(), timerClients.end(), c) != timerClients.end() &&
            !c->tick(tickTime))
            removeTimerClient(c);
    }
}

std::vector<int32_t> RecordingEditor::messageIds() const {
    std::vector<int32_t> ids;
    for (const Message& m : messages) ids.push_back(m.id);
    return ids;
}

// Looks at the broadcast messages since the last clear; those to the view manager are kept apart
// and do not count.
bool RecordingEditor::sent(int32_t id) const {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const Message& m) { return m.id == id; });
}

// ---------------------------------------------------------------- set-up

void attachDatabase(ModulePresetList& list, RecordingEditor& editor,
                    std::shared_ptr<ZT_Presets::Database> database) {
    // The parameter is empty after this move, so the lines below must go through list.database.
    list.database = std::move(database);
    editor.addTimerClient(list.database->timerClient());
    list.database->addDelegate(&list);
}

std::vector<PresetDBFolder*> makeDatabaseTree(ModulePresetList& list,
                                              const std::string& localFolder,
                                              const std::string& userFolder) {
    auto* root = new PresetRootFolder(list);  // installs itself in the list
    std::vector<PresetDBFolder*> made;
    for (const auto& [name, folder] :
         {std::pair<std::string, std::string>{"Local", localFolder}, {"User", userFolder}}) {
        // A root without a folder gets no entry, so positions in the result shift: with both
        // folders "User" is at index 1, with only the user folder at index 0.
        if (folder.empty()) continue;
        auto child = std::make_unique<PresetDBFolder>(name, folder);
        child->selectable = false;
        child->setParent(root, true);
        // The tree takes ownership here; the pointers answered are borrowed and hold only while
        // the root keeps its children.
        made.push_back(static_cast<PresetDBFolder*>(root->appendChild(std::move(child))));
    }
    return made;
}

void addSearchFolders(ModulePresetList& list, ZT_Presets::Database& database) {
    PresetFolder* top = list.rootFolder.get();
    for (const auto& [searches, kind] :
         {std::pair<std::shared_ptr<ZT_Presets::SearchList>, int32_t>{database.searchHistory(), 1},
          {database.savedSearches(), 0}}) {
        auto folder =
            std::make_unique<PresetSearchFolder>(searches->getDisplayName(), searches, kind);
        folder->setParent(top, true);
        // `folder` is empty once moved, so the items are built through the pointer that
        // appendChild answers, when the folder is already in its place in the tree.
        static_cast<PresetSearchFolder*>(top->appendChild(std::move(folder)))->rebuildItems();
    }
}

}  // namespace ZT_Test
