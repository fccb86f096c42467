// ZT_View_PresetSaver ("PresetSaver"): the small preset button of the
// editor. It draws the current preset name and serves one preset list in
// one of two modes:
// - Main saver (nothing bound to "MPreset"): a click opens the preset save
//   box of "Presets", Command-click saves the current preset again in place
//   (Option: then the previous preset, Shift: the next), Control-click
//   opens the save-format menu ("native", "vpt", "vpt extended") and the
//   tag-pane entry.
// - Module saver ("MPreset" bound to a module's preset-name parameter, or
//   to "Tuning"): a click shows the module-preset browser pane (retargeting
//   the script's "_PresetFolders" tree and "_ModulePresets" selector) or
//   pops up the preset menu: "Copy", "Paste", "Save %s Settings", "Show in
//   Finder", the presets of the list's selected folder.
// It also takes a preset file dropped on it, and a module's state copied
// by one saver can be pasted into any saver of a like module in the
// process.
//
// Names sent to the preset-name parameter are cut on grapheme boundaries
// (composed, NFC) so that they fit the parameter's block with its end.
//
// Thread contract: main (GUI) thread; the process-wide copied state is
// touched only from host main threads.
#pragma once

#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>
#include <string>
#include <vector>

class ModulePresetList;

class ZT_View_PresetSaver : public ZT_ViewControl, public ZT_DragDrop::Receiver {
public:
    static constexpr const char* kTypeName = "PresetSaver";
    enum Kind : int32_t { kMainSaver = 0, kModuleSaver = 2, kTuningSaver = 4 };
    // Commands of the preset menu (item id >> 16; command kind 5).
    enum Command : int32_t {
        kSaveSettings = 1,
        kShowInFinder = 2,
        kLoadPreset = 3,
        kCopy = 4,
        kPaste = 5,
        kTagPatch = 6,
        kCloseTags = 7,
        kFirstFormat = 20
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_PresetSaver(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }

    virtual int32_t getPresetKind();
    // The module state of this saver's list, kept process-wide.
    virtual void copy();
    virtual bool canPaste();
    virtual void paste();
    // The name into the preset-name parameter (a user edit), cut to fit.
    void sendPresetName(const std::string& name);

    const std::string& getListName() const { return m_listName; }
    const std::string& getPresetName() const { return m_presetName; }
    ZT_ViewControl* getClientPane() const { return m_clientPane; }

    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {
        mouseDown(point, modifiers);
    }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    // A client pane that is deleted is forgotten (message 38).
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void draw(ZT_Context* context) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    void prepareDrop(ZT_DragDrop::Session&) override {}
    // "Load Preset %1" (patches), "Load <list> Preset %1" (module presets)
    // or "Load Tune File %1" for one dragged preset file of the list's kind.
    ZT_DragDrop::Info getDropInfo(ZT_DragDrop::Session& session) override;
    void dragExited(ZT_DragDrop::Session&) override {}
    bool drop(ZT_DragDrop::Session& session) override;

    bool openBrowserOption = true;
    bool canCopyPaste = true;
    bool canSave = true;

private:
    ModulePresetList* list();
    const char* controlName(ZT_ViewControl* control);
    ZT_ViewControl* findNamed(const char* name);
    bool mainSaverPress(const vec2& point, uint32_t modifiers);
    bool moduleSaverPress(const vec2& point, uint32_t modifiers);
    bool showBrowserPane();
    void saveSettings();
    void showInFinder();
    void chooseFormat(int32_t n);
    const ZT_Clipboard::Item* droppedItem(ZT_DragDrop::SessionCore& session);

    ZT_ViewControl* m_clientPane = nullptr;
    std::string m_listName = "Presets";
    std::string m_moduleName;
    std::string m_presetName = ".!.";
    int32_t m_alignH = 1, m_alignV = 1;
    float m_fontSize = 9.0f;
    float m_textOffset = -2.0f;
    int32_t m_formatValue = 1;
};
