/*
 * A text panel that shows one of several sources at a time: a running soundset job, a drag
 * message, a display record, or else the idle text or the plug-in's name. receiveMessage() stores
 * what arrives, timer() lets records and finished jobs expire and polls the mode and the job, and
 * draw() paints what shownTexts() selects. A click builds a popup menu whose items carry a command
 * and an argument, and menuCommand() decodes them to load presets or set parameters. A dropped
 * preset file is loaded, or copied into the selected folder first. The sources are kept in
 * separate members, so when one ends the next in rank shows again.
 */
#include "ZT_View/Controls/Displays/ZT_View_InfoDisplay.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ControlBase/ZT_GuiObject.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_View_PresetListModel.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>

namespace {

const int32_t kInfoIntegerTypes[] = {k_integer};
const ZT_PortDescriptor kInfoPorts[] = {{0, "integer", 1, kInfoIntegerTypes},
                                        {1, "MIDILearnMode", 1, kInfoIntegerTypes},
                                        {2, "MIDILearnType", 1, kInfoIntegerTypes},
                                        {3, "Display PAGES", 1, kInfoIntegerTypes}};
const char kInfoColours[][32] = {"Background", "Border", "Text"};
const char kInfoGraphics[][32] = {"Background"};
// The values index the colour slots, so their order must match kInfoColours.
enum InfoColour { kInfoBackground = 0, kInfoBorder, kInfoText };
// The values are the port numbers of kInfoPorts. bindDefaultPorts() also relies on the last three
// being consecutive.
enum Port { kPortMode = 0, kPortLearnMode, kPortLearnType, kPortPages };

// Arguments of the Action items. Layout and surround entries add their table index to the base
// number, so 200 to 209 and 300 to 309 must stay free of other entries. In the edit menu the
// arguments 1 to 99 are bits of m_recordMask instead; the 2 used there does not clash with
// kEntryPreset, because menuCommand() tells the two menus apart by its value argument.
enum Entry : int32_t {
    kEntryPreset = 2,
    kEntryLayout = 200,
    kEntrySurround = 300,
    kEntryInit = 400,
    kEntryChannelInfo = 100,
};
// How far below the bottom edge hitSelf() still accepts the pointer while channel info is on.
constexpr float kChannelInfoReach = 12.0f;
// More value names than this are not made (a range that is not a list).
constexpr int32_t kMaxNames = 1024;

// The index is the value written to "ChLay", so reordering the names would change what each menu
// entry sets.
const char* const kLayouts[9] = {"auto/surround", "multichannel",    "stereo 1+2",
                                 "stereo 3+4",    "stereo 5+6",      "stereo 7+8",
                                 "mono",          "stereo-surround", "mono-surround"};
// Indexed by the value of "SurrO", in the same way as kLayouts.
const char* const kSurroundOptions[3] = {"all channels", "no lfe", "dry c + lfe"};

// The clock that times how long a finished job stays on show. It is one variable for the whole
// file, so replacing it affects every display.
ZT_View_InfoDisplay::Clock::time_point (*g_now)() = &ZT_View_InfoDisplay::Clock::now;

using ZT_ControlMenus::itemId;

}  // namespace

void ZT_View_InfoDisplay::setClockForTesting(Clock::time_point (*now)()) {
    // Null brings the real clock back.
    g_now = now != nullptr ? now : &Clock::now;
}

struct ZT_View_InfoDisplay::ScriptKeys {
    using D = ZT_View_InfoDisplay;
    // Each row pairs a script key with a function that reads it into the display and one that
    // produces its text. setProperty() and outputProperties() share the table, so a key added here
    // is handled in both directions.
    static constexpr ZT_ControlScriptKey<D> rows[] = {
        {"infodisplaytype",
         [](D& d, const char* v) {
             // The mask is hexadecimal text, one bit per record number: "3" accepts records 0 and
             // 1. Text that is not a hexadecimal number gives 0, which accepts no record.
             d.m_recordMask = static_cast<uint32_t>(std::strtoul(v, nullptr, 16));
         },
         [](const D& d, std::string& v) {
             v = fmt::format("{:X}", d.m_recordMask);
             return true;
         }},
        {"channel", [](D& d, const char*) { d.m_channelInfo = true; },
         [](const D& d, std::string& v) {
             // The reader ignores its value, so the presence of the key turns channel info on. The
             // result returned here therefore reports whether the flag is set, not just whether
             // text was made.
             v = "YES";
             return d.m_channelInfo;
         }},
    };
};

ZT_ViewControl* ZT_View_InfoDisplay::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* display = new ZT_View_InfoDisplay(viewMan, bounds);
    display->setFactory(&ZT_View_InfoDisplay::create);
    return display;
}

ZT_View_InfoDisplay::ZT_View_InfoDisplay(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(kFlagDisplayChain, 4, kInfoPorts, 0, nullptr, 3, kInfoColours, 1, kInfoGraphics,
                 true);
    updateProductInfo();
    createButtonActions();
}

