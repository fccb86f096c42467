// Loading preset files of every kind, the checks each container gets before
// a byte of it is used, and the MIDI programs built from the MIDI-programs
// folder with bank select and program change.
#include <atomic>
#include <boost/filesystem.hpp>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include "ZT_Files/Presets/ZT_PresetContainers.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "tests/ZT_Files/NKS/NKSTestSupport.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/ProductEngine.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ZT_Test;
namespace fs = boost::filesystem;

// Product `sub` with the file layer's preset reader, given before engage as
// the front ends give it.
ProductSetup readingPresetFiles(const char* sub) {
    ProductSetup setup = named(sub);
    // The MIDI-program tests expect a finished program list as soon as the ProductEngine exists,
    // so a reader set after construction would come too late for the files in that folder.
    setup.before = [](TestEngine& engine) {
        engine.audioMan.setPresetReader(&ZT_PresetFileReader::instance());
    };
    return setup;
}

// The step number acts as a fingerprint: the tests read "Step" of "OSC1" back from the engine to
// tell which file was loaded last, so files within one test need different numbers.
std::string patch(int step) {
    return "#cm=OSC1\nStep=" + std::to_string(step) + "\n";
}

// Builds the 60-byte header with the magic at 0, the kind at 8 and the name at 28, and puts the
// chunk straight after it. The size fields stay zero, so a case that loads shows that the payload
// is taken as the rest of the file.
std::string fxp(const std::string& chunk, const char* magic = "CcnK") {
    std::string header(60, '\0');
    std::memcpy(&header[0], magic, 4);
    std::memcpy(&header[8], "FPCh", 4);
    std::memcpy(&header[28], "Program name", 12);
    return header + chunk;
}

// Appends the lowest byte first: 68 with width 4 becomes 44 00 00 00 in hex. The shift binds
// tighter than the mask, so each byte is shifted down before it is cut. Width must not exceed 8,
// the bytes in v.
void little(std::string& out, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out += char(v >> (8 * i) & 0xFF);
}

// A VST 3 preset: header, the chunks' data, then the chunk list with
// `fillers` other entries before "Comp".
std::string vstPreset(const std::string& comp, int fillers = 0, bool withComp = true) {
    std::string file = "VST3";
    little(file, 1, 4);
    file += std::string(32, 'A');
    // The header is 4 bytes of magic, 4 of version, 32 of class ID and 8 of list offset, 48 in
    // all. With ownState(patch(3)), 4 + 16 bytes of data, the list starts at 68.
    const size_t dataStart = 48;
    const uint64_t listOffset = dataStart + comp.size();
    little(file, listOffset, 8);
    file += comp;
    file += "List";
    little(file, uint64_t(fillers + (withComp ? 1 : 0)), 4);
    // Fillers are valid, empty chunks at the start of the data, so they push "Comp" down the list
    // without giving the reader another reason to refuse the file.
    for (int i = 0; i < fillers; ++i) {
        file += "Info";
        little(file, dataStart, 8);
        little(file, 0, 8);
    }
    // "Comp" goes last, which makes its size the final eight bytes of the file; the chunkOutside
    // case depends on that when it patches the size from the end.
    if (withComp) {
        file += "Comp";
        little(file, dataStart, 8);
        little(file, comp.size(), 8);
    }
    return file;
}

// The product's own state is a four-byte little-endian length followed by the text; the reader has
// to drop those four bytes to give back the plain patch.
std::string ownState(const std::string& text) {
    std::string s;
    little(s, text.size(), 4);
    return s + text;
}

std::string auPreset(const std::string& key, const std::string& base64) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict><key>" +
           key + "</key><data>" + base64 +
           "</data><key>name</key><string>x</string></dict></plist>\n";
}

TEST(PresetContainers, SizesAndMagicAreCheckedFirst) {
    const auto* empty = reinterpret_cast<const uint8_t*>("");
    EXPECT_FALSE(ZT_PresetContainers::fxpChunk(empty, 0));
    // 59 bytes is one short of the fxp header, with the right magic, so only the length can cause
    // the refusal.
    const std::string shortFxp = fxp("").substr(0, 59);
    EXPECT_FALSE(ZT_PresetContainers::fxpChunk(reinterpret_cast<const uint8_t*>(shortFxp.data()),
                                               shortFxp.size()));

    struct Case {
        const char* why;
        std::string file;
        bool ok;
        std::string payload;
    };
    // 4 bytes of "VstW" and 172 of filler make the 176-byte wrapper header, with the patch text
    // directly behind it.
    std::string wrapper = "VstW" + std::string(172, 'w') + patch(7);
    std::string listOutside = vstPreset(ownState(patch(1)));
    // Byte 40 is the low byte of the list offset, so 68 becomes 240 in a file of 96 bytes.
    listOutside[40] = char(0xF0);  // the list offset points far past the end
    std::string chunkOutside = vstPreset(ownState(patch(1)));
    // The low byte of the size turns 20 into 127, and 48 + 127 = 175 lies beyond the 96 bytes of
    // the file.
    chunkOutside[chunkOutside.size() - 8] = char(0x7F);  // "Comp" size beyond the file
    // Each refused file has one thing wrong: the "VST2" row is 64 bytes long, so its magic fails
    // and not its length, while the bare "VST3" row has the right magic and fails on length.
    const Case cases[] = {
        {"own state skips its byte count", vstPreset(ownState(patch(3))), true, patch(3)},
        {"a wrapper's state skips 176 bytes", vstPreset(wrapper), true, patch(7)},
        {"Comp as the 129th entry is not read", vstPreset(ownState(patch(3)), 128), false, ""},
        {"Comp as the 128th entry is read", vstPreset(ownState(patch(3)), 127), true, patch(3)},
        {"no Comp entry", vstPreset(ownState(patch(3)), 2, false), false, ""},
        {"list outside the file", listOutside, false, ""},
        {"chunk outside the file", chunkOutside, false, ""},
        {"a wrapper chunk shorter than its header", vstPreset("VstW" + std::string(20, 'w')), false,
         ""},
        {"not a VST 3 preset", "VST2" + std::string(60, '\0'), false, ""},
        {"shorter than the header", "VST3", false, ""},
    };
    for (const Case& c : cases) {
        const auto payload = ZT_PresetContainers::vstPresetState(
            reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size());
        EXPECT_EQ(bool(payload), c.ok) << c.why << ": " << payload.error;
        if (c.ok) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload.data), payload.size),
                      c.payload)
                << c.why;
        }
    }
}

