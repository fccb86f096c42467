// ZT_View_Interface: construction, initialize, parameter access, the
// connection table and the value flow between controls, engine and host.
//
// Values flow without allocation: the connection table is one flat array
// with a stride of 8 places per parameter, and findParameter starts at the
// module's first parameter instead of scanning every record.
#include "ZT_View/Interface/ZT_View_Interface.h"

#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Whether the name field (an alias list when `alias`) holds `name`.
bool fieldNames(const char* field, size_t fieldSize, bool alias, const char* name) {
    if (name == nullptr) return false;
    // The name has to be shorter than the field, so that its terminator takes part in the
    // comparison: in an 8-byte field at most 7 characters can match, and a mere prefix of the
    // field does not.
    if (!alias) return strncmp(field, name, fieldSize) == 0 && strnlen(name, fieldSize) < fieldSize;
    // An alias list is a row of zero-terminated names ended by an empty one. For "A", "BB", "" the
    // scan visits offsets 0 and 2 and stops at 5. An empty name never matches here, because an
    // empty entry ends the list.
    size_t at = 0;
    while (at < fieldSize && field[at] != '\0') {
        const size_t length = strnlen(field + at, fieldSize - at);
        if (length == std::strlen(name) && std::memcmp(field + at, name, length) == 0) return true;
        at += length + 1;
    }
    return false;
}

}  // namespace

ZT_View_Interface::ZT_View_Interface() {
    ZT_STD::printv("CONNECTIONS_PER_PARAMETER: %d", kConnectionsPerParameter);
}

ZT_View_Interface::~ZT_View_Interface() {
    clearModulePresetLists();
}

// --- Parameter provider ---

ZT_parameter* ZT_View_Interface::getParamInfo(int32_t index, bool published) {
    ZT_AudioMan* engine = getAudioMan();
    return engine != nullptr ? engine->getParamInfo(index, published) : nullptr;
}

int32_t ZT_View_Interface::getNumParameters() {
    ZT_AudioMan* engine = getAudioMan();
    if (engine == nullptr) {
        ZT_STD::printv("ZT_View_Interface::getNumParameters() failed...");
        return 0;
    }
    return engine->getNumParameters();
}

int32_t ZT_View_Interface::getNumParameters(bool published) {
    ZT_AudioMan* engine = getAudioMan();
    // Without an engine the unpublished count comes from the virtual overload without arguments,
    // which a door holding its own copies can answer.
    if (engine == nullptr) return published ? m_numPublished : getNumParameters();
    return engine->getNumParameters(published);
}

int32_t ZT_View_Interface::getNumModules() {
    ZT_AudioMan* engine = getAudioMan();
    return engine != nullptr ? engine->getNumModules() : m_numModules;
}

ZT_parameterModuleInfo* ZT_View_Interface::getModuleInfo(int32_t index) {
    if (m_modules == nullptr) return nullptr;
    // Searches by the record's moduleIndex, not by its position in the array, so the two may
    // differ. Before the copies are made the answer is null.
    for (int32_t i = 0; i < m_numModules; ++i)
        if (m_modules[i].moduleIndex == index) return &m_modules[i];
    return nullptr;
}

ZT_parameterModuleInfo* ZT_View_Interface::findModule(const char* shortName) {
    if (m_modules == nullptr) return nullptr;
    for (int32_t i = 0; i < m_numModules; ++i)
        if (fieldNames(m_modules[i].shortName, sizeof m_modules[i].shortName,
                       m_modules[i].aliasFlag != 0, shortName))
            return &m_modules[i];
    return nullptr;
}

float ZT_View_Interface::getParameterValue(int32_t index, bool) {
    const void* value = getParameterValue(index);
    // A missing value reads as 0, which the caller cannot tell from a real 0.
    float v = 0.0f;
    if (value != nullptr) std::memcpy(&v, value, sizeof v);
    return v;
}

// --- Life cycle ---