ZT_View_InfoDisplay::~ZT_View_InfoDisplay() = default;

void ZT_View_InfoDisplay::updateProductInfo() {
    if (m_viewMan == nullptr) return;
    // The precision limits the read to the size of the name field, so a name that fills the field
    // without a terminator is not read past its end.
    std::snprintf(m_pluginName, sizeof m_pluginName, "%.*s",
                  static_cast<int>(sizeof m_viewMan->getProcessDescription().name),
                  m_viewMan->getProcessDescription().name);
}

// Looks the list up afresh on each call instead of keeping a pointer. The result is null without a
// view manager, an interface or a list called "Presets", and callers must check it.
ZT_View_PresetListModel* ZT_View_InfoDisplay::presets() {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    return door != nullptr ? door->findPresetListModel("Presets") : nullptr;
}

// --- Ports and modes ---

void ZT_View_InfoDisplay::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    // The value names are collected here, before the base call at the end, because the menus and
    // the watermark work from these stored names. Ports with a parameter of another type, or none,
    // skip the collecting and go straight to the base.
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (parameter != nullptr && parameter->type == k_integer) {
        if (n == kPortMode) {
            m_modeNames.clear();
            m_modeMaximum = static_cast<int32_t>(parameter->maxValue);
            m_modeMinimum = parameter->minValue;
            const float span = parameter->maxValue - parameter->minValue;
            // count is the last index, not the number of names: a range of 0 to 3 gives 3, and the
            // loop makes four names. A negative range or one of 1024 and more gives -1, so the
            // loop does not run and the list stays empty.
            const int32_t count =
                span >= 0.0f && span < kMaxNames ? static_cast<int32_t>(span) : -1;
            for (int32_t k = 0; k <= count; ++k) {
                char text[32] = {};
                float v = parameter->minValue + static_cast<float>(k);
                if (door != nullptr)
                    door->getParameterValue(parameter->ParamID, &v, text, sizeof text);
                // The highest value is the native mode and is marked as such. Without an interface
                // the text stays empty and just the suffix is stored, which keeps index k in step
                // with minValue + k.
                m_modeNames.push_back(std::string(text) +
                                      (k == count ? " mode (native)" : " mode"));
            }
        } else if (n == kPortLearnMode) {
            m_learnModeNames.fillFromParameter(door, parameter);
        } else if (n == kPortLearnType) {
            m_learnTypeNames.fillFromParameter(door, parameter);
        }
    }
    ZT_FontControl::connectParameterPort(n, parameter);
}

void ZT_View_InfoDisplay::updateModeValue() {
    const ZT_parameter* p = getParamInfo(kPortMode);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    // While the display is hidden or unbound, m_mode keeps its last value.
    if (p == nullptr || door == nullptr || !isVisible(false)) return;
    if (const void* v = door->getParameterValue(p->ParamID))
        m_mode = static_cast<int32_t>(*static_cast<const float*>(v));
}

std::string ZT_View_InfoDisplay::modeWatermark() const {
    // The highest mode is the native one and gets no watermark.
    if (m_modeMaximum <= 0 || m_mode >= m_modeMaximum) return {};
    // The names start at the minimum, so with a range of 1 to 4 mode 2 is found at index 1. The
    // bounds check covers a mode below the minimum and an empty list.
    const int32_t index = m_mode - static_cast<int32_t>(m_modeMinimum);
    if (index < 0 || index >= static_cast<int32_t>(m_modeNames.size())) return {};
    const std::string& name = m_modeNames[static_cast<size_t>(index)];
    // Cuts at the first space, which removes the " mode" suffix: "Classic mode" gives "Classic". A
    // value text that itself contains a space is cut there too.
    return name.substr(0, name.find(' '));
}

// Gives ports that are still unbound their usual parameters and leaves existing connections alone,
// so it can run each time the display is shown. A parameter that is not found leaves its port
// unbound, and the next call tries again.
void ZT_View_InfoDisplay::bindDefaultPorts() {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return;
    if (getParamInfo(kPortMode) == nullptr) {
        const uint8_t* observer = m_viewMan->getProcessDescription().VersionObserver;
        // VersionObserver is read as at most 8 characters, with or without a terminator.
        const std::string module(reinterpret_cast<const char*>(observer),
                                 strnlen(reinterpret_cast<const char*>(observer), 8));
        if (!module.empty())
            if (ZT_parameter* p = door->findParameter(module.c_str(), "Vers")) {
                ZT_STD::printv("Version Info is up!");
                connectParameterPort(kPortMode, p);
            }
    }
    const char* const names[3] = {"MidiL", "MidiT", "PagesOn"};
    // Port 0 was handled above, so port n takes names[n - 1]: port 1 gets "MidiL", port 3 gets
    // "PagesOn".
    for (int32_t n = kPortLearnMode; n <= kPortPages; ++n)
        if (getParamInfo(n) == nullptr)
            if (ZT_parameter* p = door->findParameter("PCore", names[n - 1]))
                connectParameterPort(n, p);
}

