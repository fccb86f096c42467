// The view manager's modal blocker pane, the engine's messages to
// "ViewMan" (besides the clipboard's, ZT_ViewManDrop.cpp), its preference
// listener side, the MIDI-learn commands, the view offset and the editor
// actions that buttons and menus trigger by four-character code.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_Spawn.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_PreferenceDescriptor.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_ViewInstanceRecord.h"
#include "ZT_View/ZT_View_BaseModalMessageBox.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_Preferences.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <boost/filesystem.hpp>
#include <cstring>
#include <string>

namespace {

// Packs four characters into one number, first character in the top byte, so "undo" becomes
// 0x756E646F. The array reference of size 5 takes exactly four characters plus the terminator; a
// literal of another length doesn't compile. The casts to uint8_t keep a character above 127 from
// sign-extending into the higher bytes, and constexpr lets the result serve as a case label in
// performAction.
constexpr uint32_t fourCC(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

// The maker's home page, opened by '_web' and '_lnk' without a link.
constexpr const char* kMakerHomePage = "https://www.vorn.audio/";

// Only web links leave the editor: a script or a preset must not make the
// desktop run a program or open a local file through a link.
bool isWebLink(const char* text) {
    return text != nullptr &&
           (std::strncmp(text, "http://", 7) == 0 || std::strncmp(text, "https://", 8) == 0);
}

// The MIDI-learn command record of "PCore" "MidiC".
bool sendMidiLearnCommand(ZT_View_Interface* door, int32_t index, int32_t command) {
    // A missing interface and a missing parameter end the same way, with false and nothing sent.
    // True means the record was handed to the parameter, not that the engine acted on it.
    ZT_parameter* p = door != nullptr ? door->findParameter("PCore", "MidiC") : nullptr;
    if (p == nullptr) return false;
    int32_t record[2] = {index, command};
    door->view_setParameter(p->ParamID, record);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the blocker pane

ZT_ViewControl* ZT_ViewMan::createModalBlockerPane() {
    // Returns the blocker pane, building it on the first call. It comes back null when there is no
    // root control, no first child to size it from, or the control can't be created, so callers
    // have to check.
    ZT_ViewControl* root = getRootControl();
    if (root == nullptr) return nullptr;
    // The lookup by name keeps this to one pane per root. A pane found here is returned as it
    // stands, with its present visibility and size; the setup below isn't repeated.
    if (auto* found = dynamic_cast<ZT_ViewControl*>(findViewNode(root, "ModalMessageBlockerPane")))
        return found;
    ZT_ViewControl* first = root->getFirstChildControl();
    if (first == nullptr) return nullptr;
    // A copy of the first child's bounds at this moment. A later resize of that child isn't
    // followed by this code.
    const ZT_Rect bounds = first->getBounds();
    ZT_ViewControl* pane = createControl("Pane", &bounds);
    if (pane == nullptr) return nullptr;
    pane->setBuiltInFlags(false, true, false);
    pane->setEditMode(false);
    pane->setProperty("hideOnInit", 0, "YES");
    pane->setColour(getColour("trans black"), 0);
    pane->setTopLayerLevel(40);
    // The pane starts hidden on all layers, so creating it blocks nothing yet; whoever wants it in
    // effect must show it.
    pane->setVisible(false, ZT_ViewControl::kAllLayers, false);
    // The name must match the one searched for above, or the next call would add a second pane.
    pane->setName("ModalMessageBlockerPane");
    root->addControl(pane, ZT_ViewControl::kAllLayers, false);
    root->redraw();
    return pane;
}

// ---------------------------------------------------------------- engine messages

bool ZT_ViewMan::receiveEngineMessage(const char* subject, const char* body) {
    // The result tells whether the subject was recognised, not whether the body was usable: an
    // audio report that can't be parsed still returns true. The subject must not be null since
    // strcmp reads it at once, while a null body is treated as an empty string.
    const std::string text = body != nullptr ? body : "";
    auto storeAudioReport = [this, &text, subject] {
        // Splits at the first colon only, so a value may contain colons itself: "Device:hw:0"
        // gives the name "Device" and the value "hw:0". A leading or trailing colon yields an
        // empty name or value, which is stored as it is.
        const size_t colon = text.find(':');
        if (colon == std::string::npos) {
            ZT_STD::printv(
                "error: ZT_PreferencesAudio::decodeAudioPreferenceStateIntercomMessage no "
                "delimiter ':' found");
            ZT_STD::printv("ZT_ViewMan::receiveCom failed to parse %s %s", subject, text.c_str());
            return;
        }
        // Saved with the next frame tick: a burst of reports is one write.
        storePreference("AudioPrefs", text.substr(0, colon).c_str(), text.substr(colon + 1).c_str(),
                        0, kPreferenceKindAudio, 1);
    };
    if (std::strcmp(subject, "COM_AUDIO_PREF_STATE_REPORT") == 0) {
        storeAudioReport();
        return true;
    }
    if (std::strcmp(subject, "COM_LATENCY_EMERGENCY") == 0) {
        showModalMessageBox(new ZT_View_BaseLatencyEmergencyMessageBox(
            this, "Base Latency Reset",
            "'Base Latency' was reset to the default setting of '16 samples' due to your host "
            "sending irregular buffer sizes.\n\nFor more information refer to the manual section "
            "Configuration > Audio > Base Latency\n"));
        // Stores the reset as a preference too, so that the saved setting agrees with what the
        // message box tells the user.
        storePreference("AudioPrefs", "BaseLatencyBuffer16", "YES", 0, kPreferenceKindAudio, 1);
        return true;
    }
    if (std::strcmp(subject, "COM_WAVETABLE_MISSING") == 0) {
        showModalMessageBox(
            new ZT_View_WavetableFileMissingMessageBox(this, "File Missing", text.c_str()));
        return true;
    }
    if (std::strcmp(subject, "COM_WARNING_DIALOG") == 0) {
        showModalMessageBox(new ZT_View_SimpleMessageBox(this, "Warning", text.c_str()));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- preferences

bool ZT_ViewMan::wantsPreference(const char* name) {
    // Says which names notifyPreferenceChanged can act on. Two are fixed; the rest come from the
    // current descriptors and must be of the audio kind, so a descriptor of another kind with a
    // matching name doesn't count.
    if (name == nullptr) return false;
    if (std::strcmp(name, "DefaultSkin") == 0 || std::strcmp(name, "Graphics Gamma") == 0)
        return true;
    std::vector<ZT_PreferenceDescriptor*> descriptors;
    getPreferenceDescriptors(descriptors);
    for (const ZT_PreferenceDescriptor* d : descriptors)
        if (d->kind == kPreferenceKindAudio && std::strcmp(d->name, name) == 0) return true;
    return false;
}

void ZT_ViewMan::notifyPreferenceChanged(const char* name, const char* value) {
    if (name == nullptr || value == nullptr) return;
    std::vector<ZT_PreferenceDescriptor*> descriptors;
    getPreferenceDescriptors(descriptors);
    if (std::strcmp(name, "DefaultSkin") == 0) {
        for (const ZT_PreferenceDescriptor* d : descriptors) {
            if (std::strcmp(d->name, "DefaultSkin") != 0) continue;
            // The position of the value among the options doubles as the alternative script's
            // number: a match at options[2] selects script 2. A value that equals no option
            // changes nothing.
            for (int32_t n = 0; n < d->optionCount; ++n) {
                if (std::strcmp(d->options[n], value) != 0) continue;
                // The script's name is written to the parameter before the switch is requested. A
                // missing script, interface or parameter skips only this write; the request below
                // is still made.
                if (AlternativeScript* script = getAlternativeScript(n))
                    if (m_viewInterface != nullptr)
                        if (ZT_parameter* file = m_viewInterface->findParameter("PCore", "GFile"))
                            ZT_View_Interface::setComplexParameterText(m_viewInterface, file,
                                                                       script->name.c_str());
                requestAlternativeScript(n);
            }
        }
        return;
    }
    if (std::strcmp(name, "Graphics Gamma") == 0) {
        if (ZT_Graphic* graphics = getGraphicsList()) graphics->reload(true);
        // While preferences are still loading, the graphics are reloaded but the redraw is left
        // out.
        if (!ZT_Preferences::loading.load()) redrawAll();
        return;
    }
    // Forwards an audio preference to the engine as "name:value", the same form that
    // receiveEngineMessage splits in the other direction.
    for (const ZT_PreferenceDescriptor* d : descriptors)
        if (d->kind == kPreferenceKindAudio && std::strcmp(d->name, name) == 0 &&
            m_viewInterface != nullptr)
            m_viewInterface->sendInterComMessage("AudioMan", "COM_SET_AUDIO_PREF",
                                                 (std::string(name) + ":" + value).c_str());
}

// ---------------------------------------------------------------- MIDI learn

void ZT_ViewMan::resetMidiLearnSelection() {
    // The count decides how many entries are valid; only slot 0 is overwritten, and older values
    // may remain in the slots behind it.
    m_midiLearnTargets[0] = -1;
    m_midiLearnTargetCount = 0;
}

void ZT_ViewMan::clearMidiLearnTarget() {
    // The local list is cleared only once the command has gone out. If it can't be sent, the list
    // stays as it was, so the editor doesn't show a state the engine was never told about.
    if (!sendMidiLearnCommand(m_viewInterface, -1, 1)) return;
    resetMidiLearnSelection();
}

void ZT_ViewMan::addMidiLearnTarget(int32_t parameterIndex) {
    if (!sendMidiLearnCommand(m_viewInterface, parameterIndex, 3)) return;
    // The list keeps at most eight targets. For a ninth the command has already been sent, but the
    // index isn't recorded here.
    if (m_midiLearnTargetCount < 8) m_midiLearnTargets[m_midiLearnTargetCount++] = parameterIndex;
}

void ZT_ViewMan::clearAllMidiAssigns() {
    if (!sendMidiLearnCommand(m_viewInterface, 0, 4)) return;
    resetMidiLearnSelection();
}

// Replaces the local list with a single entry and sends no command, unlike addMidiLearnTarget. Use
// it when only the editor's own selection has to change.
void ZT_ViewMan::setOnlyMidiLearnTarget(int32_t parameterIndex) {
    m_midiLearnTargets[0] = parameterIndex;
    m_midiLearnTargetCount = 1;
}

void ZT_ViewMan::loadMidiAssignFile() {
    const auto path =
        MidiAssignMap::filePath(m_description.manufacturer, m_description.main, m_description.sub);
    if (!path) {
        ZT_STD::printv("ERROR: Can't load MIDI assign file.");
        return;
    }
    ZT_PreferencesView* store = getPreferencesStore();
    if (store == nullptr || m_viewInterface == nullptr) return;
    // The store may not have a map yet. One has to be installed before the read below, which
    // dereferences it.
    if (store->getMidiAssignMap() == nullptr)
        store->setMidiAssignMap(std::make_unique<MidiAssignMap>());
    MidiAssignMap::readFile(*path, *store->getMidiAssignMap(), *m_viewInterface);
}

// ---------------------------------------------------------------- view offset

void ZT_ViewMan::setViewOffset(float x, float y) {
    if (m_rootControl != nullptr) {
        const ZT_Rect& root = m_rootControl->getBounds();
        m_viewOffset = {x - root.x, y - root.y};
    }
    if (ZT_Context* context = getGraphicsContext()) context->setDeviceOffset(x, y);
}

// ---------------------------------------------------------------- alternative scripts

ZT_ViewMan::AlternativeScript* ZT_ViewMan::getCurrentAlternativeScript() {
    namespace fs = boost::filesystem;
    const fs::path current = getCurrentScriptPath();
    for (int32_t i = 0; i < getNumAlternativeScripts(); ++i) {
        AlternativeScript* script = getAlternativeScript(i);
        if (script == nullptr) continue;
        const fs::path path = script->path;
        // A script with a theme number must match by full path. One with theme number 0 matches by
        // file name alone, so /a/main.txt and /b/main.txt count as the same. The first match in
        // list order wins.
        if (script->themeNumber != 0 ? path == current : path.filename() == current.filename())
            return script;
    }
    return nullptr;
}

// ---------------------------------------------------------------- editor actions

const ZT_ViewMan::ActionRecord* ZT_ViewMan::actionTable() {
    // The table is static, so the record pointers that addActionMenuItems hands to menus stay
    // valid for the life of the program. Codes that performAction handles but that aren't listed
    // here, '_lnk' and '_dir', don't appear in those menus. Adding a row means raising kNumActions
    // as well.
    static const ActionRecord table[kNumActions] = {
        {fourCC("nepr"), "next preset"},
        {fourCC("pvpr"), "prev preset"},
        {fourCC("undo"), "undo"},
        {fourCC("redo"), "redo"},
        {fourCC("xfrm"), "transform"},
        {fourCC("xarr"), "array"},
        {fourCC("alnt"), "align top"},
        {fourCC("alnl"), "align left"},
        {fourCC("alnr"), "align right"},
        {fourCC("alnb"), "align bottom"},
        {fourCC("_web"), "go website"},
        {fourCC("rmaM"), "clear all MIDI assigns"},
        {fourCC("mmCC"), "message box confirm"},
        {fourCC("mmDC"), "message box abort"},
        {fourCC("mmAC"), "message box disagree"},
        {fourCC("tgsj"), "toggle show junk"},
        {fourCC("tgef"), "toggle show empty folders"},
        {fourCC("tgti"), "toggle tag inspector"},
        {fourCC("folU"), "folder up"},
        {fourCC("cleF"), "clear folder"},
        {fourCC("resP"), "restore preset"},
        {fourCC("pbSD"), "preset browser - show directory"},
        {fourCC("pbSS"), "preset browser - show search"},
        {fourCC("_pst"), "submit to Vorn"},
    };
    return table;
}

// All items share one command number; the record pointer attached to each tells them apart. The
// const_cast only suits addMenuItem's signature: the records are constant and must not be written
// through it.
void ZT_ViewMan::addActionMenuItems(int32_t menu, int32_t command) {
    const ActionRecord* table = actionTable();
    for (int32_t i = 0; i < kNumActions; ++i)
        addMenuItem(menu, command, table[i].label, nullptr, 0,
                    const_cast<ActionRecord*>(&table[i]));
}

bool ZT_ViewMan::openWithDesktop(const std::string& target) {
    return ZT_Platform::spawnDetached({"xdg-open", target});
}

// Runs one action by its code. The argument is optional and means something different per action:
// a preset list name, a link or a directory. Unmet conditions, such as no selection or no open
// box, make the action a silent no-op.
void ZT_ViewMan::performAction(uint32_t code, const char* argument) {
    const bool command = (m_lastModifiers & ZT_Modifier::Command) != 0;
    ZT_ViewControl* first = getFirstSelected();
    auto align = [&](int32_t mode) {
        // Aligning needs at least two selected controls, because the first one is the reference
        // for the others.
        if (first == nullptr || first->getNextSelected() == nullptr) return;
        first->recordUndo("move", 1, false, false);
        // A copy, so the reference rectangle stays fixed even if the first control's own bounds
        // change during the alignment.
        const ZT_Rect bounds = first->getBounds();
        first->alignTo(&bounds, mode, true);
        closeUndoGroup();
    };
    auto presetList = [&]() {
        // An absent or empty argument falls back to the list named "Presets".
        return m_viewInterface != nullptr
                   ? m_viewInterface->findModulePresetList(
                         argument != nullptr && argument[0] != 0 ? argument : "Presets")
                   : nullptr;
    };
    auto presetsBroadcast = [&](int32_t message) {
        if (m_rootControl != nullptr)
            m_rootControl->sendMessage(0, message, 0, const_cast<char*>("Presets"));
    };
    switch (code) {
        case fourCC("nepr"):
        case fourCC("pvpr"): {
            const int32_t direction = code == fourCC("nepr") ? 1 : -1;
            // With the command modifier held, 100 steps in the chosen direction are left pending,
            // +100 or -100, in addition to the single step taken just below.
            if (command) m_pendingPresetSteps = 100 * direction;
            if (ModulePresetList* list = presetList())
                ZT_PresetLists::selectNeighbour(list, direction);
            return;
        }
        case fourCC("undo"):
            undo();
            return;
        case fourCC("redo"):
            redo();
            return;
        case fourCC("alnt"):
            align(2);
            return;
        case fourCC("alnl"):
            align(12);
            return;
        case fourCC("alnr"):
            align(24);
            return;
        case fourCC("alnb"):
            align(4);
            return;
        case fourCC("xfrm"): {
            if (first == nullptr) return;
            const EditorTransform& t = m_editorTransform;
            // Scales are percentages, so 100 means unchanged. When both are 100 the undo entry is
            // a plain move and scaling is skipped; a scaleX of 150 reaches scaleBounds as 1.5.
            // Move and scale share one undo entry, closed at the end.
            const bool scales = t.scaleX != 100.0f || t.scaleY != 100.0f;
            first->recordUndo(scales ? "scale" : "move", scales ? 0 : 1, false, false);
            first->moveBy(false, true, t.offsetX, t.offsetY);
            if (scales) first->scaleBounds(false, true, t.scaleX / 100.0f, t.scaleY / 100.0f);
            closeUndoGroup();
            return;
        }
        case fourCC("xarr"): {
            // The spacing of the array comes from two existing controls, the selected one and the
            // prototype it was cloned from. Without a prototype there is no distance to repeat.
            ZT_ViewControl* prototype = first != nullptr ? first->getPrototype() : nullptr;
            if (prototype == nullptr) return;
            // With the prototype at x = 10 and the selected control at x = 35, each further clone
            // is given a step of 25.
            const float dx = first->getBounds().x - prototype->getBounds().x;
            const float dy = first->getBounds().y - prototype->getBounds().y;
            const int32_t count = m_editorTransform.cloneCount;
            ZT_STD::printv("doing %d clones now...", count);
            ZT_ViewControl* source = first;
            // The prototype and the selected control already count towards cloneCount, hence the
            // 2: a count of 5 makes three more, and a count of 2 or less makes none.
            for (int32_t i = 0; i + 2 < count && source != nullptr; ++i) {
                ZT_ViewControl* made = source->clone(false, nullptr, dx, dy);
                rebuildSelection(false);
                if (made == nullptr) break;
                // The next clone continues from this one.
                source = made;
            }
            return;
        }
        case fourCC("_web"):
        case fourCC("_lnk"): {
            const char* link = argument != nullptr && argument[0] != 0 ? argument : kMakerHomePage;
            if (!isWebLink(link)) {
                ZT_STD::printv("ERROR: the editor opens only http and https links, not %s", link);
                return;
            }
            openWithDesktop(link);
            return;
        }
        case fourCC("_dir"):
            if (argument != nullptr && argument[0] != 0) openWithDesktop(argument);
            return;
        case fourCC("rmaM"):
            clearAllMidiAssigns();
            return;
        case fourCC("mmCC"):
        case fourCC("mmDC"):
        case fourCC("mmAC"): {
            // Held locally so that the callback and close() go to the same box, even if the
            // callback changes m_currentModalBox. The callback comes first, while the box is still
            // open.
            ZT_View_IModalMessageBox* box = m_currentModalBox;
            if (box == nullptr) return;
            if (code == fourCC("mmCC"))
                box->onConfirmButtonClicked();
            else if (code == fourCC("mmDC"))
                box->onDisagreeButtonClicked();
            else
                box->onAbortButtonClicked();
            box->close();
            return;
        }
        case fourCC("tgsj"):
        case fourCC("tgef"):
        case fourCC("tgti"): {
            // These toggles work on the "Presets" list whatever the argument says, unlike the
            // preset steps above.
            ModulePresetList* list = m_viewInterface != nullptr
                                         ? m_viewInterface->findModulePresetList("Presets")
                                         : nullptr;
            if (list == nullptr) return;
            if (code == fourCC("tgsj"))
                ZT_PresetLists::toggleShowJunk(list);
            else if (code == fourCC("tgef"))
                ZT_PresetLists::showEmptyFolders(list);
            else
                ZT_PresetLists::toggleTagInspector(list);
            return;
        }
        case fourCC("folU"):
            presetsBroadcast(111);
            return;
        case fourCC("cleF"):
            presetsBroadcast(112);
            return;
        case fourCC("resP"):
            presetsBroadcast(113);
            return;
        case fourCC("pbSD"):
            presetsBroadcast(123);
            return;
        case fourCC("pbSS"):
            presetsBroadcast(124);
            return;
        default:
            return;  // '_pst' and unknown codes
    }
}

// ---------------------------------------------------------------- the inspector's sections

void sizeInspectorPane(ZT_ViewControl* rider, ZT_ViewControl* pane, int32_t rows) {
    constexpr float kRow = 20.0f;
    // Without a pane nothing is resized, the rider included. Without a rider the pane still gets
    // its new height, but its position and visibility are left alone.
    if (pane == nullptr) {
        ZT_STD::printv("sizeInsopector inPane NULL");
        return;
    }
    ZT_STD::printv("sizeInsopector inPane %s", pane->getName());
    const char* layer = pane->getLayerName(pane->getCurrentLayer());
    // A current layer named "-" marks a pane with nothing to show; a layer without a name counts
    // as having content.
    const bool hasContent = layer == nullptr || std::strcmp(layer, "-") != 0;
    // Redrawn before and after the resize, so that both the old and the new area are refreshed
    // when the pane shrinks.
    pane->redraw();
    const ZT_Rect before = pane->getBounds();
    // changeBounds takes differences, not sizes: three rows need 60, so a pane now 100 high gets
    // -40.
    pane->changeBounds(false, 0, 0, 0, rows * kRow - before.h);
    pane->redraw();
    if (rider == nullptr) {
        ZT_STD::printv("Rider NULL");
        return;
    }
    const ZT_Rect r = rider->getBounds();
    float height = kRow;
    // The rider covers its own 20-high header plus the rows, 80 for three of them. On its layer 1,
    // or when the pane has no content, it shrinks to the header alone.
    if (rider->getCurrentLayer() != 1 && hasContent) height = rows * kRow + kRow;
    rider->changeBounds(false, 0, 0, 0, height - r.h);
    // This only ever shows the pane; a rider on layer 1 doesn't cause it to be hidden here.
    if (rider->getCurrentLayer() != 1 && rider->isVisible(false))
        pane->setVisible(true, ZT_ViewControl::kAllLayers, false);
    // The pane belongs directly below the header row. The bounds are read again because the rider
    // has just been resized, and the move is skipped when the pane is already in place.
    const float wantedTop = rider->getBounds().y + kRow;
    if (pane->getBounds().y != wantedTop)
        pane->moveBy(false, false, 0, wantedTop - pane->getBounds().y);
}
