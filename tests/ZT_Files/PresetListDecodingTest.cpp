// Decoding by format: one patch text in every container the list reads,
// each handing the engine exactly that text; cut copies of each refused
// before a byte reaches the engine; the settings file's header checks; the
// gate before libplist reads a binary property list.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstring>
#include <optional>

#include "Platform/CoreFoundation/CFData.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/Presets/ZT_BinaryPlist.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "tests/ZT_Files/NKS/NKSTestSupport.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/PresetListRig.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ZT_Test;
namespace fs = boost::filesystem;

// The text is 42 bytes long. The settings file test relies on that length through its expected
// size of 98, so an edit here changes the numbers there.
const std::string kDecodingPatch = "#ZT=Pulsemire\n#cm=main\n#cm=PCore\nGScale=1\n";

// Lowest byte first: 42 at width 4 gives 2A 00 00 00. The width may be at most 8, since shifting a
// 64-bit value by 64 or more is undefined.
std::string decodingLittle(uint64_t v, int width) {
    std::string out;
    for (int i = 0; i < width; ++i) out += char(v >> (8 * i) & 0xFF);
    return out;
}

// Highest byte first: 42 gives 00 00 00 2A.
std::string decodingBig(uint32_t v) {
    return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// The header takes 60 bytes, with the patch length in its last four. The size field near the start
// leaves out the first eight bytes, hence 52 plus the patch: 94 for a file of 102 bytes.
std::string decodingFxp(const std::string& patch) {
    std::string header =
        "CcnK" + decodingBig(uint32_t(52 + patch.size())) + "FPCh" + decodingBig(1) +
        decodingBig(uint32_t(ZT_PluginDefinitions::kProductCode)) + decodingBig(1) +
        decodingBig(1) + std::string(28, '\0') + decodingBig(uint32_t(patch.size()));
    return header + patch;
}

// A VST 3 preset whose "Comp" chunk is `comp`, after an "Info" entry.
std::string decodingVstPreset(const std::string& comp) {
    // The header is 48 bytes: the ID, a version, 32 characters of class ID and the 8-byte offset
    // of the chunk list. The component data follows at once, so the list begins at 48 plus its
    // size. The Info entry is empty and shares offset 48 with Comp without overlapping it.
    const uint64_t list = 48 + comp.size();
    return "VST3" + decodingLittle(1, 4) + std::string(32, 'A') + decodingLittle(list, 8) + comp +
           "List" + decodingLittle(2, 4) + "Info" + decodingLittle(48, 8) + decodingLittle(0, 8) +
           "Comp" + decodingLittle(48, 8) + decodingLittle(comp.size(), 8);
}

std::string decodingTfx(const std::string& patch, uint32_t pluginID) {
    // Unlike the fxp size, this one counts the whole file, its own four bytes included: 56 of
    // header and 42 of patch make 98.
    const uint32_t size = uint32_t(56 + patch.size());
    return decodingBig(size) + decodingBig(1) + "VAvO" + "VrPm" + decodingBig(pluginID) + "Vorn" +
           std::string(32, '\0') + patch;
}

std::string decodingAuXml(const std::string& patch) {
    ZT_CF::Ref<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    ZT_CF::Ref<CFDataRef> state(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(patch.data()), CFIndex(patch.size())));
    // The XML form writes this key as readable text, which the keyless case below depends on when
    // it renames the key in the finished file.
    CFDictionarySetValue(d.get(), CFSTR("ZT_STATE"), state.get());
    ZT_CF::Ref<CFDataRef> bytes(
        CFPropertyListCreateData(nullptr, d.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    // The bytes carry no terminating zero, so the length has to be passed along.
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes.get())),
                       size_t(CFDataGetLength(bytes.get())));
}

