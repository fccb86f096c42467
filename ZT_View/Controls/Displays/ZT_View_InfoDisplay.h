// ZT_View_InfoDisplay ("InfoDisplay"): the editor's status line. Idle it
// shows the current preset's name in large type (fitted to the width), or
// the product's name for the init state, with a faint "mode" word of a
// compatibility-mode parameter; while the user touches a control it shows
// that control's module, parameter and value (the view manager's info
// records, for 3.3 s); during a drag the drop's message; while a
// soundset job runs its status text and a progress bar, and for 6 seconds
// (steady clock) after it ended. A click opens a menu of the current
// folder's presets and "init" (with Control: MIDI-learn settings, output
// channel layouts and the modes); a dropped preset file is loaded, or with
// Option copied into the selected file folder first. It provides the two
// init-preset button actions (ZT_View_InfoDisplayInit.cpp).
//
// The job's progress is read on the timer through ZT_FileArchive::Progress,
// whose getters are lock-free atomics the job thread writes; the display
// keeps the job alive with its shared pointer.
//
// Preset lists are reached through the view interface's list model
// (ZT_View_PresetListModel.h); without one, preset entries, drops and the
// folder restore of the init routine are left out.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_View/Controls/ZT_ValueNameTable.h"
#include "ZT_View/View_ButtonAction.h"
#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZentrixFrame/ZT_TickPeriod.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class PresetFolder;
class ZT_View_PresetListModel;
namespace ZT_FileArchive {
class Progress;
}

class ZT_View_InfoDisplay : public ZT_FontControl,
                            public View_AbstractButtonActionProvider,
                            public ZT_DragDrop::Receiver {
public:
    static constexpr const char* kTypeName = "InfoDisplay";
    static constexpr int32_t kSoundsetJob = 62;
    static constexpr int32_t kIdleText = 63;
    static constexpr int32_t kSelectionChanged = 126;
    // How long a finished soundset job stays on the line.
    static constexpr std::chrono::seconds kJobLinger{6};
    // Spans of the frame timer's ticks at 30 frames a second, kept in time
    // (ZT_TickPeriod.h): an info record shows for 100 ticks (10 when the
    // editor opens); after a new preset name record 0 is held back for 10;
    // the mode is read again every 51 ticks, and 11 ticks after one was
    // chosen from the menu.
    static constexpr std::chrono::milliseconds kRecordShown{3333};
    static constexpr std::chrono::milliseconds kRecordHeld{333};
    static constexpr std::chrono::milliseconds kModePoll{1699};
    static constexpr std::chrono::milliseconds kModePollSoon{366};

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_InfoDisplay(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_InfoDisplay() override;

    virtual void createButtonActions();
    virtual void updateModeValue();
    virtual void updateProductInfo();
    // The init preset: the engine gets the fixed init patch as the state of
    // "Presets", the preset is named "...", the folder selection is put
    // back; one undo step "preset".
    virtual void initPluginState();
    // The patch text of the init state for `author` (empty: no meta
    // comment); quotes and comment ends in the author are left out, so the
    // name cannot end its quote or the comment.
    static std::string initPatchText(const std::string& author);

    // View_AbstractButtonActionProvider
    std::string getButtonActionProviderName() override { return getName(); }
    std::string getButtonActionProviderTypeName() override { return kTypeName; }
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
    // ZT_DragDrop::Receiver
    void prepareDrop(ZT_DragDrop::Session&) override {}
    ZT_DragDrop::Info getDropInfo(ZT_DragDrop::Session& session) override;
    void dragExited(ZT_DragDrop::Session&) override {}
    bool drop(ZT_DragDrop::Session& session) override;

    const char* getTypeName() const override { return kTypeName; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2&, uint32_t) override {}
    void mouseUp(const vec2&, uint32_t) override {}
    void mouseWheel(float, uint32_t) override {}
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void timer() override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // State the tests and the owners read.
    bool showsRecord() const { return m_recordShown; }
    bool holdsRecordBack() const { return m_recordHeld; }
    int32_t getRecord() const { return m_record; }
    uint32_t getRecordMask() const { return m_recordMask; }
    const std::string& getInfoText() const { return m_infoText; }
    const std::string& getDragMessage() const { return m_dragMessage; }
    bool hasSoundsetJob() const { return m_job != nullptr; }
    const std::string& getStatusText() const { return m_statusText; }
    float getProgress() const { return m_progress; }
    int32_t getMode() const { return m_mode; }
    // The fitted size and vertical alignment of the info text (fitted at
    // the next drawing when the text changed).
    float getFittedSize() const { return m_fittedSize; }
    int32_t getFittedVAlignment() const { return m_fittedVAlignment; }
    // The mode watermark drawn at idle: the current mode's name up to its
    // first blank, or empty.
    std::string modeWatermark() const;
    // The text lines the display shows now: {top, bottom, big}.
    std::vector<std::string> shownTexts();

    // The clock the job's linger runs on; tests move it.
    using Clock = std::chrono::steady_clock;
    static void setClockForTesting(Clock::time_point (*now)());

protected:
    // With channel info the click area reaches 12 points below the bounds.
    ZT_ViewControl* hitSelf(const vec2& point, bool logFlag, ZT_ViewControl* best) override;

private:
    struct ScriptKeys;
    ZT_View_PresetListModel* presets();
    // The first file item of the drag the display takes (patches first,
    // then host presets), or null.
    const ZT_Clipboard::Item* dropItem(const ZT_DragDrop::Session& session) const;
    // The selected folder when it is a file folder whose directory exists
    // (with its path), else null.
    PresetFolder* copyFolder(ZT_View_PresetListModel* model, std::string* path);
    void fitInfoText(ZT_Context* context);
    void bindDefaultPorts();

    char m_pluginName[32] = {};
    std::string m_infoText;
    bool m_recordShown = true;
    ZT_TickPeriod m_recordShownSpan{kRecordShown, kRecordHeld};
    bool m_recordHeld = true;
    ZT_TickPeriod m_recordHeldSpan{kRecordHeld};
    uint32_t m_recordMask = 0xffff;
    int32_t m_record = 1;
    bool m_channelInfo = false;
    int32_t m_modeMaximum = 0;
    int32_t m_mode = 0;
    ZT_TickPeriod m_modePoll{kModePoll, Clock::duration::zero()};
    std::vector<std::string> m_modeNames;  // "%s mode", the last "%s mode (native)"
    float m_modeMinimum = 0.0f;
    ZT_ValueNameTable m_learnModeNames;
    ZT_ValueNameTable m_learnTypeNames;
    float m_bigFontScale = 2.4f;
    float m_topOffset = 0.05f;
    float m_bottomOffset = 0.5f;
    float m_bigOffset = -0.1f;
    bool m_fitPending = false;
    float m_fittedSize = 0.0f;
    int32_t m_fittedVAlignment = 0;
    std::string m_dragMessage;
    std::shared_ptr<ZT_FileArchive::Progress> m_job;
    Clock::time_point m_completionTime{};
    bool m_completionSeen = false;
    std::string m_statusText;
    float m_progress = 0.0f;
    int32_t m_firstCounter = 0, m_secondCounter = 0;
    std::vector<std::string> m_menuPresetPaths;
};
