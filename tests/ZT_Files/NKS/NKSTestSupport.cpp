#include "NKSTestSupport.h"

#include "ZT_Files/NKS/MsgPackForms.h"

#include <cstdio>

namespace NKSTest {

namespace {

void appendLittleEndian32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::string hex(const std::string& data) {
    std::string out;
    char piece[4];
    for (unsigned char c : data) {
        std::snprintf(piece, sizeof piece, out.empty() ? "%02x" : " %02x", c);
        out += piece;
    }
    return out;
}

std::string hexLines(const std::string& data) {
    std::string out;
    for (size_t at = 0; at < data.size(); at += 16) out += hex(data.substr(at, 16)) + "\n";
    return out;
}

std::string versioned(uint32_t version, const std::string& payload) {
    std::string out;
    appendLittleEndian32(out, version);
    return out + payload;
}

std::string riffFile(const std::string& form, const std::vector<RiffChunk>& chunks,
                     std::optional<uint32_t> declaredRiffSize) {
    std::string body = form;
    for (const RiffChunk& chunk : chunks) {
        body += chunk.id;
        appendLittleEndian32(body,
                             chunk.declaredSize.value_or(static_cast<uint32_t>(chunk.body.size())));
        body += chunk.body;
        if (chunk.body.size() % 2 == 1) body.push_back('\0');
    }
    std::string out = "RIFF";
    appendLittleEndian32(out, declaredRiffSize.value_or(static_cast<uint32_t>(body.size())));
    return out + body;
}

std::string soundInfoMap() {
    using namespace MsgPackForms;
    std::string m;
    packMapHeader(m, 4);
    packString(m, "name");
    packString(m, "Init");
    packString(m, "vendor");
    packString(m, "Vorn");
    packString(m, "deviceType");
    packString(m, "INST");
    packString(m, "bankchain");
    packArrayHeader(m, 1);
    packString(m, "Pulsemire");
    return m;
}

std::string controllerMap() {
    using namespace MsgPackForms;
    std::string m;
    packMapHeader(m, 1);
    packString(m, "ni8");
    packArrayHeader(m, 1);
    packArrayHeader(m, 1);
    packMapHeader(m, 2);
    packString(m, "id");
    packInt(m, 3);
    packString(m, "name");
    packString(m, "Cutoff");
    return m;
}

std::string pluginInfoMap() {
    using namespace MsgPackForms;
    std::string m;
    packMapHeader(m, 1);
    packString(m, "VST.magic");
    packInt(m, 0x506d6972);
    return m;
}

std::vector<RiffChunk> validChunks(const std::string& state) {
    return {{"NISI", versioned(1, soundInfoMap())},
            {"NICA", versioned(1, controllerMap())},
            {"PLID", versioned(1, pluginInfoMap())},
            {"PCHK", versioned(1, state)}};
}

void fillExample(NKS_Data& data) {
    namespace SI = NKS_Key::SoundInfo;
    namespace PA = NKS_Key::ParameterAssignment;
    data.setSoundInfoValue(&SI::name, "Glass Pad");
    data.setSoundInfoValue(&SI::author, "M. Example");
    data.setSoundInfoValue(&SI::vendor, "Vorn");
    data.setSoundInfoValue(&SI::deviceType, "INST");
    data.setSoundInfoValue(&SI::comment, std::string(40, 'c'));  // a 16-bit length string
    data.setSoundInfoValue(&SI::uuid, "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    data.addBankChainEntry("Pulsemire");
    data.addBankChainEntry("Factory");
    data.addType("Synth Pad", "Basic");
    data.addType("Soundscapes");
    data.addMode("Analog");
    data.addMode("Evolving");

    ControllerAssignmentChunk& nica = data.controllerAssignments;
    nica.pages.emplace_back(ControllerAssignmentChunk::slotsPerPage);
    nica.pages[0][0].setIntValue(&PA::id, 200);
    nica.pages[0][0].setStringValue(&PA::name, "Cutoff");
    nica.pages[0][0].setStringValue(&PA::section, "Filter");
    nica.pages[0][0].setBoolValue(&PA::autoname, false);
    nica.pages[0][0].setBoolValue(&PA::vflag, true);
    nica.pages[0][1].setIntValue(&PA::id, 70000);
    nica.pages[0][1].setStringValue(&PA::name, "Resonance");

    data.pluginInfo.setIntValue(&NKS_Key::PluginInfo::vstMagic, -200);
    const std::string state = "#pgm=Glass Pad\nodd-length state";
    data.setPluginState(state.data(), state.size());
}

void unpack(MsgPackChunk& chunk, const std::string& data) {
    chunk.unpack(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

std::string s(const std::string& text) {
    std::string out;
    MsgPackForms::packString(out, text);
    return out;
}

}  // namespace NKSTest
