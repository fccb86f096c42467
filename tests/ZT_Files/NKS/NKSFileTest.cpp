#include <gtest/gtest.h>

#include "NKSTestSupport.h"
#include "ZT_Files/NKS/NKS_Data.h"
#include "ZT_Files/NKS/NKS_File.h"
#include "ZT_Files/NKS/ZT_Exception.h"
#include "tests/support/TestSupport.h"

#include <RIFF.h>
#include <msgpack.hpp>

#include <sstream>

using NKSTest::RiffChunk;
using NKSTest::riffFile;
using NKSTest::versioned;
namespace SI = NKS_Key::SoundInfo;

namespace {

std::string propertyText(const MsgPackProperty& p) {
    switch (p.definition->getType()) {
        case MsgPackKeyValuePairDefinition::Int:
            return std::to_string(p.intValue);
        case MsgPackKeyValuePairDefinition::Bool:
            return p.boolValue ? "true" : "false";
        case MsgPackKeyValuePairDefinition::Float:
            return std::to_string(p.floatValue);
        default:
            return "\"" + p.stringValue + "\"";
    }
}

void describeChunk(std::ostream& out, const MsgPackChunk& chunk) {
    for (SmartEnum* key : chunk.getKeySet()->keys()) {
        const MsgPackProperty* p = chunk.findProperty(MsgPackKeyValuePairDefinition::key(key));
        if (p) out << " " << key->getName() << "=" << propertyText(*p);
    }
}

// Every field of the model, in a fixed order: equal texts, equal models.
std::string modelText(const NKS_Data& data) {
    std::ostringstream out;
    out << "NISI";
    describeChunk(out, data.soundInfo);
    out << "\n bankchain:";
    for (const auto& b : data.soundInfo.bankChain) out << " [" << b << "]";
    out << "\n types:";
    for (const auto& t : data.soundInfo.types) {
        out << " [";
        for (const auto& s : t) out << "(" << s << ")";
        out << "]";
    }
    out << "\n modes:";
    for (const auto& m : data.soundInfo.modes) out << " [" << m << "]";
    out << "\nNICA";
    for (const auto& page : data.controllerAssignments.pages) {
        out << "\n page";
        for (const auto& slot : page) {
            out << "\n  slot";
            describeChunk(out, slot);
        }
    }
    out << "\nPLID";
    describeChunk(out, data.pluginInfo);
    out << "\nPCHK "
        << std::string(reinterpret_cast<const char*>(data.pluginState.get()), data.pluginStateSize)
        << "\n";
    return out.str();
}

// Which exception, and its text.
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FormatException& e) {
        return std::string("Format: ") + e.what();
    } catch (const ValueNotSetException& e) {
        return std::string("ValueNotSet: ") + e.what();
    } catch (const ZT_Exception& e) {
        return std::string("ZT_Exception: ") + e.what();
    } catch (const msgpack::parse_error& e) {
        return std::string("msgpack parse: ") + e.what();
    } catch (const msgpack::type_error&) {
        return "msgpack type";
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "<no exception>";
}

class NKSFile : public testing::Test {
protected:
    std::string write(const std::string& name, const std::string& content) {
        return dir.write(name, content).string();
    }
    ZT_Test::TempDir dir;
};

std::vector<RiffChunk> without(std::vector<RiffChunk> chunks, const std::string& id) {
    std::erase_if(chunks, [&](const RiffChunk& c) { return c.id == id; });
    return chunks;
}

std::vector<RiffChunk> replaced(std::vector<RiffChunk> chunks, const RiffChunk& chunk) {
    for (RiffChunk& c : chunks) {
        if (c.id == chunk.id) c = chunk;
    }
    return chunks;
}

}  // namespace

