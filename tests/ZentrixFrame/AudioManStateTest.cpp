// The audio manager's operations for the front ends: preset names, the
// state cache and state loads, value texts, source names, parameter set-up,
// pages, MIDI learn, text messages and the published-parameter table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_CustomParams.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/PatchEngine.h"
#include "tests/support/TextChecks.h"

using namespace ZT_Test;

namespace {

void setPFile(PatchEngine& e, const char* text) {
    char block[64] = {};
    std::strncpy(block, text, sizeof block - 1);
    e.engine.audioMan.setParameterValueComplex(e.id("PCore", "PFile"), block, 64);
}

std::vector<std::pair<int32_t, int32_t>> g_calls;
void recordCallback(int32_t code, int32_t value, void*) {
    g_calls.emplace_back(code, value);
}

}  // namespace

TEST(AudioManState, PresetNames) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"Bright Pad.vpt", "Bright Pad"},
        {"", "initialize"},
        {".", "initialize"},
        {"..", "initialize"},
        {".a", "initialize"},
        {"..hidden", "initialize"},
        {".abc", ".abc"},
        {"Lead.fxp", "Lead"},
        {"Keys.VPT", "Keys.VPT"},
        {"x.nksf", "x"},
    };
    PatchEngine e;
    for (const auto& c : cases) {
        setPFile(e, c.file);
        char out[64];
        e.engine.audioMan.getPresetName(out, sizeof out);
        EXPECT_STREQ(out, c.name) << c.file;
    }
    char shortBuffer[5];
    setPFile(e, "Longer Name.vpt");
    e.engine.audioMan.getPresetName(shortBuffer, sizeof shortBuffer);
    EXPECT_STREQ(shortBuffer, "Long");

    e.engine.audioMan.setPresetName("Stored.aupreset");
    char out[64];
    e.engine.audioMan.getPresetName(out, sizeof out);
    EXPECT_STREQ(out, "Stored");
    EXPECT_STREQ(e.engine.core->getCoreStorage().patchFile, "Stored");

    char folder[4];
    const char folderText[] = "/presets/pads";
    e.engine.audioMan.setParameterValueComplex(e.id("PCore", "PFold"), folderText,
                                               int32_t(sizeof folderText));
    EXPECT_STREQ(e.engine.audioMan.getPresetFolder(folder, sizeof folder), "/presets/pads");
    EXPECT_STREQ(folder, "/pr");
}

