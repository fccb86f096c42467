// The product's audio manager: identity, module tree and parameter set-up.
//
// configureProduct works on the parameter manager's records after they are
// collected and before the published numbers are given: what it hides, what
// it keeps from MIDI learn and the ranges it pins land in the records the
// editor, the hosts and the patch reader see.
#include "Instrument/Pulsemire_AudioMan.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_DefaultPatch.h"
#include "Instrument/Pulsemire_ModulationMenu.h"
#include "Instrument/Tova_Delay.h"
#include "Instrument/Velmora_ADSR.h"
#include "Instrument/Velmora_Filter.h"
#include "Instrument/Velmora_Lag.h"
#include "Instrument/Velmora_ModOsc.h"
#include "Instrument/Velmora_Multiple.h"
#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_Sequencer.h"
#include "ObjectLibrary/ModMapper.h"
#include "ObjectLibrary/ZT_Lfo.h"
#include "ObjectLibrary/ZT_MathWindows.h"
#include "ObjectLibrary/ZT_Oscilloscope.h"
#include "ObjectLibrary/ZT_SimpleVoiceMixer.h"
#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

char g_versionText[16];

// ---- the product's set-up tables

enum class Op { Hide, HideFromLearn, PresetOnly, Automatable };
struct Setup {
    Op op;
    const char* module;
    const char* parameter;
};

// In this order; a missing record is logged and the next one follows.
const Setup kSetup[] = {
    {Op::Hide, "VCC", "Voicing"},
    {Op::Hide, "VCC", "Vc1"},
    {Op::Hide, "VCC", "Vc2"},
    {Op::Hide, "VCC", "Vc3"},
    {Op::Hide, "VCC", "Vc4"},
    {Op::Hide, "VCC", "Vc5"},
    {Op::Hide, "VCC", "Vc6"},
    {Op::Hide, "VCC", "Vc7"},
    {Op::Hide, "VCC", "Vc8"},
    {Op::HideFromLearn, "VCC", "ContEn"},
    {Op::HideFromLearn, "VCC", "MTunS"},
    {Op::PresetOnly, "VCC", "QtzKeys"},
    {Op::Hide, "VCA1", "Pan"},
    {Op::Hide, "VCA2", "Pan"},
    {Op::Hide, "VCA1", "ModDpt"},
    {Op::Hide, "VCA2", "ModDpt"},
    {Op::HideFromLearn, "VCA1", "ModSrc"},
    {Op::HideFromLearn, "VCA2", "ModSrc"},
    {Op::Hide, "VCA2", "AttS"},
    {Op::Hide, "ENV1", "CRate"},
    {Op::Hide, "ENV1", "FRRng"},
    {Op::Hide, "ENV2", "CRate"},
    {Op::Hide, "ENV2", "FRRng"},
    {Op::HideFromLearn, "ENV1", "Attr"},
    {Op::HideFromLearn, "ENV1", "Lag"},
    {Op::HideFromLearn, "ENV2", "Attr"},
    {Op::HideFromLearn, "ENV2", "Lag"},
    {Op::Hide, "Filt1", "DCBlk"},
    {Op::Hide, "Delay1", "Difus"},
    {Op::Hide, "PhsIV", "FiltLk"},
    {Op::HideFromLearn, "PhsIV", "FiltHP"},
    {Op::HideFromLearn, "PhsIV", "FiltPr"},
    {Op::HideFromLearn, "PhsIV", "FiltSat"},
    {Op::HideFromLearn, "PhsIV", "InvSrc2"},
    {Op::HideFromLearn, "PhsIV", "RecSrc2"},
    {Op::HideFromLearn, "PhsIV", "FTTmp"},
    {Op::Automatable, "Multi1", "In1A"},
    {Op::Automatable, "Multi1", "In1B"},
    {Op::Automatable, "Multi1", "InRM"},
    {Op::Automatable, "Multi1", "In2A"},
    {Op::Automatable, "Multi1", "In2B"},
    {Op::Automatable, "Multi2", "In1A"},
    {Op::Automatable, "Multi2", "In1B"},
    {Op::Automatable, "Multi2", "InRM"},
    {Op::Automatable, "Multi2", "In2A"},
    {Op::Automatable, "Multi2", "In2B"},
    {Op::HideFromLearn, "PCore", "SBase"},
    {Op::HideFromLearn, "PCore", "Swing"},
    {Op::HideFromLearn, "Scope1", "cs1"},
    {Op::HideFromLearn, "Scope1", "cs2"},
    {Op::HideFromLearn, "Scope1", "frq"},
    {Op::HideFromLearn, "Scope1", "Inp"},
    {Op::HideFromLearn, "Scope1", "Mod"},
    {Op::HideFromLearn, "Scope1", "Mode"},
    {Op::HideFromLearn, "Scope1", "pc"},
    {Op::HideFromLearn, "Scope1", "scl"},
    {Op::PresetOnly, "LFO1", "Swing"},
};