void ZT_View_Interface::buildNativeConnections() {
    ZT_STD::printv("WTF 1?!?");
}

void ZT_View_Interface::removeNativeConnections() {
    ZT_STD::printv("WTF 2?!?");
}

void ZT_View_Interface::initialize(ZT_ViewMan* viewMan) {
    // The editor that opens takes the door over on its own thread, which may
    // be any thread that does not render.
    m_ownerThread.adopt();
    ZT_AssertNotInRender();
    m_viewMan = viewMan;
    const int32_t n = getNumParameters();
    m_numConnectionParameters = n > 0 ? n : 0;
    // make_unique clears the new array, so each place starts empty and ports connected to an
    // earlier table must be connected again. Parameter 3 owns entries 24 to 31.
    m_connections = std::make_unique<ZT_ViewControl_PortInstance*[]>(
        static_cast<size_t>(m_numConnectionParameters) * kConnectionsPerParameter);
    m_numModuleFirstParameters = m_numModules;
    m_moduleFirstParameter = std::make_unique<int32_t[]>(static_cast<size_t>(m_numModules));
    // -1 marks a module without parameters; findParameter then answers null without scanning.
    for (int32_t i = 0; i < m_numModules; ++i) m_moduleFirstParameter[i] = -1;
    // Counted afresh, since the door may be initialized again for the next editor.
    m_numMetaParameters = 0;
    m_queue.resize(m_numConnectionParameters);
    // Runs from the last parameter down so that the lowest one is written last and stays. A module
    // holding parameters 4, 5 and 6 stores 6, then 5, then 4. Counting upwards would leave the
    // module's last parameter as its start.
    for (int32_t i = m_numConnectionParameters - 1; i >= 0; --i) {
        const ZT_parameter* p = getParamInfo(i, false);
        if (p == nullptr) continue;
        if (p->moduleIndex >= 0 && p->moduleIndex < m_numModules)
            m_moduleFirstParameter[p->moduleIndex] = p->ParamID;
        if ((p->type & 0xFF) == k_xyAxis) ++m_numMetaParameters;
        m_queue.setKeepsValue(i, !p->isComplex());
    }
    m_numMetaTargets = 0;
    if (m_numMetaParameters > 0) {
        // Counts the targets up to the first gap: with MT11, MT12 and MT14 present the result is
        // 2. This and the lookups below need the first-parameter table filled by the loop above.
        for (int32_t t = 1; t <= kMaxMetaTargets; ++t) {
            char name[16];
            std::snprintf(name, sizeof name, "MT1%d", t);
            if (findParameter("PCore", name) == nullptr) break;
            m_numMetaTargets = t;
        }
    }
    // A name the engine does not have leaves its id as it was. Later code relies on that: a
    // negative m_pageId disables selectPage, and an m_pagesOnId of -1 means there is no switch for
    // the pages.
    if (ZT_parameter* p = findParameter("PCore", "ModU1")) m_modUsage1Id = p->ParamID;
    if (ZT_parameter* p = findParameter("PCore", "ModU2")) m_modUsage2Id = p->ParamID;
    if (ZT_parameter* p = findParameter("PCore", "LED")) {
        m_ledId = p->ParamID;
        ZT_STD::printv("LEDParam %d", m_ledId);
    }
    if (ZT_parameter* p = findParameter("PCore", "PAGE")) {
        m_pageId = p->ParamID;
        ZT_STD::printv("PAGEParam %d", m_pageId);
    }
    if (ZT_parameter* p = findParameter("PCore", "PagesOn")) {
        m_pagesOnId = p->ParamID;
        ZT_STD::printv("PagesOn %d", m_pagesOnId);
    }
    if (ZT_parameter* p = findParameter("PCore", "GScale")) m_guiScaleId = p->ParamID;
}

// --- Lookups ---

