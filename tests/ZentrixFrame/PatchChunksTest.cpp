// Chunks of the patch data section: layout, lookup by counting, hostile
// lengths, byte-reversed chunks, the uncompressed source; and the
// binary-state dump file.
#include "ZentrixFrame/Patch/ZT_BinaryStateDump.h"
#include "ZentrixFrame/Patch/ZT_PatchChunks.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using ZT_PatchChunks::Chunk;
using ZT_PatchChunks::findChunk;

Bytes chunks(const std::vector<Bytes>& datas) {
    Bytes out;
    for (const Bytes& d : datas) {
        const size_t at = out.size();
        out.resize(at + 16 + d.size());
        ZT_PatchChunks::writeChunk(out.data() + at, d.data(), static_cast<int32_t>(d.size()), -1.0f,
                                   0.5f);
    }
    return out;
}

Bytes chunkBytes(const Chunk& c) {
    return Bytes(c.data, c.data + c.length);
}

void putLE(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// What a big-endian machine wrote: every header word and every data word
// byte-reversed.
Bytes bigEndian(Bytes source, const std::vector<size_t>& chunkStarts) {
    for (size_t at : chunkStarts) {
        int32_t length;
        std::memcpy(&length, source.data() + at + 4, 4);
        for (size_t w = at; w < at + 16 + static_cast<size_t>(length) / 4 * 4; w += 4) {
            std::swap(source[w], source[w + 3]);
            std::swap(source[w + 1], source[w + 2]);
        }
    }
    return source;
}

TEST(PatchChunks, LayoutAndLookup) {
    Bytes source = chunks({{1, 2, 3}, {}, {9, 8, 7, 6, 5}});
    ASSERT_EQ(source.size(), 16u * 3 + 8);
    // Magic in memory as 'c', 'b', 'T', 'Z'; the minimum and default as
    // float bit patterns.
    EXPECT_EQ(std::string(source.begin(), source.begin() + 4), "cbTZ");
    float minimum, def;
    std::memcpy(&minimum, source.data() + 8, 4);
    std::memcpy(&def, source.data() + 12, 4);
    EXPECT_EQ(minimum, -1.0f);
    EXPECT_EQ(def, 0.5f);

    Chunk c;
    ASSERT_TRUE(findChunk(source.data(), source.size(), 0, true, c));
    EXPECT_EQ(chunkBytes(c), (Bytes{1, 2, 3}));
    ASSERT_TRUE(findChunk(source.data(), source.size(), 1, true, c));
    EXPECT_EQ(c.length, 0);
    ASSERT_TRUE(findChunk(source.data(), source.size(), 2, true, c));
    EXPECT_EQ(chunkBytes(c), (Bytes{9, 8, 7, 6, 5}));
    EXPECT_FALSE(findChunk(source.data(), source.size(), 3, true, c));
    EXPECT_FALSE(findChunk(nullptr, 0, 0, true, c));
}

TEST(PatchChunks, HostileLengthsEndTheWalk) {
    const Bytes good = chunks({{1, 2, 3, 4}, {5, 6, 7, 8}});
    struct Case {
        const char* why;
        size_t at;  // a word of the first chunk's header
        uint32_t value;
    };
    const Case cases[] = {
        // -16 would step back onto the same chunk forever; other negatives
        // walk backwards out of the buffer.
        {"length -16", 4, static_cast<uint32_t>(-16)},
        {"length -1", 4, static_cast<uint32_t>(-1)},
        {"most negative length", 4, 0x80000000u},
        {"length one past the end", 4, 4 + 16 + 4 + 1},
        {"largest length", 4, 0x7fffffffu},
        {"no magic", 0, 0x12345678u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Bytes source = good;
        putLE(source, c.at, c.value);
        Chunk chunk;
        EXPECT_FALSE(findChunk(source.data(), source.size(), 1, true, chunk));
        EXPECT_EQ(chunk.data, nullptr);
    }
    // A source cut inside the second chunk's header or data.
    Chunk chunk;
    for (size_t size : {size_t{21}, size_t{20 + 15}, good.size() - 1}) {
        EXPECT_FALSE(findChunk(Bytes(good).data(), size, 1, true, chunk)) << size;
    }
    EXPECT_TRUE(findChunk(Bytes(good).data(), good.size(), 1, true, chunk));
}

TEST(PatchChunks, ByteReversedChunksAreConvertedByTheirOwnLookup) {
    // Chunk 0 holds bytes (no word reversal), chunk 1 holds 32-bit words.
    const Bytes bytes = {1, 2, 3, 4, 5, 6};
    const Bytes words = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
    Bytes source = bigEndian(chunks({bytes, words}), {0, 16 + 6});
    // The words came in reversed, the odd last byte as it was; the bytes
    // chunk's data was written as bytes, so undo the helper's reversal.
    std::memcpy(source.data() + 16, bytes.data(), bytes.size());

    // Looking up chunk 1 first walks past chunk 0 without touching it.
    Chunk c;
    ASSERT_TRUE(findChunk(source.data(), source.size(), 1, true, c));
    EXPECT_EQ(chunkBytes(c), words);
    ASSERT_TRUE(findChunk(source.data(), source.size(), 0, false, c));
    EXPECT_EQ(chunkBytes(c), bytes);
    // Converted once: later lookups see plain chunks.
    const Bytes plain = chunks({bytes, words});
    EXPECT_EQ(source, plain);
    ASSERT_TRUE(findChunk(source.data(), source.size(), 1, true, c));
    EXPECT_EQ(chunkBytes(c), words);
}

TEST(PatchChunks, UncompressedSourceBehindTheText) {
    // Text "#ZT=x\n" (6 characters and its zero byte), padded to 8.
    std::string state = "#ZT=x\n";
    state += std::string(2, '\0');
    const Bytes chunk = chunks({{7, 7}});
    state.append(chunk.begin(), chunk.end());
    auto source = ZT_PatchChunks::uncompressedSource(state.data(), state.size(), 0);
    ASSERT_EQ(source.size, chunk.size());
    EXPECT_EQ(Bytes(source.data, source.data + source.size), chunk);

    // Counted from the first character after a meta block of 3 characters.
    std::string withMeta = "MMM" + state.substr(0, 7) + std::string(1, '\0');
    withMeta.append(chunk.begin(), chunk.end());
    source = ZT_PatchChunks::uncompressedSource(withMeta.data(), withMeta.size(), 3);
    EXPECT_EQ(source.data, reinterpret_cast<uint8_t*>(withMeta.data()) + 11);

    // Nothing behind the zero byte, or no zero byte at all.
    std::string bare = "#ZT=x\n";
    EXPECT_EQ(ZT_PatchChunks::uncompressedSource(bare.data(), bare.size(), 0).data, nullptr);
    bare.push_back('\0');
    EXPECT_EQ(ZT_PatchChunks::uncompressedSource(bare.data(), bare.size(), 0).data, nullptr);
}

TEST(BinaryStateDump, WritesTheStateAsAnArray) {
    ZT_Test::TempDir dir;
    std::string state;
    for (int i = 0; i < 40; ++i) state.push_back(static_cast<char>(i * 7 - 100));
    ASSERT_TRUE(ZT_BinaryStateDump::write(dir.path(), "Pulsemire", 0x10002, state.data(), 40));
    const std::string written = ZT_Test::readFile(dir.path() / "Pulsemire.10002.state.h");
    std::string want = "int initStateSize = 40;\n\nchar init_state[] = {\n";
    for (int i = 0; i < 40; ++i) {
        if (i % 32 == 0) want += "\n";
        want += std::to_string(static_cast<signed char>(i * 7 - 100)) + ",";
    }
    want += "\n};\n\n";
    EXPECT_EQ(written, want);
    EXPECT_EQ(ZT_BinaryStateDump::fileName("Velmora", 0xABC), "Velmora.ABC.state.h");

    // Names that would leave the folder, and folders that do not exist.
    EXPECT_FALSE(ZT_BinaryStateDump::write(dir.path(), "../x", 1, state.data(), 40));
    EXPECT_FALSE(ZT_BinaryStateDump::write(dir.path(), "", 1, state.data(), 40));
    EXPECT_FALSE(ZT_BinaryStateDump::write(dir.path() / "missing", "P", 1, state.data(), 40));
}

}  // namespace
