// Preferences: the preference files and their reader, the shared audio
// preferences of a product, the editor's preference messages, the
// published-parameter file, and what engage reads in a fresh home.
#include <boost/filesystem.hpp>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Preferences/AudioPrefEnum.h"
#include "ZentrixFrame/Preferences/ZT_Preferences.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/ProductEngine.h"
#include "tests/support/LockFileNodes.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ZT_Test;
namespace fs = boost::filesystem;

// The folder of a product's files: maker data of the user domain, or of the
// local domain for the published-parameter file, presets, MIDI programs.
fs::path folder(ZT_FolderType type, ZT_FolderDomain domain, const char* sub) {
    // The folder is created when missing, so a test can write into it at once. When the lookup
    // fails, the expectation is recorded and an empty path comes back, so the caller goes on with
    // file names relative to the working directory.
    const auto path =
        SFindDirectory(type, domain, "Vorn", sub, sub, ZT_FolderCreateMode::CreateIfMissing);
    EXPECT_TRUE(path);
    return path ? *path : fs::path();
}

// The value is pasted in as it stands, with no escaping, and the id is 3 in each line made here.
// The tests use this to build good values of three pieces and bad ones of two. The newline at the
// end lets calls be joined into one file text.
std::string preferenceLine(const char* value) {
    return std::string("V_PROPERTY name='Preference' id='3' value='") + value + "'\n";
}

// Keeps what the parser hands over, in the order of the calls and without judging it. The strings
// are copied, so the entries stay good after the reader's buffers are gone. Looking up a
// preference finds nothing here.
struct PreferenceRecorder : ZT_IPreferencesStorage {
    struct Entry {
        std::string group, name, value;
        int32_t id, kind;
    };
    std::vector<Entry> entries;
    std::string author;
    void setPreference(const char* g, const char* n, const char* v, int32_t id,
                       int32_t kind) override {
        entries.push_back({g, n, v, id, kind});
    }
    const char* findPreference(const char*, const char*) override { return nullptr; }
    void setAuthor(const char* a) override { author = a; }
};

TEST(PreferenceFile, ValueListsSplitAtUnescapedColons) {
    LogCapture log;
    PreferenceRecorder r;
    // A value must split into exactly three pieces: group, name and value. The first list does. In
    // the second the escaped colon does not split, giving View, Skin\:Dark and on. The third gives
    // four pieces, so it is logged and dropped, which leaves two entries out of three calls.
    ZT_Preferences::parseValueList(4, "AudioPrefs:SmoothMidiCtrls:SMOOTH", r);
    ZT_Preferences::parseValueList(5, "View:Skin\\:Dark:on", r);
    ZT_Preferences::parseValueList(6, "AudioPrefs:a:b:c", r);
    ASSERT_EQ(r.entries.size(), 2u);
    // The kind passed to the storage differs by group: the AudioPrefs entry arrives with 3, the
    // View entry with 0.
    EXPECT_EQ(r.entries[0].kind, 3);
    EXPECT_EQ(r.entries[0].value, "SMOOTH");
    EXPECT_EQ(r.entries[1].name, "Skin\\:Dark") << "the backslash stays";
    EXPECT_EQ(r.entries[1].kind, 0);
    EXPECT_TRUE(contains(
        log.text(), "Detected strange number of strings for prefs property 'AudioPrefs:a:b:c'"));
}

TEST(PreferenceFile, WrittenByTheEditorReadByTheEngine) {
    ScopedHome home;
    ZT_ProcessDescription d{};
    ZT_STD::copyName(d.manufacturer, "Vorn");
    ZT_STD::copyName(d.main, "PrefRW");
    ZT_STD::copyName(d.sub, "PrefRW");
    // The records form a linked list through their last field, so the tail has to exist before the
    // head that points to it. Both live on the stack and must outlast the store call.
    ZT_PreferenceRecord second{"AudioPrefs", "SmoothMidiCtrls", "OFF", 2, nullptr};
    ZT_PreferenceRecord first{"View", "Scale", "2", 1, &second};
    ASSERT_TRUE(ZT_Preferences::storeUIPreferences(ZT_Preferences::fileName(&d, false).c_str(),
                                                   &first, &d, "Ann"));
    const fs::path file = folder(ZT_FolderType::MakerData, ZT_FolderDomain::User, "PrefRW") /
                          "com.Vorn.PrefRW.Preferences.txt";
    // The whole text is compared, so order and quoting count. The author comes first with id 0,
    // then the records in list order, not in order of declaration, each with group, name and value
    // joined by colons.
    EXPECT_EQ(readFile(file),
              "V_PROPERTY name='Author' id='0' value='Ann'\n"
              "V_PROPERTY name='Preference' id='1' value='View:Scale:2'\n"
              "V_PROPERTY name='Preference' id='2' value='AudioPrefs:SmoothMidiCtrls:OFF'\n");
    // Three lines are read back but only two entries arrive, because the author line goes to
    // setAuthor and not to setPreference.
    PreferenceRecorder r;
    ASSERT_TRUE(ZT_Preferences::readFile(ZT_Preferences::fileName(&d, false).c_str(), &d, r));
    EXPECT_EQ(r.author, "Ann");
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[1].id, 2);
    EXPECT_EQ(r.entries[1].value, "OFF");
}