ZT_parameter* ZT_View_Interface::findParameter(const char* moduleName, const char* parameterName) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (moduleName == nullptr || parameterName == nullptr) return nullptr;
    const int32_t modules = getNumModules();
    const ZT_parameterModuleInfo* module = nullptr;
    // Here the index is passed to getModuleInfo as a running number. The module's own moduleIndex
    // is taken from the record found, because the parameters refer to their module by that.
    for (int32_t m = 0; m < modules && module == nullptr; ++m) {
        const ZT_parameterModuleInfo* info = getModuleInfo(m);
        if (info != nullptr &&
            fieldNames(info->shortName, sizeof info->shortName, info->aliasFlag != 0, moduleName))
            module = info;
    }
    if (module == nullptr) return nullptr;
    const int32_t moduleIndex = module->moduleIndex;
    if (moduleIndex < 0 || moduleIndex >= m_numModuleFirstParameters) return nullptr;
    const int32_t first = m_moduleFirstParameter[moduleIndex];
    if (first < 0) return nullptr;
    const int32_t n = getNumParameters();
    // Starts at the module's first parameter and wraps around. With 10 parameters and first 6 the
    // order is 6, 7, 8, 9, 0 to 5. A hit near the start is cheap, while an unknown name costs a
    // full round.
    for (int32_t k = 0; k < n; ++k) {
        ZT_parameter* p = getParamInfo((first + k) % n, false);
        // A parameter of another module is passed over and does not end the search, so a module's
        // parameters need not lie next to each other.
        if (p == nullptr || p->moduleIndex != moduleIndex) continue;
        if (fieldNames(p->shortName, sizeof p->shortName, p->hasAlternativeNames != 0,
                       parameterName))
            return p;
    }
    return nullptr;
}

// --- The connection table ---

ZT_ViewControl_PortInstance** ZT_View_Interface::placesOf(int32_t index) {
    // Callers use the null answer as their range check, which also covers the time before
    // initialize has built the table.
    if (m_connections == nullptr || index < 0 || index >= m_numConnectionParameters) return nullptr;
    return &m_connections[static_cast<size_t>(index) * kConnectionsPerParameter];
}

bool ZT_View_Interface::connect(ZT_ViewControl_PortInstance* port, int32_t index,
                                bool connectFlag) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (port == nullptr) return false;
    // The old place is looked up through port->parameter, so that field must still name the old
    // parameter when connect is called. If it were changed first, the wrong row would be searched
    // and the old entry would remain.
    if (port->parameter != nullptr)
        if (ZT_ViewControl_PortInstance** places = placesOf(port->parameter->ParamID))
            for (int32_t i = 0; i < kConnectionsPerParameter; ++i)
                if (places[i] == port) {
                    places[i] = nullptr;
                    break;
                }
    // Disconnecting succeeds even when the port held no place.
    if (!connectFlag) return true;
    ZT_ViewControl_PortInstance** places = placesOf(index);
    const ZT_parameter* record = getParamInfo(index, false);
    if (places == nullptr) {
        ZT_STD::printv(
            "Error: ZT_View_Interface::connect, no empty slot found to connect parameter. param: "
            "%s",
            record != nullptr ? record->longName : "?");
        return false;
    }
    // Clears the port from the target row before choosing a place, so it cannot stand there twice
    // and get each value twice. It also lets a port already in a full row be connected again.
    for (int32_t i = 0; i < kConnectionsPerParameter; ++i)
        if (places[i] == port) places[i] = nullptr;
    // Takes the first free place, which may be a hole left by a disconnected port. Position
    // matters: view_setParameter updates the value text only through place 0.
    for (int32_t i = 0; i < kConnectionsPerParameter; ++i)
        if (places[i] == nullptr) {
            places[i] = port;
            return true;
        }
    // Reached when all eight places are taken: a ninth port is refused and the existing
    // connections stay.
    ZT_STD::printv(
        "Error: ZT_View_Interface::connect, no empty slot found to connect parameter. param: %s",
        record != nullptr ? record->longName : "?");
    return false;
}