// The binary form as Python's plistlib writes it (independent of libplist);
// none without python3.
std::optional<std::string> decodingAuBinary(const TempDir& dir, const std::string& patch) {
    // Without an interpreter the caller leaves the binary case out instead of failing.
    if (!fs::exists("/usr/bin/python3")) return std::nullopt;
    const fs::path out = dir.path() / "python.aupreset";
    // The patch travels through a file, so its bytes need no quoting inside the script.
    writeFile(dir.path() / "state.bin", patch);
    const std::string script =
        "import plistlib,sys\n"
        "d={'version':0,'type':0x61756d75,'subtype':0x5672506d,'name':'Bass',"
        "'ZT_STATE':open(sys.argv[2],'rb').read()}\n"
        "open(sys.argv[1],'wb').write(plistlib.dumps(d,fmt=plistlib.FMT_BINARY))\n";
    // With -c, Python puts "-c" itself in sys.argv[0], so the output path is argv[1] and the state
    // file argv[2].
    const ProgramRun run = runProgramWithOutput(
        {"/usr/bin/python3", "-c", script, out.string(), (dir.path() / "state.bin").string()}, {},
        dir.path() / "python.txt", 20);
    // A fatal assertion cannot be used here because the function returns a value, so a failed run
    // is recorded and the code goes on to read the file.
    EXPECT_EQ(run.status, 0) << run.output;
    return readFile(out);
}

struct DecodingCase {
    const char* name;  // file name with its extension
    std::string bytes;
    std::vector<size_t> cuts;  // lengths of cut copies that must be refused
};

TEST(PresetListDecoding, EachContainerHandsTheExactPatchText) {
    LogCapture log;
    TempDir dir;
    EngineHost host;
    RecordingEditor editor(&host);
    ModulePresetList list(&editor, "Presets", "main", ModulePresetList::kMainPatches, 64);

    // Two layouts of the component state: a 4-byte length, lowest byte first, before the patch; or
    // a "VstW" wrapper, where the patch begins 176 bytes in.
    const std::string own = decodingLittle(kDecodingPatch.size(), 4) + kDecodingPatch;
    const std::string wrapped = "VstW" + std::string(172, 'w') + kDecodingPatch;
    const std::string nks = NKSTest::riffFile("NIKS", NKSTest::validChunks(kDecodingPatch));
    const std::string tfx =
        decodingTfx(kDecodingPatch, uint32_t(ZT_PluginDefinitions::kProductCode));
    const std::string xml = decodingAuXml(kDecodingPatch);
    // The cuts fall at structural edges. For fxp, 59 is one byte short of the header. For
    // Own.vstpreset, 40 ends before the list offset, 50 ends inside the chunk's length, and 48 +
    // 46 + 6 = 100 ends halfway through the list's entry count. For nksf, 11 is one short of the
    // RIFF header; for tfx, 55 is one short of its header, and the last cut disagrees with the
    // stored size by one byte.
    std::vector<DecodingCase> cases = {
        {"Plain.vpt", kDecodingPatch, {}},
        {"Program.fxp", decodingFxp(kDecodingPatch), {0, 59}},
        {"Own.vstpreset", decodingVstPreset(own), {40, 50, 48 + own.size() + 6}},
        {"Wrapped.vstpreset", decodingVstPreset(wrapped), {48 + 100}},
        {"Sound.nksf", nks, {11, nks.size() / 2, nks.size() - 1}},
        {"Effect.nksfx", nks, {}},
        {"Xml.aupreset", xml, {xml.size() / 2}},
        {"Settings.tfx", tfx, {55, tfx.size() - 1}},
    };
    if (std::optional<std::string> binary = decodingAuBinary(dir, kDecodingPatch)) {
        // A binary property list ends in a 32-byte trailer that locates everything else. Losing
        // one byte shifts it; losing half the file removes it.
        cases.push_back({"Binary.aupreset", *binary, {binary->size() - 1, binary->size() / 2}});
    }
    for (const DecodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = writeFile(dir.path() / c.name, c.bytes);
        // The host collects states across calls, so it is emptied before each decode to make the
        // count below belong to this file alone.
        host.states.clear();
        EXPECT_TRUE(list.decodePresetFile(file.string())) << log.text();
        ASSERT_EQ(host.states.size(), 1u);
        EXPECT_EQ(host.states[0].bytes, kDecodingPatch);
        EXPECT_EQ(host.states[0].module, "Presets");
        EXPECT_EQ(host.coreText("PFile"), c.name);
        for (const size_t cut : c.cuts) {
            SCOPED_TRACE("cut to " + std::to_string(cut));
            // The prefix goes in front so that the copy keeps the extension of its format.
            const fs::path shorter =
                writeFile(dir.path() / ("cut-" + std::string(c.name)), c.bytes.substr(0, cut));
            host.states.clear();
            EXPECT_FALSE(list.decodePresetFile(shorter.string()));
            EXPECT_TRUE(host.states.empty());
        }
    }
    // The refused cuts have run by now too: a bad file is reported by the return value, not by a
    // message box.
    EXPECT_TRUE(editor.messageBoxes.empty());

    // A VST 3 preset without a component state is sound: nothing handed
    // over, and reported as read.
    const fs::path noState = writeFile(dir.path() / "NoState.vstpreset",
                                       "VST3" + decodingLittle(1, 4) + std::string(32, 'A') +
                                           decodingLittle(48, 8) + "List" + decodingLittle(1, 4) +
                                           "Info" + decodingLittle(48, 8) + decodingLittle(0, 8));
    host.states.clear();
    // True here means the file was read without error, not that a patch was loaded. The empty nksf
    // state below is treated differently and gives false.
    EXPECT_TRUE(list.decodePresetFile(noState.string()));
    EXPECT_TRUE(host.states.empty());
    // An NKS file whose state is empty never reaches the patch reader.
    const fs::path empty =
        writeFile(dir.path() / "Empty.nksf", NKSTest::riffFile("NIKS", NKSTest::validChunks("")));
    EXPECT_FALSE(list.decodePresetFile(empty.string()));
    EXPECT_TRUE(host.states.empty());
    // An Audio Unit preset without the state key.
    const std::string other = decodingAuXml(kDecodingPatch);
    std::string renamed = other;
    // The new key has the same eight characters in length, so nothing but the name changes in the
    // file.
    renamed.replace(renamed.find("ZT_STATE"), 8, "ZT_OTHER");
    EXPECT_FALSE(
        list.decodePresetFile(writeFile(dir.path() / "Keyless.aupreset", renamed).string()));
    EXPECT_NE(log.text().find("could not extract state data from AU preset"), std::string::npos);
}

