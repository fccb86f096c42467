// File-type detection: a table of fixture files (every container, short and
// truncated files, upper-case extensions, backups, other products' files)
// with the kinds they are and the codes a list gives them.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/CoreFoundation/CFData.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFNumber.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFString.h"
#include "ZT_Files/Presets/ZT_BinaryPlist.h"
#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

// The payload that the container builders below wrap. "#ZT=" names the product and "#cm=" the
// module, and the scans report both. It is 59 bytes long and each line has its line end, so a case
// that needs a broken file has to cut or edit it.
const std::string kFileTypesPatch =
    "#ZT=Pulsemire\n#Vers=12001\n#Endian=little\n#cm=main\nCcOp=100\n";
// Differs from the patch above in its product, so it shows where the product decides: a ".vpt"
// holding it is still kind 3, while an ".fxp" holding it is kind 0.
const std::string kFileTypesOther = "#ZT=Otherproduct\n#cm=main\nCcOp=100\n";
// The module carries a number, "LFO 2", which detection drops: the tables below expect "LFO" for
// it.
const std::string kFileTypesModule = "#ZT=Pulsemire\n#cm=LFO 2\nRate=1\n";

// Most significant byte first, the order of the ".fxp" header fields: 111 becomes 00 00 00 6F. The
// length is given explicitly because the bytes may be zero, which would end a C string early.
std::string fileTypesBigEndian(uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return std::string(b, 4);
}

// Least significant byte first, for the VST 3 fields: (48, 8) gives 0x30 and seven zero bytes. The
// width must not exceed 8, since shifting a 64-bit value by 64 or more is undefined.
std::string fileTypesLittle(uint64_t v, int width) {
    std::string s;
    for (int i = 0; i < width; ++i) s += char(v >> (8 * i));
    return s;
}

// A VST 2 program file: the 60-byte program header, then the chunk.
std::string fileTypesFxp(const std::string& state) {
    // The size field counts what follows its own first 8 bytes: 60 - 8 = 52 of header plus the
    // state, so 111 for the 59-byte patch. The state's own length is the last header field, at
    // offset 56, directly before the text. A changed field width has to be matched in both the 52
    // and the 28 bytes of padding.
    std::string h =
        "CcnK" + fileTypesBigEndian(uint32_t(52 + state.size())) + "FPCh" + fileTypesBigEndian(1) +
        fileTypesBigEndian(uint32_t(ZT_PluginDefinitions::kProductCode)) + fileTypesBigEndian(1) +
        fileTypesBigEndian(1) + std::string(28, '\0') + fileTypesBigEndian(uint32_t(state.size()));
    return h + state;
}

// A VST 3 preset file with this product's component state: the byte count
// and the patch text, then the chunk list.
std::string fileTypesVstPreset(const std::string& state) {
    // The state's 4-byte length comes first and counts as part of the component, so the 59-byte
    // patch makes a component of 63 bytes.
    const std::string comp = fileTypesLittle(state.size(), 4) + state;
    // The fixed header is 4 + 4 + 32 + 8 = 48 bytes, so the component starts at 48 and the list
    // right behind it, at 48 + 63 = 111 for the patch. The list entry repeats the 48 and the
    // component's size, and both must agree with this layout.
    const uint64_t list = 48 + comp.size();
    return "VST3" + fileTypesLittle(1, 4) + std::string(32, 'c') + fileTypesLittle(list, 8) + comp +
           "List" + fileTypesLittle(1, 4) + "Comp" + fileTypesLittle(48, 8) +
           fileTypesLittle(comp.size(), 8);
}

