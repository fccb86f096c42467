// Writing the default patch from the values the product ships with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_DefaultPatch.h"
#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ParaMan.h"

namespace {

// The values, module by module, as "short=value" pairs; every parameter
// not listed keeps its default. The patch revision ("Rev") is the writer's.
struct ModuleValues {
    const char* module;
    const char* values;
};

const ModuleValues kValues[] = {
    {"main", "CcOp=100"},
    {"PCore",
     "SBase=4 Swing=0 STrig=1 PSong=0 GScale=0 ChLay=0 SurrO=1 LED=0 PAGE=0 PagesOn=0 UI_op=0"},
    {"VCC",
     "Voices=4 Voicing=1 Mode=0 PortaM=0 Porta=0 Porta2=0 PRange=100 PB=2 PBD=2 Drft=1 MTunS=0 "
     "Trsp=-12 FTun=0 Vc1=0 Vc2=0 Vc3=0 Vc4=0 Vc5=0 Vc6=0 Vc7=0 Vc8=0 Prior=0 MuCore=0 "
     "ContEn=0 RNote=0 RVel=0"},
    {"ENV1",
     "Atk=1 Dec=50 Sus=100 FR=0 Rel=15 Vel=0 RMod=0 RMSrc=0 LMod=0 LMSrc=0 Snappy=0 FRRng=100 "
     "Attr=0 Lag=0 Trig=0"},
    {"ENV2",
     "Atk=1 Dec=50 Sus=50 FR=0 Rel=20 Vel=0 RMod=0 RMSrc=0 LMod=0 LMSrc=0 Snappy=0 FRRng=100 "
     "Attr=0 Lag=0 Trig=0"},
    {"LFO1", "Sync=-2 Trig=1 Sym=50 Phse=0 Dly=0 DMS1=1 DMD1=0 Rate=2.5 FMS1=0 FMD1=0"},
    {"MMap1", "Mode=3 MSrc=0 Num=17"},
    {"PhsIV",
     "VtoD=0 Qtz1=1 Qtz1S=0 OutSrc1=8 OutSrc2=0 CVSrc1=0 CVSrc2=0 FiltLk=0 FiltSat=0 Qly=1 "
     "InvSrc1=0 InvSrc2=0 RecSrc1=0 RecSrc2=0 FiltHP=2 FiltPr=0 FTTmp=100 SHSrc1=0 SHTrg1=0 "
     "Map1=0 Map2=0 Map3=0 Map4=0 Out1B=0 Out2B=0"},
    {"Osc1",
     "TMode=0 Tune=0 FineTy=0 Fine=0 Phase=0 Reset=1 PMSrc=0 PMDpt=0 PMRes=2 FMSrc=0 FMDpt=0 "
     "FMRes=2 Vol=50 VMSc=0 VMDpt=0 PDWv1=0 PDWv2=0 PDVal=100 PDSrc=0 PDDpt=0 FType=0 FVal=0 "
     "FSrc=0 FDpt=0"},
    {"Osc2",
     "TMode=0 Tune=0 FineTy=0 Fine=0 Phase=0 Reset=1 PMSrc=0 PMDpt=0 PMRes=2 FMSrc=0 FMDpt=0 "
     "FMRes=2 Vol=50 VMSc=0 VMDpt=0 PDWv1=0 PDWv2=0 PDVal=0 PDSrc=0 PDDpt=0 FType=0 FVal=0 "
     "FSrc=0 FDpt=0"},
    {"Multi1", "In1A=0 In1B=0 InRM=0 In2A=0 In2B=0 Gain12=100 Gain34=100"},
    {"Multi2", "In1A=0 In1B=0 InRM=0 In2A=0 In2B=0 Gain12=100 Gain34=100"},
    {"Filt1",
     "FMSrc=0 FBSrc=0 FMDpt=0 Cutoff=150 FMSrc1=0 FMDpt1=0 FMSrc2=0 FMDpt2=0 KeyFol=0 Res=0 "
     "ResSrc=0 ResDpt=0"},
    {"Lag1", "Input=0 Input2=0 Attack=0 Release=0"},
    {"VCA1", "Vol=30 VCA=1 ModSrc=0 PanSrc=0 PanDpt=0 AttS=1"},
    {"VCA2", "Vol=30 VCA=1 ModSrc=0 PanSrc=0 PanDpt=0"},
    {"Seq1", "Time=0 Div=1 gate=2 Mul1=1 Mul2=1 Mul3=1 Mul4=1 SnMo=0 SnMS=0 SnMD=0"},
    {"Scope1", "Mode=0 frq=-4 scl=1 Inp=0 cs1=0 cs2=0 pc=0 Mod=0"},
    {"Delay1", "LDel=3 CDel=4 RDel=4.1 SVol=20 CVol=10 FeedB=35 HP=25 LP=75 Dry=100 Wow=50"},
};

// The colour map of the default sound's one cable (Osc1 into the first
// output): the id of that selector's socket and the colour it shows in the
// first editor of a process. Stored, the cable looks the same in every
// editor: one with no stored colour takes the next of a colour counter
// that every editor of the process shares, so it changed with each editor
// a host had opened before. No cable hangs from another: the sequence text
// stays empty.
constexpr const char kDefaultCableColours[] = "3Jh>5";

// The module set's modulation sources and amplitude sources, by number.
const char* const kSources[] = {"none",      "ModWhl",   "PitchW",     "Breath",    "Xpress",
                                "Gate",      "Velocity", "Pressure",   "KeyFollow", "KeyFollow2",
                                "Alternate", "Random",   "StackVoice", "Env1",      "Env2",
                                "Env3",      "Env4",     "LFO1 Tri",   "LFO1 Sqr",  "LFO1 Rnd",
                                "LFO2 Tri",  "LFO2 Sqr", "LFO2 Rnd",   "Ramp1",     "Ramp2",
                                "MMap1",     "MMap2",    "CV1",        "CV2"};
const char* const kAmplitudeSources[] = {"Gate", "Env1", "Env2", "Env3", "Env4"};
constexpr int32_t kSourceCount = int32_t(sizeof kSources / sizeof kSources[0]);
constexpr int32_t kAmplitudeCount = int32_t(sizeof kAmplitudeSources / sizeof kAmplitudeSources[0]);

}  // namespace