void ZT_View_InfoDisplay::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    ZT_FontControl::setVisible(visible, layerMask, withSiblings);
    if (visible) bindDefaultPorts();
}

// --- Messages and timer ---

void ZT_View_InfoDisplay::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                         void* data) {
    switch (id) {
        case ZT_ViewMessage_DisplayInfo:
            // The view manager hands the change to every member of the
            // display chain itself.
            if ((argument == 1 || !m_recordHeld) && argument >= 0 && argument < 32 &&
                (m_recordMask & (1u << argument)) != 0) {
                m_record = argument;
                m_recordShown = true;
                // Each accepted record starts the time on show again, so a run of changes keeps
                // the panel on records until the changes stop.
                m_recordShownSpan.restart(tickTime());
                redraw();
            }
            return;
        case ZT_ViewMessage_DragInfoChanged: {
            const auto* session = static_cast<const ZT_DragDrop::SessionCore*>(data);
            if (session == nullptr) return;
            std::string message = session->mInfo.mMessage;
            const size_t at = message.find("%1");
            // Puts the argument in place of the first "%1": "Load & Copy to %1" with "Bass"
            // becomes "Load & Copy to Bass". An empty message ends the drag display, since
            // shownTexts() tests for emptiness.
            if (at != std::string::npos) message.replace(at, 2, session->mInfo.mMessageArg);
            m_dragMessage = message;
            redraw();
            return;
        }
        case kSoundsetJob: {
            const auto* job = static_cast<const std::shared_ptr<ZT_FileArchive::Progress>*>(data);
            // data points to a shared_ptr, and copying it keeps the job alive while it is shown.
            // Null data takes the job off the panel. Clearing m_completionSeen gives a new job its
            // own full time on show after it finishes.
            m_job = job != nullptr ? *job : nullptr;
            m_completionSeen = false;
            redraw();
            return;
        }
        case kIdleText: {
            const char* text = static_cast<const char*>(data);
            const std::string idle = text != nullptr ? text : "";
            // Measuring needs a drawing context, so a changed text is just marked here and draw()
            // fits it. An unchanged text keeps its fitted size.
            if (idle != m_infoText) m_fitPending = true;
            m_infoText = idle;
            m_recordShown = false;
            redraw();
            updateModeValue();
            // From here until the span runs out, records other than number 1 cannot cover the new
            // idle text.
            m_recordHeld = true;
            m_recordHeldSpan.restart(tickTime());
            return;
        }
        case ZT_ViewMessage_PresetListChanged:
            // A preset change starts the same hold, but unlike the cases above it goes on to the
            // base class.
            m_recordHeld = true;
            m_recordHeldSpan.restart(tickTime());
            break;
        default:
            break;
    }
    ZT_FontControl::receiveMessage(sender, id, argument, data);
}

// Runs on every tick. The hold and the record time are checked before the job, because the
// function returns early when no job is set.
void ZT_View_InfoDisplay::timer() {
    const Clock::time_point tick = tickTime();
    if (m_recordHeld && m_recordHeldSpan.due(tick)) m_recordHeld = false;
    if (m_recordShown && m_recordShownSpan.due(tick)) {
        m_recordShown = false;
        redraw();
    }
    // The mode can change without a message to this display, so it is polled, and a redraw follows
    // only when the value differs.
    if (getParamInfo(kPortMode) != nullptr && m_modePoll.due(tick)) {
        const int32_t before = m_mode;
        updateModeValue();
        if (m_mode != before) redraw();
    }
    if (m_job == nullptr) return;
    const char* message = m_job->getMessage();
    const std::string status = message != nullptr ? message : "";
    m_secondCounter = m_job->getCurrent();
    m_firstCounter = m_job->getTotal();
    bool changed = status != m_statusText;
    m_statusText = status;
    // Rounding to whole percent limits redraws: 41.7 and 42.3 both give 42, so moving between them
    // repaints nothing.
    const float p = std::round(m_job->getProgress());
    if (std::fabs(p - m_progress) > 0.1f) {
        m_progress = p;
        changed = true;
    }
    if (m_job->isFinished()) {
        const Clock::time_point now = g_now();
        // The first tick that finds the job finished only notes the time. Later ticks compare
        // against it, so the final state stays readable for kJobLinger before the job is released
        // and the panel returns to its other sources.
        if (!m_completionSeen) {
            m_completionTime = now;
            m_completionSeen = true;
        } else if (now - m_completionTime >= kJobLinger) {
            m_completionSeen = false;
            m_job.reset();
            redraw();
            return;
        }
    }
    if (changed) redraw();
}

// --- Input ---

bool ZT_View_InfoDisplay::mouseEnter(const vec2&, const vec2&) {
    // Moving the pointer onto the panel ends a record early and brings the idle text or plug-in
    // name back without waiting for the timer.
    if (m_recordShown) {
        m_recordShown = false;
        redraw();
    }
    return true;
}