TEST_F(NKSFile, RoundTripsEveryField) {
    NKS_Data written;
    NKSTest::fillExample(written);
    const std::string path = (dir.path() / "Glass Pad.nksf").string();
    NKS_File::writeFile(path, written);

    // The exact bytes: the four chunks in order, version 1, pad bytes.
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_Files/NKS/golden/GlassPad.nksf.hex",
                                       NKSTest::hexLines(ZT_Test::readFile(path))));

    NKS_Data read;
    NKS_File::readFile(path, read);
    EXPECT_EQ(modelText(read), modelText(written));
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_Files/NKS/golden/GlassPad.model.txt", modelText(read)));

    // Writing again over the file replaces it completely.
    NKS_Data smaller;
    RIFF::File riff(0x534b494e);  // a new file of form "NIKS"
    smaller.setSoundInfoValue(&SI::name, "N");
    smaller.setSoundInfoValue(&SI::vendor, "V");
    smaller.setSoundInfoValue(&SI::deviceType, "INST");
    smaller.addBankChainEntry("B");
    smaller.controllerAssignments.pages.emplace_back(ControllerAssignmentChunk::slotsPerPage);
    NKS_File file(&riff, &smaller);
    file.writeChunks(path);
    NKS_Data again;
    NKS_File::readFile(path, again);
    EXPECT_EQ(modelText(again), modelText(smaller));
}

TEST_F(NKSFile, WrittenChunksArePaddedToEvenLengths) {
    // Walk the file as plain RIFF, without libgig: sizes exclude the pad byte,
    // which follows every odd body and is zero.
    NKS_Data data;
    NKSTest::fillExample(data);
    const std::string path = (dir.path() / "p.nksf").string();
    NKS_File::writeFile(path, data);
    const std::string file = ZT_Test::readFile(path);
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 |
               uint32_t(uint8_t(file[at + 2])) << 16 | uint32_t(uint8_t(file[at + 3])) << 24;
    };
    ASSERT_EQ(file.substr(0, 4), "RIFF");
    ASSERT_EQ(le32(4) + 8, file.size());
    std::vector<std::string> ids;
    bool sawOdd = false;
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        ids.push_back(file.substr(pos, 4));
        const uint32_t size = le32(pos + 4);
        pos += 8 + size;
        if (size % 2) {
            sawOdd = true;
            ASSERT_LT(pos, file.size());
            EXPECT_EQ(file[pos], '\0');
            ++pos;
        }
    }
    EXPECT_EQ(pos, file.size());
    EXPECT_EQ(ids, (std::vector<std::string>{"NISI", "NICA", "PLID", "PCHK"}));
    EXPECT_TRUE(sawOdd) << "the example should have an odd-length chunk";
}

TEST_F(NKSFile, ChunksAreFoundByIdWhereverTheyAre) {
    const std::vector<RiffChunk> valid = NKSTest::validChunks();
    NKS_Data reference;
    NKS_File::readFile(write("valid.nksf", riffFile("NIKS", valid)), reference);

    // Another order, and a foreign chunk among them.
    NKS_Data reordered;
    NKS_File::readFile(
        write("reordered.nksf",
              riffFile("NIKS", {valid[3], {"JUNK", "xyz"}, valid[1], valid[0], valid[2]})),
        reordered);
    EXPECT_EQ(modelText(reordered), modelText(reference));

    // Of two "NISI" chunks the later one counts.
    std::string otherName;
    otherName = NKSTest::soundInfoMap();
    otherName.replace(otherName.find("Init"), 4, "Late");
    NKS_Data twice;
    NKS_File::readFile(
        write(
            "twice.nksf",
            riffFile("NIKS",
                     {valid[0], valid[1], valid[2], valid[3], {"NISI", versioned(1, otherName)}})),
        twice);
    EXPECT_EQ(twice.soundInfo.findProperty(&SI::name)->stringValue, "Late");
}

TEST_F(NKSFile, VersionWordsAreKeptAndAnEmptyStateIsAState) {
    const std::vector<RiffChunk> chunks = {
        {"NISI", versioned(2, NKSTest::soundInfoMap())},
        {"NICA", versioned(0, NKSTest::controllerMap())},
        {"PLID", versioned(0xdeadbeef, NKSTest::pluginInfoMap())},
        {"PCHK", versioned(7, "")}};
    RIFF::File riff(write("v.nksf", riffFile("NIKS", chunks)));
    NKS_Data data;
    NKS_File file(&riff, &data);
    file.readChunks();
    EXPECT_EQ(file.soundInfoVersion, 2u);
    EXPECT_EQ(file.controllerAssignmentVersion, 0u);
    EXPECT_EQ(file.pluginInfoVersion, 0xdeadbeefu);
    EXPECT_EQ(file.pluginStateVersion, 7u);
    EXPECT_EQ(data.pluginStateSize, 0u);
}