TEST(PreferenceFile, EngageReadsTheFileAndTheOlderNameOnlyAsFallback) {
    LogCapture log;
    const fs::path data = folder(ZT_FolderType::MakerData, ZT_FolderDomain::User, "PrefNew");
    // Both files must be in place before the engine is built, since engage reads them. Of the four
    // lines here, the third has a wrong tag and the fourth an unknown value. That the fourth is
    // reported too shows that the reader goes on after a bad line.
    writeFile(data / "com.Vorn.PrefNew.Preferences.txt",
              "V_PROPERTY name='Author' id='0' value='me'\n" +
                  preferenceLine("AudioPrefs:SmoothMidiCtrls:SMOOTH") + "CONTROL type='x'\n" +
                  preferenceLine("AudioPrefs:BaseLatencyBuffer16:MAYBE"));
    // The older file contradicts the newer one on purpose: if it were read as well, and last, the
    // result would be OFF instead of SMOOTH.
    writeFile(data / "com.Vorn.PrefNew.UIprefs.txt",
              preferenceLine("AudioPrefs:SmoothMidiCtrls:OFF"));
    ProductEngine p(named("PrefNew"));
    EXPECT_EQ(p.audioMan().findPreference("SmoothMidiCtrls")->getName(), "SMOOTH");
    EXPECT_EQ(p.audioMan().getOption(4), 2) << "engage re-applied the engine option";
    // An unknown value changes nothing, so the preference keeps the YES it had before the file was
    // read.
    EXPECT_EQ(p.audioMan().findPreference("BaseLatencyBuffer16")->getName(), "YES");
    EXPECT_TRUE(contains(log.text(), "expecting \"V_PROPERTY\" got \"CONTROL\""));
    EXPECT_TRUE(contains(log.text(), "didn't find matching preference value for \"MAYBE\""));

    const fs::path old = folder(ZT_FolderType::MakerData, ZT_FolderDomain::User, "PrefOld");
    writeFile(old / "com.Vorn.PrefOld.UIprefs.txt",
              preferenceLine("AudioPrefs:SmoothMidiCtrls:OFF"));
    // This product has only the file with the older name, so OFF can come from nowhere else.
    ProductEngine q(named("PrefOld"));
    EXPECT_EQ(q.audioMan().findPreference("SmoothMidiCtrls")->getName(), "OFF");
}

TEST(PreferenceFile, ABrokenFileIsLoggedAndKept) {
    LogCapture log;
    const fs::path file = folder(ZT_FolderType::MakerData, ZT_FolderDomain::User, "PrefJunk") /
                          "com.Vorn.PrefJunk.Preferences.txt";
    // The NUL is added as a string of its own because a NUL inside a literal would end the text
    // there. The rest brings a run of 600 colons, bytes that are not valid UTF-8, a value of two
    // pieces instead of three, and a last line cut off before its closing quote and newline.
    const std::string junk = "V_PROPERTY name='Pref" + std::string(1, '\0') + "erence' value='" +
                             std::string(600, ':') + "\n\xff\xfe V_PROPERTY\n" +
                             preferenceLine("AudioPrefs:SmoothMidiCtrls") +
                             "V_PROPERTY name='Preference' id='x' value='AudioPrefs";
    writeFile(file, junk);
    {
        // The inner block destroys the engine before the file is compared, so a write during
        // shutdown would be noticed as well as one from savePreferences.
        ProductEngine p(named("PrefJunk"));
        EXPECT_EQ(p.audioMan().findPreference("SmoothMidiCtrls")->getName(), "LIGHT")
            << "the defaults stay";
        p.audioMan().savePreferences();
    }
    EXPECT_EQ(readFile(file), junk) << "the engine never rewrites the preference file";
    EXPECT_TRUE(contains(log.text(), "Detected strange number of strings"));
}

