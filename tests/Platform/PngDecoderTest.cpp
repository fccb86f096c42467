// The PNG decoder: every colour type, bit depth, palette, transparency key,
// row filter and interlacing against the pixels each fixture was made from,
// and against an independent decoder (ImageMagick's convert, skipped with a
// message where it is missing); broken and hostile files fail with a clear
// status and no crash.
//
// The fixtures are written here, a few bytes each, by the tests' PNG
// writer (tests/support/PngWriter.h), so that each one pins exactly the feature it names and the
// hostile variants can be cut and corrupted byte by byte.
#include <gtest/gtest.h>

#include "Platform/ZT_PngDecoder.h"
#include "tests/support/PngWriter.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TestSupport.h"

#include <boost/filesystem.hpp>
#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using ZT_Platform::decodePng;
using ZT_Platform::decodePngFile;
using ZT_Platform::PngImage;
using ZT_Platform::PngStatus;

namespace {

enum ColourType {
    kGrey = ZT_Test::kPngGrey,
    kRGB = ZT_Test::kPngRGB,
    kPalette = ZT_Test::kPngPalette,
    kGreyAlpha = ZT_Test::kPngGreyAlpha,
    kRGBA = ZT_Test::kPngRGBA
};

int channelsOf(int colourType) {
    return ZT_Test::pngChannels(colourType);
}

struct Fixture {
    const char* name;
    int width, height, colourType, depth;
    bool interlaced;
    int paletteSize;       // palette images: entries; tRNS entries are half of them
    bool transparencyKey;  // grey and RGB: a tRNS key equal to sample 0 of pixel (0, 0)
};

// The fixtures. Sizes are odd on purpose: partial bytes at row ends (depths
// below 8) and Adam7 passes of uneven size.
const Fixture kFixtures[] = {
    {"palette4_trns", 6, 5, kPalette, 4, false, 10, false},
    {"palette1_odd_width", 9, 3, kPalette, 1, false, 2, false},
    {"palette2_interlaced", 11, 6, kPalette, 2, true, 4, false},
    {"grey1_interlaced", 10, 9, kGrey, 1, true, 0, false},
    {"grey2", 7, 4, kGrey, 2, false, 0, false},
    {"grey8_key", 5, 3, kGrey, 8, false, 0, true},
    {"grey16", 3, 3, kGrey, 16, false, 0, false},
    {"grey_alpha8", 4, 4, kGreyAlpha, 8, false, 0, false},
    {"grey_alpha16", 3, 2, kGreyAlpha, 16, false, 0, false},
    {"rgb8_key", 4, 3, kRGB, 8, false, 0, true},
    {"rgb16", 4, 3, kRGB, 16, false, 0, false},
    {"rgba8", 8, 4, kRGBA, 8, false, 0, false},
    {"rgba16", 3, 3, kRGBA, 16, false, 0, false},
    {"rgba8_interlaced", 9, 7, kRGBA, 8, true, 0, false},
};

// Deterministic samples that reach both ends of the range.
uint32_t sampleAt(const Fixture& f, int x, int y, int c) {
    const uint32_t max = f.colourType == kPalette ? f.paletteSize - 1 : (1u << f.depth) - 1;
    const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^
                       (static_cast<uint32_t>(y) * 19349663u) ^
                       (static_cast<uint32_t>(c) * 83492791u);
    if ((x + y + c) % 5 == 0) return max;
    if ((x + 2 * y + c) % 7 == 0) return 0;
    return (h >> 5) % (max + 1);
}

uint8_t paletteByte(int index, int c) {
    return static_cast<uint8_t>((index * 97 + c * 61 + 13) & 0xFF);
}
uint8_t paletteAlpha(int index) {
    const uint8_t alphas[] = {0, 128, 255, 64, 1, 200};
    return alphas[index % 6];
}

uint8_t to8(uint32_t v, int depth) {
    if (depth == 16) return static_cast<uint8_t>((v * 255 + 32767) / 65535);
    return static_cast<uint8_t>(v * 255 / ((1u << depth) - 1));
}

// The straight RGBA each pixel was made to have.
std::vector<uint8_t> intendedStraight(const Fixture& f) {
    std::vector<uint8_t> out;
    const int n = channelsOf(f.colourType);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            uint8_t rgba[4] = {0, 0, 0, 255};
            if (f.colourType == kPalette) {
                int index = static_cast<int>(sampleAt(f, x, y, 0));
                for (int c = 0; c < 3; ++c) rgba[c] = paletteByte(index, c);
                if (index < f.paletteSize / 2) rgba[3] = paletteAlpha(index);
            } else {
                bool keyed = f.transparencyKey;
                for (int c = 0; c < n; ++c) keyed &= sampleAt(f, x, y, c) == sampleAt(f, 0, 0, c);
                const bool grey = f.colourType == kGrey || f.colourType == kGreyAlpha;
                for (int c = 0; c < 3; ++c) rgba[c] = to8(sampleAt(f, x, y, grey ? 0 : c), f.depth);
                if (f.colourType == kGreyAlpha) rgba[3] = to8(sampleAt(f, x, y, 1), f.depth);
                if (f.colourType == kRGBA) rgba[3] = to8(sampleAt(f, x, y, 3), f.depth);
                if (keyed) rgba[3] = 0;
            }
            out.insert(out.end(), rgba, rgba + 4);
        }
    return out;
}

