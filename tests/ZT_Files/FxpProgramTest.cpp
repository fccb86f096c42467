// The VST 2 program file with the parameter count the VST editors give: the
// header as Python's struct module reads it (an outside reader of the
// big-endian fields), and the file read back by our own extractor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZT_Files/Presets/ZT_PresetContainerWriters.h"
#include "ZT_Files/Presets/ZT_PresetContainers.h"
#include "tests/support/TestSupport.h"

namespace {

const char* const kFxpHeaderReader =
    "import struct, sys\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "magic, size, fx, version, fxid, fxversion, count, name, chunk = "
    "struct.unpack('>4si4siiii28si', data[:60])\n"
    "print(len(data), magic.decode(), size, fx.decode(), version, fxid, fxversion, count, "
    "name.rstrip(b'\\0').decode(), name.count(b'\\0'), chunk)\n";

std::string fxpHeaderAsPythonReadsIt(const std::vector<uint8_t>& file) {
    ZT_Test::TempDir dir;
    const auto path = dir.path() / "program.fxp";
    ZT_Test::writeFile(path, std::string(file.begin(), file.end()));
    const auto run =
        ZT_Test::runProgramWithOutput({"/usr/bin/python3", "-c", kFxpHeaderReader, path.string()},
                                      {}, dir.path() / "out.txt", 20);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

}  // namespace

TEST(FxpProgram, AThousandByteStateMakesA1060ByteFile) {
    const std::string state(1000, 'x');
    const std::string name(30, 'N');  // cut to 27 characters and a zero
    const auto file = ZT_PresetContainers::makeFxpProgram(0x5672506D, 1, name, state, 42);
    ASSERT_EQ(file.size(), 1060u);
    EXPECT_EQ(fxpHeaderAsPythonReadsIt(file),
              "1060 CcnK 1052 FPCh 1 1450332269 1 42 " + std::string(27, 'N') + " 1 1000\n");
    const auto payload = ZT_PresetContainers::fxpChunk(file.data(), file.size());
    ASSERT_TRUE(payload) << payload.error;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload.data), payload.size), state);
}
