// ZT_View_Interface: modules and their in-use marks, meta parameters and
// their target slots, the modulation-source list and its usage marks,
// parameter locks, the selected module, the modulation matrices, and the
// editor's half of the inter-object text messages.
//
// Inter-object messages: the text "\@addressees\#subject\+body" travels
// through the core parameters of the engine's "iCom" module. The engine
// keeps its queue under one process-wide mutex that the audio thread takes
// too; the editor holds it only while it copies the queued texts out, and
// parses and delivers them after letting it go, so that an engine post
// never waits for editor work and a handler may send messages itself.
// Every text is cut to its field: 8 addressees and a subject of 31
// characters, a body of 1023, whatever arrives.
#include "ZT_View/Interface/ZT_View_Interface.h"

#include "ZT_View/ControlBase/ZT_GuiObject.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_InterComObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>

namespace {

// The record's long name compared with `key` cut at its first '/'.
bool longNameIs(const ZT_parameterModuleInfo& m, const char* key) {
    const char* slash = std::strchr(key, '/');
    const size_t n = slash != nullptr ? static_cast<size_t>(slash - key) : std::strlen(key);
    return n < sizeof m.longName && strnlen(m.longName, sizeof m.longName) == n &&
           std::memcmp(m.longName, key, n) == 0;
}

// The short name of a member of a meta triple, as the parameter manager
// names them: "M", `kind` ('T' the target, 'L' and 'R' its range limits),
// meta + 1 and slot + 1. The engine has at most 8 meta parameters and the
// editor connects at most kMaxMetaTargets slots; a number of three digits
// makes a name no parameter has (false).
bool metaMemberName(char (&name)[8], char kind, int32_t meta, int32_t slot) {
    if (meta < 0 || meta > 98 || slot < 0 || slot > 98) return false;
    std::snprintf(name, sizeof name, "M%c%d%d", kind, meta + 1, slot + 1);
    return true;
}

uint32_t valueBits(const void* value) {
    uint32_t bits = 0;
    if (value != nullptr) std::memcpy(&bits, value, sizeof bits);
    return bits;
}

// One parsed message: every field ends in a zero inside its size.
struct ParsedMessage {
    char addressees[ZT_View_Interface::kMaxAddressees][ZT_View_Interface::kMessageFieldSize] = {};
    int32_t count = 0;
    char subject[ZT_View_Interface::kMessageFieldSize] = {};
    char body[ZT_View_Interface::kMessageSize] = {};
};

void appendTo(char* field, size_t size, size_t& length, char c) {
    if (length + 1 < size) field[length++] = c;
    field[length] = '\0';
}

// Characters go to the body until an escape switches: "\@" opens the
// addressee list (a comma starts the next name), "\#" the subject, "\+"
// the body; any other backslash is copied. At most 1024 characters are
// read; a ninth addressee and every character past a field's room are
// dropped.
ParsedMessage parseMessage(const char* text) {
    ParsedMessage m;
    enum { kBody, kAddressees, kSubject } part = kBody;
    size_t bodyLength = 0, subjectLength = 0, nameLength = 0;
    bool dropName = false;
    for (int32_t i = 0; i < ZT_View_Interface::kMessageSize && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < ZT_View_Interface::kMessageSize) {
            const char next = text[i + 1];
            if (next == '@') {
                part = kAddressees;
                m.count = 1;
                nameLength = 0;
                dropName = false;
                m.addressees[0][0] = '\0';
                ++i;
                continue;
            }
            if (next == '#' || next == '+') {
                part = next == '#' ? kSubject : kBody;
                ++i;
                continue;
            }
        }
        switch (part) {
            case kAddressees:
                if (c == ',') {
                    if (m.count < ZT_View_Interface::kMaxAddressees) {
                        m.addressees[m.count++][0] = '\0';
                        nameLength = 0;
                    } else {
                        dropName = true;
                    }
                } else if (!dropName) {
                    appendTo(m.addressees[m.count - 1], sizeof m.addressees[0], nameLength, c);
                }
                break;
            case kSubject:
                appendTo(m.subject, sizeof m.subject, subjectLength, c);
                break;
            case kBody:
                appendTo(m.body, sizeof m.body, bodyLength, c);
                break;
        }
    }
    return m;
}

}  // namespace

// --- Modules ---

ZT_parameterModuleInfo* ZT_View_Interface::findModuleByLongName(const char* key) {
    if (key == nullptr || m_modules == nullptr) return nullptr;
    for (int32_t i = 0; i < m_numModules; ++i)
        if (longNameIs(m_modules[i], key)) return &m_modules[i];
    return nullptr;
}