TEST(PresetListDecoding, ASettingsFileMustNameThisProduct) {
    LogCapture log;
    TempDir dir;
    EngineHost host;
    RecordingEditor editor(&host);
    ModulePresetList list(&editor, "Presets", "main", ModulePresetList::kMainPatches, 64);
    const std::string good =
        decodingTfx(kDecodingPatch, uint32_t(ZT_PluginDefinitions::kProductCode));
    struct Broken {
        size_t at;
        std::string bytes;
        const char* message;
    };
    // Each row overwrites one four-byte header field at its offset. In the ID messages the
    // expected number has the highest byte first, while the header number is the file's bytes
    // taken lowest first: VAvO is 0x5641764F = 1447130703, and VAvX gives 0x58764156 = 1484144982.
    // A new row needs its number worked out the same way.
    const Broken broken[] = {
        {0, decodingBig(uint32_t(good.size() + 1)), "filesize mismatch. file: 98 header: 99."},
        {4, decodingBig(2), "version mismatch. expected: 1 header: 2."},
        {8, "VAvX", "manufacturer mismatch. expected: 1447130703 header: 1484144982."},
        {12, "VrPx", "product mismatch. expected: 1450332269 header: 2018538070."},
        {16, "Othr", "pluginID mismatch. expected: 1450332269 header: 1919448143."},
        {20, "Vorx", "chunk ID mismatch. expected: 1450144366 header: 2020765526."},
    };
    // The first row's message spells out 98 and 99, so a changed patch length stops the test here,
    // before the loop.
    ASSERT_EQ(good.size(), 98u);
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.message);
        std::string bytes = good;
        // Four bytes replace four, so the file keeps its 98 bytes and only the field under test is
        // wrong.
        bytes.replace(b.at, 4, b.bytes);
        const fs::path file = writeFile(dir.path() / "Bad.tfx", bytes);
        host.states.clear();
        EXPECT_FALSE(list.decodePresetFile(file.string()));
        EXPECT_TRUE(host.states.empty());
        // The log gathers the output of the whole loop under one file name; the rows stay apart
        // because each message differs.
        EXPECT_NE(log.text().find("Error reading " + file.string() + ": " + b.message),
                  std::string::npos)
            << log.text();
    }
}

