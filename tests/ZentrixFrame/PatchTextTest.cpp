// The patch writer and reader on a real engine: round trips, the form of the
// written text, the reader's handling of every key, and a table of broken
// texts that must each give their log line and leave the engine sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ZentrixFrame/Patch/ZT_PatchChunks.h"
#include "ZentrixFrame/Patch/ZT_PatchScript.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/PatchEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextChecks.h"

using namespace ZT_Test;

namespace {

// A state with a value in every kind of parameter, a lock, meta texts and
// XY meta targets.
void fill(PatchEngine& e) {
    ZT_ParaMan* core = e.engine.core;
    e.set("OSC1", "Level", 3.25f);
    e.set("OSC1", "Mode", 2);
    e.set("OSC1", "Src", float(e.engine.audioMan.getModSourceIndex("CtrlB")));
    e.set("OSC1", "Sub", 1);
    e.set("OSC1", "Tgt", float(e.id("ENV1", "Level")));
    e.set("ENV1", "Step", 42);
    e.set("ENV2", "Inst", 1);
    e.set("PCore", "X_1", 12.5f);
    e.set("PCore", "MT11", float(e.id("ENV2", "Level")));
    for (int i = 0; i < 64; ++i) e.osc->state()->blob[i] = uint8_t(i * 7);
    std::strcpy(e.env1->state()->text, "it's a \"text\"\\");
    std::memcpy(e.env2->state()->bytes, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    e.engine.audioMan.findParameter("ENV1", "Step")->flags |= ZT_ParamFlag_Locked;
    e.engine.audioMan.setPresetName("Bright Pad.vpt");
    const int32_t sizes[ZT_ParaMan::kMetaTexts] = {};
    core->reserveMetaTexts(sizes);
    std::strcpy(const_cast<char*>(core->getMetaText(ZT_ParaMan::kTextA)), "Ann O'Nym\\");
    std::strcpy(const_cast<char*>(core->getMetaText(ZT_ParaMan::kTextD)), "two\rlines\tand 'q'");
    std::strcpy(const_cast<char*>(core->getMetaText(ZT_ParaMan::kTextCat)), "Pad, Warm");
}

std::string textOf(const std::string& state) {
    return std::string(state.c_str());  // up to the first NUL
}

// The head every hand-written text of this file starts with: the engine's
// own source tables, so that selectors map one to one.
std::string head(PatchEngine& e) {
    const std::string written = textOf(e.write());
    return written.substr(0, written.find("#cm="));
}

}  // namespace

// ---------------------------------------------------------------- round trip

TEST(PatchText, RoundTripGivesTheSameTextAndValues) {
    PatchEngine a;
    fill(a);
    const std::string first = a.write();
    ASSERT_TRUE(contains(first, "$$$$"));

    PatchEngine b;
    b.read(first, 1);
    EXPECT_EQ(b.write(), first);

    for (const char* module : {"OSC1", "ENV1", "ENV2"}) {
        for (const char* p : {"Level", "Mode", "Src", "Sub", "Tgt", "Step", "Inst"}) {
            EXPECT_EQ(b.value(module, p), a.value(module, p)) << module << ":" << p;
        }
    }
    EXPECT_EQ(std::memcmp(b.osc->state()->blob, a.osc->state()->blob, 64), 0);
    EXPECT_STREQ(b.env1->state()->text, a.env1->state()->text);
    EXPECT_EQ(std::memcmp(b.env2->state()->bytes, a.env2->state()->bytes, 8), 0);
    EXPECT_STREQ(b.engine.core->getMetaText(ZT_ParaMan::kTextA), "Ann O'Nym\\");
    EXPECT_STREQ(b.engine.core->getMetaText(ZT_ParaMan::kTextD), "two\rlines\tand 'q'");
    EXPECT_TRUE(b.engine.audioMan.findParameter("ENV1", "Step")->flags & ZT_ParamFlag_Locked);
    EXPECT_EQ(b.engine.core->getMetaEntry(0, 0)->target, b.id("ENV2", "Level"));
    // The smoothed level reached its module although no block ran.
    EXPECT_EQ(b.osc->state()->level, 3.25f);
}

// The preset database's parser and the meta header rewrite end a block at
// its first "*/", inside quotes too: a value holding one lost every entry
// behind it in the database, and a rewrite kept the rest of the old block in
// the file. The value is written "*\/" and reads back as it was.
TEST(PatchText, AMetaValueHoldingTheBlockEndStaysInsideTheBlock) {
    struct Case {
        int32_t text;
        const char* value;
    };
    const Case cases[] = {
        {ZT_ParaMan::kTextB, "Bank */"},
        {ZT_ParaMan::kTextA, "Ann */ Nym"},
        // Adjacent ends, and an escaped backslash before a slash.
        {ZT_ParaMan::kTextD, "ends */ here, **/ and */*/ twice, a*\\/b"},
        // Written without the other escapes.
        {ZT_ParaMan::kTextCat, "Pad */ Warm"},
        // The last entry: its closing quote right behind the "*/".
        {ZT_ParaMan::kTextCha, "Dark*/"},
    };
    PatchEngine a;
    const int32_t sizes[ZT_ParaMan::kMetaTexts] = {};
    a.engine.core->reserveMetaTexts(sizes);
    for (const Case& c : cases) {
        std::strcpy(const_cast<char*>(a.engine.core->getMetaText(c.text)), c.value);
    }
    const std::string first = textOf(a.write());
    EXPECT_EQ(first.find("*/"), first.find("\n*/\n") + 1) << first.substr(0, first.find("#ZT="));

    PatchEngine b;
    b.read(first, 1);
    EXPECT_EQ(textOf(b.write()), first);
    for (const Case& c : cases) {
        EXPECT_STREQ(b.engine.core->getMetaText(c.text), c.value) << c.text;
    }
}

TEST(PatchText, WrittenFormsMatchTheGoldens) {
    for (int format : {1, 2}) {
        PatchEngine e;
        fill(e);
        e.set("PCore", "PForm", float(format));
        const std::string text = e.write("#pgm=Bright Pad");
        EXPECT_EQ(text.size() % 4, 2u) << "through the section's newline plus two";
        EXPECT_TRUE(matchesGolden(format == 2 ? "ZentrixFrame/goldens/patch_extended.txt"
                                              : "ZentrixFrame/goldens/patch_plain.txt",
                                  textOf(text)));
        // Both formats read back to the same values.
        PatchEngine b;
        b.read(text, 1);
        EXPECT_EQ(b.value("ENV1", "Step"), 42.0f);
        EXPECT_EQ(b.value("OSC1", "Mode"), 2.0f);
    }
}

TEST(PatchText, WriterSelectionsAndSwitches) {
    PatchEngine e;
    std::string text = textOf(e.write());
    EXPECT_FALSE(contains(text, "/*@Meta")) << "no meta text, no block";
    EXPECT_TRUE(contains(text, "Tgt=none:assigned\n"));
    EXPECT_TRUE(contains(text, "Mode='Saw'\n"));
    EXPECT_TRUE(contains(text, "Inst=0\n"));

    e.set("PCore", "0Instnc", 1);
    EXPECT_FALSE(contains(textOf(e.write()), "Inst="));
    e.set("PCore", "0Instnc", 0);

    // A module state: the family name and that module's lines only.
    e.set("PCore", "SelMod", float(e.env2->getModuleIndex()));
    text = textOf(e.write());
    EXPECT_TRUE(contains(text, "#cm=ENV\n"));
    EXPECT_FALSE(contains(text, "#cm=OSC1"));
    EXPECT_FALSE(contains(text, "#cm=PCore"));
    EXPECT_TRUE(contains(text, "$$$$"));

    // The module state loads into another module of the family.
    e.set("ENV2", "Step", 61);
    const std::string state = e.write();
    e.set("PCore", "SelMod", 0);
    e.engine.core->receiveMessage(nullptr, ZT_Message_LoadModuleState, e.env1->getModuleIndex(),
                                  const_cast<char*>(state.c_str()));
    EXPECT_EQ(e.value("ENV1", "Step"), 61.0f);
    EXPECT_EQ(e.value("OSC1", "Step"), 5.0f);
}

TEST(PatchText, StateWithoutDataSectionIsPaddedToFour) {
    PatchEngine e;
    e.set("PCore", "PForm", 0);
    for (int32_t id = 0; id < e.engine.core->getParameterCount(); ++id) {
        ZT_parameter* r = e.engine.core->getRecord(id);
        if (r->isComplex()) r->flags |= ZT_ParamFlag_Hidden;
    }
    const std::string text = e.write();
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.size(), (textOf(text).size() + 1 + 3) / 4 * 4);
    EXPECT_FALSE(contains(text, "$$$$"));
}

