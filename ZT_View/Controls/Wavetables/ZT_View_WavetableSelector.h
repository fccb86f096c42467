// ZT_View_WavetableSelector ("WavetableSelector On-Off"): a two-line text
// button that shows which wavetable an oscillator uses (its folder above,
// its file below) and lets the user pick another from a menu of the
// process-wide wavetable tree (WaveTableTree.h). Four listener ports step
// to the previous or next file or folder, wrapping at the ends of the tree.
//
// Ports: 0 "Wavetable File", the 624-byte ZT_WavetableFileRecord (complex
// type 4), 1 "Wavetable Status", the engine's loading progress (a meter 0
// to 1; at 1 the record is read again, so the texts follow what the engine
// loaded). Listener ports: "Prev Folder", "Next Folder", "Prev Table",
// "Next Table". No script properties of its own; the font comes from
// ZT_FontControl.
//
// A choice is sent as a record of source 2 (the wavetable folder), kind 0,
// holding the path relative to the folder; only ".wav", ".WAV", ".vrm" and
// ".VRM" are accepted. "Unload Current" sends kind 4 with source 0. A
// record from the engine whose path is absolute, climbs out with "..", or
// does not fit 511 bytes below the folder is kept as the engine's value
// but names no file here (logged). The menu's last entries: "Refresh
// Wavetables" (a forced rebuild, also on message 198 after an install),
// "Show in Finder" (the current file shown in the desktop's file manager,
// or its folder opened) and "Unload Current".
//
// With a large library (more than 120 folders or 8,000 files) a click in
// the upper half lists the folders; choosing one browses it (its name
// shown above) and a click in the lower half lists its files.
//
// A menu remembers the tree's generation: a choice that arrives after a
// rebuild (a menu the host's loop serves while message 198 rebuilds the
// tree) is dropped with a log line instead of touching freed nodes.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/Controls/Wavetables/ZT_WavetableFileRecord.h"

#include <cstdint>
#include <string>

class WaveTableTree;

class ZT_View_WavetableSelector : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "WavetableSelector On-Off";
    enum Port : int32_t { kFile = 0, kStatus, kPorts };
    enum Listener : int32_t { kPrevFolder = 0, kNextFolder, kPrevTable, kNextTable, kListeners };
    // Arguments of the menu's command Action.
    enum MenuArgument : int32_t { kChooseNode = 0, kRefresh = 2, kShowInFinder = 3, kUnload = 4 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_WavetableSelector(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // --- Own operations ---
    // Sends a record of the file `relativePath` (below the wavetable
    // folder) when its extension is one of the four; nothing otherwise.
    virtual void pathChanged(const std::string& relativePath);
    virtual void updateDisplayTexts();

    // --- Overrides ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override { return 0; }
    const char* getTypeName() const override { return kTypeName; }
    void setParameterValue(int32_t n, void* value) override;
    void listenerValueChanged(int32_t i, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {
        mouseDown(point, modifiers);
    }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;

    // --- State (tests) ---
    const ZT_WavetableFileRecord& record() const { return m_record; }
    const std::string& currentPath() const { return m_currentPath; }
    const std::string& upperLine() const { return m_upperLine; }
    const std::string& lowerLine() const { return m_lowerLine; }
    bool isBrowsing() const { return m_browsing; }
    const std::string& browsedFolderName() const { return m_browsedName; }

private:
    // Next or previous file or folder (the listener indices), wrapping.
    void stepWavetable(int32_t listener);
    WaveTableTree* tree();
    void shortenToWidth(ZT_Context* context, std::string& line, float width);

    ZT_WavetableFileRecord m_record;
    std::string m_currentPath;  // absolute, at most 511 bytes
    std::string m_upperLine, m_lowerLine;
    float m_progress = 0.0f;
    bool m_browsing = false;
    std::string m_browsedPath, m_browsedName;
    uint32_t m_menuGeneration = 0;
};