std::vector<uint8_t> premultiplied(std::vector<uint8_t> p) {
    for (size_t i = 0; i < p.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            p[i + c] = static_cast<uint8_t>((p[i + c] * p[i + 3] + 127) / 255);
    return p;
}

std::string makePng(const Fixture& f) {
    std::string plte, trns;
    if (f.colourType == kPalette) {
        for (int i = 0; i < f.paletteSize; ++i)
            for (int c = 0; c < 3; ++c) plte.push_back(static_cast<char>(paletteByte(i, c)));
        for (int i = 0; i < f.paletteSize / 2; ++i)
            trns.push_back(static_cast<char>(paletteAlpha(i)));
    } else if (f.transparencyKey) {
        for (int c = 0; c < channelsOf(f.colourType); ++c) {
            const uint32_t v = sampleAt(f, 0, 0, c);
            trns += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
        }
    }
    return ZT_Test::encodePng(
        {f.width, f.height, f.colourType, f.depth, f.interlaced},
        [&](int x, int y, int c) { return sampleAt(f, x, y, c); }, plte, trns);
}

PngImage decode(const std::string& bytes, ZT_Platform::PngResult* result = nullptr) {
    PngImage image;
    auto r = decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image);
    if (result) *result = r;
    return image;
}

// Runs a program without a shell, standard output into `out`; its exit code.
int runToFile(const std::vector<std::string>& argv, const boost::filesystem::path& out) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The 8-byte offset of a chunk's type inside a PNG made by makePng.
size_t chunkOffset(const std::string& png, const char* type) {
    return png.find(type) - 4;
}

}  // namespace

TEST(PngDecoder, EveryFixtureDecodesToThePixelsItWasMadeFrom) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        ZT_Platform::PngResult result;
        PngImage image = decode(makePng(f), &result);
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(image.width, f.width);
        EXPECT_EQ(image.height, f.height);
        EXPECT_EQ(image.pixels, premultiplied(intendedStraight(f)));
    }
}

TEST(PngDecoder, MatchesImageMagick) {
    ZT_Test::TempDir dir;
    const auto version = dir.path() / "version.txt";
    if (runToFile({"convert", "-version"}, version) != 0 ||
        ZT_Test::readFile(version).find("Version: ImageMagick") == std::string::npos)
        GTEST_SKIP() << "ImageMagick's convert is not installed (Debian package imagemagick)";
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const auto png = dir.write(std::string(f.name) + ".png", makePng(f));
        const auto raw = dir.path() / (std::string(f.name) + ".rgba");
        // 16 bits a sample, so that the oracle's own 16-to-8 reduction (it
        // truncates) does not enter: ours rounds, checked here on its values.
        ASSERT_EQ(runToFile({"convert", png.string(), "-depth", "16", "-endian", "MSB",
                             "rgba:" + raw.string()},
                            dir.path() / "out.txt"),
                  0);
        const std::string oracle = ZT_Test::readFile(raw);
        ASSERT_EQ(oracle.size(), static_cast<size_t>(f.width) * f.height * 8);
        std::vector<uint8_t> straight;
        for (size_t i = 0; i < oracle.size(); i += 2)
            straight.push_back(to8(
                (static_cast<uint8_t>(oracle[i]) << 8) | static_cast<uint8_t>(oracle[i + 1]), 16));
        PngImage image;
        ASSERT_TRUE(decodePngFile(png.string(), image).ok());
        EXPECT_EQ(image.pixels, premultiplied(straight));
    }
}

