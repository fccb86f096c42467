// What the preset list model and the preset folders use of the editor's view
// manager: its view interface (the door to the engine), the messages the
// list broadcasts to the views, the frame timer's clients, in-editor message
// boxes, the editor's preferences and their listeners, parameter refreshes,
// the image loader's start and the icons by name.
//
// The view manager lives above the file layer, so the list model sees it
// only through this interface; the editor's view manager implements it, and
// tests implement it with a recorder.
//
// Thread contract: main (GUI) thread for every operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class ZT_Graphic;
class ZT_PresetHost;
class ZT_TimerClient;

// An object that follows one editor preference.
class ZT_PresetPreferenceListener {
public:
    // The preference store tells every listener of a preference its new
    // value text.
    virtual void preferenceChanged(const char* name, const char* value) = 0;
    virtual bool listensTo(const char* name) = 0;

protected:
    ~ZT_PresetPreferenceListener() = default;
};

class ZT_PresetEditor {
public:
    // The view interface of the running plug-in format.
    virtual ZT_PresetHost* presetHost() = 0;

    // An integer message to every object of the editor, through the root
    // control (type mask 0, the sender excluded); nothing before the root
    // control exists. `data` is a text or the sending list.
    virtual void broadcastListMessage(int32_t id, int32_t argument, const void* data) = 0;
    // The same message sent on the view manager itself: a broadcast to
    // every object of the editor with the view manager as sender.
    virtual void sendViewManagerMessage(int32_t id, int32_t argument, const void* data) = 0;

    // The frame timer's clients: added once; removal inside a tick waits for
    // the tick's end.
    virtual void addTimerClient(ZT_TimerClient* client) = 0;
    virtual void removeTimerClient(ZT_TimerClient* client) = 0;

    // Queues an in-editor message box with one "OK" button.
    virtual void showMessageBox(const std::string& title, const std::string& text) = 0;

    // The preference's value text, or null when it is not set.
    virtual const char* getPreference(const char* section, const char* name, int32_t scope) = 0;
    // Stores a value text (creating the entry when `create`) and tells the
    // preference's listeners.
    virtual void setPreference(const char* section, const char* name, const char* value,
                               int32_t scope, bool create) = 0;
    // Registers or removes a listener of one preference. False when the
    // store has no such preference (the store logs why).
    virtual bool registerPreferenceListener(const char* section, const char* name, int32_t scope,
                                            ZT_PresetPreferenceListener* listener) = 0;
    virtual void unregisterPreferenceListener(const char* section, const char* name, int32_t scope,
                                              ZT_PresetPreferenceListener* listener) = 0;

    // At the next frame every control is refreshed from the parameters.
    virtual void requestParameterRefresh() = 0;
    // The display objects hear the main list's current preset name.
    virtual void handlePresetNameChanged() = 0;
    // The image loader may start (the list's database became ready).
    virtual void setImagesMayLoad(bool mayLoad) = 0;
    // The editor's graphic of that name, or null.
    virtual ZT_Graphic* getGraphic(const char* name) = 0;
    // Whether an existing preset file may be replaced: 2 overwrite it, 1
    // back it up first, 0 cancel (also where nobody can be asked).
    virtual int32_t askOverwritePreset(const std::string& name) {
        (void)name;
        return 0;
    }
    // The folder the editor registered under `number` (3 "Scripts",
    // 4 "Images", 5 "Fonts"), or none.
    virtual std::optional<std::string> getRegisteredFolder(int32_t number) {
        (void)number;
        return std::nullopt;
    }

protected:
    ~ZT_PresetEditor() = default;
};
