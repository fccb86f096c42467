// ZT_View_PresetEditor: the view manager as the preset layer sees it
// (ZT_PresetEditor). The list models the preset manager makes for an
// editor keep this adapter; it passes their calls on to its view manager:
// list messages to the editor's objects, the frame timer's clients,
// in-editor notices, the editor's preferences (a relay per listener turns
// the store's notices into the list's), refreshes, the image loader, icons,
// the overwrite question (a native alert) and the registered folders.
//
// The view manager owns it and releases its door's preset lists before it
// goes (the lists unregister here).
//
// Thread contract: main (GUI) thread, as the view manager.
#pragma once

#include "ZT_Files/PresetList/ZT_PresetEditor.h"

#include <map>
#include <memory>

class ZT_ViewMan;
class ZT_View_PresetHost;

class ZT_View_PresetEditor final : public ZT_PresetEditor {
public:
    explicit ZT_View_PresetEditor(ZT_ViewMan& viewMan);
    // Every relay leaves the preference store.
    ~ZT_View_PresetEditor();
    ZT_View_PresetEditor(const ZT_View_PresetEditor&) = delete;
    ZT_View_PresetEditor& operator=(const ZT_View_PresetEditor&) = delete;

    // The view manager's door as a ZT_PresetHost (made on first use), or
    // null without a door.
    ZT_PresetHost* presetHost() override;
    // To every object registered with the editor's object host, once the
    // root control exists.
    void broadcastListMessage(int32_t id, int32_t argument, const void* data) override;
    void sendViewManagerMessage(int32_t id, int32_t argument, const void* data) override;
    void addTimerClient(ZT_TimerClient* client) override;
    void removeTimerClient(ZT_TimerClient* client) override;
    // A notice with one "OK" button, queued in the editor.
    void showMessageBox(const std::string& title, const std::string& text) override;
    const char* getPreference(const char* section, const char* name, int32_t scope) override;
    // A missing entry is made only with `create`; the store is saved at the
    // next frame tick.
    void setPreference(const char* section, const char* name, const char* value, int32_t scope,
                       bool create) override;
    bool registerPreferenceListener(const char* section, const char* name, int32_t scope,
                                    ZT_PresetPreferenceListener* listener) override;
    void unregisterPreferenceListener(const char* section, const char* name, int32_t scope,
                                      ZT_PresetPreferenceListener* listener) override;
    void requestParameterRefresh() override;
    void handlePresetNameChanged() override;
    void setImagesMayLoad(bool mayLoad) override;
    ZT_Graphic* getGraphic(const char* name) override;
    // "File already exists" with "Overwrite", "Cancel", "Backup and Save"
    // (2, 0, 1) through the alert presenter; 0 without one.
    int32_t askOverwritePreset(const std::string& name) override;
    // The view manager's path of that id (3 "Scripts", 4 "Images",
    // 5 "Fonts"), none when empty.
    std::optional<std::string> getRegisteredFolder(int32_t number) override;

private:
    class Relay;

    ZT_ViewMan& m_viewMan;
    std::unique_ptr<ZT_View_PresetHost> m_host;
    std::map<ZT_PresetPreferenceListener*, std::unique_ptr<Relay>> m_relays;
};