TEST(PngDecoder, BrokenAndHostileFilesFailWithAReason) {
    const std::string good = makePng(kFixtures[0]);
    auto header = [](uint32_t w, uint32_t h, int depth, int type) {
        std::string png = "\x89PNG\r\n\x1a\n", ihdr;
        ZT_Test::appendBigEndian32(ihdr, w);
        ZT_Test::appendBigEndian32(ihdr, h);
        ihdr += {static_cast<char>(depth), static_cast<char>(type), 0, 0, 0};
        ZT_Test::appendPngChunk(png, "IHDR", ihdr);
        ZT_Test::appendPngChunk(png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
        ZT_Test::appendPngChunk(png, "IEND", "");
        return png;
    };
    // Flips one bit `fromEnd` bytes before the end of a chunk (1 = the last
    // CRC byte); with `fixCrc` the CRC is made to match again, so the
    // damage reaches the decompressor.
    auto flipped = [&](const char* type, size_t fromEnd, bool fixCrc) {
        std::string png = good;
        const size_t start = chunkOffset(png, type);
        uint32_t length = 0;
        for (int k = 0; k < 4; ++k) length = (length << 8) | static_cast<uint8_t>(png[start + k]);
        png[start + 8 + length + 4 - fromEnd] ^= 0x01;
        if (fixCrc) {
            std::string fixed = png.substr(0, start);
            ZT_Test::appendPngChunk(fixed, type, png.substr(start + 8, length));
            png = fixed + png.substr(start + 12 + length);
        }
        return png;
    };
    const size_t idat = chunkOffset(good, "IDAT");
    struct Case {
        const char* what;
        std::string bytes;
        PngStatus status;
    } cases[] = {
        {"empty", "", PngStatus::notPng},
        {"another format", "GIF89a\x01\x00\x01\x00", PngStatus::notPng},
        {"cut inside the header chunk", good.substr(0, 20), PngStatus::corrupt},
        {"cut inside the image data", good.substr(0, idat + 12), PngStatus::corrupt},
        {"cut before the end chunk", good.substr(0, chunkOffset(good, "IEND")), PngStatus::corrupt},
        {"header CRC wrong", flipped("IHDR", 1, false), PngStatus::corrupt},
        {"image data CRC wrong", flipped("IDAT", 1, false), PngStatus::corrupt},
        {"compressed stream damaged", flipped("IDAT", 7, true), PngStatus::corrupt},
        {"100000 x 100000 pixels", header(100000, 100000, 8, kRGBA), PngStatus::tooLarge},
        {"one side past 16384", header(16385, 1, 8, kRGBA), PngStatus::tooLarge},
        {"2^24 + 8193 pixels", header(4097, 4097, 8, kRGBA), PngStatus::tooLarge},
        {"largest side ever: 2^31 - 1", header(0x7fffffff, 1, 8, kGrey), PngStatus::tooLarge},
        {"zero width", header(0, 5, 8, kRGBA), PngStatus::corrupt},
        {"RGB at 4 bits", header(2, 2, 4, kRGB), PngStatus::corrupt},
        {"palette image without a palette", header(2, 2, 8, kPalette), PngStatus::corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZT_Platform::PngResult result;
        PngImage image = decode(c.bytes, &result);
        EXPECT_EQ(result.status, c.status);
        EXPECT_FALSE(result.message.empty());
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_EQ(image.width, 0);
    }
    // At the limit of a side the image is still accepted (the data is one
    // short row, so libpng fails on content, not on size).
    ZT_Platform::PngResult result;
    decode(header(16384, 1, 8, kGrey), &result);
    EXPECT_NE(result.status, PngStatus::tooLarge);
}

// The largest single allocation made while a decode runs, through the
// sanitizer's allocation hooks (the test build always has them; GCC ships
// no header that declares the call).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
size_t pngLargestAllocation = 0;
extern "C" void pngDecoderTestMallocHook(const volatile void*, size_t size) {
    pngLargestAllocation = std::max(pngLargestAllocation, size);
}
extern "C" void pngDecoderTestFreeHook(const volatile void*) {}

TEST(PngDecoder, AChunkClaimingMegabytesAllocatesNothingOfThatSize) {
#if !ZT_TEST_ASAN
    GTEST_SKIP() << "needs the sanitizer's allocation hooks";
#else
    // Found by the fuzz target: a tiny file whose text chunk claims 16 MB
    // (or 2 GB) was given a buffer of that size before its bytes ran out.
    // A text chunk that really carries 2 MB is read: the image decodes.
    const std::string good = makePng(kFixtures[0]);
    const size_t iend = chunkOffset(good, "IEND");
    auto withChunkClaiming = [&](uint32_t claimed, const std::string& body) {
        std::string png = good.substr(0, iend);
        ZT_Test::appendBigEndian32(png, claimed);
        png += "tEXt" + body;
        return png;
    };
    std::string bigText = "Comment";
    bigText += '\0';
    bigText += std::string(2 << 20, 'x');
    std::string real = good.substr(0, iend);
    ZT_Test::appendPngChunk(real, "tEXt", bigText);
    real += good.substr(iend);
    const struct {
        const char* what;
        std::string bytes;
        PngStatus status;
    } cases[] = {
        {"16 MB claimed, 20 bytes there", withChunkClaiming(16u << 20, "date:create 2024"),
         PngStatus::corrupt},
        {"2 GB claimed", withChunkClaiming(0x7ffffff0u, "x"), PngStatus::corrupt},
        {"2 MB really there", real, PngStatus::ok},
    };
    __sanitizer_install_malloc_and_free_hooks(pngDecoderTestMallocHook, pngDecoderTestFreeHook);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pngLargestAllocation = 0;
        ZT_Platform::PngResult result;
        decode(c.bytes, &result);
        EXPECT_EQ(result.status, c.status) << result.message;
        // Nothing of a lying chunk's claimed size (the real one may take
        // its own).
        if (c.status != PngStatus::ok) EXPECT_LT(pngLargestAllocation, size_t{1} << 20);
    }
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
#endif
}

TEST(PngDecoder, RandomDamageNeverCrashes) {
    // Each byte flip either still decodes (an ancillary byte, a palette
    // colour) to a full image or fails with a status; AddressSanitizer
    // watches for everything else.
    std::mt19937 random(17);
    for (const Fixture& f : {kFixtures[0], kFixtures[10], kFixtures[13]}) {
        const std::string good = makePng(f);
        for (int i = 0; i < 600; ++i) {
            std::string bad = good;
            const int flips = 1 + static_cast<int>(random() % 3);
            for (int k = 0; k < flips; ++k)
                bad[8 + random() % (bad.size() - 8)] ^= static_cast<char>(1 + random() % 255);
            ZT_Platform::PngResult result;
            PngImage image = decode(bad, &result);
            if (result.ok())
                EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 4);
            else
                EXPECT_TRUE(image.pixels.empty());
        }
    }
}

TEST(PngDecoder, FilesThatCannotBeReadAreReportedAsUnreadable) {
    ZT_Test::TempDir dir;
    PngImage image;
    EXPECT_EQ(decodePngFile((dir.path() / "missing.png").string(), image).status,
              PngStatus::unreadable);
    EXPECT_EQ(decodePngFile(dir.path().string(), image).status, PngStatus::unreadable);
    const auto png = dir.write("ok.png", makePng(kFixtures[11]));
    ASSERT_TRUE(decodePngFile(png.string(), image).ok());
    EXPECT_EQ(image.width, kFixtures[11].width);
}