// Record changes, each needing the one before: the first missing record
// ends the list.
enum class Change { Default, Maximum, Pin, LongName };
struct RecordChange {
    const char* module;
    const char* parameter;
    Change change;
    float value;         // Default, Maximum
    const char* source;  // Pin, Maximum: the value is this source's number
    const char* missing;
};

const RecordChange kChanges[] = {
    {"VCC", "Voices", Change::Default, 2, nullptr, "Couldn't find param object"},
    {"VCC", "MuCore", Change::Maximum, 0, nullptr, "Couldn't find param object"},
    {"PhsIV", "StkSrc", Change::Pin, 0, "StackVoice", "Couldn't find RandSrc object"},
    {"PhsIV", "AltSrc", Change::Pin, 0, "Alternate", "Couldn't find RandSrc object"},
    {"PhsIV", "RandSrc", Change::Pin, 0, "Random", "Couldn't find RandSrc object"},
    {"PhsIV", "MM1Src", Change::Pin, 0, "MMap1", "Couldn't find MapSrc object1"},
    {"VCA1", "PanDpt", Change::LongName, 0, nullptr, "Couldn't find MapSrc objectj"},
    {"VCA2", "PanDpt", Change::LongName, 0, nullptr, "Couldn't find MapSrc objectk"},
    {"LFO1", "DMS1", Change::Maximum, 0, "CV2", "ALERT! Couldn't find MapSrc object5"},
    {"LFO1", "FMS1", Change::Maximum, 0, "CV2", "ALERT! Couldn't find MapSrc object7"},
    {"LFO1", "DMD1", Change::Default, 0, nullptr, "ALERT! Couldn't find MapSrc object7"},
    {"MMap1", "MSrc", Change::Maximum, 0, "CV2", "ALERT! Couldn't find MapSrc object9"},
    {"ENV1", "RMSrc", Change::Maximum, 0, "CV2", "ALERT! Couldn't find MapSrc objectb"},
    {"ENV2", "RMSrc", Change::Maximum, 0, "CV2", "ALERT! Couldn't find MapSrc objectc"},
    {"ENV1", "LMSrc", Change::Maximum, 0, "CV2", "ALERT! Couldn't find MapSrc objectf"},
    {"ENV2", "LMSrc", Change::Maximum, 0, "CV2", "ALERT! Couldn't find MapSrc objectg"},
};

}  // namespace

// ---------------------------------------------------------------- object

Pulsemire_AudioMan::Pulsemire_AudioMan(int32_t pluginID) : ZT_AudioMan(nullptr, 10) {
    // The window check and the modulation menu are static data of the
    // libraries below; referring to them keeps them in every program built
    // on the product (a static library's unreferenced members are dropped,
    // and their load-time work with them).
    static const ZT_math::WindowCheck* volatile windowCheck = ZT_math::kWindowChecks;
    static const ZT_NamedValueList* volatile menu = &Pulsemire::modulationMenu();
    static const ZT_NamedValueList* volatile sources = &Pulsemire::sourceMenu();
    (void)windowCheck;
    (void)menu;
    (void)sources;

    setPluginID(pluginID);
    ZT_ProcessDescription* d = getProcessDescription();
    ZT_STD::copyName(d->main, "Pulsemire");
    ZT_STD::copyName(d->manufacturer, "Vorn");
    if (!isProduct()) return;
    std::snprintf(g_versionText, sizeof g_versionText, "%d.%d.%d", kMajor, kMinor, kPatch);
    char name[32];
    std::snprintf(name, sizeof name, "Pulsemire %s", g_versionText);
    ZT_STD::copyName(d->name, name);
    ZT_STD::copyName(d->sub, "Pulsemire");
    d->editorEnabled = 0;
    d->Version = uint32_t(kMajor << 16 | kMinor << 8 | kPatch);
}