// A preference file its owner linked to a FIFO or a device is no file to
// replace (the rename would have turned a device into a regular file of
// text): the save is refused with one log line that names the file and
// what its link leads to, and the link and the node stay as they were.
TEST(PreferenceFile, AFileLinkedToAFifoOrADeviceIsRefusedWithOneLogLine) {
    const struct {
        bool device;
        const char* kind;
    } rows[] = {{false, "a FIFO"}, {true, "a character device"}};
    // Holds the reason why the device could not be made, and stays empty on success. The skip is
    // issued only after the loop, so the checks of the FIFO row have already run and still count.
    std::string skipped;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        LogCapture log;
        TempDir nodes;
        const fs::path node = nodes.path() / "node";
        // Declared outside the branch so that the reader lives to the end of the row, past the
        // save and the check of the node.
        std::optional<FifoReader> reader;
        if (!row.device) {
            reader.emplace(node);
        } else if (skipped = makeNullDevice(node); !skipped.empty()) {
            continue;
        }
        ZT_ProcessDescription d{};
        ZT_STD::copyName(d.manufacturer, "Vorn");
        ZT_STD::copyName(d.main, "PrefLinked");
        ZT_STD::copyName(d.sub, "PrefLinked");
        const fs::path data = folder(ZT_FolderType::MakerData, ZT_FolderDomain::User, "PrefLinked");
        const fs::path file = data / "com.Vorn.PrefLinked.Preferences.txt";
        // create_symlink throws when the name is already taken, so each row needs a folder without
        // the link of the row before.
        fs::create_symlink(node, file);
        ZT_PreferenceRecord record{"View", "Scale", "2", 1, nullptr};
        EXPECT_FALSE(ZT_Preferences::storeUIPreferences(ZT_Preferences::fileName(&d, false).c_str(),
                                                        &record, &d, "Ann"));
        // is_symlink looks at the name itself and does not follow it. A save that renamed a new
        // file over the link would fail here even if the node behind it were untouched.
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_TRUE(row.device ? isNullDevice(node) : isFifo(node));
        // Only lines that contain the path of the preference file are counted. The count is
        // asserted before the first one is used, since an empty list has no element 0.
        std::vector<std::string> naming;
        std::istringstream lines(log.text());
        for (std::string line; std::getline(lines, line);)
            if (contains(line, file.string())) naming.push_back(line);
        ASSERT_EQ(naming.size(), 1u) << log.text();
        EXPECT_TRUE(contains(naming[0], std::string(row.kind) + ", not a regular file"))
            << naming[0];
        EXPECT_TRUE(contains(log.text(), "Can't store UI Preferences"));
        // The folder must hold the link and nothing else, so a temporary file left by the refused
        // save would show up as a second entry.
        std::vector<fs::path> left;
        for (const fs::directory_entry& e : fs::directory_iterator(data)) left.push_back(e.path());
        EXPECT_EQ(left, std::vector<fs::path>{file}) << "no temporary file stays";
    }
    if (!skipped.empty()) GTEST_SKIP() << "the device row: " << skipped;
}

// A folder, a FIFO or a link (to nowhere, to another file) at the
// preference lock's name: a folder was opened read-only, taken as the lock
// and given the lock's bits 0644 (losing its search bits), a FIFO became
// readable by others. Nobody can hold such a lock: each is refused at once
// with one log line and keeps its bits; the holder goes on without the
// lock (the file is replaced in one rename either way).
TEST(PreferenceFile, NoRegularFileAtTheLocksNameIsRefusedAndKeepsItsBits) {
    for (const LockNode node : kLockNodes) {
        SCOPED_TRACE(lockNodeRow(node));
        LogCapture log;
        ZT_ProcessDescription d{};
        ZT_STD::copyName(d.manufacturer, "Vorn");
        ZT_STD::copyName(d.main, "PrefLock");
        ZT_STD::copyName(d.sub, "PrefLock");
        const fs::path data = folder(ZT_FolderType::MakerData, ZT_FolderDomain::User, "PrefLock");
        // The lock's name is the name of the preference file with .lock added, in the same folder.
        // The node has to be placed there before the lock object is built, because the constructor
        // is what tries to take it.
        const fs::path lockFile = data / (ZT_Preferences::fileName(&d, false) + ".lock");
        const PlacedLockNode placed = placeLockNode(lockFile, node);
        {
            // The block ends the lock's life before the node is checked, so its destructor must
            // leave the node alone too.
            ZT_Preferences::ScopedFileLock lock(&d);
            EXPECT_FALSE(lock.holdsLockFile());
        }
        EXPECT_TRUE(lockNodeKept(placed));
        std::vector<std::string> naming;
        std::istringstream lines(log.text());
        for (std::string line; std::getline(lines, line);)
            if (contains(line, lockFile.string())) naming.push_back(line);
        // Comparing whole lists checks the count and the wording at once: no line, a second line
        // or a different reason all fail.
        EXPECT_EQ(naming, std::vector<std::string>{
                              "WARNING: preference lock not taken, going on without it: " +
                              placed.refusal()});
    }
}