bool ZT_View_Interface::isParameterConnected(int32_t index) {
    ZT_ViewControl_PortInstance** places = placesOf(index);
    if (places == nullptr) return false;
    for (int32_t i = 0; i < kConnectionsPerParameter; ++i)
        if (places[i] != nullptr) return true;
    return false;
}

void ZT_View_Interface::checkAutomatableConnections() {
    ZT_AssertOwnerThread(m_ownerThread);
    const int32_t n = getNumParameters();
    for (int32_t i = 0; i < n; ++i) {
        const ZT_parameter* p = getParamInfo(i, false);
        // Purely a diagnostic: an automatable parameter without a control is logged, and nothing
        // is changed.
        if (p == nullptr || (p->flags & ZT_ParamFlag_Automatable) == 0 || isParameterConnected(i))
            continue;
        const ZT_parameterModuleInfo* module = getModuleInfo(p->moduleIndex);
        ZT_STD::printv("WARNING: Automatable Parameter w/o UI Control: %s:%s",
                       module != nullptr ? module->shortName : "?", p->shortName);
    }
}

// --- The value flow ---

void ZT_View_Interface::updateModuleControls(int32_t moduleIndex) {
    ZT_AssertOwnerThread(m_ownerThread);
    const int32_t n = getNumParameters();
    for (int32_t i = 0; i < n; ++i) {
        const ZT_parameter* p = getParamInfo(i, false);
        if (p == nullptr) continue;
        // A moduleIndex of -1 selects the parameters of all modules.
        if (moduleIndex != -1 && p->moduleIndex != moduleIndex) continue;
        // The low byte of type holds the kind, so meters are recognised whatever the higher bits
        // contain.
        if (p->type == k_complexBinary || (p->type & 0xFF) == k_meter ||
            (p->flags & ZT_ParamFlag_Internal) != 0)
            continue;
        // Tested before the value is fetched, which saves the read for parameters that no control
        // shows.
        if (!isParameterConnected(i)) continue;
        extern_setParameter(i, getParameterValue(i), false);
    }
}

void ZT_View_Interface::view_setParameter(int32_t index, void* value) {
    ZT_AssertOwnerThread(m_ownerThread);
    // Does not write to the engine; a door does that in its override before calling this. The
    // value goes to the connected controls, including the one being edited if it is connected.
    extern_setParameter(index, value, false);
    ZT_ViewControl_PortInstance** places = placesOf(index);
    if (places != nullptr && places[0] != nullptr && places[0]->owner != nullptr)
        places[0]->owner->updateValueText(places[0]->descriptor->portId, value);
    const ZT_parameter* p = getParamInfo(index, false);
    // Such a parameter affects the suffix of the preset list, so a refresh of all the controls is
    // requested. The suffix text itself is only logged.
    if (p != nullptr && (p->flags & ZT_ParamFlag_PresetSuffix) != 0) {
        const std::string suffix = ZT_PresetLists::currentSuffix(findModulePresetList("Presets"));
        ZT_STD::printv("ZT_View_Interface::view_setParameter 1 currentSuffix %s", suffix.c_str());
        if (m_viewMan != nullptr) m_viewMan->requestParameterRefresh();
        ZT_STD::printv("ZT_View_Interface::view_setParameter 2 currentSuffix %s", suffix.c_str());
    }
}

