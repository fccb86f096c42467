/*
 * Keeps an editor's modules, parameters, values and port connections in memory, and logs the
 * editor's calls as text lines that tests can count. A parameter's index is its position both in
 * the parameter table and in the value table, so the two must grow together. addParameter fills
 * them, connect binds control ports to an index, and the two set-parameter calls pass a value on
 * to the ports bound there. Tests prepare values with setValue, which neither logs nor notifies,
 * and then read back the log, the values or the ports.
 */
#include "tests/support/FakeViewInterface.h"

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ZT_Test {

namespace {

// The attribute lets the compiler check each caller's arguments against its format string; it sits
// on a separate declaration because GCC does not accept it there on a definition.
std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* format, ...) {
    // vsnprintf cuts the text at 255 characters plus the terminator, so a logged line with long
    // names can end early.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

// Does not look for an existing module of that name; addParameter searches first and comes here
// only when it finds none.
int32_t FakeViewInterface::addModule(const char* shortName) {
    ZT_parameterModuleInfo info = {};
    std::snprintf(info.shortName, sizeof info.shortName, "%s", shortName);
    // Taken before the push, so the index equals the position the record is about to get;
    // getModuleInfo and findParameter rely on that.
    info.moduleIndex = static_cast<int32_t>(m_modules.size());
    info.moduleFlags = -1;
    m_modules.push_back(info);
    return info.moduleIndex;
}

// The pointer stays valid when modules are added later, because a deque does not move its elements
// when it grows at the end.
ZT_parameterModuleInfo* FakeViewInterface::findModule(const char* shortName) {
    if (shortName == nullptr) return nullptr;
    for (ZT_parameterModuleInfo& m : m_modules)
        if (std::strncmp(m.shortName, shortName, sizeof m.shortName) == 0) return &m;
    return nullptr;
}

int32_t FakeViewInterface::addParameter(const char* module, const char* shortName, int32_t type,
                                        float min, float max, float value, uint32_t flags) {
    int32_t moduleIndex = -1;
    for (const ZT_parameterModuleInfo& m : m_modules)
        if (std::strcmp(m.shortName, module) == 0) moduleIndex = m.moduleIndex;
    if (moduleIndex < 0) moduleIndex = addModule(module);
    ZT_parameter p = {};
    // Must be read before the push: with 5 parameters present the new one gets 5, which is also
    // the slot its value takes in m_values below.
    p.ParamID = static_cast<int32_t>(m_parameters.size());
    std::snprintf(p.shortName, sizeof p.shortName, "%s", shortName);
    std::snprintf(p.longName, sizeof p.longName, "%s %s", module, shortName);
    p.type = type;
    p.minValue = min;
    p.maxValue = max;
    p.defaultValue = value;
    p.skew = 0.5f;
    p.flags = flags;
    p.moduleIndex = moduleIndex;
    p.publishedIndex = -1;
    m_parameters.push_back(p);
    const bool complex = (type & 0xFF) == k_complex;
    // At least four bytes even for a complex parameter with a smaller maximum, since setValue and
    // value copy a float's size without checking. A maximum of 96 gives 96 bytes, a plain float
    // gives 4.
    m_values.emplace_back(std::max<size_t>(sizeof(float), complex ? static_cast<size_t>(max) : 0),
                          0);
    // A complex block stays zeroed; its `value` argument goes into defaultValue only.
    if (!complex) std::memcpy(m_values.back().data(), &value, sizeof value);
    return p.ParamID;
}

// Bypasses the log and the bound controls, so a test can set a starting value unnoticed. An index
// outside the table, negative ones included, makes at() throw.
void FakeViewInterface::setValue(int32_t index, float value) {
    std::memcpy(m_values.at(static_cast<size_t>(index)).data(), &value, sizeof value);
}

// Appends without replacing: if an index is named twice, the earlier list wins for every value it
// covers.
void FakeViewInterface::setValueNames(int32_t index, std::vector<std::string> names) {
    m_valueNames.emplace_back(index, std::move(names));
}

void FakeViewInterface::getParameterValue(int32_t index, void* value, char* text, size_t size) {
    const ZT_parameter* p = getParamInfo(index, false);
    for (const auto& [named, names] : m_valueNames) {
        if (named != index || p == nullptr || text == nullptr || size == 0) continue;
        float v = 0.0f;
        // A null `value` asks for the text of the stored value, otherwise the text of the value
        // passed in.
        std::memcpy(&v, value != nullptr ? value : getParameterValue(index), sizeof v);
        // Position in the list, counted from the minimum and rounded: with minimum 0 a value of
        // 1.2 gives 1, the second name. A position outside the list falls through to the base's
        // text.
        const long k = std::lround(v - p->minValue);
        if (k >= 0 && static_cast<size_t>(k) < names.size()) {
            std::snprintf(text, size, "%s", names[static_cast<size_t>(k)].c_str());
            return;
        }
    }
    ZT_View_Interface::getParameterValue(index, value, text, size);
}

float FakeViewInterface::value(int32_t index) {
    float v = 0;
    std::memcpy(&v, m_values.at(static_cast<size_t>(index)).data(), sizeof v);
    return v;
}

// A plain prefix match, so "connect 3" also counts "connect 30 1"; end the prefix with a space to
// pin down an index.
int32_t FakeViewInterface::count(const std::string& prefix) const {
    return static_cast<int32_t>(std::count_if(
        calls.begin(), calls.end(),
        [&](const std::string& c) { return c.compare(0, prefix.size(), prefix) == 0; }));
}

ZT_parameter* FakeViewInterface::getParamInfo(int32_t index, bool) {
    return index >= 0 && index < getNumParameters() ? &m_parameters[static_cast<size_t>(index)]
                                                    : nullptr;
}

ZT_parameterModuleInfo* FakeViewInterface::getModuleInfo(int32_t index) {
    return index >= 0 && index < getNumModules() ? &m_modules[static_cast<size_t>(index)] : nullptr;
}

void FakeViewInterface::initialize(ZT_ViewMan* viewMan) {
    ZT_View_Interface::initialize(viewMan);
    calls.push_back("initialize");
}

void FakeViewInterface::setSize(int32_t width, int32_t height) {
    calls.push_back(line("setSize %d %d", width, height));
}

ZT_parameter* FakeViewInterface::findParameter(const char* moduleName, const char* parameterName) {
    for (ZT_parameter& p : m_parameters)
        if (std::strcmp(m_modules[static_cast<size_t>(p.moduleIndex)].shortName, moduleName) == 0 &&
            std::strcmp(p.shortName, parameterName) == 0)
            return &p;
    return nullptr;
}

// Hands out the live storage, not a copy. Writing through it changes the value with no log line
// and no update of controls, which is how addEQAndXYParameters fills its "Menu" records.
void* FakeViewInterface::getParameterValue(int32_t index) {
    return index >= 0 && index < getNumParameters() ? m_values[static_cast<size_t>(index)].data()
                                                    : nullptr;
}

// A null value or an unknown index returns before the log, so a rejected call leaves no trace in
// `calls`.
void FakeViewInterface::view_setParameter(int32_t index, void* value) {
    if (value == nullptr || index < 0 || index >= getNumParameters()) return;
    // Logs the first four bytes as a float with two decimals, for complex parameters too, where
    // the number says little about the block.
    calls.push_back(
        line("view_setParameter %d %.2f", index, static_cast<double>(*static_cast<float*>(value))));
    std::vector<uint8_t>& stored = m_values[static_cast<size_t>(index)];
    // For a complex parameter the whole stored block is copied, so `value` must point to at least
    // that many bytes; other types copy one float.
    std::memcpy(stored.data(), value,
                (m_parameters[static_cast<size_t>(index)].type & 0xFF) == k_complex
                    ? stored.size()
                    : sizeof(float));
    // As every format does: the parameter's bound controls show the value.
    for (auto& [parameter, port] : m_connections)
        if (parameter == index && port->owner != nullptr)
            port->owner->setParameterValue(port->descriptor->portId, stored.data());
}

// Shows the value on the bound controls but does not store it, so value() still returns the old
// one. Controls must not call connect from setParameterValue here, as that alters the list being
// walked.
void FakeViewInterface::extern_setParameter(int32_t index, void* value, bool published) {
    calls.push_back(line("extern_setParameter %d", index));
    for (auto& [parameter, port] : m_connections)
        if (parameter == index && port->owner != nullptr)
            port->owner->setParameterValue(port->descriptor->portId, value);
}

bool FakeViewInterface::connect(ZT_ViewControl_PortInstance* port, int32_t index,
                                bool connectFlag) {
    // Logged before the outcome is known, so a refused connection is counted as well.
    calls.push_back(line("connect %d %d", index, connectFlag ? 1 : 0));
    // Dropping the port's earlier entry first keeps each port on one parameter at most, and a port
    // reconnected to the same index does not count against the limit below.
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                       [port](const auto& c) { return c.second == port; }),
                        m_connections.end());
    if (!connectFlag) return true;
    // A parameter takes eight ports. The ninth gets false and ends up unbound, even if it was
    // connected elsewhere before the call.
    if (std::count_if(m_connections.begin(), m_connections.end(),
                      [index](const auto& c) { return c.first == index; }) >= 8)
        return false;
    m_connections.emplace_back(index, port);
    return true;
}

