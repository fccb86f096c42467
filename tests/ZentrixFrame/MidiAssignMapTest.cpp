// The MIDI assign map and its file: writing and reading back, the line
// parser's cases, a full map, broken and missing files, the replacement of
// the file in one step, and the editor's messages that change one
// assignment.
#include <boost/filesystem.hpp>
#include <fstream>
#include <gtest/gtest.h>

#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/ProductEngine.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ZT_Test;
namespace fs = boost::filesystem;

// The exact text pins the file format, and reading it back into a second map shows that no field
// is lost. One record has a parameter; the other has none, so its name, mode, page and page-only
// columns take other values.
TEST(MidiAssignFile, WritesAndReadsBack) {
    ScopedHome home;
    ProductEngine p(named("MapRound"));
    const int32_t level = p.patch.id("OSC1", "Level");
    ZT_MidiAssignment a{};
    a.channel = 1;
    a.controller = 74;
    a.parameter = level;
    a.mode = 1;
    a.type = 2;
    // A copy of the first record, so channel and type stay the same. Parameter -1 stands for no
    // parameter: the line then says "none" where module and name would be.
    ZT_MidiAssignment none = a;
    none.parameter = -1;
    none.controller = 9;
    none.mode = 3;
    none.page = 4;
    none.pageOnly = 1;
    {
        // The map's mutex is held for the appends, and the block ends so that it is released
        // before writeFile gets the same map.
        std::lock_guard<std::mutex> lock(p.map().mutex());
        p.map().append(a);
        p.map().append(none);
    }
    const fs::path path = home.home() / "assign.txt";
    // The counter is static and shared by the whole program, so writes of earlier tests count too.
    // Only the difference from this value means anything.
    const int32_t before = MidiAssignMap::getWriteCounter();
    ASSERT_TRUE(MidiAssignMap::writeFile(path, p.map(), p.audioMan()));
    EXPECT_EQ(MidiAssignMap::getWriteCounter(), before + 1);
    // Each line reads channel:controller=module:parameter, mode, page, type, page-only. Mode 1 is
    // written as "normal" and 3 as "fine", type 2 as "Continuous7bit". The text after the slashes
    // carries the display names, here "Osc One" for OSC1.
    EXPECT_EQ(readFile(path),
              "// Global MidiCC Map\n\n\n"
              "1:74=OSC1:Level, normal, 0, Continuous7bit, No //Osc One:Level\n"
              "1:9=none, fine, 4, Continuous7bit, Yes //no parameter\n");
    for (const auto& entry : fs::directory_iterator(home.home())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary file is left behind";
    }

    // A fresh map rather than the engine's own, so what it holds can only come from the file.
    MidiAssignMap back;
    MidiAssignMap::readFile(path, back, p.audioMan());
    ASSERT_EQ(back.getNumberOfMIDIassigns(), 2);
    for (int i = 0; i < 2; ++i) {
        const ZT_MidiAssignment& want = i == 0 ? a : none;
        const ZT_MidiAssignment& got = back.at(i);
        EXPECT_EQ(got.channel, want.channel);
        EXPECT_EQ(got.controller, want.controller);
        EXPECT_EQ(got.parameter, want.parameter);
        EXPECT_EQ(got.mode, want.mode);
        EXPECT_EQ(got.page, want.page);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.pageOnly, want.pageOnly);
        // Not compared with the originals, where both flags are 0 from the empty initialiser: a
        // record read from text has them set to 1.
        EXPECT_EQ(got.textFlag, 1);
        EXPECT_EQ(got.textFlag2, 1);
    }
}