ZT_ViewControl* ZT_View_InfoDisplay::hitSelf(const vec2& point, bool logFlag,
                                             ZT_ViewControl* best) {
    // With channel info on, the area that reacts grows by 12 downwards: a panel at y 100 with
    // height 30 takes points down to 142. In edit mode the test is left to the base, so the extra
    // strip does not get in the way of editing.
    if (m_channelInfo && !isInEditMode() && isVisible(true) && point.x >= m_bounds.x &&
        point.x <= m_bounds.x + m_bounds.w && point.y >= m_bounds.y &&
        point.y <= m_bounds.y + m_bounds.h + kChannelInfoReach)
        return this;
    return ZT_FontControl::hitSelf(point, logFlag, best);
}

// Builds the popup menu for a click. A plain click lists the presets; a click with exactly the
// Control modifier offers MIDI learn, channel layout and mode entries where their parameters
// exist. "init" is in both. The choice comes back through menuCommand(), so every command and
// argument used here needs its counterpart there or in the base class.
bool ZT_View_InfoDisplay::mouseDown(const vec2& point, uint32_t modifiers) {
    if (isInEditMode() || m_viewMan == nullptr) return false;
    ZT_ViewMan* vm = m_viewMan;
    ZT_View_Interface* door = vm->getViewInterface();
    const bool control = modifiers == ZT_Modifier::Control;
    ZT_View_PresetListModel* model = presets();
    // Paths left over from an earlier menu would shift the indices that the preset items carry.
    m_menuPresetPaths.clear();
    vm->beginMenu(this, &point, 0);
    bool added = false;
    int32_t underPointer = 0, modeUnderPointer = 0;
    const auto separator = [vm] {
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    };
    const auto checkable = [](bool checked) {
        return ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
               (checked ? ZT_MenuItem::kChecked : 0u);
    };
    ZT_ViewControl* root = vm->getRootControl();
    // The MIDI submenu is offered only when the view has no control called "MidiLearnPane".
    if (root == nullptr || ZT_ViewMan::findViewNode(root, "MidiLearnPane") == nullptr) {
        ZT_parameter* learnMode = getParamInfo(kPortLearnMode);
        ZT_parameter* learnType = getParamInfo(kPortLearnType);
        if (control && learnMode != nullptr && learnType != nullptr && door != nullptr) {
            const int32_t sub = vm->addSubMenu(0, "MIDI Controllers", nullptr, false);
            const auto addValues = [&](ZT_parameter* p, const ZT_ValueNameTable& names) {
                const void* current = door->getParameterValue(p->ParamID);
                // A missing value counts as 0 when the checked entry is chosen.
                const float now = current != nullptr ? *static_cast<const float*>(current) : 0.0f;
                for (int32_t k = 0; k < names.size(); ++k) {
                    const int32_t v = static_cast<int32_t>(p->minValue) + k;
                    // SetValue items carry their parameter as data. menuCommand() has no branch
                    // for them and passes them to the base class.
                    vm->addMenuItem(sub, itemId(ZT_ContextCommand::SetValue, v), names.at(k),
                                    nullptr, checkable(static_cast<float>(v) == now), p);
                }
            };
            addValues(learnMode, m_learnModeNames);
            vm->addMenuItem(sub, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
            addValues(learnType, m_learnTypeNames);
            vm->addMenuItem(sub, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
            if (ZT_parameter* pages = getParamInfo(kPortPages)) {
                const void* v = door->getParameterValue(pages->ParamID);
                const int32_t on =
                    v != nullptr ? static_cast<int32_t>(*static_cast<const float*>(v)) : 0;
                // The argument is the state to switch to: with the pages on, the item is checked
                // and carries 0.
                vm->addMenuItem(sub, itemId(ZT_ContextCommand::SetValue, 1 - on), "Show Midi pages",
                                nullptr, checkable(on == 1), pages);
            }
            separator();
            added = true;
        } else {
            ZT_STD::printv(
                "( inModifiers & ZT_ctrl && ports[ 1 ].ParamInfo != NULL && ports[ 2 ].ParamInfo "
                "!= NULL ) false");
        }
    }
    if (!control && model != nullptr) {
        const std::vector<ZT_View_PresetListModel::Entry> shown = model->getDisplayedPresets();
        const int32_t selected = model->findSelectedPreset();
        for (size_t i = 0; i < shown.size(); ++i) {
            // The path is stored at the same index that the item carries as its data.
            // menuCommand() thus loads the preset the user saw, even if the displayed list has
            // changed in the meantime.
            m_menuPresetPaths.push_back(shown[i].fullPath);
            const int32_t item = vm->addMenuItem(0, itemId(ZT_MenuCommand::Action, kEntryPreset),
                                                 shown[i].name.c_str(), nullptr,
                                                 checkable(static_cast<int32_t>(i) == selected),
                                                 reinterpret_cast<void*>(static_cast<intptr_t>(i)));
            if (static_cast<int32_t>(i) == selected) underPointer = item;
            added = true;
        }
    }
    if (added) separator();
    vm->addMenuItem(0, itemId(ZT_MenuCommand::Action, kEntryInit), "init", nullptr, 0, nullptr);
    if (control && m_channelInfo && door != nullptr) {
        separator();
        const auto current = [door](ZT_parameter* p) {
            const void* v = door->getParameterValue(p->ParamID);
            // -1 matches no table index, so a parameter without a value leaves every entry
            // unchecked.
            return v != nullptr ? static_cast<int32_t>(*static_cast<const float*>(v)) : -1;
        };
        if (ZT_parameter* layout = door->findParameter("PCore", "ChLay")) {
            const int32_t now = current(layout);
            for (int32_t k = 0; k < 9; ++k)
                vm->addMenuItem(0, itemId(ZT_MenuCommand::Action, kEntryLayout + k), kLayouts[k],
                                nullptr, checkable(k == now), nullptr);
        }
        if (ZT_parameter* surround = door->findParameter("PCore", "SurrO")) {
            separator();
            const int32_t now = current(surround);
            for (int32_t k = 0; k < 3; ++k)
                vm->addMenuItem(0, itemId(ZT_MenuCommand::Action, kEntrySurround + k),
                                kSurroundOptions[k], nullptr, checkable(k == now), nullptr);
        }
    }
    if (control && getParamInfo(kPortMode) != nullptr) {
        separator();
        // Fetched now because the last poll may be out of date and the check mark is chosen from
        // m_mode.
        updateModeValue();
        const int32_t minimum = static_cast<int32_t>(m_modeMinimum);
        for (size_t k = 0; k < m_modeNames.size(); ++k) {
            const bool now = minimum + static_cast<int32_t>(k) == m_mode;
            // The argument is the index from the minimum, not the mode itself: with a minimum of
            // 1, the third entry carries 2 and menuCommand() turns it into mode 3.
            const int32_t item =
                vm->addMenuItem(0, itemId(ZT_ContextCommand::Value, static_cast<int32_t>(k)),
                                m_modeNames[k].c_str(), nullptr, checkable(now), nullptr);
            if (now) modeUnderPointer = item;
        }
    }
    // The selected preset's item takes precedence over the current mode's; 0 means that neither is
    // in the menu.
    return vm->showPopupMenu(0, underPointer != 0 ? underPointer : modeUnderPointer) != 0;
}

bool ZT_View_InfoDisplay::menuCommand(const vec2& point, int32_t value, int32_t index,
                                      ZT_MenuItem* item) {
    // Index 0 or a null item means nothing was chosen. The stored paths belong to that menu and
    // are dropped with it.
    if (index == 0 || item == nullptr) {
        m_menuPresetPaths.clear();
        return true;
    }
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    // Choices from the edit menu. The arguments 1 and 2 are themselves mask bits, so the exclusive
    // or toggles record 0 or record 1 and leaves the other bits alone. The upper limit of 100
    // keeps kEntryChannelInfo out of the mask.
    if (value == ZT_MenuValue::GuiEdit && command == ZT_MenuCommand::Action) {
        if (argument == kEntryChannelInfo)
            m_channelInfo = !m_channelInfo;
        else if (argument > 0 && argument < 100)
            m_recordMask ^= static_cast<uint32_t>(argument);
        return true;
    }
    if (value == 0 && command == ZT_MenuCommand::Action) {
        if (argument == kEntryPreset) {
            // The index travelled as a pointer-sized integer. A negative one would become a huge
            // size_t and fail the bounds check below.
            const auto i = static_cast<size_t>(reinterpret_cast<intptr_t>(item->data));
            ZT_View_PresetListModel* model = presets();
            if (model != nullptr && i < m_menuPresetPaths.size()) {
                // Copied out first, because clearing the list destroys the string it came from.
                const std::string path = m_menuPresetPaths[i];
                m_menuPresetPaths.clear();
                model->loadDisplayedPreset(path);
            }
            return true;
        }
        // Does nothing when the interface or the parameter is missing; the menu choice still
        // counts as handled.
        const auto setCore = [door](const char* name, int32_t v) {
            if (door == nullptr) return;
            if (ZT_parameter* p = door->findParameter("PCore", name)) {
                float f = static_cast<float>(v);
                door->view_setParameter(p->ParamID, &f);
            }
        };
        if (argument >= kEntryLayout && argument < kEntryLayout + 10) {
            // Subtracting the base number gives the table index back: "mono" is entry 6, arrives
            // as 206 and sets "ChLay" to 6.
            setCore("ChLay", argument - kEntryLayout);
            return true;
        }
        if (argument >= kEntrySurround && argument < kEntrySurround + 10) {
            setCore("SurrO", argument - kEntrySurround);
            return true;
        }
        if (argument == kEntryInit) {
            initPluginState();
            return true;
        }
    }
    if (value == 0 && command == ZT_ContextCommand::Value && getParamInfo(kPortMode) != nullptr) {
        // Turns the index from the minimum back into a parameter value, the reverse of what
        // mouseDown() stored.
        float v = getParamInfo(kPortMode)->minValue + static_cast<float>(argument);
        changeParameterValue(kPortMode, &v);
        // Brings the next poll forward, so that timer() picks up the new mode without waiting out
        // the normal interval.
        m_modePoll.dueWithin(kModePollSoon);
        return true;
    }
    return ZT_FontControl::menuCommand(point, value, index, item);
}

bool ZT_View_InfoDisplay::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    // The base adds its entries to the menu already begun, hence false for standalone. begin() and
    // end() here frame the whole menu.
    ZT_FontControl::createMenu(point, false);
    ZT_ViewMan* vm = m_viewMan;
    const auto entry = [&](int32_t argument, const char* title, bool checked) {
        vm->addMenuItem(0, itemId(ZT_MenuCommand::Action, argument), title, nullptr,
                        ZT_MenuItem::kCheckable | (checked ? ZT_MenuItem::kChecked : 0u), nullptr);
    };
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    // The arguments 1 and 2 are the mask bits that menuCommand() toggles, so they must match the
    // bits tested for the check marks.
    entry(1, "parameter info", (m_recordMask & 1) != 0);
    entry(2, "edit info", (m_recordMask & 2) != 0);
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    entry(kEntryChannelInfo, "channel info", m_channelInfo);
    return ZT_EditMenuFrame::end(*this, standalone);
}

// --- Drops ---

const ZT_Clipboard::Item* ZT_View_InfoDisplay::dropItem(const ZT_DragDrop::Session& session) const {
    // The outer loop runs over the kinds, so a patch anywhere on the clipboard is preferred to a
    // host preset that comes before it. The returned pointer refers into the session's item list
    // and is valid only while that list is unchanged.
    for (ZT_Clipboard::Type kind : {ZT_Clipboard::kPatch, ZT_Clipboard::kHostPreset})
        for (const ZT_Clipboard::Item& item : session.mClipboard.items)
            if (item.kind == ZT_Clipboard::kFileItem && item.contentType == kind) return &item;
    return nullptr;
}

// Finds the folder a copy would go to: the selected one, provided it is a file folder and exists.
// A non-null result guarantees a non-empty path; with null the path must not be used.
PresetFolder* ZT_View_InfoDisplay::copyFolder(ZT_View_PresetListModel* model, std::string* path) {
    const std::string selected = model->getSelectedFolderPath();
    if (selected.empty()) return nullptr;
    PresetFolder* folder = model->findFolder(selected, false);
    if (folder == nullptr || !model->isFileFolder(folder) || !model->fileFolderExists(folder))
        return nullptr;
    *path = model->getFolderPath(folder);
    return path->empty() ? nullptr : folder;
}

// Reports what a drop would do at this moment, without doing it. Each early return hands back the
// untouched default info, which carries no message.
ZT_DragDrop::Info ZT_View_InfoDisplay::getDropInfo(ZT_DragDrop::Session& session) {
    ZT_DragDrop::Info info;
    ZT_View_PresetListModel* model = presets();
    // Installation unavailable: no list, its database not ready, or a
    // soundset job running.
    if (model == nullptr || !model->isDatabaseReady() || m_job != nullptr) return info;
    // A drag that names an initiator must come from the module this preset list belongs to.
    // Without an initiator the check is skipped.
    if (ZT_Clipboard::Initiator* from = session.mClipboard.initiator)
        if (from->getModuleShortName() != model->getListId()) return info;
    const ZT_Clipboard::Item* item = dropItem(session);
    if (item == nullptr || item->content != ZT_Clipboard::Item::Content::kPaths ||
        item->paths.size() != 1)
        return info;
    int32_t requested = ZT_Clipboard::kOperationUnpack;
    std::string folderPath;
    // Option asks for a copy, but only when there is a usable folder; otherwise the request stays
    // a plain load.
    if ((session.mModifierKeys & ZT_Modifier::Option) != 0 &&
        copyFolder(model, &folderPath) != nullptr)
        requested = ZT_Clipboard::kOperationCopy;
    // The source must permit the requested operation. If Option asks for a copy and the source
    // offers only unpacking, the intersection is empty and the result is kOperationNone, not a
    // silent fallback to loading.
    const int32_t allowed = session.mClipboard.operations & requested;
    info.mOperation = (allowed & ZT_Clipboard::kOperationCopy) != 0 ? ZT_Clipboard::kOperationCopy
                      : (allowed & ZT_Clipboard::kOperationUnpack) != 0
                          ? ZT_Clipboard::kOperationUnpack
                          : ZT_Clipboard::kOperationNone;
    if (info.mOperation == requested) {
        info.mAffectedItems = 1;
        if (requested == ZT_Clipboard::kOperationCopy) {
            info.mMessage = "Load & Copy to %1";
            info.mMessageArg = folderPath;
        } else {
            info.mMessage = "Load Preset";
        }
    }
    return info;
}

// Carries out the operation that stands in session.mInfo. The list and the item are looked up
// again, since nothing is kept from getDropInfo().
bool ZT_View_InfoDisplay::drop(ZT_DragDrop::Session& session) {
    ZT_View_PresetListModel* model = presets();
    if (model == nullptr || !model->isDatabaseReady()) return false;
    const ZT_Clipboard::Item* item = dropItem(session);
    if (item == nullptr || item->content != ZT_Clipboard::Item::Content::kPaths ||
        item->paths.empty())
        return false;
    if (!model->validateDrop(item->paths)) return false;
    if (session.mInfo.mOperation != ZT_Clipboard::kOperationCopy)
        return model->loadPresetByPath(item->paths[0]);
    std::string folderPath;
    // The folder is resolved again, because the selection or the folder on disk may have changed
    // during the drag.
    PresetFolder* folder = copyFolder(model, &folderPath);
    if (folder == nullptr) return false;
    std::vector<std::string> created;
    if (!model->copyIntoFolder(folder, item->paths, created)) return false;
    // The copy has succeeded by now, so the drop counts as done whether or not the new preset
    // loads.
    if (!created.empty()) model->loadPresetByPath(created[0]);
    return true;
}

// --- Drawing ---

void ZT_View_InfoDisplay::fitInfoText(ZT_Context* context) {
    m_fitPending = false;
    const size_t length = m_infoText.size();
    const float width = m_bounds.w;
    if (length < 16) {
        m_fittedSize = m_fontSize * m_bigFontScale;
        m_fittedVAlignment = 0;
        context->setFontSize(m_fittedSize);
        if (context->getTextWidthUnscaled(m_infoText) < width) return;
    }
    if (length < 27) {
        m_fittedSize = m_fontSize * m_bigFontScale * 2.0f / 3.0f;
        m_fittedVAlignment = 1;
        context->setFontSize(m_fittedSize);
        if (context->getTextWidthUnscaled(m_infoText) < width) return;
    }
    m_fittedSize = m_fontSize * 1.15f;
}

// Ranks the sources: job, drag message, idle text, record. Every branch returns exactly three
// strings, for the top, bottom and big positions, because draw() indexes them without checking the
// size.
std::vector<std::string> ZT_View_InfoDisplay::shownTexts() {
    if (m_job != nullptr) {
        std::string top;
        if (!m_statusText.empty())
            top = m_secondCounter < 2
                      ? m_statusText
                      : fmt::format("{}/{}:{}", m_firstCounter, m_secondCounter, m_statusText);
        return {top, fmt::format("{:3.0f}%", m_progress), ""};
    }
    if (!m_dragMessage.empty()) return {"", "", m_dragMessage};
    if (!m_recordShown) {
        // These idle texts name no preset, so the plug-in's name stands in. It goes in the top
        // position, and draw() recognises this case by lines[0] not being empty.
        if (m_infoText.empty() || m_infoText == "initialize" || m_infoText == "-- INIT --")
            return {m_pluginName, "", ""};
        return {"", "", m_infoText};
    }
    const ZT_displayInfo* r = m_viewMan != nullptr ? m_viewMan->getDisplayInfo(m_record) : nullptr;
    if (r == nullptr) return {"", "", ""};
    std::string top;
    // The record number decides the type behind object: a GUI object for record 1, module
    // information for the others. A sender that fills a record with another type would make these
    // casts invalid.
    if (r->object != nullptr)
        top = m_record == 1 ? static_cast<const ZT_GuiObject*>(r->object)->getName()
                            : static_cast<const ZT_parameterModuleInfo*>(r->object)->longName;
    // The name and value fields have a fixed size and may be filled to the last byte, so their
    // length is bounded.
    return {top, std::string(r->name, strnlen(r->name, sizeof r->name)),
            std::string(r->value, strnlen(r->value, sizeof r->value))};
}

void ZT_View_InfoDisplay::draw(ZT_Context* context) {
    const float x = m_bounds.x, y = m_bounds.y, w = m_bounds.w, h = m_bounds.h;
    ZT_Rect bounds = m_bounds;
    // Clip, font and colours are changed below, so the matching restoreState() must be reached on
    // every path; do not return early from here on.
    context->saveState();
    context->setClipRect(&bounds);
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &bounds, 1.0f);
    if (ZT_Colour* fill = getColour(kInfoBackground)) {
        context->setColour(fill);
        context->fillRect(&bounds);
    }
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    if (ZT_Colour* border = getColour(kInfoBorder)) {
        // A line one unit wide is centred on its path. Moving the frame in by half a unit keeps
        // the whole line inside the clip: for x 0 and width 100 the path runs from 0.5 to 99.5 and
        // the ink from 0 to 100.
        ZT_Rect frame = {x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f};
        context->setColour(border);
        context->strokeRect(&frame, 1.0f);
    }
    ZT_Rect textArea = {x + 2.0f, y + 1.0f, w - 4.0f, h};
    // Opaque black is used when the text colour is not set.
    float red = 0, green = 0, blue = 0, alpha = 1;
    if (ZT_Colour* text = getColour(kInfoText)) text->getRGBA(red, green, blue, alpha);
    const auto ink = [&] { context->setColourRGBA(red, green, blue, alpha); };
    ink();
    // The offsets are fractions of the height, so the lines keep their places when the panel is
    // resized. At height 40, an offset of 0.52 moves the rectangle down by 20.8 and -0.1 moves it
    // up by 4.
    ZT_Rect top = {x, y + h * m_topOffset, w, h};
    ZT_Rect bottom = {x, y + h * m_bottomOffset, w, h};
    ZT_Rect big = {x, y + h * m_bigOffset, w, h};
    const std::vector<std::string> lines = shownTexts();
    if (m_job != nullptr) {
        if (!lines[0].empty()) context->drawTextNative(lines[0].c_str(), &top, 0, 0);
        // The bar uses the text colour at half strength, and ink() restores the full colour so
        // that the percentage stays legible on top of it.
        context->setColourRGBA(red * 0.5f, green * 0.5f, blue * 0.5f, alpha);
        ZT_Rect frame = {x, bottom.y, w, m_fontSize + 3.0f};
        context->strokeRect(&frame, 1.0f);
        // Progress is in percent: 42 on a panel 200 wide gives a bar of 84.
        ZT_Rect bar = {x, bottom.y, w * m_progress / 100.0f, m_fontSize + 3.0f};
        context->fillRect(&bar);
        ink();
        context->drawTextNative(lines[1].c_str(), &bottom, 1, 0);
    } else if (!m_dragMessage.empty()) {
        context->drawTextNative(m_dragMessage.c_str(), &bounds, 1, 1);
    } else if (!m_recordShown) {
        const std::string watermark = modeWatermark();
        if (!watermark.empty()) {
            // Drawn before the idle text and at a tenth of its opacity, so the text lies over it.
            // Size and colour are put back for what follows.
            context->setColourRGBA(red, green, blue, alpha * 0.1f);
            context->setFontSize(m_fontSize * m_bigFontScale);
            context->drawTextNative(watermark.c_str(), &textArea, 2, 0);
            context->setFontSize(m_fontSize);
            ink();
        }
        if (!lines[0].empty()) {
            context->drawTextNative(lines[0].c_str(), &top, 0, 0);
        } else {
            // Fitted once per changed text. The size must be set again afterwards, because it is
            // also needed on the draws that skip the fitting.
            if (m_fitPending) fitInfoText(context);
            context->setFontSize(m_fittedSize);
            context->drawTextNative(m_infoText.c_str(), &big, 1, m_fittedVAlignment);
        }
    } else {
        context->drawTextNative(lines[0].c_str(), &top, 0, 0);
        context->drawTextNative(lines[1].c_str(), &bottom, 0, 0);
        // A value under 14 bytes is drawn large in its own position; a longer one shares the
        // bottom line with the name at the normal size.
        if (lines[2].size() < 14) {
            context->setFontSize(m_fontSize * m_bigFontScale);
            context->drawTextNative(lines[2].c_str(), &big, 2, 0);
        } else {
            context->drawTextNative(lines[2].c_str(), &bottom, 2, 0);
        }
    }
    context->restoreState();
}