void ZT_View_Interface::extern_setParameter(int32_t index, void* value, bool published) {
    if (value == nullptr) {
        ZT_STD::printv("extern_setParameter with NULL value");
        return;
    }
    if (index < 0) {
        ZT_STD::printv("extern_setParameter with paramID %d", index);
        return;
    }
    if (published) {
        if (m_publishedToIndex == nullptr) return;
        if (index >= m_numPublished) {
            ZT_STD::printv("extern_setParameter with numAutomatable paramID %d (>=%d)", index,
                           m_numPublished);
            return;
        }
        // From here on index is the internal number. With a map of {4, 9}, published 1 becomes 9;
        // a negative entry marks a number without a parameter, and the change is dropped.
        index = m_publishedToIndex[index];
        if (index < 0) return;
    }
    if (!isOwnerThread()) {
        // The audio thread (or any other) only notes the value; the frame
        // timer hands it to the controls. The slot keeps a float; a complex
        // parameter is re-read when it is delivered.
        float v = 0.0f;
        // keepsValue is false for a complex parameter and also for an index outside the slots, so
        // in both cases the caller's memory is not read. The outside index is then refused by post
        // and logged.
        if (m_queue.keepsValue(index)) std::memcpy(&v, value, sizeof v);
        if (!m_queue.post(index, v))
            ZT_STD::printv("extern_setParameter with excessive paramID %d", index);
        return;
    }
    deliverExternValue(index, value);
}

void ZT_View_Interface::deliverExternValue(int32_t index, void* value) {
    // Only negative numbers were refused earlier, so the upper limit is checked here for values
    // arriving directly on the owner thread.
    if (index >= getNumParameters()) {
        ZT_STD::printv("extern_setParameter with excessive paramID %d", index);
        return;
    }
    const ZT_parameter* p = getParamInfo(index, false);
    if (p == nullptr) {
        ZT_STD::printv("extern_setParameter with inParamInfo NULL %d", index);
        return;
    }
    if (isModulationParameter(p) && m_viewMan != nullptr)
        m_viewMan->scheduleModulatorActivityUpdate(false);
    // The special parameters act on the view manager before the connected controls receive the
    // value, and they still reach those controls afterwards.
    if (m_viewMan != nullptr) {
        if (index == m_ledId) {
            float frame = 0.0f;
            std::memcpy(&frame, value, sizeof frame);
            m_viewMan->setGraphicsFrame(frame);
        }
        if (index == m_guiScaleId) {
            float step = 0.0f;
            std::memcpy(&step, value, sizeof step);
            m_viewMan->guiScaleParameterChanged(step);
        }
        if (index == m_pageId) {
            // Without a PagesOn parameter page changes are always followed; with one, it has to
            // read exactly 1.0.
            bool pagesOn = m_pagesOnId == -1;
            if (!pagesOn) {
                const void* on = getParameterValue(m_pagesOnId);
                float v = 0.0f;
                if (on != nullptr) std::memcpy(&v, on, sizeof v);
                pagesOn = v == 1.0f;
            }
            if (pagesOn) {
                float page = 0.0f;
                std::memcpy(&page, value, sizeof page);
                char name[32];
                std::snprintf(name, sizeof name, "#page%d", static_cast<int32_t>(page));
                ZT_STD::printv("touch selecting page '%s'", name);
                m_viewMan->selectLayer(name);
            }
        }
    }
    callConnectedControls(index, value);
}

void ZT_View_Interface::callConnectedControls(int32_t index, void* value) {
    ZT_ViewControl_PortInstance** places = placesOf(index);
    if (places == nullptr) return;
    for (int32_t i = 0; i < kConnectionsPerParameter; ++i) {
        ZT_ViewControl_PortInstance* port = places[i];
        // An empty place is a hole left by a disconnect, not the end of the row, so the scan goes
        // on.
        if (port == nullptr) continue;
        if (port->owner == nullptr || port->parameter == nullptr) break;
        port->owner->setParameterValue(port->descriptor->portId, value);
    }
}

void ZT_View_Interface::processQueuedChanges() {
    ZT_AssertOwnerThread(m_ownerThread);
    m_queue.drain([this](int32_t index, float value, bool keepsValue) {
        // A plain value is delivered from the lambda's own copy, so receivers may use the pointer
        // only during the call. A complex one is read now, which gives its present block and not
        // the one from the time of the post; if there is none, the change is skipped.
        if (keepsValue) {
            deliverExternValue(index, &value);
        } else if (void* current = getParameterValue(index)) {
            deliverExternValue(index, current);
        }
    });
    // The flag is cleared before the work starts, so a preset change noted meanwhile is handled at
    // the next call. Several notes before one call lead to a single update.
    if (m_presetChangeQueued.exchange(false, std::memory_order_acq_rel))
        applyPresentPresetChanged();
}