TEST(MidiAssignFile, LineCases) {
    LogCapture log;
    ProductEngine p(named("MapLines"));
    const int32_t level = p.patch.id("OSC1", "Level");
    // The numbers stand as parameter, mode, type, page, page-only, while a line of the file names
    // the page before the type. So "fine, 3, Continuous14bit, Yes" becomes level, 3, 3, 3, 1.
    // Where parses is false the numbers are placeholders and are not checked.
    struct Case {
        const char* why;
        const char* line;
        bool parses;
        int32_t parameter, mode, type, page, pageOnly;
        const char* logged;  // text the log must hold afterwards, or none
    };
    const Case cases[] = {
        {"every field", "16:7=OSC1:Level, fine, 3, Continuous14bit, Yes //x", true, level, 3, 3, 3,
         1, nullptr},
        {"none has no parameter", "1:74=none, normal, 0, Encoder64, No", true, -1, 1, 1, 0, 0,
         nullptr},
        {"a page mode is not stored", "1:74=OSC1:Level, pageLeft, 0, Continuous7bit, No", true,
         level, 0, 2, 0, 0, nullptr},
        {"an unknown type reads as Encoder127", "1:74=OSC1:Level, normal, 0, Bogus, No", true,
         level, 1, 0, 0, 0, nullptr},
        {"a controller above 127 has no parameter", "1:200=OSC1:Level, normal, 0, Encoder64, No",
         true, -1, 1, 1, 0, 0, nullptr},
        {"an unknown module is dropped", "1:74=NOPE:Level, normal, 0, Continuous7bit, No", false, 0,
         0, 0, 0, 0, nullptr},
        {"an unknown parameter is dropped", "1:74=OSC1:Nope, normal, 0, Continuous7bit, No", false,
         0, 0, 0, 0, 0, nullptr},
        {"no separators", "garbage", false, 0, 0, 0, 0, 0,
         "Error: was not able to parse line: 'garbage'"},
        {"an overlong name is cut, not overrun",
         "1:74=OSC1:Level, normal, 0, Continuous7bitContinuous7bitContinuous7bitContinuous7bit"
         "Continuous7bitContinuous7bit, No",
         true, level, 1, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Zeroed anew for each case, so that no field can pass on a value left by the case before.
        ZT_MidiAssignment a{};
        EXPECT_EQ(MidiAssignMap::parseLine(c.line, &a, p.audioMan()), c.parses) << c.why;
        // The log grows over all cases, so this finds the text wherever it stands in it.
        if (c.logged) EXPECT_TRUE(contains(log.text(), c.logged)) << c.why;
        if (!c.parses) continue;
        EXPECT_EQ(a.parameter, c.parameter) << c.why;
        EXPECT_EQ(a.mode, c.mode) << c.why;
        EXPECT_EQ(a.type, c.type) << c.why;
        EXPECT_EQ(a.page, c.page) << c.why;
        EXPECT_EQ(a.pageOnly, c.pageOnly) << c.why;
    }
    // The error for "garbage" is already in the log, so silence is tested by comparing with this
    // snapshot, not with an empty text.
    const std::string before = log.text();
    ZT_MidiAssignment a{};
    EXPECT_FALSE(MidiAssignMap::parseLine("// a comment", &a, p.audioMan()));
    EXPECT_FALSE(MidiAssignMap::parseLine("", &a, p.audioMan()));
    EXPECT_FALSE(
        MidiAssignMap::parseLine("1:74=NOPE:Level, normal, 0, Encoder64, No", &a, p.audioMan()));
    EXPECT_EQ(log.text(), before) << "comments, empty lines and unknown names log nothing";
}

TEST(MidiAssignFile, AFullMapRefusesInsteadOfOverwriting) {
    LogCapture log;
    ProductEngine p(named("MapFull"));
    const fs::path path = log.home().home() / "full.txt";
    std::string text;
    // Controller and page together differ on every line: i = 0 gives 1:0 on page 0, i = 130 gives
    // 3:2 on page 1, and i = 1023 gives 16:127 on page 7.
    for (int i = 0; i < MidiAssignMap::kSlots; ++i) {
        text += std::to_string(i % 16 + 1) + ":" + std::to_string(i % 128) +
                "=OSC1:Level, normal, " + std::to_string(i / 128) + ", Continuous7bit, No\n";
    }
    writeFile(path, text);
    MidiAssignMap& map = p.map();
    MidiAssignMap::readFile(path, map, p.audioMan());
    EXPECT_EQ(map.getNumberOfMIDIassigns(), MidiAssignMap::kMaxCount);
    EXPECT_TRUE(contains(log.text(), "number of assigns is limited to 1024"));
    // The slot behind the last assignment can still be read and must hold zeros. The 1024th line
    // would have left controller 127 there.
    EXPECT_EQ(map.at(MidiAssignMap::kMaxCount).controller, 0) << "the 1024th line is not stored";

    // Taken by value, since a reference would follow an overwrite and the comparison below would
    // hold regardless. This slot came from i = 1022 and so has controller 126, which differs from
    // the 99 of the extra record.
    const ZT_MidiAssignment last = map.at(MidiAssignMap::kMaxCount - 1);
    ZT_MidiAssignment extra{};
    extra.controller = 99;
    EXPECT_FALSE(map.append(extra));
    EXPECT_TRUE(contains(log.text(), "error: too many midi assigns. cannot set any more!"));
    EXPECT_EQ(map.at(MidiAssignMap::kMaxCount - 1).controller, last.controller);
    EXPECT_EQ(map.getNumberOfMIDIassigns(), MidiAssignMap::kMaxCount);
}

TEST(MidiAssignFile, BrokenOrMissingFilesLoseNothing) {
    LogCapture log;
    ProductEngine p(named("MapBroken"));
    MidiAssignMap& map = p.map();
    const fs::path path = log.home().home() / "broken.txt";
    // Starts with one assignment on controller 20, so that a map emptied by the missing file would
    // show in the count.
    writeFile(path, "1:20=OSC1:Step, normal, 0, Continuous7bit, No\n");
    MidiAssignMap::readFile(path, map, p.audioMan());
    ASSERT_EQ(map.getNumberOfMIDIassigns(), 1);

    MidiAssignMap::readFile(log.home().home() / "missing.txt", map, p.audioMan());
    EXPECT_TRUE(contains(log.text(), "No midiassign-file"));
    EXPECT_EQ(map.getNumberOfMIDIassigns(), 1) << "a missing file keeps the map";

    // Junk with a NUL byte, a line beyond the line length, a line of a module
    // this engine does not have and a cut last line: the good line is read,
    // and writing the map back keeps every other line as it was.
    const std::string unknown = "4:23=GONE:Old, normal, 0, Continuous7bit, No";
    // The explicit length 6 is needed because a string built from the bare literal would end at
    // the NUL byte. The last line has no line break, as if the file had been cut off.
    writeFile(path, std::string("\x01\xff\x00zz\n", 6) + std::string(200, 'x') +
                        "\n2:21=OSC1:Step, integer, 0, Continuous7bit, No\n" + unknown +
                        "\n3:22=OSC1:St");
    MidiAssignMap::readFile(path, map, p.audioMan());
    ASSERT_EQ(map.getNumberOfMIDIassigns(), 1);
    // Controller 21, with a count of 1, shows that a read replaces what the map held: the
    // assignment on controller 20 is gone.
    EXPECT_EQ(map.at(0).controller, 21);
    ASSERT_TRUE(MidiAssignMap::writeFile(path, map, p.audioMan()));
    const std::string written = readFile(path);
    EXPECT_TRUE(contains(written, "2:21=OSC1:Step, integer"));
    EXPECT_TRUE(contains(written, unknown + "\n")) << written;
    // The cut line comes back with its text unchanged but now ends in a line break, so a line
    // written after it could not run into it.
    EXPECT_TRUE(contains(written, "3:22=OSC1:St\n"));
    MidiAssignMap again;
    MidiAssignMap::readFile(path, again, p.audioMan());
    // The lines that were kept as text still do not count as assignments when the file is read
    // again.
    EXPECT_EQ(again.getNumberOfMIDIassigns(), 1);

    // A file that exists but cannot be read is not replaced by the empty map.
    const fs::path folder = log.home().home() / "unreadable.txt";
    // A folder under the file's name exists but cannot be read as a file. The order matters: the
    // failed read into this map comes first, and the write is then refused with "not overwritten".
    fs::create_directories(folder / "content");
    MidiAssignMap empty;
    MidiAssignMap::readFile(folder, empty, p.audioMan());
    EXPECT_FALSE(MidiAssignMap::writeFile(folder, empty, p.audioMan()));
    EXPECT_TRUE(fs::is_directory(folder / "content"));
    EXPECT_TRUE(contains(log.text(), "not overwritten"));
}

TEST(MidiAssignFile, AFailedWriteLeavesTheOldFile) {
    LogCapture log;
    ProductEngine p(named("MapFail"));
    // The target is a folder: the new content cannot take its place.
    const fs::path path = log.home().home() / "taken";
    // The inner folder makes the target non-empty, so a file cannot be renamed over it, and
    // finding it afterwards proves that nothing was removed. No read of this path came before, so
    // the write gets as far as failing by itself.
    fs::create_directories(path / "inside");
    const int32_t before = MidiAssignMap::getWriteCounter();
    EXPECT_FALSE(MidiAssignMap::writeFile(path, p.map(), p.audioMan()));
    EXPECT_TRUE(contains(log.text(), "Can't open midiAssignFile for writing"));
    // The counter goes up for successful writes only; a failed one leaves it alone.
    EXPECT_EQ(MidiAssignMap::getWriteCounter(), before);
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    for (const auto& entry : fs::directory_iterator(log.home().home())) {
        EXPECT_NE(entry.path().extension(), ".tmp");
    }
}

TEST(MidiAssignMessages, AddChangeDelete) {
    LogCapture log;
    ProductEngine p(named("MapMsgs"));
    ZT_PreferencesAudio* prefs = p.preferences();
    ASSERT_NE(prefs, nullptr);
    const auto path = MidiAssignMap::filePath("Vorn", "MapMsgs", "MapMsgs");
    ASSERT_TRUE(path);
    MidiAssignMap& map = p.map();

    const int32_t before = MidiAssignMap::getWriteCounter();
    // The qualified name calls ZT_AudioMan's own version, whatever a derived class may declare
    // under that name.
    p.audioMan().ZT_AudioMan::deliverToPreferences("ADD_MIDI_ASSIGN",
                                                   "1:20=OSC1:Step, normal, 0, Continuous7bit, No");
    p.audioMan().ZT_AudioMan::deliverToPreferences(
        "ADD_MIDI_ASSIGN", "1:21=OSC1:Level, normal, 0, Continuous7bit, No");
    ASSERT_EQ(map.getNumberOfMIDIassigns(), 2);
    EXPECT_EQ(MidiAssignMap::getWriteCounter(), before + 2) << "each change writes the file";
    // The file is read without a timer tick in between: these messages write it before they
    // return.
    EXPECT_TRUE(contains(readFile(*path), "1:21=OSC1:Level"));

    // The accumulator has no column in a line of text, so a change that stored the parsed record
    // whole would reset it to 0.
    map.at(1).accumulator = 7;
    // The number before the arrow is the zero-based index of the assignment to replace, and the
    // rest is an ordinary line. Here the second assignment moves to channel 2, controller 30.
    prefs->receiveCom("SINGLE_MIDI_ASSIGN_CHANGED", "1->2:30=OSC1:Step, fine, 0, Encoder64, Yes",
                      &p.audioMan());
    EXPECT_EQ(map.at(1).controller, 30);
    EXPECT_EQ(map.at(1).channel, 2);
    EXPECT_EQ(map.at(1).pageOnly, 1);
    EXPECT_EQ(map.at(1).accumulator, 7) << "the accumulator stays";

    const int32_t written = MidiAssignMap::getWriteCounter();
    // With two assignments the valid indexes are 0 and 1, so 2 is the first one past the end.
    prefs->receiveCom("SINGLE_MIDI_ASSIGN_CHANGED", "2->1:40=OSC1:Step, fine, 0, Encoder64, No",
                      &p.audioMan());
    EXPECT_TRUE(contains(log.text(), "wtf are you sending me?"));
    prefs->receiveCom("SINGLE_MIDI_ASSIGN_CHANGED", "1:40=OSC1:Step", &p.audioMan());
    EXPECT_TRUE(contains(log.text(), "no delimiter '->' found"));
    EXPECT_EQ(MidiAssignMap::getWriteCounter(), written) << "refused messages write nothing";
    EXPECT_EQ(map.at(1).controller, 30);

    // Deleting index 0 moves the later assignment down, so controller 30 is now found at index 0.
    prefs->receiveCom("SINGLE_MIDI_ASSIGN_DELETED", "0", &p.audioMan());
    ASSERT_EQ(map.getNumberOfMIDIassigns(), 1);
    EXPECT_EQ(map.at(0).controller, 30);
    EXPECT_EQ(map.at(1).controller, 0) << "the freed slot is cleared";
    // The null argument takes the place of the engine that looks up module and parameter names.
    prefs->receiveCom("ADD_MIDI_ASSIGN", "x", nullptr);
    EXPECT_TRUE(contains(log.text(), "no parameter provider set"));
}

}  // namespace