// --- Script ---

int ZT_View_InfoDisplay::getPropertyList(ZT_PropertyDescriptor* list) {
    // The base fills the first n entries and these four follow, so the caller's array needs room
    // for both. The entries hold the addresses of members, so they must not outlive the display.
    int n = ZT_FontControl::getPropertyList(list);
    list[n++] = ZT_PropertyDescriptor::makeFloat("bigFontScale", &m_bigFontScale, 1, 5, 3, 0.1f);
    list[n++] = ZT_PropertyDescriptor::makeFloat("topOffset", &m_topOffset, -1, 1, 0.05f, 0.01f);
    list[n++] =
        ZT_PropertyDescriptor::makeFloat("bottomOffset", &m_bottomOffset, -1, 1, 0.52f, 0.01f);
    list[n++] = ZT_PropertyDescriptor::makeFloat("bigOffset", &m_bigOffset, -1, 1, -0.1f, 0.01f);
    return n;
}

void ZT_View_InfoDisplay::outputProperties(FILE* file) {
    ZT_FontControl::outputProperties(file);
    // The keys from the table follow the base class's properties.
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_InfoDisplay::setProperty(const char* name, int32_t index, const char* value) {
    // The base sees every property first, and the table is then searched whether or not the base
    // knew the name.
    ZT_FontControl::setProperty(name, index, value);
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
}