void ZT_View_Interface::setModuleInUse(const char* shortName, bool inUse) {
    if (ZT_parameterModuleInfo* m = findModule(shortName))
        m->moduleFlags = inUse ? (m->moduleFlags | 0x100) : (m->moduleFlags & ~0x100);
}

void ZT_View_Interface::setModuleInUseByLongName(const char* longName, bool inUse) {
    if (ZT_parameterModuleInfo* m = findModuleByLongName(longName))
        m->moduleFlags = inUse ? (m->moduleFlags | 0x100) : (m->moduleFlags & ~0x100);
}

bool ZT_View_Interface::isModuleInUse(const char* shortName) {
    const ZT_parameterModuleInfo* m = findModule(shortName);
    return m != nullptr && (m->moduleFlags & 0x100) != 0;
}

void ZT_View_Interface::setSelectedModule(const char* moduleName, uint64_t value) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (moduleName == nullptr) {
        m_selectedModuleName.clear();
        m_selectedModuleValue = 0;
        return;
    }
    const ZT_parameterModuleInfo* m = findModuleByLongName(moduleName);
    m_selectedModuleValue = value;
    if (m == nullptr) {
        m_selectedModuleName.clear();
        return;
    }
    const char* slash = std::strchr(moduleName, '/');
    const std::string cut = slash != nullptr ? std::string(moduleName, slash) : moduleName;
    ZT_STD::printv("module selected: %s as %s", moduleName, cut.c_str());
    m_selectedModuleName = cut;
    m_selectedModuleId = m->moduleIndex;
}

// --- Meta parameters ---

int32_t ZT_View_Interface::getNumMetaParameters() {
    m_metaCursor = 0;
    return m_numMetaParameters;
}

const char* ZT_View_Interface::getNextMetaParameterName() {
    const int32_t n = getNumParameters();
    for (int32_t round = 0; round < n; ++round) {
        m_metaCursor = (m_metaCursor + 1) % n;
        const ZT_parameter* p = getParamInfo(m_metaCursor, false);
        if (p != nullptr && (p->type & 0xFF) == k_xyAxis) return p->longName;
    }
    return "NoMeta";
}

int32_t ZT_View_Interface::getMetaTarget(int32_t meta, int32_t slot) {
    char name[8];
    ZT_parameter* p =
        metaMemberName(name, 'T', meta, slot) ? findParameter("PCore", name) : nullptr;
    if (p == nullptr) return -1;
    return static_cast<int32_t>(getParameterValue(p->ParamID, false));
}

void ZT_View_Interface::setMetaTarget(int32_t meta, int32_t parameter, int32_t slot) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (slot == -1 && parameter >= 1 && parameter <= 65534) {
        int32_t lowestFree = -1;
        for (int32_t t = m_numMetaTargets - 1; t >= 0; --t) {
            const int32_t held = getMetaTarget(meta, t);
            if (held == parameter) {
                parameter = -1;
                slot = t;
                lowestFree = -1;
                break;
            }
            if (held == -1) lowestFree = t;
        }
        if (slot == -1) slot = lowestFree;
    }
    char name[8];
    if (!metaMemberName(name, 'T', meta, slot)) return;
    ZT_parameter* mt = findParameter("PCore", name);
    metaMemberName(name, 'L', meta, slot);
    ZT_parameter* ml = findParameter("PCore", name);
    metaMemberName(name, 'R', meta, slot);
    ZT_parameter* mr = findParameter("PCore", name);
    if (mt == nullptr) return;
    if (parameter == 65535) parameter = -1;
    float value = static_cast<float>(parameter);
    view_setParameter(mt->ParamID, &value);

    ZT_parameter* target = parameter >= 0 ? getParamInfo(parameter, false) : nullptr;
    if (m_viewMan != nullptr)
        if (ZT_displayInfo* info = m_viewMan->getDisplayInfo(0)) {
            info->object = findModule("PCore");
            std::snprintf(info->name, sizeof info->name, "%s", mt->longName);
            if (parameter >= 0)
                std::snprintf(info->value, sizeof info->value, "%s -> %s", mt->longName,
                              target != nullptr ? target->longName : "");
            else
                std::snprintf(info->value, sizeof info->value, "%s unassigned", mt->longName);
            m_viewMan->displayInfoChanged(0, true);
        }
    float lo = -100.0f, hi = 100.0f, v = 0.0f;
    if (target != nullptr) {
        lo = target->minValue;
        hi = target->maxValue;
        v = getParameterValue(target->ParamID, false);
    }
    const float span = hi - lo;
    if (ml != nullptr) {
        ml->minValue = -span;
        ml->maxValue = span;
        ml->defaultValue = 0.0f;
        float limit = hi - v;
        view_setParameter(ml->ParamID, &limit);
    }
    if (mr != nullptr) {
        mr->minValue = -span;
        mr->maxValue = span;
        mr->defaultValue = 0.0f;
        float limit = lo - v;
        view_setParameter(mr->ParamID, &limit);
    }
}