// One engine goes through all the rows, so a refused file must also leave the patch of the last
// good one in place.
TEST(LoadPreset, EveryFormat) {
    LogCapture log;
    ProductEngine p(readingPresetFiles("PresetFormats"));
    const fs::path dir = log.home().home() / "presets";
    NKS_Data nks;
    const std::string nksFile = NKSTest::riffFile("NIKS", NKSTest::validChunks(patch(66)));
    struct Case {
        const char* why;
        std::string name, bytes;
        bool loads;
        float step;  // the value afterwards
    };
    // Row order matters: a row that does not load repeats the step of the row before it, as
    // "c.txt" expects the 11 from "a.vpt". A row that is added, moved or removed can change what
    // the refused rows after it must expect.
    const Case cases[] = {
        {"patch text", "a.vpt", patch(11), true, 11},
        {"the upper-case extension is no preset", "b.VPT", patch(12), false, 11},
        {"an unknown extension", "c.txt", patch(13), false, 11},
        {"fxp skips 60 bytes", "d.fxp", fxp(patch(14)), true, 14},
        {"fxp shorter than its header", "e.fxp", fxp("").substr(0, 40), false, 14},
        {"fxp of another kind", "f.fxp", fxp(patch(15), "XXXX"), false, 14},
        {"vstpreset", "g.vstpreset", vstPreset(ownState(patch(16))), true, 16},
        {"aupreset", "h.aupreset", auPreset("ZT_STATE", "I2NtPU9TQzEKU3RlcD0zMwo="), true, 33},
        {"aupreset without ZT_STATE", "i.aupreset", auPreset("OTHER", "I2NtPU9TQzEKU3RlcD0zMwo="),
         false, 33},
        {"aupreset that is no property list", "j.aupreset", "<plist><dict><key>", false, 33},
        {"nksf", "k.nksf", nksFile, true, 66},
        {"nksf that is no RIFF file", "l.nksfx", "RIFX....", false, 66},
        {"an empty patch file", "m.vpt", "", false, 66},
    };
    for (const Case& c : cases) {
        const fs::path path = writeFile(dir / c.name, c.bytes);
        EXPECT_EQ(p.audioMan().loadPreset(path.string().c_str()), c.loads) << c.why;
        EXPECT_EQ(p.patch.value("OSC1", "Step"), c.step) << c.why;
    }
    EXPECT_FALSE(p.audioMan().loadPreset((dir / "missing.vpt").string().c_str()));
    EXPECT_TRUE(contains(log.text(), "ERROR: Could not load preset at '"));
    EXPECT_TRUE(contains(log.text(), "could not extract state data from AU preset"));
}

// A MIDI-programs folder: A.vpt, B.fxp, a text file, a broken program and
// a folder F holding C.vpt.
fs::path programsFolder(const char* sub) {
    // Callers create their LogCapture or ScopedHome first, so that the folder is made inside the
    // isolated home. The product name must match the one given to the ProductEngine, or the engine
    // looks in another folder.
    const auto folder = SFindDirectory(ZT_FolderType::MIDIPrograms, ZT_FolderDomain::Local, "Vorn",
                                       sub, sub, ZT_FolderCreateMode::CreateIfMissing);
    EXPECT_TRUE(folder);
    return *folder;
}