// An Audio Unit preset as the Audio Unit layer writes it (XML or binary).
std::string fileTypesAuPreset(int32_t subtype, CFPropertyListFormat format) {
    // The CFType callbacks make the dictionary retain its values and compare keys by content, so a
    // lookup works with any equal string.
    ZT_CF::Ref<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // These must be 32 bits wide, as the subtype parameter is: CFNumberCreate reads through the
    // pointer as many bytes as kCFNumberSInt32Type says.
    const int32_t zero = 0, type = ZT_fourCC("aumu");
    ZT_CF::Ref<CFNumberRef> version(CFNumberCreate(nullptr, kCFNumberSInt32Type, &zero));
    ZT_CF::Ref<CFNumberRef> typeNumber(CFNumberCreate(nullptr, kCFNumberSInt32Type, &type));
    ZT_CF::Ref<CFNumberRef> sub(CFNumberCreate(nullptr, kCFNumberSInt32Type, &subtype));
    // The state is our own patch whatever the subtype is, so a preset built with another subtype
    // is turned down for its subtype alone.
    ZT_CF::Ref<CFDataRef> state(CFDataCreate(nullptr,
                                             reinterpret_cast<const UInt8*>(kFileTypesPatch.data()),
                                             CFIndex(kFileTypesPatch.size())));
    CFDictionarySetValue(d.get(), CFSTR("version"), version.get());
    CFDictionarySetValue(d.get(), CFSTR("type"), typeNumber.get());
    CFDictionarySetValue(d.get(), CFSTR("subtype"), sub.get());
    CFDictionarySetValue(d.get(), CFSTR("name"), CFSTR("Bass"));
    CFDictionarySetValue(d.get(), CFSTR("ZT_STATE"), state.get());
    // The same dictionary goes out as XML or binary, so both readers can be held to one expected
    // result.
    ZT_CF::Ref<CFDataRef> bytes(CFPropertyListCreateData(nullptr, d.get(), format, 0, nullptr));
    // Copied by length, since the binary form holds zero bytes.
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes.get())),
                       size_t(CFDataGetLength(bytes.get())));
}

const int32_t kFileTypesOurs = ZT_PluginDefinitions::kProductCode;

struct FileTypesFixture {
    ZT_Test::TempDir dir;
    fs::path file(const std::string& name, const std::string& bytes) const {
        return dir.write(name, bytes);
    }
};