// Ports come in the order they were connected; a reconnected port moves to the end.
std::vector<ZT_ViewControl_PortInstance*> FakeViewInterface::portsOf(int32_t index) const {
    std::vector<ZT_ViewControl_PortInstance*> ports;
    for (const auto& [parameter, port] : m_connections)
        if (parameter == index) ports.push_back(port);
    return ports;
}

void FakeViewInterface::setParameterGesture(int32_t index, bool begin) {
    calls.push_back(line("setParameterGesture %d %d", index, begin ? 1 : 0));
}

void FakeViewInterface::updateModulatorUsage(bool all) {
    calls.push_back(line("updateModulatorUsage %d", all ? 1 : 0));
}

void FakeViewInterface::sendInterComMessage(const char* addressee, const char* subject,
                                            const char* body) {
    calls.push_back(line("sendInterComMessage %s %s", addressee, subject));
    // Kept apart from the log line, so it is not cut to that line's length; each message
    // overwrites the previous body, and null becomes empty.
    lastInterComBody = body != nullptr ? body : "";
}

ZT_View_PresetListModel* FakeViewInterface::findPresetListModel(const char* listName) {
    if (presetListModel != nullptr && listName != nullptr && std::strcmp(listName, "Presets") == 0)
        return presetListModel;
    return ZT_View_Interface::findPresetListModel(listName);
}

std::vector<uint8_t> FakeViewInterface::getStateInfo(const char* moduleName) {
    // With keepsState the same bytes are returned whatever module is asked for.
    return keepsState ? state : ZT_View_Interface::getStateInfo(moduleName);
}

void FakeViewInterface::nativePresetChanged(const char* name) {
    calls.push_back(line("nativePresetChanged %s", name != nullptr ? name : ""));
}

void FakeViewInterface::setStateInfo(const void* data, int32_t size, const char* moduleName,
                                     int32_t) {
    // Null or empty data leaves the previous state in place, though the call is still logged with
    // the size given. The bytes are kept whether or not keepsState is set.
    if (data != nullptr && size > 0)
        state.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    calls.push_back(line("setStateInfo %d %s", size, moduleName != nullptr ? moduleName : ""));
}

void FakeViewInterface::addModulePresetList(const char* listName, const char* moduleName,
                                            int32_t kind, int32_t number) {
    calls.push_back(line("addModulePresetList %s %s %d %d", listName, moduleName, kind, number));
}

}  // namespace ZT_Test