TEST_F(NKSFile, ConstructorChecksItsArgumentsInOrder) {
    RIFF::File wave(write("a.wav", riffFile("WAVE", {{"fmt ", std::string(16, '\0')}})));
    NKS_Data data;
    EXPECT_EQ(failureOf([&] { NKS_File(nullptr, nullptr); }),
              "ZT_Exception: NULL pointer reference to NKS_Data object");
    EXPECT_THROW(NKS_File(nullptr, nullptr), NullPointerException);
    EXPECT_EQ(failureOf([&] { NKS_File(nullptr, &data); }),
              "ZT_Exception: NULL pointer reference to RIFF::File object");
    EXPECT_EQ(failureOf([&] { NKS_File(&wave, &data); }), "Format: Not a NKS file");
}

TEST_F(NKSFile, AMissingChunkFailsAfterTheChunksBeforeIt) {
    NKS_Data data;
    EXPECT_EQ(failureOf([&] {
                  NKS_File::readFile(
                      write("nica.nksf", riffFile("NIKS", without(NKSTest::validChunks(), "NICA"))),
                      data);
              }),
              "Format: Broken NKS file (missing NICA chunk)");
    EXPECT_EQ(data.soundInfo.findProperty(&SI::name)->stringValue, "Init");
}

TEST_F(NKSFile, MalformedFilesFailWithTheirOwnMessage) {
    const std::vector<RiffChunk> valid = NKSTest::validChunks();
    const std::string whole = riffFile("NIKS", valid);
    std::string arrayMap = NKSTest::bytes({0x91, 0x01});
    std::string str8Map = NKSTest::soundInfoMap();
    str8Map.replace(str8Map.find("\xa4Init"), 5, NKSTest::bytes({0xd9, 0x04}) + "Init");
    std::string noVendor = NKSTest::soundInfoMap();
    noVendor.replace(noVendor.find("vendor"), 6, "vendoR");

    struct Case {
        const char* what;
        std::string file;
        std::string failure;
    } cases[] = {
        {"WAVE form", riffFile("WAVE", valid), "Format: Not a NKS file"},
        {"RIFF size 0", riffFile("NIKS", valid, 0), "Format: Not a NKS file"},
        {"not RIFF", "This is a text file, not a preset.\n", "Format: Not a RIFF file"},
        {"empty file", "", "Format: Not a RIFF file"},
        {"no NISI", riffFile("NIKS", without(valid, "NISI")),
         "Format: Broken NKS file (missing NISI chunk)"},
        {"no NICA", riffFile("NIKS", without(valid, "NICA")),
         "Format: Broken NKS file (missing NICA chunk)"},
        {"no PLID", riffFile("NIKS", without(valid, "PLID")),
         "Format: Broken NKS file (missing PLID chunk)"},
        {"no PCHK", riffFile("NIKS", without(valid, "PCHK")),
         "Format: Broken NKS file (missing PCHK chunk)"},
        {"file cut inside PCHK", whole.substr(0, whole.size() - 3),
         "Format: Broken NKS file (truncated)"},
        {"RIFF size one byte long", riffFile("NIKS", valid, uint32_t(whole.size() - 8 + 1)),
         "Format: Broken NKS file (truncated)"},
        {"RIFF size 2 GB", riffFile("NIKS", valid, 0x7fffffff),
         "Format: Broken NKS file (truncated)"},
        {"PCHK size beyond the file",
         riffFile("NIKS", replaced(valid, {"PCHK", versioned(1, "state"), 100})),
         "Format: Broken NKS file (truncated PCHK chunk)"},
        {"PCHK size 4 GB",
         riffFile("NIKS", replaced(valid, {"PCHK", versioned(1, "state"), 0xfffffff0})),
         "Format: Broken NKS file (truncated PCHK chunk)"},
        {"NISI size beyond the file",
         riffFile("NIKS", replaced(valid, {"NISI", valid[0].body, 0x10000})),
         "Format: Broken NKS file (truncated NISI chunk)"},
        {"PCHK without version word", riffFile("NIKS", replaced(valid, {"PCHK", "\x01\x00"})),
         "Format: Broken NKS file (PCHK chunk too short)"},
        {"empty NISI", riffFile("NIKS", replaced(valid, {"NISI", ""})),
         "Format: Broken NKS file (NISI chunk too short)"},
        {"NISI with version word only",
         riffFile("NIKS", replaced(valid, {"NISI", versioned(1, "")})), "msgpack type"},
        {"NISI map cut short",
         riffFile("NIKS", replaced(valid, {"NISI", valid[0].body.substr(0, 20)})), "msgpack type"},
        {"NISI is an array", riffFile("NIKS", replaced(valid, {"NISI", versioned(1, arrayMap)})),
         "msgpack type"},
        {"NISI with an 8-bit-length string",
         riffFile("NIKS", replaced(valid, {"NISI", versioned(1, str8Map)})),
         "msgpack parse: parse error"},
        {"NISI without vendor", riffFile("NIKS", replaced(valid, {"NISI", versioned(1, noVendor)})),
         "ValueNotSet: Error! doValidateState missing required property \"vendor\"\n\n"},
        {"NICA without pages",
         riffFile("NIKS",
                  replaced(valid, {"NICA", versioned(1, NKSTest::bytes(
                                                            {0x81, 0xa3, 'n', 'i', '8', 0x90}))})),
         "ValueNotSet: no pages!"},
        {"PLID map is a string", riffFile("NIKS", replaced(valid, {"PLID", versioned(1, "\xa1x")})),
         "msgpack type"},
        // libgig stops listing at a sub-list that claims 4 GB; the chunks
        // before it are all there.
        {"trailing LIST of 4 GB",
         riffFile("NIKS", {valid[0], valid[1], valid[2], valid[3], {"LIST", "abcd", 0xfffffff0}}),
         "<no exception>"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = write("case" + std::to_string(n++) + ".nksf", c.file);
        NKS_Data data;
        EXPECT_EQ(failureOf([&] { NKS_File::readFile(path, data); }), c.failure) << c.what;
    }
    NKS_Data data;
    EXPECT_EQ(failureOf([&] {
                  NKS_File::readFile((dir.path() / "absent.nksf").string(), data);
              }).substr(0, 20),
              "Format: Can't open \"");
}

TEST_F(NKSFile, DamagedBytesAnywhereGiveAnExceptionOrAFile) {
    // Every byte of a valid file cut off, zeroed or set to 0xff in turn: each
    // read must end in a std::exception or a model, never a crash, a hang or
    // a read outside the file (AddressSanitizer watches the last).
    const std::string valid = riffFile("NIKS", NKSTest::validChunks());
    const std::string path = (dir.path() / "damaged.nksf").string();
    int failures = 0;
    for (size_t at = 0; at < valid.size(); ++at) {
        std::string zeroed = valid, saturated = valid;
        zeroed[at] = '\0';
        saturated[at] = '\xff';
        for (const std::string& damaged : {valid.substr(0, at), zeroed, saturated}) {
            write("damaged.nksf", damaged);
            NKS_Data data;
            try {
                NKS_File::readFile(path, data);
            } catch (const std::exception&) {
                ++failures;
            }
        }
    }
    EXPECT_GT(failures, 0);
}

TEST_F(NKSFile, InvalidDataLeavesNoFileBehind) {
    NKS_Data data;
    NKSTest::fillExample(data);
    data.controllerAssignments.pages.clear();
    const auto path = dir.path() / "never.nksf";
    EXPECT_EQ(failureOf([&] { NKS_File::writeFile(path.string(), data); }),
              "ValueNotSet: no pages!");
    EXPECT_FALSE(boost::filesystem::exists(path));
    NKS_Data valid;
    NKSTest::fillExample(valid);
    const std::string failure = failureOf(
        [&] { NKS_File::writeFile((dir.path() / "no-such-folder" / "x.nksf").string(), valid); });
    EXPECT_EQ(failure.rfind("ZT_Exception: Could not open file \"", 0), 0u) << failure;
}