TEST(PresetListDecoding, BinaryListsBeyondTheLimitsNeverReachLibplist) {
    // A list of n nested arrays (each holding the next) and a list whose one
    // array references a second array n times, which holds the first string
    // n times: few bytes, n * n nodes once references are copied.
    const auto nestedList = [](size_t n, bool fanOut) {
        std::string objects;
        std::vector<uint64_t> offsets;
        // Four bytes, highest first. The same form serves for object references and for the offset
        // table, and the trailer has to declare both widths as 4.
        auto reference = [](uint64_t index) {
            return std::string{char(index >> 24), char(index >> 16 & 0xFF), char(index >> 8 & 0xFF),
                               char(index & 0xFF)};
        };
        auto arrayOf = [&](size_t count) {
            // The high half of 0xAF marks an array, and the low half F says that the count follows
            // as an integer object.
            std::string a(1, char(0xAF));
            a += char(0x13);  // the count as a 8-byte integer
            for (int i = 7; i >= 0; --i) a += char(uint64_t(count) >> (8 * i) & 0xFF);
            return a;
        };
        if (fanOut) {
            // An object's index is its place in offsets, so each offset is pushed just before its
            // object is written. The 8 is the length of "bplist00", which is put in front later.
            offsets.push_back(8 + objects.size());
            objects += arrayOf(n);
            for (size_t i = 0; i < n; ++i) objects += reference(1);
            offsets.push_back(8 + objects.size());
            objects += arrayOf(n);
            for (size_t i = 0; i < n; ++i) objects += reference(2);
            offsets.push_back(8 + objects.size());
            // 0x51 is an ASCII string of one character. It is object 2, the one the second array
            // refers to n times.
            objects += char(0x51);
            objects += 'x';
        } else {
            // Object i holds only a reference to object i + 1; the last reference, n, is the
            // string added after the loop.
            for (size_t i = 0; i < n; ++i) {
                offsets.push_back(8 + objects.size());
                objects += arrayOf(1) + reference(i + 1);
            }
            offsets.push_back(8 + objects.size());
            objects += char(0x51);
            objects += 'x';
        }
        std::string list = "bplist00" + objects;
        const uint64_t table = list.size();
        for (const uint64_t o : offsets) list += reference(o);
        // The trailer must be exactly 32 bytes: six zeros, the two widths, then the object count,
        // the index of the top object (0) and the position of the offset table, eight bytes each.
        std::string trailer(6, '\0');
        trailer += char(4);
        trailer += char(4);
        for (const uint64_t v : {uint64_t(offsets.size()), uint64_t(0), table})
            for (int i = 7; i >= 0; --i) trailer += char(v >> (8 * i) & 0xFF);
        return list + trailer;
    };
    std::string why;
    const std::string shallow = nestedList(10, false);
    EXPECT_TRUE(ZT_BinaryPlist::shapeWithinLimits(reinterpret_cast<const uint8_t*>(shallow.data()),
                                                  shallow.size(), why))
        << why;
    // Just past the depth limit, while the number of objects stays small, so depth alone is the
    // reason for refusal.
    const std::string deep = nestedList(ZT_BinaryPlist::kMaxDepth + 5, false);
    EXPECT_FALSE(ZT_BinaryPlist::shapeWithinLimits(reinterpret_cast<const uint8_t*>(deep.data()),
                                                   deep.size(), why));
    EXPECT_NE(why.find("nested deeper"), std::string::npos) << why;
    // Each array takes 10 bytes of head and 2000 references of 4 bytes. With the string, prefix,
    // offsets and trailer that makes 16074 bytes, yet 2000 * 2000 strings once expanded.
    const std::string wide = nestedList(2000, true);  // 4 million nodes in 16 KB
    EXPECT_LT(wide.size(), size_t(20000));
    EXPECT_FALSE(ZT_BinaryPlist::shapeWithinLimits(reinterpret_cast<const uint8_t*>(wide.data()),
                                                   wide.size(), why));
    EXPECT_NE(why.find("elements"), std::string::npos) << why;

    // Through the decoder: refused with the reason, and nothing reaches the
    // engine.
    LogCapture log;
    TempDir dir;
    EngineHost host;
    RecordingEditor editor(&host);
    ModulePresetList list(&editor, "Presets", "main", ModulePresetList::kMainPatches, 64);
    // The same bytes as a preset file show that the decoder applies the limit itself and passes
    // the reason on to the log.
    EXPECT_FALSE(list.decodePresetFile(writeFile(dir.path() / "Wide.aupreset", wide).string()));
    EXPECT_TRUE(host.states.empty());
    EXPECT_NE(log.text().find("decoding AU preset failed: more than 1000000 elements"),
              std::string::npos)
        << log.text();
}

}  // namespace