namespace {

// What adds or deletes nothing writes no file and announces nothing: a
// full map, a line that does not read, an index past the end.
TEST(MidiAssignMessages, NothingChangedWritesAndAnnouncesNothing) {
    LogCapture log;
    ProductEngine p(named("MapNoChange"));
    MidiAssignMap& map = p.map();
    p.audioMan().ZT_AudioMan::deliverToPreferences("ADD_MIDI_ASSIGN",
                                                   "1:20=OSC1:Step, normal, 0, Continuous7bit, No");
    ASSERT_EQ(map.getNumberOfMIDIassigns(), 1);
    {
        // The remaining slots are filled with copies of the first assignment, directly in the map.
        // The counter is read only after that, so the one message that did write is not counted.
        std::lock_guard<std::mutex> lock(map.mutex());
        while (map.getNumberOfMIDIassigns() < MidiAssignMap::kMaxCount) map.append(map.at(0));
    }
    const int32_t before = MidiAssignMap::getWriteCounter();
    p.audioMan().ZT_AudioMan::deliverToPreferences("ADD_MIDI_ASSIGN",
                                                   "1:21=OSC1:Step, normal, 0, Continuous7bit, No");
    EXPECT_TRUE(contains(log.text(), "too many midi assigns"));
    p.audioMan().ZT_AudioMan::deliverToPreferences("ADD_MIDI_ASSIGN", "not a line");
    // One past the last index of a full map, then a negative index: both ends of the range are
    // refused.
    p.audioMan().ZT_AudioMan::deliverToPreferences("SINGLE_MIDI_ASSIGN_DELETED", "1023");
    p.audioMan().ZT_AudioMan::deliverToPreferences("SINGLE_MIDI_ASSIGN_DELETED", "-1");
    EXPECT_EQ(MidiAssignMap::getWriteCounter(), before);
    // The change number is compared with the write counter's value: the two are level after the
    // first add, and neither may move on a refused message.
    EXPECT_EQ(MidiAssignMap::getChangeNumber(), before);
    EXPECT_EQ(map.getNumberOfMIDIassigns(), MidiAssignMap::kMaxCount);
}

}  // namespace