// Each row is written to disk and detected from its path, so the file's name and its bytes both
// take part. The log is captured from the start because the missing file at the end is also
// checked by its log line.
TEST(FileTypes, KindsOfFixtureFiles) {
    ZT_Test::LogCapture log;
    FileTypesFixture f;
    fs::create_directories(f.dir.path() / "Folder.vpt");
    const std::string xmlOurs = fileTypesAuPreset(kFileTypesOurs, kCFPropertyListXMLFormat_v1_0);
    const std::string binaryOurs =
        fileTypesAuPreset(kFileTypesOurs, kCFPropertyListBinaryFormat_v1_0);
    // Kinds are written as plain numbers, so renumbering the constants fails here. Kind 0 is a
    // file not recognised, and its module and product are then empty.
    struct Case {
        std::string name, bytes;
        int32_t kind;
        const char* module;
        const char* product;
    };
    // Extension and content both count. The empty ".vorn-soundset" is known by its name alone, an
    // empty ".vpt" is not, and patch text in a ".txt" is nothing. Host containers are stricter
    // than ".vpt": another product or a module preset inside gives 0. "NotFxp.fxp" is padded to
    // 139 bytes so that it is longer than the 60-byte header and cannot fail just for being short.
    // "CutBinary.aupreset" loses the 32-byte trailer and 8 bytes before it.
    const Case cases[] = {
        {"Patch.vpt", kFileTypesPatch, 3, "main", "Pulsemire"},
        {"UPPER.VPT", kFileTypesPatch, 3, "main", "Pulsemire"},
        {"Other.vpt", kFileTypesOther, 3, "main", "Otherproduct"},  // whatever its product
        {"Lfo.vpt", kFileTypesModule, 5, "LFO", "Pulsemire"},
        {"NoModule.vpt", "#ZT=Pulsemire\nCcOp=1\n", 0, "", ""},
        {"LastLine.vpt", "#cm=main\n#ZT=Pulsemire", 3, "main", ""},  // no line end: no product
        {"Legacy.vpt", "M=Pulsemire\n#cm=main\n", 3, "main", ""},  // "M=" only as a line of its own
        {"Legacy2.vpt", "x\nM=Pulsemire\n#cm=main\n", 3, "main", "Pulsemire"},
        {"Empty.vpt", "", 0, "", ""},
        {"Program.fxp", fileTypesFxp(kFileTypesPatch), 4, "main", "Pulsemire"},
        {"Program.FXP", fileTypesFxp(kFileTypesPatch), 4, "main", "Pulsemire"},
        {"OtherProgram.fxp", fileTypesFxp(kFileTypesOther), 0, "", ""},
        {"ModuleProgram.fxp", fileTypesFxp(kFileTypesModule), 0, "", ""},
        {"Short.fxp", fileTypesFxp(kFileTypesPatch).substr(0, 30), 0, "", ""},
        {"NotFxp.fxp", kFileTypesPatch + std::string(80, ' '), 0, "", ""},  // no program header
        {"Preset.vstpreset", fileTypesVstPreset(kFileTypesPatch), 4, "main", "Pulsemire"},
        {"Cut.vstpreset", fileTypesVstPreset(kFileTypesPatch).substr(0, 60), 0, "", ""},
        {"Settings.tfx", std::string(56, '\0') + kFileTypesPatch, 4, "main", "Pulsemire"},
        {"Xml.aupreset", xmlOurs, 4, "main", "Pulsemire"},
        {"Binary.aupreset", binaryOurs, 4, "main", "Pulsemire"},
        {"OtherXml.aupreset", fileTypesAuPreset(ZT_fourCC("Xxxx"), kCFPropertyListXMLFormat_v1_0),
         0, "", ""},
        {"OtherBinary.aupreset",
         fileTypesAuPreset(ZT_fourCC("Xxxx"), kCFPropertyListBinaryFormat_v1_0), 0, "", ""},
        {"CutBinary.aupreset", binaryOurs.substr(0, binaryOurs.size() - 40), 0, "", ""},
        {"Tiny.aupreset", "<key>subtype</key>", 0, "", ""},
        {"Scale.tun", "[Tuning]\n", 6, "", ""},
        {"Pack.zip", "PK", 2, "", ""},
        {"Pack.vorn-soundset", "", 10, "", ""},
        {"Take.WAV", "RIFF", 8, "", ""},
        {"Song.mid", "MThd", 7, "", ""},
        {"Song.MIDI", "MThd", 7, "", ""},
        {"Marks.vorn-fav",
         R"({"file_type":"favourites","manufacturer":"Vorn","main_product":"Pulsemire","sub_product":"Pulsemire","tag-category-fav":{}})",
         9, "", ""},
        {"OtherMarks.vorn-fav", R"({"manufacturer":"Vorn","main_product":"X","sub_product":"X"})",
         0, "", ""},
        {"BrokenMarks.vorn-fav", "{\"manufacturer\":", 0, "", ""},
        {"Notes.txt", kFileTypesPatch, 0, "", ""},
    };
    for (const Case& c : cases) {
        const fs::path path = f.file(c.name, c.bytes);
        const ZT_Parser::TypeScanResult r =
            ZT_Parser::determinteTypeFromFile(path.string(), "Pulsemire");
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.module, c.module) << c.name;
        EXPECT_EQ(r.product, c.product) << c.name;
    }
    // A folder is reported as a folder even when its name ends in ".vpt".
    EXPECT_EQ(
        ZT_Parser::determinteTypeFromFile((f.dir.path() / "Folder.vpt").string(), "Pulsemire").kind,
        ZT_Clipboard::kDirectory);
    // A path that does not exist gives the unknown kind and a log line, which the last check looks
    // for.
    EXPECT_EQ(
        ZT_Parser::determinteTypeFromFile((f.dir.path() / "gone.vpt").string(), "Pulsemire").kind,
        ZT_Clipboard::kUnknown);
    EXPECT_NE(log.text().find("Error(determinteTypeFromFile): can't find file path:"),
              std::string::npos);
}