// ---------------------------------------------------------------- reader

struct ReadCase {
    const char* name;
    std::string body;  // behind the engine's own header and tables
    int32_t mode;
    std::function<void(PatchEngine&, const std::string& log)> check;
};

TEST(PatchReader, AcceptsTheTextsOfTheFormat) {
    const std::vector<ReadCase> cases = {
        {"blanks outside quotes vanish, quoted value names keep theirs",
         "#cm=OSC1\nSt ep = 4 2\nMode = 'Si' 'ne'\n", 0,
         [](PatchEngine& e, const std::string&) {
             EXPECT_EQ(e.value("OSC1", "Step"), 42.0f);
             EXPECT_EQ(e.value("OSC1", "Mode"), 2.0f);
         }},
        {"comments are passed over",
         "#cm=OSC1\nStep=17 // not 99\n/* Step=99\n Step=98 */\nMode=3\n", 0,
         [](PatchEngine& e, const std::string&) {
             EXPECT_EQ(e.value("OSC1", "Step"), 17.0f);
             EXPECT_EQ(e.value("OSC1", "Mode"), 3.0f);
         }},
        {"lines before the first section are ignored", "Step=33\n#cm=ENV1\nLevel=2\n", 0,
         [](PatchEngine& e, const std::string&) {
             EXPECT_EQ(e.value("OSC1", "Step"), 5.0f);
             EXPECT_EQ(e.value("ENV1", "Level"), 2.0f);
         }},
        {"any order finds its parameters", "#cm=ENV2\nStep=9\nLevel=4.5\nMode=1\nStep=10\n", 0,
         [](PatchEngine& e, const std::string&) {
             EXPECT_EQ(e.value("ENV2", "Step"), 10.0f);
             EXPECT_EQ(e.value("ENV2", "Level"), 4.5f);
             EXPECT_EQ(e.value("ENV2", "Mode"), 1.0f);
         }},
        {"references: none and module:parameter", "#cm=OSC1\nTgt=ENV2:Step\n#cm=ENV1\nTgt=none:x\n",
         0,
         [](PatchEngine& e, const std::string&) {
             EXPECT_EQ(e.value("OSC1", "Tgt"), float(e.id("ENV2", "Step")));
             EXPECT_EQ(e.value("ENV1", "Tgt"), -1.0f);
         }},
        {"an unknown section is a no-op, the next one reads",
         "#cm=NOPE\nStep=50\n#cm=ENV2\nStep=51\n", 0,
         [](PatchEngine& e, const std::string&) {
             EXPECT_EQ(e.value("OSC1", "Step"), 5.0f);
             EXPECT_EQ(e.value("ENV2", "Step"), 51.0f);
         }},
        {"a program line changes nothing", "#pgm=Some Name\n#cm=ENV2\nStep=52\n", 0,
         [](PatchEngine& e, const std::string&) { EXPECT_EQ(e.value("ENV2", "Step"), 52.0f); }},
        {"mode 0 keeps a locked value, mode 1 takes it and locks",
         "#cm=ENV1\nStep=70\n#lock=ENV2:Step\n#cm=ENV2\nStep=71\n", 0,
         [](PatchEngine& e, const std::string&) {
             EXPECT_EQ(e.value("ENV1", "Step"), 23.0f) << "locked before the read";
             EXPECT_EQ(e.value("ENV2", "Step"), 71.0f);
             EXPECT_FALSE(e.engine.audioMan.findParameter("ENV2", "Step")->flags &
                          ZT_ParamFlag_Locked);
         }},
        {"mode 1 takes the locked value and applies lock lines",
         "#cm=ENV1\nStep=70\n#cm=ENV2\nStep=71\n#lock=ENV2:Step\n", 1,
         [](PatchEngine& e, const std::string&) {
             EXPECT_EQ(e.value("ENV1", "Step"), 70.0f);
             EXPECT_TRUE(e.engine.audioMan.findParameter("ENV2", "Step")->flags &
                         ZT_ParamFlag_Locked);
         }},
        {"missing parameters go back to their defaults, locked ones stay", "#cm=OSC1\nMode=1\n", 0,
         [](PatchEngine& e, const std::string&) {
             EXPECT_EQ(e.value("OSC1", "Mode"), 1.0f);
             EXPECT_EQ(e.value("ENV2", "Step"), 5.0f) << "reset";
             EXPECT_EQ(e.value("ENV1", "Step"), 23.0f) << "locked";
             EXPECT_EQ(e.env2->state()->text[0], 0) << "a text without chunk is emptied";
         }},
        {"#defaults=no keeps what the text does not name", "#defaults=no\n#cm=OSC1\nMode=1\n", 0,
         [](PatchEngine& e, const std::string&) { EXPECT_EQ(e.value("ENV2", "Step"), 24.0f); }},
        {"a product of the maker without adapter reads as it is",
         "#ZT=Velmora\n#Vers=10006\n#cm=ENV2\nStep=53\n", 0,
         [](PatchEngine& e, const std::string& log) {
             EXPECT_EQ(e.value("ENV2", "Step"), 53.0f);
             EXPECT_TRUE(contains(log, "Preset from 'Velmora'"));
             EXPECT_TRUE(contains(log, "seeking for a PresetAdapter for 'Velmora'"));
             EXPECT_EQ(e.engine.info->patchVersion, 0x10006);
         }},
        {"directives in an ordinary preset change nothing", "!PRINT_BINARY_STATE=YES\n", 0,
         [](PatchEngine& e, const std::string&) { EXPECT_EQ(e.engine.audioMan.getOption(3), 0); }},
        {"a revision above 12101 marks the patch out of date", "#cm=PCore\nRev=12200\n", 0,
         [](PatchEngine& e, const std::string& log) {
             EXPECT_EQ(e.engine.core->getCoreStorage().outDated, 1.0f);
             EXPECT_EQ(e.engine.core->getLoadedRevision(), 12200);
             EXPECT_TRUE(contains(log, "value > params_Info"));
         }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        PatchEngine e;
        e.set("ENV1", "Step", 23);
        e.set("ENV2", "Step", 24);
        std::strcpy(e.env2->state()->text, "before");
        e.engine.audioMan.findParameter("ENV1", "Step")->flags |= ZT_ParamFlag_Locked;
        // Texts with their own header stand alone.
        const std::string text = c.body.rfind("#ZT=", 0) == 0 ? c.body : head(e) + c.body;
        LogCapture log;
        e.read(text, c.mode);
        c.check(e, log.text());
    }
}

TEST(PatchReader, SourceTablesMapOldNamesOntoTheEngine) {
    PatchEngine e;
    // The text's sources 1 to 3 are the engine's CtrlA, CtrlB and Env3 under
    // their old names; an unknown name maps to 0.
    const std::string text =
        "#ZT=\n#nm=5\n#ms=none\n#ms=Breath\n#ms=Xpress\n#ms=ADSR3\n#ms=Gone\n"
        "#cm=OSC1\nSrc=3\n#cm=ENV1\nSrc=2\n#cm=ENV2\nSrc=4\n";
    LogCapture log;
    e.read(text, 0);
    EXPECT_EQ(e.value("OSC1", "Src"), float(e.engine.audioMan.getModSourceIndex("Env3")));
    EXPECT_EQ(e.value("ENV1", "Src"), float(e.engine.audioMan.getModSourceIndex("CtrlB")));
    EXPECT_EQ(e.value("ENV2", "Src"), 0.0f);
    EXPECT_TRUE(contains(log.text(), "Can't find 'Gone'"));

    // Without a table a number beyond the text's sources is shifted past the
    // engine's own and lands above the maximum: 0.
    e.read("#cm=OSC1\nSrc=2\n", 0);
    EXPECT_EQ(e.value("OSC1", "Src"), 0.0f);
}

TEST(PatchReader, MetaBlockEntries) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int32_t, std::string>> expected;  // meta text, value
    };
    const std::vector<Case> cases = {
        {"only Author and Usage",
         "/*@Meta\n\nAuthor:\n'Ann'\n\nUsage:\n'Mod wheel'\n\n*/\n\n#cm=OSC1\n",
         {{ZT_ParaMan::kTextA, "Ann"},
          {ZT_ParaMan::kTextH, "Mod wheel"},
          {ZT_ParaMan::kTextB, ""},
          {ZT_ParaMan::kTextD, ""},
          {ZT_ParaMan::kTextF, ""}}},
        {"escaped quote and line breaks",
         "/*@Meta\nAuthor:    \n  'O\\'Brien'\nDescription:\n'a\\r\\nb\\r\\n\\r\\nc'\n*/\n",
         {{ZT_ParaMan::kTextA, "O'Brien"}, {ZT_ParaMan::kTextD, "a\rb\rc"}}},
        {"a legacy block converts from Mac OS Roman",
         "/*@meta\nAuthor:\n'\x80rger'\n*/\n",
         {{ZT_ParaMan::kTextA, "\xC3\x84rger"}}},
        {"Description named only after the block",
         "/*@Meta\n*/\n#cm=OSC1\n// Description: 'late'\n",
         {{ZT_ParaMan::kTextD, "late"}}},
        {"an entry without closing quote is no entry",
         "/*@Meta\nBank:\n'open\n*/\n",
         {{ZT_ParaMan::kTextB, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchEngine e;
        const int32_t sizes[ZT_ParaMan::kMetaTexts] = {};
        e.engine.core->reserveMetaTexts(sizes);
        std::strcpy(const_cast<char*>(e.engine.core->getMetaText(ZT_ParaMan::kTextF)), "old");
        e.read(c.text, 0);
        for (const auto& [which, value] : c.expected) {
            EXPECT_EQ(std::string(e.engine.core->getMetaText(which)), value) << which;
        }
    }
    // "#defaults=no" keeps the texts the block does not have.
    PatchEngine e;
    const int32_t sizes[ZT_ParaMan::kMetaTexts] = {};
    e.engine.core->reserveMetaTexts(sizes);
    e.read("/*@Meta\nAuthor:\n'Ann'\n*/\n#defaults=no\n", 0);
    std::strcpy(const_cast<char*>(e.engine.core->getMetaText(ZT_ParaMan::kTextF)), "kept");
    e.read("/*@Meta\nAuthor:\n'Bob'\n*/\n#defaults=no\n#cm=OSC1\n", 0);
    EXPECT_STREQ(e.engine.core->getMetaText(ZT_ParaMan::kTextF), "kept");
}

TEST(PatchReader, DirectivesOnlyWhileEnabled) {
    PatchEngine e;
    e.engine.core->setDirectivesEnabled(true);
    e.read("!SMOOTH_MIDI_CTRLS=LIGHT\n!EDITOR=YES\n!PRINT_PUBLIC_PARAMS=NO\n", 0);
    e.engine.core->setDirectivesEnabled(false);
    EXPECT_EQ(e.engine.audioMan.getOption(4), 1);
    EXPECT_EQ(e.engine.audioMan.getOption(0), 1);
    EXPECT_EQ(e.engine.audioMan.getOption(2), 0);
}

TEST(PatchReader, ScriptBlocksAreHandedOverOrSkipped) {
    PatchEngine e;
    LogCapture log;
    e.read("#cm=OSC1\nStep=<? float x = 1; ?>11\nMode=2\n", 0);
    EXPECT_TRUE(contains(log.text(), "start Compile in line 2"));
    EXPECT_TRUE(contains(log.text(), "x = 1.00")) << "the machine's variables, at the end";
    EXPECT_EQ(e.value("OSC1", "Step"), 11.0f) << "the line goes on behind the block";
    EXPECT_EQ(e.value("OSC1", "Mode"), 2.0f);
}

// A script in a state text can compute a value that is not a number and
// write it: the engine's NaN guard refuses it with a log line.
TEST(PatchReader, AScriptsWriteOfNaNIsRefused) {
    PatchEngine e;
    LogCapture log;
    e.read("#cm=OSC1\nLevel=5\nStep=<? float q = 0; OscOne.Level = q / q; ?>11\n", 0);
    EXPECT_TRUE(contains(log.text(), "refuses a value that is not a number")) << log.text();
    EXPECT_EQ(e.value("OSC1", "Level"), 5.0f);
    EXPECT_EQ(e.value("OSC1", "Step"), 11.0f);
}

// One 50-byte text declared a million floats and logged each of them,
// about 100,000 lines, using up the process's cap of messages: every later
// diagnostic of every instance went unwritten. The machine now logs the
// first elements of an array and a count of the rest (formatting a message
// for each element took 40 s a read under the sanitizers).
TEST(PatchReader, AScriptThatLogsAMillionValuesLeavesTheLogUsable) {
    PatchEngine e;
    LogCapture log;
    e.read("#cm=OSC1\nStep=<? float a[1048576]; ?>11\n", 0);
    e.read("#cm=OSC1\nNoSuchKey=1\n", 0);
    ZT_STD::printv("after the flood");
    const std::string text = log.text();
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 400);
    EXPECT_TRUE(contains(text, "a[ ... ] 1048512 more elements not logged"))
        << "the elements left out are counted, not lost";
    EXPECT_TRUE(contains(text, "after the flood"));
}

namespace {

// A module whose parameter "Go" starts a read of another text while the
// text that set it is still being read.
class NestModule : public FakeModule {
public:
    using FakeModule::FakeModule;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override {
        if (index == 0 && value == 1.0f && !inner.empty()) {
            getAudioMan()->getParaMan()->readState(inner.data(), int32_t(inner.size()), 0);
            ++nestedReads;
        }
    }
    std::string inner;
    int32_t nestedReads = 0;
};

}  // namespace

TEST(PatchReader, NestedReadsKeepTheOuterReadsState) {
    NestModule* nest = nullptr;
    auto addNest = [&](TestEngine& engine) {
        nest = engine.add(new NestModule(&engine.audioMan, "NEST: Nest", 16, 16));
        nest->records.push_back(makeRecord("Go", "Go", k_integer, 0, 1, 0, ZT_ParamFlag_Notify));
        nest->setParamCount(1);
    };
    PatchEngine inner(addNest);
    std::strcpy(inner.osc->state()->text, "inner");
    PatchEngine outer(addNest);
    fill(outer);
    outer.set("NEST", "Go", 1);
    const std::string text = outer.write();

    PatchEngine e(addNest);
    NestModule* probe = nest;
    probe->inner = inner.write();
    std::string seenInside;
    e.read(text, 1);
    EXPECT_EQ(probe->nestedReads, 1);
    // The outer read went on with its own chunks and sections afterwards.
    EXPECT_EQ(std::memcmp(e.osc->state()->blob, outer.osc->state()->blob, 64), 0);
    EXPECT_STREQ(e.osc->state()->text, "");
    EXPECT_STREQ(e.env1->state()->text, outer.env1->state()->text);
    EXPECT_EQ(e.value("ENV1", "Step"), 42.0f);
    EXPECT_EQ(e.engine.core->getStateInfoLevel(), -1);
    EXPECT_FALSE(e.engine.core->isReading());
}

TEST(PatchReader, ReadsBeyondTheDeepestLevelUseTheirOwnBuffer) {
    PatchEngine a;
    fill(a);
    const std::string text = a.write();
    PatchEngine e;
    e.engine.core->setStateInfoLevel(ZT_ParaMan::kReadLevels - 1);
    LogCapture log;
    e.read(text, 1);
    EXPECT_TRUE(contains(log.text(), "stateInfoLevel exceeds limit"));
    EXPECT_EQ(e.engine.core->getStateInfoLevel(), ZT_ParaMan::kReadLevels - 1);
    EXPECT_STREQ(e.env1->state()->text, a.env1->state()->text);
    e.engine.core->setStateInfoLevel(-1);
}

// ---------------------------------------------------------------- broken texts

TEST(PatchReader, BrokenTextsLogAndLeaveTheEngineSound) {
    PatchEngine source;
    fill(source);
    const std::string good = source.write();
    const size_t marker = good.find("$$$$");
    const size_t equals = good.rfind('=');

    auto withChecksum = [&](char digit) {
        std::string t = good;
        t[equals + 1] = digit == t[equals + 1] ? char(digit + 1) : digit;
        return t;
    };
    std::string uncompressed = textOf(good.substr(0, marker)) + std::string(4, '\0');
    uncompressed.resize((uncompressed.size() + 3) & ~size_t(3), '\0');
    auto chunkWith = [&](int32_t length) {
        std::string t = textOf(good.substr(0, marker));
        t.resize((t.size() + 1 + 3) & ~size_t(3), '\0');
        uint8_t header[16] = {'c', 'b', 'T', 'Z'};
        std::memcpy(header + 4, &length, 4);
        t.append(reinterpret_cast<char*>(header), 16);
        t.append("\x01\x02", 2);
        return t;
    };

    struct Case {
        const char* name;
        std::string text;
        const char* logLine;
    };
    const std::vector<Case> cases = {
        {"truncated inside the data section", good.substr(0, marker + 300),
         "Binary Chunks are NULL!"},
        {"truncated inside a line", good.substr(0, good.find("#cm=ENV1") + 7), ""},
        {"bad checksum", withChecksum('9'), "Checksum mismatch"},
        {"negative byte total", good.substr(0, marker) + "$$$$-16\n?" + std::string(60, 'a'),
         "couldn't determine max size"},
        {"huge byte total", good.substr(0, marker) + "$$$$999999999999\n?" + std::string(60, 'a'),
         "Horribly big number"},
        {"chunk of negative length", chunkWith(-16), "FOUND INVALID BINARY CHUNK"},
        {"chunk running past the end", chunkWith(1000), "FOUND INVALID BINARY CHUNK"},
        {"huge source count", "#nm=2000000000\n#ms=a\n#cm=ENV2\nStep=77\n", "refused"},
        {"negative subset count", "#nv=-5\n#mv=a\n#cm=ENV2\nStep=77\n", "refused"},
        {"stale lock line", "#lock=OLD:Gone\n#cm=ENV2\nStep=77\n", "#lock, no Param found"},
        {"line of 300 characters", "#cm=ENV2\nStep=77\nText=" + std::string(300, '7') + "\n",
         "longer than 251"},
        {"unknown keys and sections", "#what=1\n#cm=NOPE\nStep=1\n#cm=ENV2\nStep=77\nNope=3\n", ""},
        {"undefined chunk index", "#cm=ENV2\nStep=77\nBlob=x\n", "CHUNK INDEX UNDEFINED"},
        {"chunk index without chunks", "#cm=ENV2\nStep=77\nBlob=3\n", "Binary Chunks are NULL!"},
        {"unterminated comment and quote", "#cm=ENV2\nStep=77\nMode='Saw\n/* never closed", ""},
        {"empty text", "", ""},
        {"only markers", "$$$$\n<?\n/*@Meta\nAuthor:\n'", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchEngine e;
        LogCapture log;
        e.read(c.text, 1);
        if (*c.logLine) EXPECT_TRUE(contains(log.text(), c.logLine)) << log.text().substr(0, 2000);
        // Every parameter holds a value of its range afterwards.
        for (int32_t id = 0; id < e.engine.core->getParameterCount(); ++id) {
            const ZT_parameter* r = e.engine.core->getRecord(id);
            if (r->type != k_integer && r->type != k_float) continue;
            const float v = e.engine.core->getValue(id, false);
            EXPECT_TRUE(v >= r->minValue && v <= r->maxValue) << r->longName << " " << v;
        }
        if (contains(c.text, "Step=77")) {
            EXPECT_EQ(e.value("ENV2", "Step"), 77.0f);
        }
        // And it writes and reads its state as ever.
        const std::string again = e.write();
        PatchEngine f;
        f.read(again, 1);
        EXPECT_EQ(f.write(), again);
    }
}

TEST(PatchReader, ShortFuzzOfMutatedStates) {
    // Random byte flips, cuts and insertions of a real state; the engine
    // must survive each read (ASan and UBSan watch) and stay in range.
    PatchEngine source;
    fill(source);
    const std::string good = source.write();
    std::mt19937 random(20240611);
    PatchEngine e;
    for (int round = 0; round < 300; ++round) {
        std::string t = good;
        const int edits = 1 + int(random() % 8);
        for (int k = 0; k < edits; ++k) {
            const size_t at = random() % t.size();
            switch (random() % 4) {
                case 0:
                    t[at] = char(random());
                    break;
                case 1:
                    t.resize(at);
                    break;
                case 2:
                    t.insert(at, 1, "$?=:'<*/\n\0"[random() % 10]);
                    break;
                default:
                    t.insert(at, std::string(random() % 300, char('0' + random() % 10)));
                    break;
            }
            if (t.empty()) t = "#";
        }
        LogCapture quiet;
        e.read(t, int32_t(random() % 3));
    }
    for (int32_t id = 0; id < e.engine.core->getParameterCount(); ++id) {
        const ZT_parameter* r = e.engine.core->getRecord(id);
        if (r->type != k_integer && r->type != k_float) continue;
        const float v = e.engine.core->getValue(id, false);
        EXPECT_TRUE(v >= r->minValue && v <= r->maxValue) << r->longName;
    }
}

// Numbers at and past the 32-bit and float ranges in every numeric field
// of the text: a selector's number near INT_MAX shifted past the engine's
// sources overflowed a signed int (UBSan, which ends this program). Each
// reads as a number held at its range's end, which the parameter then
// clamps: "4294967297" no longer wraps to source 1, nor "2147483648" to
// the minimum.
TEST(PatchReader, NumbersBeyondTheirRangesReadAtTheRangesEnd) {
    const std::string big(400, '9');
    const struct {
        const char* name;
        std::string text;  // without "#nm": no source table
        const char* module;
        const char* parameter;
        float expected;
    } cases[] = {
        {"source number INT_MAX without a table", "#cm=OSC1\nSrc=2147483647\n", "OSC1", "Src", 0},
        {"source number INT_MAX past a table",
         "#nm=2\n#ms=none\n#ms=Env3\n#cm=OSC1\nSrc=2147483647\n", "OSC1", "Src", 0},
        {"source number past 32 bits", "#cm=OSC1\nSrc=4294967297\n", "OSC1", "Src", 0},
        {"source number INT_MIN", "#cm=OSC1\nSrc=-2147483648\n", "OSC1", "Src", 0},
        {"source number below INT_MIN", "#cm=OSC1\nSrc=-2147483649\n", "OSC1", "Src", 0},
        {"source number 1e400 reads 1, past the sources", "#cm=OSC1\nSrc=1e400\n", "OSC1", "Src",
         0},
        {"source number -0", "#cm=OSC1\nSrc=-0\n", "OSC1", "Src", 0},
        {"subset number past 32 bits", "#cm=OSC1\nSub=4294967297\n", "OSC1", "Sub", 0},
        {"whole number past INT_MAX", "#cm=ENV2\nStep=2147483648\n", "ENV2", "Step", 100},
        {"whole number of 400 digits", "#cm=ENV2\nStep=" + big + "\n", "ENV2", "Step", 100},
        {"whole number below INT_MIN", "#cm=ENV2\nStep=-" + big + "\n", "ENV2", "Step", 0},
        {"decimal 1e400 reads 1", "#cm=OSC1\nLevel=1e400\n", "OSC1", "Level", 1},
        {"decimal of 400 digits", "#cm=OSC1\nLevel=" + big + "\n", "OSC1", "Level", 10},
        {"decimal of 400 digits below", "#cm=OSC1\nLevel=-" + big + ".5\n", "OSC1", "Level", 0},
        {"decimal -0", "#cm=OSC1\nLevel=-0\n", "OSC1", "Level", 0},
        // A state text has no spelling of a value that is not a number.
        {"decimal nan reads 0", "#cm=OSC1\nLevel=nan\n", "OSC1", "Level", 0},
        {"decimal inf reads 0", "#cm=OSC1\nLevel=-inf\n", "OSC1", "Level", 0},
        {"counts past 32 bits", "#nm=4294967296\n#nv=-2147483649\n#cm=ENV2\nStep=7\n", "ENV2",
         "Step", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchEngine e;
        e.set("OSC1", "Level", 5.0f);
        LogCapture log;
        e.read("#ZT=\n" + c.text, 0);
        EXPECT_EQ(e.value(c.module, c.parameter), c.expected);
    }

    // A chunk number past 32 bits finds no chunk: the block keeps its bytes.
    PatchEngine e;
    for (int i = 0; i < 64; ++i) e.osc->state()->blob[i] = uint8_t(i);
    std::string text = e.write();
    const size_t at = text.find("Blob=");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find('\n', at) - at, "Blob=4294967296");
    for (int i = 0; i < 64; ++i) e.osc->state()->blob[i] = uint8_t(100 + i);
    LogCapture log;
    e.read(text, 1);
    EXPECT_TRUE(contains(log.text(), "CHUNK IS NULL")) << log.text().substr(0, 2000);
    EXPECT_EQ(e.osc->state()->blob[5], 105);
}

// ---------------------------------------------------------------- mends

TEST(PatchText, ComplexValueWithoutDataKeepsTheLaterChunksInPlace) {
    // A module that cannot give a value when the state is written: its chunk
    // is empty, and the chunks behind it still reach their parameters.
    PatchEngine a;
    fill(a);
    a.osc->blobMissing = true;
    LogCapture log;
    const std::string text = a.write();
    EXPECT_TRUE(contains(log.text(), "dataPtr == NULL"));

    PatchEngine b;
    std::memset(b.osc->state()->blob, 0x55, 64);
    b.read(text, 1);
    EXPECT_EQ(b.osc->state()->blob[10], 0x55) << "the empty chunk changes nothing";
    EXPECT_STREQ(b.env1->state()->text, a.env1->state()->text);
    EXPECT_EQ(std::memcmp(b.env2->state()->bytes, a.env2->state()->bytes, 8), 0);
}

TEST(PatchText, TextWithoutTerminatorIsRefused) {
    PatchEngine e;
    LogCapture log;
    const std::string forty(40, 'x');
    e.engine.audioMan.setParameterValueComplex(e.id("ENV1", "Text"), forty.data(), 40);
    EXPECT_TRUE(contains(log.text(), "text too long for Text"));
    EXPECT_STREQ(e.env1->state()->text, "");
}

TEST(PatchReader, UncompressedAndByteReversedChunks) {
    // A state with its chunks behind the text's zero byte, written on a
    // big-endian machine: header words and the words of word data reversed,
    // byte sequences as they are.
    PatchEngine e;
    std::string text = head(e) + "#cm=ENV2\nBlob=0\nBytes=1\n";
    text.resize((text.size() + 1 + 3) & ~size_t(3), '\0');
    auto put32be = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i) text += char(v >> (8 * i));
    };
    put32be(ZT_PatchChunks::kMagic);
    put32be(64);
    put32be(0);
    put32be(0);
    for (uint32_t w = 0; w < 16; ++w) put32be(0x01020304u * (w + 1));
    put32be(ZT_PatchChunks::kMagic);
    put32be(8);
    put32be(0);
    put32be(0);
    text += "ABCDEFGH";
    e.read(text, 0);
    uint32_t first;
    std::memcpy(&first, e.env2->state()->blob, 4);
    EXPECT_EQ(first, 0x01020304u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e.env2->state()->bytes), 8), "ABCDEFGH");
}