void ZT_View_Interface::lockParameter(ZT_parameter* record, bool lock) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (record == nullptr) return;
    const bool locked = (record->flags & ZT_ParamFlag_Locked) != 0;
    if (locked == lock) return;
    record->flags = lock ? (record->flags | ZT_ParamFlag_Locked)
                         : (record->flags & ~uint32_t{ZT_ParamFlag_Locked});
    char body[16];
    std::snprintf(body, sizeof body, "%d", record->ParamID);
    sendInterComMessage("PCore,GC1", lock ? "lock Parameter" : "unlock Parameter", body);
}

// --- Modulation sources ---

std::unique_ptr<char[]> ZT_View_Interface::createValueStringList(ZT_parameter* record) {
    if (record == nullptr) return nullptr;
    const int32_t n = static_cast<int32_t>(
        static_cast<float>(static_cast<int32_t>(record->maxValue)) - record->minValue + 1.0f);
    const int32_t count = n > 0 ? n : 0;
    auto list = std::make_unique<char[]>(static_cast<size_t>(count) * kModulatorNameSize +
                                         kModulatorNameSize);
    ZT_View_Interface* provider = m_viewMan != nullptr && m_viewMan->getViewInterface() != nullptr
                                      ? m_viewMan->getViewInterface()
                                      : this;
    for (int32_t k = 0; k < count; ++k) {
        float value = record->minValue + static_cast<float>(k);
        provider->getParameterValue(record->ParamID, &value, &list[static_cast<size_t>(k) * 32],
                                    kModulatorNameSize);
    }
    list[static_cast<size_t>(count) * kModulatorNameSize] = '\0';
    return list;
}

void ZT_View_Interface::createModulatorList(ZT_parameter* selector) {
    if (selector == nullptr) return;
    m_numModSources = static_cast<int32_t>(selector->maxValue) + 1;
    if (m_modulatorList != nullptr)
        ZT_STD::printv(
            "Warning: ZT_View_Interface::createModulatorList probably called multiple times ( "
            "ModSourceString != nullptr )");
    m_modulatorList = createValueStringList(selector);
}

const char* ZT_View_Interface::getModulatorList(int32_t* count) {
    if (count != nullptr) *count = m_numModSources;
    return m_modulatorList.get();
}

bool ZT_View_Interface::isModulationParameter(const ZT_parameter* record) {
    if (record == nullptr) return false;
    if ((record->type == k_integer && (record->flags & ZT_ParamFlag_ModSource) != 0) ||
        (record->flags & ZT_ParamFlag_ModDisplay) != 0)
        return true;
    return (m_modUsage1Id >= 0 && record->ParamID == m_modUsage1Id) ||
           (m_modUsage2Id >= 0 && record->ParamID == m_modUsage2Id);
}

void ZT_View_Interface::updateModulatorUsage(bool all) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (m_modules == nullptr || m_numModules == 0 || m_modulatorList == nullptr) return;
    const uint32_t mask1 =
        m_modUsage1Id >= 1 ? valueBits(getParameterValue(m_modUsage1Id)) : 0xFFFFFFFFu;
    const uint32_t mask2 =
        m_modUsage2Id >= 1 ? valueBits(getParameterValue(m_modUsage2Id)) : 0xFFFFFFFFu;
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    auto report = [&](int32_t source, bool inUse) {
        char* entry = &m_modulatorList[static_cast<size_t>(source) * kModulatorNameSize];
        setModuleInUseByLongName(entry, inUse);
        if (root != nullptr)
            root->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ModulatorUsage, inUse ? 1 : 0,
                              entry);
    };
    const int32_t first = std::min(m_numModSources - 1, 23);
    for (int32_t k = 1; k <= first; ++k) {
        const uint32_t bit = 1u << (k - 1);
        if (all || ((mask1 ^ m_lastModUsage1) & bit) != 0) report(k, (mask1 & bit) != 0);
    }
    const int32_t second = std::min(m_numModSources - 24, 23);
    for (int32_t j = 0; j < second; ++j) {
        const uint32_t bit = 1u << j;
        if (all || ((mask2 ^ m_lastModUsage2) & bit) != 0) report(24 + j, (mask2 & bit) != 0);
    }
    m_lastModUsage1 = mask1;
    m_lastModUsage2 = mask2;
}

