#include "ZT_View/Presets/ZT_View_PresetEditor.h"

#include "ZT_Files/ZT_Alerts.h"
#include "ZT_View/ZT_PreferenceDescriptor.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_View_BaseModalMessageBox.h"
#include "ZT_View/ZT_View_IPreferenceListener.h"
#include "ZT_View/Presets/ZT_View_PresetHost.h"
#include "ZentrixFrame/ZT_ObjectHost.h"

// The store tells ZT_View_IPreferenceListeners; a list's preference mirror
// is a ZT_PresetPreferenceListener. One relay per mirror, kept while the
// adapter lives (a mirror unregisters itself before it goes).
class ZT_View_PresetEditor::Relay final : public ZT_View_IPreferenceListener {
public:
    explicit Relay(ZT_PresetPreferenceListener* listener) : m_listener(listener) {}
    void notifyPreferenceChanged(const char* name, const char* value) override {
        m_listener->preferenceChanged(name, value);
    }
    bool wantsPreference(const char* name) override { return m_listener->listensTo(name); }

private:
    ZT_PresetPreferenceListener* m_listener;
};

ZT_View_PresetEditor::ZT_View_PresetEditor(ZT_ViewMan& viewMan) : m_viewMan(viewMan) {}

ZT_View_PresetEditor::~ZT_View_PresetEditor() {
    // Gone with the view manager, after its instance record: the store is
    // not looked up through it (the look-up would make a new one).
    for (auto& [listener, relay] : m_relays)
        ZT_PreferencesView::forgetListenerEverywhere(relay.get());
}

ZT_PresetHost* ZT_View_PresetEditor::presetHost() {
    ZT_View_Interface* door = m_viewMan.getViewInterface();
    if (door == nullptr) return nullptr;
    if (!m_host) m_host = std::make_unique<ZT_View_PresetHost>(*door, m_viewMan);
    return m_host.get();
}

void ZT_View_PresetEditor::broadcastListMessage(int32_t id, int32_t argument, const void* data) {
    if (m_viewMan.getRootControl() == nullptr) return;
    if (ZT_ObjectHost* host = m_viewMan.getViewHost())
        host->broadcast(nullptr, 0, id, argument, const_cast<void*>(data));
}

void ZT_View_PresetEditor::sendViewManagerMessage(int32_t id, int32_t argument, const void* data) {
    // Sent on the view manager: every object of the editor hears it (a
    // wavetable selector rescans on 198), even before the controls exist.
    m_viewMan.sendMessage(0, id, argument, const_cast<void*>(data));
}

void ZT_View_PresetEditor::addTimerClient(ZT_TimerClient* client) {
    m_viewMan.addTimerClient(client);
}

void ZT_View_PresetEditor::removeTimerClient(ZT_TimerClient* client) {
    m_viewMan.removeTimerClient(client);
}

void ZT_View_PresetEditor::showMessageBox(const std::string& title, const std::string& text) {
    m_viewMan.showModalMessageBox(
        new ZT_View_SimpleMessageBox(&m_viewMan, title.c_str(), text.c_str()));
}

const char* ZT_View_PresetEditor::getPreference(const char* section, const char* name,
                                                int32_t scope) {
    return m_viewMan.getPreference(section, name, scope);
}

void ZT_View_PresetEditor::setPreference(const char* section, const char* name, const char* value,
                                         int32_t scope, bool create) {
    if (!create && m_viewMan.getPreference(section, name, scope) == nullptr) return;
    m_viewMan.setPreference(section, name, value, scope, kPreferenceKindView, 1);
}

bool ZT_View_PresetEditor::registerPreferenceListener(const char* section, const char* name,
                                                      int32_t scope,
                                                      ZT_PresetPreferenceListener* listener) {
    ZT_PreferencesView* store = m_viewMan.getPreferencesStore();
    ZT_PreferenceEntry* entry = store != nullptr ? store->find(section, name, scope) : nullptr;
    if (entry == nullptr || listener == nullptr) return false;
    std::unique_ptr<Relay>& relay = m_relays[listener];
    if (!relay) relay = std::make_unique<Relay>(listener);
    store->registerListenerToPreference(entry, relay.get());
    return true;
}

void ZT_View_PresetEditor::unregisterPreferenceListener(const char* section, const char* name,
                                                        int32_t scope,
                                                        ZT_PresetPreferenceListener* listener) {
    const auto relay = m_relays.find(listener);
    if (relay == m_relays.end()) return;
    m_viewMan.unregisterPreferenceListener(section, name, scope, relay->second.get());
}

void ZT_View_PresetEditor::requestParameterRefresh() {
    m_viewMan.requestParameterRefresh();
}

void ZT_View_PresetEditor::handlePresetNameChanged() {
    m_viewMan.handlePresetNameChanged();
}

void ZT_View_PresetEditor::setImagesMayLoad(bool mayLoad) {
    m_viewMan.setImagesMayLoad(mayLoad);
}

ZT_Graphic* ZT_View_PresetEditor::getGraphic(const char* name) {
    return m_viewMan.getGraphic(name);
}

int32_t ZT_View_PresetEditor::askOverwritePreset(const std::string&) {
    std::string clicked;
    runAlert(clicked, "File already exists",
             "There is already a preset file with the same name. You can overwrite the existing "
             "file or create a backup first.",
             {"Overwrite", "Cancel", "Backup and Save"}, ZT_Alert::kInformational);
    if (clicked == "Overwrite") return 2;
    if (clicked == "Backup and Save") return 1;
    return 0;
}

std::optional<std::string> ZT_View_PresetEditor::getRegisteredFolder(int32_t number) {
    std::string path = m_viewMan.getPath(number);
    if (path.empty()) return std::nullopt;
    return path;
}
