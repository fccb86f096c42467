// The product's audio manager: identity for its own id and any other, the
// module tree it builds, the records configureProduct adjusts, the tuning
// reference of the voice circuit, stacked voices, and the modulation menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_DefaultPatch.h"
#include "Instrument/Pulsemire_ModulationMenu.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/TestSupport.h"

namespace {

using Product = ZT_Test::EngineDriver<Pulsemire_AudioMan>;

TEST(PulsemireAudioMan, TheProductIdNamesTheProduct) {
    Product p(Pulsemire_AudioMan::kProductID);
    const ZT_ProcessDescription* d = p.audioMan.getProcessDescription();
    EXPECT_EQ(Pulsemire_AudioMan::kProductID, ZT_fourCC("VrPm"));
    EXPECT_STREQ(d->name, "Pulsemire 1.0.2");
    EXPECT_STREQ(d->sub, "Pulsemire");
    EXPECT_STREQ(d->main, "Pulsemire");
    EXPECT_STREQ(d->manufacturer, "Vorn");
    EXPECT_EQ(d->Version, 0x10002u);
    EXPECT_EQ(d->editorEnabled, 0);
    EXPECT_STREQ(Pulsemire_AudioMan::versionText(), "1.0.2");
}

TEST(PulsemireAudioMan, AnyOtherIdIsABareEngine) {
    Product p(ZT_fourCC("Xxxx"));
    const ZT_ProcessDescription* d = p.audioMan.getProcessDescription();
    EXPECT_STREQ(d->name, "ZT_Plugin");
    EXPECT_STREQ(d->sub, "ZT_Plugin");
    EXPECT_STREQ(d->main, "Pulsemire");
    EXPECT_STREQ(d->manufacturer, "Vorn");
    EXPECT_EQ(d->Version, 0u);
    EXPECT_EQ(d->editorEnabled, 1);
    p.engage();
    EXPECT_EQ(p.audioMan.findModule("VCC"), nullptr);
    // The main loop, the parameter manager and iCom only.
    EXPECT_EQ(p.audioMan.getNumModules(), 3);
}

TEST(PulsemireAudioMan, BuildsItsTreeAndAdjustsItsRecords) {
    ZT_Test::LogCapture log;
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    Pulsemire_AudioMan& am = p.audioMan;
    auto* vcc = dynamic_cast<ZT_VoiceCircuit*>(am.findModule("VCC"));
    ASSERT_NE(vcc, nullptr);
    EXPECT_EQ(vcc->parentObject(), static_cast<ZT_AudioObject*>(am.getMainLoop()));
    EXPECT_EQ(vcc->getFirstModSource(), 5);
    EXPECT_NE(am.findModule("Scope1"), nullptr);

    const ZT_parameter* voices = am.findParameter("VCC", "Voices");
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(voices->defaultValue, 2.0f) << "four voices";
    EXPECT_EQ(am.getParameterValue(voices->ParamID, false), 4.0f) << "the default patch's six";
    EXPECT_EQ(am.findParameter("VCC", "MuCore")->maxValue, 0.0f);
    const uint32_t hidden = am.findParameter("VCC", "Voicing")->flags;
    EXPECT_EQ(hidden & (0x100 | 0x1000000 | 0x4 | 0x8), 0x100u | 0x1000000u);
    EXPECT_EQ(am.findParameter("VCC", "Vc8")->flags & 0x100, 0x100u);
    EXPECT_EQ(am.findParameter("VCC", "ContEn")->flags & (0x1000000 | 0x8), 0x1000000u);
    const uint32_t presetOnly = am.findParameter("VCC", "QtzKeys")->flags;
    EXPECT_EQ(presetOnly & (0x1000000 | 0x10000000 | 0x4), 0x1000000u | 0x10000000u);
    EXPECT_EQ(am.findParameter("Scope1", "frq")->flags & 0x1000000, 0x1000000u);
    EXPECT_EQ(am.findParameter("PCore", "Swing")->flags & 0x1000000, 0x1000000u);
    // Every record the set-up changes exists.
    EXPECT_EQ(log.text().find("Couldn't find"), std::string::npos);
    // Only the delay is not built yet.
    const std::string text = log.text();
    for (size_t at = text.find("couldn't"); at != std::string::npos;
         at = text.find("couldn't", at + 1)) {
        EXPECT_EQ(text.compare(text.find(' ', at + 9) + 1, 6, "Delay1"), 0) << text.substr(at, 40);
    }
    const ZT_parameter* stack = am.findParameter("PhsIV", "StkSrc");
    EXPECT_EQ(stack->minValue, 12.0f);
    EXPECT_EQ(stack->maxValue, 12.0f);
    EXPECT_EQ(am.findParameter("PhsIV", "MM1Src")->defaultValue, 19.0f);
    EXPECT_STREQ(am.findParameter("VCA1", "PanDpt")->longName, "Pan/Mod");
    EXPECT_EQ(am.findParameter("ENV1", "RMSrc")->maxValue, 21.0f);
    EXPECT_EQ(am.findParameter("LFO1", "DMD1")->defaultValue, 0.0f);
}

// What hosts see: every published parameter in published order with its
// id, module, names, type and range. Engine features a product does not ask
// for (XY axes, matrix slots) add nothing to it. Regenerate with
// ZT_UPDATE_GOLDENS=1 when the product's parameters change on purpose.
TEST(PulsemireAudioMan, ThePublishedParameterListIsWhatHostsKnow) {
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    Pulsemire_AudioMan& am = p.audioMan;
    std::string list;
    char line[256];
    for (int32_t k = 0; k < am.getNumParameters(true); ++k) {
        const ZT_parameter* r = am.getParamInfo(k, true);
        ASSERT_NE(r, nullptr) << k;
        const ZT_parameterModuleInfo* module = am.getModuleInfo(r->moduleIndex);
        std::snprintf(line, sizeof line, "%d %d %s:%s \"%s\" type %d %g..%g default %g\n", int(k),
                      int(r->ParamID), module ? module->shortName : "?", r->shortName, r->longName,
                      int(r->type), double(r->minValue), double(r->maxValue),
                      double(r->defaultValue));
        list += line;
    }
    EXPECT_TRUE(ZT_Test::matchesGolden("Instrument/goldens/published_parameters.txt", list));
}

// The NKS controller pages are the groups the VST3 front end shows as
// units: per module, its published parameters in published order, eight to
// a page, each page one section named after the module. Every published
// parameter has exactly one place, so a knob page never hides one.
TEST(PulsemireAudioMan, ItsControllerPagesAreItsModulesPublishedParameters) {
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    Pulsemire_AudioMan& am = p.audioMan;
    const auto moduleName = [&](int32_t module) {
        const ZT_parameterModuleInfo* m = am.getModuleInfo(module);
        return m ? std::string(m->longName, strnlen(m->longName, sizeof m->longName)) : "?";
    };

    for (const auto& [slots, expectedSlots] : {std::pair{8, 8}, {4, 4}, {0, 8}, {9, 8}}) {
        std::vector<ZT_ControllerLayoutPage> pages;
        pages.push_back({"stale", {}});
        am.getControllerLayout(5, slots, pages);
        ASSERT_FALSE(pages.empty()) << slots;
        std::vector<int32_t> placed(size_t(am.getNumParameters(true)), 0);
        int32_t lastModule = -1;
        int32_t pageOfModule = 0;
        for (const ZT_ControllerLayoutPage& page : pages) {
            ASSERT_EQ(page.sections.size(), 1u) << page.name;
            const ZT_ControllerLayoutPageSection& section = page.sections[0];
            ASSERT_FALSE(section.parameters.empty()) << page.name;
            EXPECT_LE(section.parameters.size(), size_t(expectedSlots)) << page.name;
            const ZT_parameter* first = am.getParamInfo(int32_t(section.parameters[0].value), true);
            ASSERT_NE(first, nullptr) << page.name;
            // Modules in module order, a module's pages together and numbered.
            EXPECT_GE(first->moduleIndex, lastModule) << page.name;
            pageOfModule = first->moduleIndex == lastModule ? pageOfModule + 1 : 1;
            lastModule = first->moduleIndex;
            EXPECT_EQ(section.name, moduleName(first->moduleIndex));
            EXPECT_EQ(page.name, pageOfModule == 1
                                     ? section.name
                                     : section.name + " " + std::to_string(pageOfModule));
            int64_t previous = -1;
            for (const ZT_ControllerLayoutParameter& place : section.parameters) {
                const ZT_parameter* r = am.getParamInfo(int32_t(place.value), true);
                ASSERT_NE(r, nullptr) << place.name;
                EXPECT_EQ(r->moduleIndex, first->moduleIndex) << place.name;
                EXPECT_EQ(place.name, r->longName);
                EXPECT_GT(place.value, previous) << place.name;
                previous = place.value;
                ++placed[size_t(place.value)];
            }
        }
        for (size_t k = 0; k < placed.size(); ++k) EXPECT_EQ(placed[k], 1) << "published " << k;
        if (slots == 8) {
            // The voice circuit's ten: eight, then two; the LFO's parameter
            // published in a later revision joins the LFO's last page.
            const auto named = [&](const char* name) {
                return std::find_if(
                    pages.begin(), pages.end(),
                    [&](const ZT_ControllerLayoutPage& pg) { return pg.name == name; });
            };
            ASSERT_NE(named("VoiceCircuit 2"), pages.end());
            EXPECT_EQ(named("VoiceCircuit")->sections[0].parameters.size(), 8u);
            EXPECT_EQ(named("VoiceCircuit 2")->sections[0].parameters[0].name, "Transpose");
            ASSERT_NE(named("LFO1 2"), pages.end());
            EXPECT_EQ(named("LFO1 2")->sections[0].parameters.back().name, "DepthMod Src1");
        }
    }

    // Any other id: no pages, whatever the list held.
    Product bare(ZT_fourCC("Xxxx"));
    bare.engage();
    std::vector<ZT_ControllerLayoutPage> none{{"stale", {}}};
    bare.audioMan.getControllerLayout(5, 8, none);
    EXPECT_TRUE(none.empty());
}

TEST(PulsemireAudioMan, TheVoiceCircuitRunsTheModulatorsTheEngineAndTheMixers) {
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    Pulsemire_AudioMan& am = p.audioMan;
    auto names = [](ZT_AudioObject* parent) {
        std::string out;
        for (ZT_AudioObject* c = parent->firstChildObject(); c; c = c->nextSiblingObject()) {
            out += std::string(out.empty() ? "" : " ") + c->getShortName();
        }
        return out;
    };
    EXPECT_EQ(names(am.findModule("VCC")), "ENV1 ENV2 LFO1 MMap1 PhsIV VCA1 VCA2");
    EXPECT_EQ(names(am.findModule("PhsIV")), "Osc1 Osc2 Multi1 Multi2 Filt1 Lag1");
    for (const char* name : {"Seq1", "Scope1", "ENV2", "Lag1"}) {
        EXPECT_NE(am.findModule(name), nullptr) << name;
    }
    EXPECT_EQ(am.getNumModSources(), 22);  // 21 sources and "none"
    EXPECT_EQ(am.findModule("LFO1")->getFirstModSource(), 15);
    EXPECT_EQ(am.findModule("MMap1")->getFirstModSource(), 19);
    EXPECT_EQ(am.findModule("PhsIV")->getFirstModSource(), 20);
}

TEST(PulsemireAudioMan, TheVoiceCircuitsTuningReferenceIsEqualTemperament) {
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    auto* vcc = dynamic_cast<ZT_VoiceCircuit*>(p.audioMan.findModule("VCC"));
    ASSERT_NE(vcc, nullptr);
    const ZT_MTSClient& tuning = vcc->getMicrotuning();
    EXPECT_EQ(tuning.referenceFrequency(69), 440.0);
    EXPECT_EQ(tuning.referenceFrequency(81), 880.0);
    EXPECT_NEAR(tuning.referenceFrequency(60), 261.63, 0.005);
    EXPECT_NEAR(tuning.referenceFrequency(0), 8.1758, 0.0001);
    EXPECT_NEAR(tuning.referenceFrequency(127), 12543.85, 0.01);
}

TEST(PulsemireAudioMan, PlaysANoteThroughTheVoiceCircuit) {
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    auto* vcc = dynamic_cast<ZT_VoiceCircuit*>(p.audioMan.findModule("VCC"));
    p.render(64);
    p.note(0, 60, 100);
    p.render(64);
    EXPECT_EQ(vcc->voice(0)->gate, 1);
    EXPECT_FLOAT_EQ(vcc->voice(0)->pitchA, 60.0f);
    EXPECT_EQ(vcc->getEffectiveVoiceCount(), 6);
}

// The default patch plays key 60 on channel 0; 0.5 s later comes a note
// off for key 60 on channel 1, on channel 0, or none. Only channel 0's own
// release ends the note: 2.5 s later the note held alone and the one
// "released" on channel 1 sound alike, and the released one has fallen
// far below them (measured over the next 0.1 s: -15 dBFS held, -62 dBFS
// released, and so the one released on channel 1 before the mend).
TEST(PulsemireAudioMan, ANoteOffOnAnotherChannelLeavesTheNoteSounding) {
    struct Tail {
        double decibels;
        int32_t gate;
    };
    auto play = [](int32_t releaseChannel) {
        Product p(Pulsemire_AudioMan::kProductID);
        p.engage();
        auto* vcc = dynamic_cast<ZT_VoiceCircuit*>(p.audioMan.findModule("VCC"));
        p.render(512, 4);
        p.note(0, 60, 100);
        p.render(512, 47);  // 0.5 s
        if (releaseChannel >= 0) p.note(releaseChannel, 60, 0);
        p.render(512, 235);  // 2.5 s: the delay's echoes of a release have faded
        float level = 0.0f;
        for (int32_t i = 0; i < 10; ++i) {
            p.render(512);
            level = std::max({level, ZT_Test::peak(p.left), ZT_Test::peak(p.right)});
        }
        return Tail{ZT_Test::decibels(std::max(level, 1e-9f)), vcc->voice(0)->gate};
    };
    const Tail held = play(-1);
    const Tail foreign = play(1);
    const Tail own = play(0);
    EXPECT_EQ(held.gate, 1);
    EXPECT_EQ(foreign.gate, 1);
    EXPECT_EQ(own.gate, 0);
    EXPECT_NEAR(foreign.decibels, held.decibels, 0.5);
    EXPECT_LT(own.decibels, held.decibels - 30.0);
}

// Voicing and the stack offsets are hidden in this product, so a patch text
// neither carries nor sets them: a patch asking for a stack of three plays
// one voice. Set on the circuit, the stack sounds whole: all three voices
// play through the engine and the mixers, and the offset voice's fundamental
// (a fifth above key 57's 110 Hz) rises from -52 dB to -23 dB (measured).
TEST(PulsemireAudioMan, APatchCannotSetTheHiddenStackButASetStackSoundsWhole) {
    struct Played {
        int32_t voices;
        double fifth;  // power at 164.8 Hz
    };
    auto play = [](Product& p) {
        auto* vcc = dynamic_cast<ZT_VoiceCircuit*>(p.audioMan.findModule("VCC"));
        p.render(64, 4);
        p.note(0, 57, 100);
        std::vector<float> out;
        for (int32_t i = 0; i < 400; ++i) {
            p.render(64);
            out.insert(out.end(), p.left.begin(), p.left.end());
        }
        int32_t voices = 0;
        for (int32_t v = 0; v < ZT_VOICES; ++v) voices += vcc->voice(v)->playing == 1;
        // 2.9 Hz bins over the settled part; the peak near the fifth.
        const std::vector<double> power = ZT_Test::powerSpectrum(out, 8192, 14);
        const int32_t bin = int32_t(164.81 * 16384.0 / 48000.0 + 0.5);
        double fifth = 0.0;
        for (int32_t k = bin - 2; k <= bin + 2; ++k) fifth = std::max(fifth, power[size_t(k)]);
        return Played{voices, fifth};
    };
    auto valueOf = [](Product& p, const char* name) {
        return p.audioMan.getParameterValue(p.audioMan.findParameter("VCC", name)->ParamID, false);
    };

    Product fromPatch(Pulsemire_AudioMan::kProductID);
    fromPatch.engage();
    std::string text = Pulsemire::kDefaultPatch;
    text.insert(text.find("#cm=VCC\n") + 8, "Voicing=3\nVc2=7\n");
    fromPatch.audioMan.setStateInfo(text.data(), int32_t(text.size()), 0);
    EXPECT_EQ(valueOf(fromPatch, "Voicing"), 1.0f);
    EXPECT_EQ(valueOf(fromPatch, "Vc2"), 0.0f);
    const Played single = play(fromPatch);

    Product set(Pulsemire_AudioMan::kProductID);
    set.engage();
    for (const auto& [name, value] : {std::pair{"Voicing", 3.0f}, {"Vc2", 7.0f}}) {
        set.audioMan.setParameterValue(set.audioMan.findParameter("VCC", name)->ParamID, false,
                                       value);
    }
    const Played stacked = play(set);

    EXPECT_EQ(single.voices, 1);
    EXPECT_EQ(stacked.voices, 3);
    EXPECT_GT(stacked.fifth, 100.0 * single.fifth) << "20 dB or more";
}

// Key 60 of channel 1 played as `velocities` (0 a note off), one event
// every 10 frames from frame 1024, in blocks of `block` frames at 48 kHz:
// the peak of both channels over the last 4,096 of 32,768 frames (0.6 s
// after the last event).
float restrikeTail(const std::vector<float>& velocities, int32_t block) {
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    constexpr int32_t kFrames = 32768, kFirst = 1024, kTail = kFrames - 4096;
    float tail = 0.0f;
    for (int32_t at = 0; at < kFrames; at += block) {
        for (size_t i = 0; i < velocities.size(); ++i) {
            const int32_t frame = kFirst + 10 * int32_t(i);
            if (frame >= at && frame < at + block) p.note(0, 60, velocities[i], frame - at);
        }
        p.render(block);
        for (int32_t i = std::max(0, kTail - at); i < block; ++i)
            tail = std::max({tail, std::fabs(p.left[size_t(i)]), std::fabs(p.right[size_t(i)])});
    }
    return tail;
}

// The duplicate-note rule of a block cancels a note sent twice, never the
// key's last state: a key whose last event is a note on sounds, one whose
// last is a note off is released, whether each event comes in a block of
// its own (1 frame) or all in one (64, 8,192). Before, "on, off, off, on"
// sounded at blocks of 1 frame and fell silent at 64 and 8,192: the rule
// removed its last note on.
TEST(PulsemireAudioMan, ANoteSentTwiceEndsAsItsLastEventSaysAtEveryBlockSize) {
    struct Case {
        const char* pattern;
        std::vector<float> velocities;
        bool sounds;
    };
    const Case cases[] = {
        {"on", {100}, true},
        {"on, off", {100, 0}, false},
        {"on, off, on, off", {100, 0, 90, 0}, false},
        {"on, off, off, on", {100, 0, 0, 90}, true},
        {"on, on, off, off", {100, 90, 0, 0}, false},
        {"on, off, on, off, on", {100, 0, 90, 0, 80}, true},
        {"on, off, off, on, off", {100, 0, 0, 90, 0}, false},
    };
    for (const Case& c : cases) {
        for (int32_t block : {1, 64, 8192}) {
            SCOPED_TRACE(std::string(c.pattern) + ", blocks of " + std::to_string(block));
            const float tail = restrikeTail(c.velocities, block);
            // A held note of the default patch: -14 dBFS; released: below
            // -70 dBFS by then (measured).
            if (c.sounds) {
                EXPECT_GT(tail, 0.05f);
            } else {
                EXPECT_LT(tail, 0.001f);
            }
        }
    }
}

TEST(PulsemireModulationMenu, LabelsTheSourcesTheirIdsCarry) {
    const ZT_NamedValueList* menu = findNamedValueList("ModulationMenu", "Pulsemire");
    ASSERT_EQ(menu, &Pulsemire::modulationMenu());
    // The source each label stands for, by the module set's names.
    const std::map<std::string, std::string> sourceOf = {{"none", "none"},
                                                         {"Envelope 1", "Env1"},
                                                         {"Envelope 2", "Env2"},
                                                         {"LFO Tri", "LFO1 Tri"},
                                                         {"LFO Square", "LFO1 Sqr"},
                                                         {"LFO Rnd", "LFO1 Rnd"},
                                                         {"LFO Sine", "LFO1 Sine"},
                                                         {"Mapper", "MMap1"},
                                                         {"Control A", "CtrlA"},
                                                         {"Control B", "CtrlB"},
                                                         {"Gate", "Gate"},
                                                         {"KeyFollow", "KeyFollow"},
                                                         {"KeyFollow2", "KeyFollow2"},
                                                         {"Mod Wheel", "ModWhl"},
                                                         {"Pitch Wheel", "PitchW"},
                                                         {"Pressure", "Pressure"},
                                                         {"Velocity", "Velocity"},
                                                         {"Alternate", "Alternate"},
                                                         {"Random", "Random"},
                                                         {"Constant", "StackVoice"},
                                                         {"CV1", "CV1"},
                                                         {"CV2", "CV2"}};
    // The module set's numbering.
    const char* const numbers[] = {"none",      "ModWhl",   "PitchW",     "CtrlA",     "CtrlB",
                                   "Gate",      "Velocity", "Pressure",   "KeyFollow", "KeyFollow2",
                                   "Alternate", "Random",   "StackVoice", "Env1",      "Env2",
                                   "LFO1 Tri",  "LFO1 Sqr", "LFO1 Rnd",   "LFO1 Sine", "MMap1",
                                   "CV1",       "CV2"};
    int32_t values = 0;
    for (int32_t i = 0; i < menu->getCount(); ++i) {
        const ZT_NamedValueEntry& e = menu->entry(i);
        if (e.id < 0) {
            EXPECT_TRUE(std::string(e.label) == "-" || i == menu->getCount() - 1) << i;
            continue;
        }
        ++values;
        ASSERT_LT(e.id, 22) << e.label;
        ASSERT_TRUE(sourceOf.count(e.label)) << e.label;
        EXPECT_EQ(sourceOf.at(e.label), numbers[e.id]) << e.label;
    }
    EXPECT_EQ(values, 22) << "every source once, and none";
    EXPECT_STREQ(menu->entry(menu->getCount() - 1).label, "");

    // Where the engine has the sources already, its names agree.
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    const ZT_ModSourceInfo* list = p.audioMan.getParaMan()->getSourceList();
    for (int32_t k = 0; k < p.audioMan.getNumModSources(); ++k) {
        EXPECT_STREQ(list[k].name, numbers[k]) << k;
    }
}

// The grouped menu of the voice engine's sources names every source the
// engine names (all but its "n/a" slots) once, under the engine's own name
// ("raw wave" shortened to "raw"), and every entry after the first sits
// under a heading.
TEST(PulsemireSourceMenu, NamesEveryEngineSourceOnceUnderAHeading) {
    const ZT_NamedValueList* menu = findNamedValueList("SourceMenu", "Pulsemire");
    ASSERT_EQ(menu, &Pulsemire::sourceMenu());
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    const int32_t mixerInput = p.audioMan.getParameterID("Multi1", "In1A");
    const ZT_ValueName* names = nullptr;
    const int32_t count = p.audioMan.getParameterValueStrings(mixerInput, names, false);
    ASSERT_EQ(count, 75);
    std::map<int32_t, std::string> listed;
    bool underHeading = false;
    for (int32_t i = 0; i + 1 < menu->getCount(); ++i) {
        const ZT_NamedValueEntry& e = menu->entry(i);
        if (e.id == -2) {
            underHeading = true;
            continue;
        }
        ASSERT_GE(e.id, 0) << e.label;
        ASSERT_LT(e.id, count) << e.label;
        EXPECT_TRUE(listed.emplace(e.id, e.label).second) << "twice: " << e.label;
        EXPECT_EQ(underHeading, e.id != 0) << e.label;
    }
    for (int32_t id = 0; id < count; ++id) {
        std::string name = names[id];
        const size_t raw = name.find(" raw wave");
        if (raw != std::string::npos) name = name.substr(0, raw) + " raw";
        if (name == "n/a")
            EXPECT_EQ(listed.count(id), 0u) << id;
        else
            EXPECT_EQ(listed[id], name) << id;
    }
    EXPECT_STREQ(menu->entry(menu->getCount() - 1).label, "");
}

TEST(NamedValueLists, AProductWithoutItsOwnListGetsTheCommonOne) {
    static const ZT_NamedValueEntry common[] = {{1, "one"}};
    static const ZT_NamedValueEntry own[] = {{2, "two"}};
    static const ZT_NamedValueList a("TestList", "", common, 1);
    static const ZT_NamedValueList b("TestList", "Other", own, 1);
    EXPECT_EQ(findNamedValueList("TestList", "Other"), &b);
    EXPECT_EQ(findNamedValueList("TestList", "Pulsemire"), &a);
    EXPECT_EQ(findNamedValueList("TestList", ""), &a);
    EXPECT_EQ(findNamedValueList("TestList", nullptr), &a);
    EXPECT_EQ(findNamedValueList("", "Other"), nullptr);
    EXPECT_EQ(findNamedValueList("Missing", "Other"), nullptr);
}

}  // namespace