TEST(AudioManState, StateCacheAndLoads) {
    PatchEngine e;
    LogCapture log;
    int32_t length = -1;
    EXPECT_EQ(e.engine.audioMan.fetchStateInfo(&length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(contains(log.text(), "stateInfoCache was empty during fetchStateInfo"));

    const int32_t prepared = e.engine.audioMan.prepareStateInfo(nullptr);
    EXPECT_GT(prepared, 0);
    e.engine.audioMan.prepareStateInfo(nullptr);
    EXPECT_TRUE(contains(log.text(), "stateInfoCachePhase not 0 during prepare"));
    const char* cached = e.engine.audioMan.fetchStateInfo(&length);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(length, prepared);
    EXPECT_EQ(std::strncmp(cached, "#ZT=", 4), 0);

    // A load mutes, and the next block resets and fades in.
    e.set("ENV1", "Step", 9);
    e.engine.audioMan.setStateInfo(cached, length, 0);
    EXPECT_EQ(e.value("ENV1", "Step"), 5.0f);
    EXPECT_EQ(e.engine.audioMan.getOutputFadeStage(), 1);

    // A text that is not terminated is read up to its length only.
    const std::string text = "#cm=ENV1\nStep=12\nStep=13";
    e.engine.audioMan.setStateInfo(text.data(), int32_t(text.size()) - 1, 0);
    EXPECT_EQ(e.value("ENV1", "Step"), 1.0f);
    e.engine.audioMan.setStateInfo(text.data(), -3, 0);
    EXPECT_TRUE(contains(log.text(), "setStateInfo refuses a state of length -3"));
}

// Values and states set from outside render move the count an editor
// watches; a value set to what it is does not.
TEST(AudioManState, SetsMoveTheEditorsChangeCount) {
    PatchEngine e;
    ZT_AudioMan& engine = e.engine.audioMan;
    const int32_t step = e.id("ENV1", "Step");
    ASSERT_GE(step, 0);
    uint64_t count = engine.getEditorChangeCount();
    engine.setParameterValue(step, false, e.value("ENV1", "Step"));
    EXPECT_EQ(engine.getEditorChangeCount(), count) << "the value it has";
    engine.setParameterValue(step, false, e.value("ENV1", "Step") + 1.0f);
    EXPECT_GT(engine.getEditorChangeCount(), count) << "a new value";
    count = engine.getEditorChangeCount();
    const std::string text = e.write();
    engine.setStateInfo(text.data(), int32_t(text.size()), 0);
    EXPECT_GT(engine.getEditorChangeCount(), count) << "a state";
}

TEST(AudioManState, ValueTextsAndSourceNames) {
    PatchEngine e;
    ZT_AudioMan& am = e.engine.audioMan;
    const int32_t mode = e.id("OSC1", "Mode");
    e.set("OSC1", "Mode", 2);
    EXPECT_EQ(am.getParameterText(mode, false), "Sine");
    EXPECT_EQ(am.getParameterText(e.id("OSC1", "Step"), false), "n/a");
    EXPECT_EQ(am.getValueForValueString(mode, "Noise", false), 3);
    LogCapture log;
    EXPECT_EQ(am.getValueForValueString(mode, "Pulse", false), 0);
    EXPECT_TRUE(contains(log.text(), "has no value Pulse"));

    const int32_t env3 = am.getModSourceIndex("Env3");
    EXPECT_GT(env3, 0);
    EXPECT_EQ(am.getModSourceIndex("ADSR3"), env3);
    EXPECT_EQ(am.getModSourceIndex("Nothing"), 0);
}

TEST(AudioManState, ParameterSetUp) {
    PatchEngine e;
    ZT_AudioMan& am = e.engine.audioMan;
    LogCapture log;
    am.hideParameter("OSC1", "Step");
    ZT_parameter* step = am.findParameter("OSC1", "Step");
    EXPECT_EQ(step->flags & (ZT_ParamFlag_Automatable | ZT_ParamFlag_Hidden | 0x1000000),
              ZT_ParamFlag_Hidden | 0x1000000u);
    am.makeParameterPresetOnly("ENV1", "Level");
    EXPECT_EQ(am.findParameter("ENV1", "Level")->flags & 0x1000000C, 0x10000000u);
    am.makeParameterInternal("ENV2", "Level", true);
    EXPECT_EQ(am.findParameter("ENV2", "Level")->flags & 0x1000010C, 0x10000100u);
    am.setParameterRange("ENV2", "Step", 1, 9, 3);
    EXPECT_EQ(am.findParameter("ENV2", "Step")->maxValue, 9.0f);
    am.setDefaultModulation("ENV2", "Src", "ADSR4");
    EXPECT_EQ(am.findParameter("ENV2", "Src")->defaultValue, float(am.getModSourceIndex("Env4")));
    am.setParameterRevision("ENV2", "Step", 3);
    am.makeAutomatable("ENV2", "Step", 0);
    EXPECT_TRUE(contains(log.text(),
                         "DANGER: makeAutomatable implicitly sets the revision of "
                         "parameter Step of module ENV2 to 0 but it was 3 before"));
    am.hideParameter("OSC1", "Gone");
    EXPECT_TRUE(contains(log.text(), "ALERT! ZT_AudioMan::hideParameter couldn't hide OSC1 Gone"));
    EXPECT_EQ(am.setParameterRevision("NONE", "Step", 1), nullptr);
    EXPECT_TRUE(contains(log.text(), "Couldn't find parameter Step on module NONE."));
}

TEST(AudioManState, PagesLearnAndCommands) {
    PatchEngine e;
    ZT_AudioMan& am = e.engine.audioMan;
    g_calls.clear();
    am.setHostCallback(&recordCallback, nullptr);
    am.setPage(3);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], std::make_pair(1, e.id("PCore", "PAGE")));
    EXPECT_EQ(g_calls[1], std::make_pair(0, 3));
    EXPECT_EQ(e.value("PCore", "PAGE"), 3.0f);
    am.setPage(3);
    EXPECT_EQ(g_calls.size(), 2u) << "an unchanged page says nothing";

    am.startMidiLearn(4);
    for (int i = 0; i < 10; ++i) am.addMidiLearn(10 + i);
    am.addMidiLearn(-2);
    EXPECT_EQ(am.getMidiLearnCount(), 8);
    am.stopMidiLearn();
    EXPECT_EQ(am.getMidiLearnCount(), 0);

    // The editor's command block: {argument, command}.
    const int32_t learn[2] = {17, 1};
    am.setParameterValueComplex(e.id("PCore", "MidiC"), reinterpret_cast<const char*>(learn), 8);
    ASSERT_EQ(am.getMidiLearnCount(), 1);
    EXPECT_EQ(am.getMidiLearnTargets()[0], 17);
    const int32_t nothing[2] = {18, 2};
    am.setParameterValueComplex(e.id("PCore", "MidiC"), reinterpret_cast<const char*>(nothing), 8);
    EXPECT_EQ(am.getMidiLearnCount(), 1);
    am.setHostCallback(nullptr, nullptr);
}

TEST(AudioManState, TextMessages) {
    PatchEngine e;
    ZT_AudioMan& am = e.engine.audioMan;
    LogCapture log;
    am.receiveText("COM_SET_AUDIO_PREF", "SmoothMidiCtrls");
    EXPECT_TRUE(contains(log.text(), "no delimiter ':' found"));
    am.receiveText("COM_SET_AUDIO_PREF", "SmoothMidiCtrls:OFF");
    EXPECT_TRUE(contains(log.text(), "didn't find matching preference for \"SmoothMidiCtrls\""));
    am.receiveText("COM_REQUEST_AUDIO_PREF", "Nope");
    EXPECT_TRUE(contains(log.text(), "didn't find matching preference for message: Nope"));
    am.receiveText("SOMETHING_ELSE", "x");
}

TEST(AudioManState, PublishedParameterTable) {
    PatchEngine e;
    ZT_ParaMan* core = e.engine.core;
    const int32_t published = core->getPublishedCount();
    ASSERT_GE(published, 2);
    const int32_t seven = core->getPublishedMap()[1];
    CustomParamTable table(published - 1);
    for (int32_t i = 0; i < table.getCount(); ++i) {
        table.assign(i, i, core->getPublishedMap()[i]);
    }
    table.assign(0, 0, seven);
    table.assign(1, 1, core->getPublishedMap()[0]);
    std::strcpy(table.entry(0).displayName, "A display name of 26 char");
    LogCapture log;
    core->getInternalIDFromPublished(&table);
    EXPECT_EQ(core->getPublishedMap()[0], seven);
    EXPECT_EQ(core->getRecord(seven)->publishedIndex, 0);
    EXPECT_STREQ(core->getRecord(seven)->longName, "A display name of 26 c");
    EXPECT_EQ(core->getPublishedMap()[published - 1], 0);
    EXPECT_TRUE(
        contains(log.text(), "CustomParamTable::getInternalIDFromPublished out of bounds!"));
}