Pulsemire_AudioMan::~Pulsemire_AudioMan() = default;

const char* Pulsemire_AudioMan::versionText() {
    return g_versionText;
}

// ---------------------------------------------------------------- modules

void Pulsemire_AudioMan::createModules() {
    ZT_AssertNotInRender();
    if (!isProduct()) return;

    // 1. The voice circuit: 8 voices, 2 channels, the standard set-up, the
    // voice counts 2, 3, 4, 5, 6 and 8. Its microtuning client registers
    // with the master library when one was found.
    auto* vcc = new ZT_VoiceCircuit(this, "VCC: VoiceCircuit", 2);
    vcc->useStandardConfiguration();
    vcc->useAlternativeVoiceList(true);
    createMainLoop(vcc);

    // 2, 3. The envelopes, with the trigger list they choose from.
    static const ZT_ValueName kTriggers[5] = {"Gate", "Loop", "LFO1", "ModSeq1", "ModSeq2"};
    for (const char* name : {"ENV1: Env1", "ENV2: Env2"}) {
        auto* env = new Velmora_ADSR(this, name);
        vcc->add(env);
        env->setForceActive(true);
        env->setTriggerSources(kTriggers, 5);
    }

    // 4. The LFO: extended, four outputs, per-value process, fade-in by the
    // square of its level over 2.5 x Delay seconds.
    auto* lfo = new ZT_Lfo(this, "LFO1: LFO1", true, true);
    vcc->add(lfo);
    lfo->setProcessMode(1);
    lfo->setForceActive(true);
    lfo->setDepthCurve(1);
    lfo->setFadeTimeScale(2.5f);

    // 5. The mapper and its tap maps (its builder thread starts here).
    auto* mapper = new ZT_ModMapper(this, "MMap1: MMap1");
    vcc->add(mapper);
    mapper->setForceActive(true);
    mapper->allocateTapMaps();

    // 6, 7. The voice engine reads the mapper's tables and renders each
    // voice into bus channels 2 and 3, which the voice mixers read and clear
    // while they add the voice into 0 and 1.
    auto* engine = new Velmora_Osc(this, "PhsIV: Pulsemire", mapper->getTapMaps());
    engine->setChannelOffsets(0, 2);
    vcc->add(engine);
    engine->add(new Velmora_ModOsc(this, "Osc1: Oscillator1", engine, 0));
    engine->add(new Velmora_ModOsc(this, "Osc2: Oscillator2", engine, 1));
    engine->add(new Velmora_Multiple<Velmora_OscParams>(this, "Multi1: Multiple1", engine, 0));
    engine->add(new Velmora_Multiple<Velmora_OscParams>(this, "Multi2: Multiple2", engine, 1));
    engine->add(new Velmora_Filter<Velmora_OscParams>(this, "Filt1: Filter1", engine, 0));
    engine->add(new Velmora_Lag(this, "Lag1: Lag1", engine, 0));

    // 8. The voice mixers: mono, the pan depth as the pan control, VCA2
    // reading the slot after VCA1's and following its start mode.
    auto* vca1 = new ZT_SimpleVoiceMixer(this, "VCA1: VoiceMix1", 1);
    auto* vca2 = new ZT_SimpleVoiceMixer(this, "VCA2: VoiceMix2", 1);
    for (ZT_SimpleVoiceMixer* vca : {vca1, vca2}) {
        vca->setPanDepthAsPan(true);
        vca->setChannelOffsets(2, 0);
    }
    vca2->setPartner(1, vca1);
    vcc->add(vca1);
    vcc->add(vca2);

    // 9. The sequencer's parameters, on the main loop, owned by the engine.
    createMainLoop(new Velmora_Sequencer(this, "Seq1: Sequencer1", engine, 0));

    // 10.
    createMainLoop(new ZT_Oscilloscope(this, "Scope1: Scope1"));

    // 11.
    createMainLoop(new Tova_Delay(this, "Delay1: Delay"));
}