TEST(MidiPrograms, BanksFromTheFolderAndProgramChanges) {
    LogCapture log;
    const char* sub = "ProgBanks";
    const fs::path folder = programsFolder(sub);
    writeFile(folder / "A.vpt", patch(10));
    writeFile(folder / "B.fxp", fxp(patch(20)));
    writeFile(folder / "Broken.fxp", "CcnK");
    writeFile(folder / "D.vpt", patch(40));
    writeFile(folder / "notes.txt", patch(99));
    writeFile(folder / "F" / "C.vpt", patch(30));
    // The files must be on disk before this line, because the engine builds its program list while
    // it is constructed.
    ProductEngine p(readingPresetFiles(sub));
    ZT_AudioMan& a = p.audioMan();
    // 5 is not the step of any file in the folder, so a patch left over from building the list
    // would show here.
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 5.0f) << "the state is restored after building";

    char name[64] = {};
    // Names read "bank:program name", both counted from zero. Files directly in the folder form
    // bank 0, in name order.
    ASSERT_TRUE(a.getMidiProgramName(0, name, sizeof name));
    EXPECT_STREQ(name, "0:0 A");
    ASSERT_TRUE(a.getMidiProgramName(1, name, sizeof name));
    EXPECT_STREQ(name, "0:1 B");
    EXPECT_FALSE(a.getMidiProgramName(2, name, sizeof name))
        << "a broken file uses its number but gives no program";
    ASSERT_TRUE(a.getMidiProgramName(3, name, sizeof name));
    EXPECT_STREQ(name, "0:3 D");

    // The buffer still holds "0:3 D" from the last query, so finding "0:1 B" in it proves that the
    // call wrote the name.
    EXPECT_TRUE(a.setMidiProgram(1, name));
    EXPECT_STREQ(name, "0:1 B");
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 20.0f);
    EXPECT_EQ(a.getOutputFadeStage(), 1) << "the output fade hides the change";

    // Bank 1 is the subfolder F, where program numbers start again at 0; the same index that gave
    // A now gives C.
    p.controller(0, 0, 1);  // bank select
    ASSERT_TRUE(a.getMidiProgramName(0, name, sizeof name));
    EXPECT_STREQ(name, "1:0 C");
    EXPECT_TRUE(a.setMidiProgram(0, nullptr));
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 30.0f);
    // Bank 1 has no program 5, so the call is refused and C's value of 30 stays.
    EXPECT_FALSE(a.setMidiProgram(5, nullptr));
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 30.0f);

    // A raw program change reaches the same path and tells the host.
    const uint8_t change[2] = {0xC0, 0};
    // Bank 1 is still selected from above; without going back to bank 0, program 0 would load C
    // (30) and not A (10).
    p.controller(0, 0, 0);
    EXPECT_EQ(a.handleMidiMessage(change, 0), 2);
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 10.0f);

    // Rebuilding replaces the list; the old one is freed behind the swap.
    writeFile(folder / "F" / "E.vpt", patch(50));
    // E.vpt was written after the engine started, so program 1 of bank 1 exists only once the list
    // is rebuilt. The bank is selected again because it was set back to 0 for the raw message.
    a.createMidiPrograms();
    p.controller(0, 0, 1);
    EXPECT_TRUE(a.setMidiProgram(1, nullptr));
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 50.0f);
    // The counter must return to zero: a switch still counted here would mean that one of the
    // calls above never ended its count.
    EXPECT_EQ(ZT_AudioMan::programSwitchesInProgress.load(), 0);
}

// A host thread asking for program names while the main thread rebuilds
// the list read the old list after the rebuild had freed it (under the
// sanitizer build: heap-use-after-free).
TEST(MidiPrograms, NamesAreReadSafelyWhileTheListIsRebuilt) {
    LogCapture log;
    const char* sub = "ProgRebuild";
    const fs::path folder = programsFolder(sub);
    for (const char* name : {"A.vpt", "B.vpt", "C.vpt", "D.vpt"})
        writeFile(folder / name, patch(int(name[0])));
    ProductEngine p(named(sub));
    ZT_AudioMan& a = p.audioMan();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> found{0};
    // The reader has its own name buffer and shares only the engine and the two atomics with the
    // main thread. It asks for the four programs over and over, so its reads can fall anywhere
    // within a rebuild.
    std::thread reader([&] {
        char name[64] = {};
        while (!stop.load()) {
            for (int32_t program = 0; program < 4; ++program)
                if (a.getMidiProgramName(program, name, sizeof name)) ++found;
        }
    });
    for (int i = 0; i < 60; ++i) a.createMidiPrograms();
    // Stop and join come before the checks: the count is then final, and the reader is gone before
    // the engine it uses is destroyed.
    stop.store(true);
    reader.join();
    // Without this check the test would also pass if the reader had never found a name, and so had
    // never read an entry of the list.
    EXPECT_GT(found.load(), 0);
    EXPECT_EQ(ZT_AudioMan::programSwitchesInProgress.load(), 0);
}

// A single valid preset gives no list at all: both the name query and the program change for index
// 0 fail, although the file itself would load.
TEST(MidiPrograms, AFolderWithOnlyOneFileGivesNoPrograms) {
    ScopedHome home;
    const char* sub = "ProgSingle";
    writeFile(programsFolder(sub) / "Only.vpt", patch(10));
    ProductEngine p(readingPresetFiles(sub));
    char name[64] = {};
    EXPECT_FALSE(p.audioMan().getMidiProgramName(0, name, sizeof name));
    EXPECT_FALSE(p.audioMan().setMidiProgram(0, nullptr));
}

}  // namespace