TEST(FileTypes, ABinaryPropertyListOfAnotherWriterIsReadToo) {
    // Python's plistlib writes the binary form independently of libplist
    // (one-byte references, its own integer widths).
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    ZT_Test::TempDir dir;
    const fs::path out = dir.path() / "p.aupreset";
    // The subtype is spliced in as a decimal number, and the doubled backslash leaves "\n" for
    // Python to turn into a line end. The state has no "#cm=" line, so the expected kind cannot
    // depend on one.
    const std::string script =
        "import plistlib,sys\n"
        "d={'version':0,'type':0x61756d75,'subtype':" +
        std::to_string(kFileTypesOurs) +
        ",'manufacturer':0x5641764f,'name':'Bass','ZT_STATE':b'#ZT=Pulsemire\\n'}\n"
        "open(sys.argv[1],'wb').write(plistlib.dumps(d,fmt=plistlib.FMT_BINARY))\n";
    const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {"/usr/bin/python3", "-c", script, out.string()}, {}, dir.path() / "log.txt", 20);
    // Stops here if the script failed, showing its output, rather than scanning a file that was
    // never written.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ZT_Parser::determinteTypeFromFile(out.string(), "Pulsemire").kind,
              ZT_Clipboard::kHostPreset);
}

TEST(FileTypes, HostileBinaryPropertyListsReadNothing) {
    const std::string good = fileTypesAuPreset(kFileTypesOurs, kCFPropertyListBinaryFormat_v1_0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(good.data());
    // The undamaged file must give the subtype first; otherwise the empty answers expected further
    // down would prove nothing.
    ASSERT_EQ(ZT_BinaryPlist::topLevelInteger(bytes, good.size(), "subtype"),
              std::optional<int64_t>(kFileTypesOurs));
    // The key exists, but its value is data and not an integer, which is answered like a missing
    // key.
    EXPECT_EQ(ZT_BinaryPlist::topLevelInteger(bytes, good.size(), "ZT_STATE"),
              std::nullopt);  // data
    EXPECT_EQ(ZT_BinaryPlist::topLevelInteger(bytes, good.size(), "missing"), std::nullopt);
    // Every single byte of the trailer and of the offset table changed to
    // every value: nothing is read outside the file (the sanitizers watch),
    // and whatever comes back is a plain answer.
    const size_t trailer = good.size() - 32;
    size_t checked = 0;
    // Starts 40 bytes before the 32-byte trailer, to reach the end of the offset table: 72
    // positions with six values each.
    for (size_t at = trailer - 40; at < good.size(); ++at) {
        for (int value : {0x00, 0x01, 0x08, 0x0F, 0x7F, 0xFF}) {
            // A fresh copy each time, so that one byte at most differs from the good file.
            std::string broken = good;
            // The new value may equal the old one, as 0x00 written over a zero does, so a correct
            // subtype can still come back. That is why the result is dropped and not compared.
            broken[at] = char(value);
            (void)ZT_BinaryPlist::topLevelInteger(reinterpret_cast<const uint8_t*>(broken.data()),
                                                  broken.size(), "subtype");
            ++checked;
        }
    }
    // 72 * 6 = 432 calls. The count guards the loop itself: were the file shorter than 72 bytes,
    // the unsigned start would wrap round and the loop would not run at all.
    EXPECT_GT(checked, 400u);
    // Cut at every length.
    for (size_t n = 0; n < good.size(); ++n) {
        // The buffer stays whole and only the length passed shrinks, so the reader has to go by n.
        // Any cut loses the end of the trailer, hence no length short of the full one may give an
        // answer.
        EXPECT_EQ(ZT_BinaryPlist::topLevelInteger(bytes, n, "subtype"), std::nullopt) << n;
    }
}

// Detection says what a file is; this checks whether it suits a given list. The table passes names
// and bytes directly, without files on disk, and the checks after it go through scanPresetFile and
// real paths.
TEST(FileTypes, CodesForTheListAFileIsMeantFor) {
    FileTypesFixture f;
    const std::string ourProgram = fileTypesFxp(kFileTypesPatch);
    const std::string xmlOurs = fileTypesAuPreset(kFileTypesOurs, kCFPropertyListXMLFormat_v1_0);
    const std::string nks =
        "RIFF\x40\0\0\0NIKSNISI\x04\0\0\0\x01\0\0\0PCHK\x30\0\0\0\x01\0\0\0" + kFileTypesPatch;
    // The module is the list's, not the file's; nks and host say which container formats the list
    // admits. In the rows, code 0 is a match, 1 another product, 2 another module and 4 a format
    // the list does not take; the detail names what was found instead.
    struct Case {
        const char* name;
        std::string bytes;
        const char* module;
        bool nks, host;
        int32_t code;
        const char* detail;
    };
    // Module numbers are ignored, so an "LFO 2" file suits an "LFO 1" list. In a module list the
    // module is what counts: "#ZT=Other" with "LFO" gives 2 and "Other:LFO", not 1. The detail has
    // the product in front only when a module preset meets a module list; towards "main" it is
    // plain "LFO".
    const Case cases[] = {
        {"p.vpt", kFileTypesPatch, "main", false, true, 0, ""},
        {"p.vpt", kFileTypesOther, "main", false, true, 1, "Otherproduct"},
        {"p.vpt", kFileTypesModule, "main", false, true, 2, "LFO"},
        {"p.vpt", kFileTypesPatch, "LFO 2", false, true, 2, "main"},
        {"p.vpt", kFileTypesModule, "LFO 1", false, true, 0, ""},
        {"p.vpt", kFileTypesModule, "Filter", false, true, 2, "Pulsemire:LFO"},
        {"p.vpt", "#ZT=Other\n#cm=LFO\n", "LFO", false, true, 2, "Other:LFO"},
        {"p.vpt.bak", kFileTypesPatch, "main", false, true, 0, ""},  // a backup is a ".vpt"
        {"p.VPT.BAK", kFileTypesOther, "main", false, true, 1, "Otherproduct"},
        {"p.fxp", ourProgram, "main", false, true, 0, ""},
        {"p.fxp", fileTypesFxp(kFileTypesOther), "main", false, true, 1, "Otherproduct"},
        {"p.fxp", ourProgram, "main", false, false, 4, ""},  // host formats not allowed
        {"p.fxp", ourProgram, "LFO", false, true, 4, ""},    // not a patch list
        {"p.vstpreset", fileTypesVstPreset(kFileTypesPatch), "main", false, true, 0, ""},
        {"p.nksf", nks, "main", true, true, 0, ""},
        {"p.nksf", nks, "main", false, true, 4, ""},
        {"p.aupreset", xmlOurs, "main", false, true, 0, ""},
        {"p.aupreset", fileTypesAuPreset(ZT_fourCC("Xxxx"), kCFPropertyListXMLFormat_v1_0), "main",
         false, true, 1, ""},
        {"p.tun", "[Tuning]\n", "Tuning", false, true, 0, ""},
        {"p.tun", "[Tuning]\n", "main", false, true, 2, "Tuning"},
        {"p.txt", kFileTypesPatch, "main", true, true, 4, ""},
    };
    for (const Case& c : cases) {
        const ZT_Parser::ScanFileResult r =
            ZT_Parser::scanFileType(c.name, c.bytes, "Pulsemire", c.module, c.nks, c.host);
        // Many rows share the name "p.vpt", so the message gives the list's module as well.
        EXPECT_EQ(r.code, c.code) << c.name << " for " << c.module;
        EXPECT_EQ(r.detail, c.detail) << c.name << " for " << c.module;
    }
    EXPECT_EQ(
        ZT_Parser::scanPresetFile(f.file("Ours.vpt", kFileTypesPatch).string(), "Pulsemire", "main")
            .code,
        0);
    EXPECT_EQ(
        ZT_Parser::scanPresetFile((f.dir.path() / "gone.vpt").string(), "Pulsemire", "main").code,
        5);
    // An empty file gets the same code 5 as a missing one.
    EXPECT_EQ(ZT_Parser::scanPresetFile(f.file("Empty.vpt", "").string(), "Pulsemire", "main").code,
              5);
    EXPECT_TRUE(ZT_Parser::checkProductCompatibility("Pulsemire", "Pulsemire"));
    // Product names are compared with regard to case.
    EXPECT_FALSE(ZT_Parser::checkProductCompatibility("Pulsemire", "pulsemire"));
    // The line is found although it is not the first, and the value ends before the "\r", so files
    // with Windows line ends give the same product name.
    EXPECT_EQ(ZT_Parser::findLineValue("a\n#ZT=x\r\n", "#ZT="), "x");
    // A key with nothing behind it, at the very end of the text, gives an empty value.
    EXPECT_EQ(ZT_Parser::findLineValue("#ZT=", "#ZT="), "");
}

}  // namespace