ZT_View_Modulation::Interface& ZT_View_Interface::getModulationInterface() {
    ZT_AssertOwnerThread(m_ownerThread);
    if (m_modulationInterface.has_value()) return *m_modulationInterface;
    ZT_View_Modulation::Interface description;
    description.owner = this;
    static const std::regex kMatrixName("MM[\\d]+");
    const int32_t modules = getNumModules();
    for (int32_t i = 0; i < modules; ++i) {
        const ZT_parameterModuleInfo* m = getModuleInfo(i);
        if (m == nullptr) continue;
        const std::string name(m->shortName, strnlen(m->shortName, sizeof m->shortName));
        if (!std::regex_match(name, kMatrixName)) continue;
        int32_t destinations = 0;
        for (;; ++destinations) {
            char dest[16];
            std::snprintf(dest, sizeof dest, "Dest%d", destinations + 1);
            if (findParameter(name.c_str(), dest) == nullptr) break;
        }
        if (findParameter(name.c_str(), "Source") != nullptr &&
            findParameter(name.c_str(), "Via") != nullptr && destinations > 0)
            description.matrices.push_back({this, name, destinations});
    }
    m_modulationInterface = std::move(description);
    return *m_modulationInterface;
}

// --- Inter-object messages ---

void ZT_View_Interface::sendInterComMessage(const char* addressees, const char* subject,
                                            const char* body) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (addressees == nullptr) addressees = "";
    if (subject == nullptr) subject = "";
    if (body == nullptr) body = "";
    ZT_parameter* message = findParameter("iCom", "iMSG");
    if (std::strlen(subject) > 32) {
        ZT_STD::printv(
            "this subject string will explode in your face (32 chars max). will return instead.. "
            "it's for your own good. trust me.");
        return;
    }
    if (std::strlen(addressees) > 32) {
        ZT_STD::printv(
            "this addressee string will explode in your face (32 chars max). will return "
            "instead.. it's for your own good. trust me.");
        return;
    }
    if (message == nullptr) {
        ZT_STD::printv("CAN'T FIND iCom:iMSG");
        return;
    }
    char text[kMessageSize] = {};
    std::snprintf(text, sizeof text, "\\@%s\\#%s\\+%s", addressees, subject, body);
    view_setParameter(message->ParamID, text);
}

void ZT_View_Interface::processInterComMessages() {
    ZT_AssertOwnerThread(m_ownerThread);
    // Nothing posted since the last look (an idle editor): no lock, no
    // look-up, no read.
    const uint64_t posted = ZT_InterComObject::postedCount();
    if (posted == m_messagesSeen) return;
    m_messagesSeen = posted;
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> lock(ZT_InterComObject::queueMutex());
        ZT_parameter* queued = findParameter("iCom", "MSGqd");
        if (queued == nullptr) {
            ZT_STD::printv("can't find InterCom message queue parameter");
            return;
        }
        const void* count = getParameterValue(queued->ParamID);
        if (count == nullptr) {
            ZT_STD::printv("can't get InterCom message queue value");
            return;
        }
        float n = 0.0f;
        std::memcpy(&n, count, sizeof n);
        const int32_t messages = static_cast<int32_t>(n);
        for (int32_t i = 0; i < messages; ++i) {
            ZT_parameter* transmit = findParameter("iCom", "iMSGt");
            if (transmit == nullptr) {
                ZT_STD::printv("CAN'T FIND iCom:iMSG");
                break;
            }
            const auto* text = static_cast<const char*>(getParameterValue(transmit->ParamID));
            if (text == nullptr) break;
            texts.emplace_back(text, strnlen(text, kMessageSize));
        }
    }
    for (const std::string& text : texts) {
        const ParsedMessage m = parseMessage(text.c_str());
        m_messageSubject = m.subject;
        m_messageBody = m.body;
        uint32_t mask = 0;
        bool toViewMan = false;
        for (int32_t a = 0; a < m.count; ++a) {
            mask |= ZT_InterComObject::typeBitOf(m.addressees[a]);
            toViewMan = toViewMan || std::strcmp(m.addressees[a], "ViewMan") == 0;
        }
        if (mask != 0 && m_viewMan != nullptr) {
            if (toViewMan)
                m_viewMan->receiveCom(m.subject, m.body);
            else
                m_viewMan->sendMessage(mask, ZT_ViewMessage_InterCom, 0, nullptr);
        }
        for (int32_t a = 0; a < m.count && m_viewMan != nullptr; ++a) {
            if (ZT_InterComObject::typeBitOf(m.addressees[a]) != 0) continue;
            if (auto* object = dynamic_cast<ZT_GuiObject*>(
                    ZT_ViewMan::findViewNode(m_viewMan->getRootControl(), m.addressees[a])))
                object->receiveCom(m.subject, m.body);
        }
        m_messageSubject = nullptr;
        m_messageBody = nullptr;
    }
}