void Pulsemire_AudioMan::configureProduct() {
    ZT_AssertNotInRender();
    if (!isProduct()) return;
    for (const Setup& s : kSetup) {
        switch (s.op) {
            case Op::Hide:
                hideParameter(s.module, s.parameter);
                break;
            case Op::HideFromLearn:
                hideParameterFromMIDILearn(s.module, s.parameter);
                break;
            case Op::PresetOnly:
                makeParameterPresetOnly(s.module, s.parameter);
                break;
            case Op::Automatable:
                makeAutomatable(s.module, s.parameter, 0);
                break;
        }
    }
    for (const RecordChange& c : kChanges) {
        ZT_parameter* r = findParameter(c.module, c.parameter);
        if (!r) {
            ZT_STD::printv("%s", c.missing);
            return;
        }
        const float number = c.source ? float(getModSourceIndex(c.source)) : c.value;
        switch (c.change) {
            case Change::Default:
                r->defaultValue = number;
                break;
            case Change::Maximum:
                r->maxValue = number;
                break;
            case Change::Pin:
                r->minValue = r->maxValue = r->defaultValue = number;
                break;
            case Change::LongName:
                ZT_copyTextField(r->longName, sizeof r->longName, "Pan/Mod");
                break;
        }
    }
}

// ---------------------------------------------------------------- default patch

void Pulsemire_AudioMan::reloadState() {
    ZT_AssertNotInRender();
    if (!isProduct()) return;
    setStateInfo(Pulsemire::kDefaultPatch, Pulsemire::kDefaultPatchLength, 0);
}

void Pulsemire_AudioMan::loadPreferences() {
    ZT_AudioMan::loadPreferences();
    reloadState();
}

// ---------------------------------------------------------------- controller pages

void Pulsemire_AudioMan::getControllerLayout(int32_t, int32_t slotsPerPage,
                                             std::vector<ZT_ControllerLayoutPage>& pages) {
    ZT_AssertNotInRender();
    pages.clear();
    if (!isProduct()) return;
    // An NKS page has eight places; a caller asking for more would make
    // pages the controller-assignment chunk refuses.
    const size_t slots = size_t(slotsPerPage < 1 || slotsPerPage > 8 ? 8 : slotsPerPage);
    const auto text = [](const char* field, size_t size) {
        return std::string(field, strnlen(field, size));
    };

    // Each module's published parameters, in published order.
    const int32_t modules = getNumModules();
    std::vector<std::vector<ZT_ControllerLayoutParameter>> places(
        size_t(modules > 0 ? modules : 0));
    const int32_t published = getNumParameters(true);
    for (int32_t p = 0; p < published; ++p) {
        const ZT_parameter* r = getParamInfo(p, true);
        if (!r || r->moduleIndex < 0 || r->moduleIndex >= modules) continue;
        places[size_t(r->moduleIndex)].emplace_back(text(r->longName, sizeof r->longName), p);
    }

    for (int32_t m = 0; m < modules; ++m) {
        const ZT_parameterModuleInfo* module = getModuleInfo(m);
        const std::vector<ZT_ControllerLayoutParameter>& list = places[size_t(m)];
        if (!module || list.empty()) continue;
        const std::string name = text(module->longName, sizeof module->longName);
        for (size_t first = 0; first < list.size(); first += slots) {
            ZT_ControllerLayoutPage page;
            page.name = first == 0 ? name : name + " " + std::to_string(first / slots + 1);
            page.sections.emplace_back(
                name, std::vector<ZT_ControllerLayoutParameter>(
                          list.begin() + std::ptrdiff_t(first),
                          list.begin() + std::ptrdiff_t(std::min(first + slots, list.size()))));
            pages.push_back(std::move(page));
        }
    }
}