void ZT_View_Interface::getParameterValue(int32_t index, void* value, char* text, size_t size) {
    if (text == nullptr || size == 0) return;
    // A null value asks for the text of the current value; "void" appears only when that cannot be
    // read either.
    if (value == nullptr) value = getParameterValue(index);
    if (value == nullptr) {
        std::snprintf(text, size, "%s", "void");
        return;
    }
    const ZT_parameter* p = getParamInfo(index, false);
    float v = 0.0f;
    // A complex parameter's pointer leads to a byte block, so v stays 0 and the block is not taken
    // for a float.
    if (p == nullptr || !p->isComplex()) std::memcpy(&v, value, sizeof v);
    // A continuous parameter shows its value, not the integer it would be
    // truncated to (0.75 is "0.75", never "0").
    const int32_t kind = p != nullptr ? (p->type & 0xFF) : k_float;
    if (kind == k_float || kind == k_xyAxis || kind == k_meter)
        std::snprintf(text, size, "%.2f", static_cast<double>(v));
    else
        std::snprintf(text, size, "%d", static_cast<int32_t>(v));
}

void ZT_View_Interface::engineValueText(int32_t index, void* value, char* text, size_t size,
                                        bool round) {
    ZT_AudioMan* engine = getAudioMan();
    const ZT_parameter* p = getParamInfo(index, false);
    if (p == nullptr || p->type != k_integer || engine == nullptr) {
        // The qualified call is needed: a door's override of getParameterValue calls this method,
        // so a virtual call would come back here without end.
        ZT_View_Interface::getParameterValue(index, value, text, size);
        return;
    }
    if (text == nullptr || size == 0) return;
    if (value == nullptr) value = getParameterValue(index);
    if (value == nullptr) {
        std::snprintf(text, size, "%s", "void");
        return;
    }
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    // With rounding 2.6 becomes 3 and -1.5 becomes -1; without it the fraction is cut off, giving
    // 2 and -1.
    const int32_t n = static_cast<int32_t>(round ? std::floor(v + 0.5f) : v);
    const ZT_ValueName* names = nullptr;
    const int32_t count = engine->getParameterValueStrings(index, names, false);
    // The names start at the parameter's minimum: with minValue 1, a value of 3 uses entry 2. A
    // value outside the list is shown as a number.
    const int32_t entry = n - static_cast<int32_t>(p->minValue);
    // The precision limits the read to one entry, so a name that fills its entry needs no
    // terminator.
    if (names != nullptr && entry >= 0 && entry < count)
        std::snprintf(text, size, "%.*s", static_cast<int>(sizeof(ZT_ValueName)), names[entry]);
    else
        std::snprintf(text, size, "%d", n);
}

// --- Pages and selection ---

void ZT_View_Interface::selectPage(int32_t page) {
    if (m_pageId < 0) return;
    float value = static_cast<float>(page);
    // Goes through the virtual call, so a door's override treats the page like an edit made on a
    // control and can pass it to the engine as well.
    view_setParameter(m_pageId, &value);
}

void ZT_View_Interface::resetMidiLearnSelection() {
    if (m_viewMan != nullptr) m_viewMan->clearMidiLearnSelection();
}

uint64_t ZT_View_Interface::getEngineChangeCount() {
    if (ZT_AudioMan* engine = getAudioMan()) return engine->getEditorChangeCount();
    // Without an engine each call answers a new number, so a caller that compares counts sees a
    // change every time and does not skip an update.
    return ++m_unknownEngineChanges;
}