TEST(AudioPreferences, OfferedSetsAndControllerNames) {
    ScopedHome home;
    ProductSetup synth = named("PrefSynth");
    ProductEngine s(synth);
    std::vector<std::string> names;
    // The names are compared as a list, so the order in which the preferences are offered is
    // checked along with the set.
    for (AudioPrefEnum* v : s.preferences()->preferences()) names.push_back(v->getTypeName());
    EXPECT_EQ(names, (std::vector<std::string>{"SmoothMidiCtrls", "BaseLatencyBuffer16"}));
    EXPECT_EQ(s.audioMan().findPreference("XY Auto Setup"), nullptr) << "not offered";

    // The same call offers five preferences to an effect with modulation sources, against two for
    // the synth above.
    ProductSetup effect = named("PrefFx");
    effect.isSynth = false;
    effect.hasModSources = true;
    ProductEngine e(effect);
    EXPECT_EQ(e.preferences()->preferences().size(), 5u);
    // Starts at 0 so that the 11 can only have been written by the call.
    int32_t controller = 0;
    ASSERT_TRUE(e.audioMan().getPreferenceIndex("Control B Default", &controller));
    EXPECT_EQ(controller, 11);

    // A value is found by its whole name, which may include a trailing blank, as in "CC 9 ". The
    // number alone is no match: "CC 74" finds nothing although "CC 74 Sound 5" exists.
    EXPECT_EQ(AudioPrefs::findValue("Control A Default", "CC 74 Sound 5")->value, 74);
    EXPECT_EQ(AudioPrefs::findValue("Control A Default", "none")->value, 0);
    EXPECT_EQ(AudioPrefs::findValue("Control A Default", "CC 9 ")->value, 9);
    EXPECT_EQ(AudioPrefs::findValue("Control A Default", "CC 74"), nullptr);
}

TEST(AudioPreferences, SharedByInstancesAndSetByTheEditor) {
    LogCapture log;
    ProductSetup setup = named("PrefShared");
    ProductEngine first(setup);
    // The message carries only name and value, without the group that the file's lines have. A
    // known value reaches the engine option at once; an unknown one is logged and leaves the
    // option at 2.
    first.audioMan().receiveText("COM_SET_AUDIO_PREF", "SmoothMidiCtrls:SMOOTH");
    EXPECT_EQ(first.audioMan().getOption(4), 2);
    first.audioMan().receiveText("COM_SET_AUDIO_PREF", "SmoothMidiCtrls:SILKY");
    EXPECT_TRUE(contains(log.text(), "didn't find matching preference value for \"SILKY\""));
    EXPECT_EQ(first.audioMan().getOption(4), 2);

    // Built while the first instance is alive and after its change. It gets the same preferences
    // object, so it starts with SMOOTH without having received a message itself.
    ProductEngine second(setup);
    EXPECT_EQ(second.preferences(), first.preferences());
    EXPECT_EQ(second.audioMan().findPreference("SmoothMidiCtrls")->getName(), "SMOOTH");
    EXPECT_EQ(second.audioMan().getOption(4), 2) << "engage applied the shared value";

    // Empties the queue of what engage sent, so that the reply to the request is the only message
    // compared below.
    second.takeEditorMessages();
    second.audioMan().receiveText("COM_REQUEST_AUDIO_PREF", "BaseLatencyBuffer16");
    EXPECT_EQ(second.takeEditorMessages(),
              std::vector<std::string>{
                  "\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+BaseLatencyBuffer16:YES"});
}