std::vector<Pulsemire::DefaultValue> Pulsemire::defaultPatchValues() {
    std::vector<DefaultValue> out;
    for (const ModuleValues& m : kValues) {
        std::istringstream pairs(m.values);
        std::string pair;
        while (pairs >> pair) {
            const size_t eq = pair.find('=');
            out.push_back(
                {m.module, pair.substr(0, eq), std::strtof(pair.c_str() + eq + 1, nullptr)});
        }
    }
    // The sequencer's 8 lanes of 16 steps.
    for (int lane = 1; lane <= 8; ++lane) {
        for (int step = 1; step <= 16; ++step) {
            char name[16];
            std::snprintf(name, sizeof name, "V%d_%d", lane, step);
            out.push_back({"Seq1", name, 0.0f});
        }
    }
    return out;
}

namespace {

// The product's engine without its default patch: the text to write is
// the values above on top of the defaults.
class PlainEngine : public Pulsemire_AudioMan {
public:
    PlainEngine() : Pulsemire_AudioMan(kProductID) {}
    void reloadState() override {}
};

struct Writer {
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    PlainEngine engine;
    Writer() { engine.setRunLoop(&loop); }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The name of this engine's source `value` of a selector (amplitude
// sources through the subset list), or null.
const char* ourSource(PlainEngine& e, const ZT_parameter& r, int32_t value) {
    const ZT_ParaMan* core = e.getParaMan();
    const bool subset = (r.flags & ZT_ParamFlag_SubsetSource) != 0;
    const ZT_ModSourceInfo* list = subset ? core->getSubsetList() : core->getSourceList();
    const int32_t count = subset ? core->getValueTable()->subsetCount : core->getSourceCount();
    return value >= 0 && value < count ? list[value].name : nullptr;
}

}  // namespace

namespace Pulsemire {

std::string writeDefaultPatch(std::vector<std::string>* missing,
                              std::vector<std::string>* problems) {
    Writer w;
    PlainEngine& e = w.engine;
    e.engage();
    for (const DefaultValue& v : defaultPatchValues()) {
        ZT_parameter* r = e.findModuleInfo(v.module.c_str())
                              ? e.findParameter(v.module.c_str(), v.parameter.c_str())
                              : nullptr;
        if (!r) {
            if (missing) missing->push_back(v.module + ":" + v.parameter);
            continue;
        }
        e.setParameterValue(r->ParamID, false, v.value);
    }
    if (ZT_parameter* map = e.findParameter("PhsIV", "Cmap"))
        e.setParameterValueComplex(map->ParamID, kDefaultCableColours,
                                   int32_t(sizeof kDefaultCableColours));
    else if (missing)
        missing->push_back("PhsIV:Cmap");
    int32_t length = 0;
    const char* state = e.getStateInfo(&length, 0, nullptr);
    std::string written = state ? std::string(state, size_t(length)) : std::string();
    // The state ends in zero bytes (two after a data section); they follow
    // the last line unchanged.
    const size_t textEnd = written.find_last_not_of('\0') + 1;
    const std::string zeros = written.substr(textEnd);
    written.resize(textEnd);

    std::string out, module;
    bool inBinary = false;
    for (const std::string& line : lines(written)) {
        if (inBinary) {
            out += line + "\n";
            continue;
        }
        if (line.rfind("#ZT=", 0) == 0) {
            out += "#ZT=Velmora\n";
        } else if (line.rfind("#Vers=", 0) == 0) {
            // The module set's patch format version, as its patches carry it.
            out += "#Vers=10006\n";
        } else if (line.rfind("#nm=", 0) == 0) {
            out += "#nm=" + std::to_string(kSourceCount) + "\n";
            for (const char* name : kSources) out += std::string("#ms=") + name + "\n";
        } else if (line.rfind("#nv=", 0) == 0) {
            out += "#nv=" + std::to_string(kAmplitudeCount) + "\n";
            for (const char* name : kAmplitudeSources) out += std::string("#mv=") + name + "\n";
        } else if (line.rfind("#ms=", 0) == 0 || line.rfind("#mv=", 0) == 0) {
            // replaced above
        } else {
            if (line.rfind("#cm=", 0) == 0) module = line.substr(4);
            if (line.rfind("// Section for ugly compressed binary Data", 0) == 0) inBinary = true;
            const size_t eq = line.find('=');
            if (!inBinary && !module.empty() && line[0] != '#' && eq != std::string::npos) {
                const std::string name = line.substr(0, eq);
                const ZT_parameter* r = e.findParameter(module.c_str(), name.c_str());
                if (r && (r->flags & ZT_ParamFlag_ModSource)) {
                    const int32_t value = std::atoi(line.c_str() + eq + 1);
                    const bool subset = (r->flags & ZT_ParamFlag_SubsetSource) != 0;
                    const char* ours = ourSource(e, *r, value);
                    const int32_t count = subset ? kAmplitudeCount : kSourceCount;
                    const char* theirs = value >= 0 && value < count
                                             ? (subset ? kAmplitudeSources[value] : kSources[value])
                                             : nullptr;
                    if (!ours || !theirs || std::strcmp(ours, theirs) != 0) {
                        if (problems) {
                            problems->push_back(module + ":" + line + " names " +
                                                (ours ? ours : "nothing") + " here but " +
                                                (theirs ? theirs : "nothing") + " in the patch");
                        }
                    }
                }
            }
            out += line + "\n";
        }
    }
    if (!written.empty() && written.back() != '\n') out.pop_back();
    return out + zeros;
}

std::string defaultPatchSource(const std::string& text) {
    // Trailing zero bytes are written as escapes, so that the source stays
    // a text file.
    const size_t textEnd = text.find_last_not_of('\0') + 1;
    std::string zeros;
    for (size_t i = textEnd; i < text.size(); ++i) zeros += "\\0";
    return "// The built-in default patch (Instrument/Pulsemire_DefaultPatch.h), written by\n"
           "// pulsemire-default-patch from the values the product ships with. Do not\n"
           "// edit: run the program again when modules or values change.\n"
           "#include \"Instrument/Pulsemire_DefaultPatch.h\"\n"
           "\n"
           "namespace Pulsemire {\n"
           "\n"
           "// clang-format off\n"
           "const char kDefaultPatch[] = R\"PULSEMIRE_PATCH(" +
           text.substr(0, textEnd) + ")PULSEMIRE_PATCH\" \"" + zeros +
           "\";\n"
           "// clang-format on\n"
           "const int32_t kDefaultPatchLength = int32_t(sizeof kDefaultPatch) - 1;\n"
           "\n"
           "}  // namespace Pulsemire\n";
}

}  // namespace Pulsemire