TEST(PublishedParameters, FileOrdersAndRenames) {
    LogCapture log;
    // Number 2 is left out, so 3 follows 1 and is reported as out of order but still accepted. The
    // second line for 3 is refused and the first keeps the number. The last three lines name a
    // parameter that can't be automated, have no valid form, or use a number out of range.
    writeFile(folder(ZT_FolderType::MakerData, ZT_FolderDomain::Local, "PubParams") /
                  "com.Vorn.PubParams.publicparams.txt",
              "0: OSC1:Level:\"Bright\"\t\t//Osc One->Level\n"
              "1: OSC1:Step:\"Steps\"\n"
              "3: ENV1:Level:\"Env Level\"\n"
              "3: ENV2:Level:\"Twice\"\n"
              "4: OSC1:Mode:\"Not automatable\"\n"
              "junk\n"
              "99: ENV2:Step:\"Out of range\"\n");
    ProductEngine p(named("PubParams"));
    ZT_AudioMan& a = p.audioMan();
    EXPECT_TRUE(contains(log.text(), "Out Of order: Param 3 after 1"));
    EXPECT_TRUE(contains(log.text(), "double assignemnt to Param 3 - ignored"));
    EXPECT_TRUE(contains(log.text(), "non-automatable parameter OSC1 Mode"));
    // Asserted because the lookups below go up to index 3 and would otherwise use entries that
    // might not exist.
    ASSERT_GE(a.getNumParameters(true), 6);
    EXPECT_STREQ(a.getParamInfo(0, true)->longName, "Bright");
    EXPECT_EQ(a.getParamInfo(3, true)->ParamID, p.patch.id("ENV1", "Level"));
    EXPECT_STREQ(a.getParamInfo(3, true)->longName, "Env Level");
    // The numbers no line took go to the other parameters: every number
    // names a parameter of its own, and each knows its number.
    std::set<int32_t> ids;
    // Two things hold for each published number i: its ParamID was not seen before, as insert
    // reports a repeat, and the parameter's own publishedIndex is i.
    for (int32_t i = 0; i < a.getNumParameters(true); ++i) {
        const ZT_parameter* r = a.getParamInfo(i, true);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(ids.insert(r->ParamID).second) << "published " << i;
        EXPECT_EQ(r->publishedIndex, i);
    }
    // Being refused number 3 does not drop ENV2 Level from the list: it is published once, under
    // another number.
    EXPECT_EQ(ids.count(p.patch.id("ENV2", "Level")), 1u) << "the refused line's parameter";
}

TEST(Engage, ReadsEverythingInAFreshHome) {
    LogCapture log;
    const char* sub = "EngageAll";
    // All three files are written before the engine is built, because engage reads them only then.
    // Each sets something the checks below can tell apart: a parameter and a directive, a
    // controller assignment, and a preference.
    writeFile(folder(ZT_FolderType::Presets, ZT_FolderDomain::Local, sub) / "default.vpt",
              "!EDITOR=YES\n#cm=OSC1\nStep=42\n");
    writeFile(folder(ZT_FolderType::MakerData, ZT_FolderDomain::User, sub) /
                  "com.Vorn.EngageAll.midiassign.txt",
              "// mine\n1:20=OSC1:Step, normal, 0, Continuous7bit, No\n");
    writeFile(folder(ZT_FolderType::MakerData, ZT_FolderDomain::User, sub) /
                  "com.Vorn.EngageAll.Preferences.txt",
              preferenceLine("AudioPrefs:BaseLatencyBuffer16:NO"));
    ProductEngine p(named(sub));
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 42.0f) << "default.vpt was loaded";
    EXPECT_EQ(p.audioMan().getOption(0), 1) << "with its directives";
    // Directives count only while the preset is loading: the one in the file set option 0, and
    // afterwards they are off again.
    EXPECT_FALSE(p.patch.engine.core->areDirectivesEnabled());
    char name[64] = {};
    p.audioMan().getPresetName(name, sizeof name);
    // The loaded default preset does not lend its file name: the reported name is initialize.
    EXPECT_STREQ(name, "initialize");
    // The comment line in the assignment file is not counted, only the line for OSC1 Step.
    EXPECT_EQ(p.map().getNumberOfMIDIassigns(), 1);
    EXPECT_EQ(p.audioMan().getOption(1), 0);
    EXPECT_TRUE(fs::is_directory(folder(ZT_FolderType::MIDIPrograms, ZT_FolderDomain::Local, sub)));
}

TEST(Engage, NoDefaultPresetLogsNothing) {
    LogCapture log;
    ProductEngine p(named("EngageBare"));
    // A missing default preset is a normal case, so neither the file's name nor the loader's may
    // appear in the log.
    EXPECT_FALSE(contains(log.text(), "default.vpt"));
    EXPECT_FALSE(contains(log.text(), "loadPreset"));
}

}  // namespace
