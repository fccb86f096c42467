#include <gtest/gtest.h>

#include "ZentrixFrame/ZT_Memory.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every case starts from a freshly loaded record; the program's own record
// (with the blocks of other tests' engines that live on) comes back after
// it, so that the program's exit line still adds up.
class TrackedAllocation : public testing::Test {
protected:
    ZT_Test::LogCapture log;
    ZT_STD::detail::ScopedFreshMemoryRecordForTesting fresh;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// "<n> late free <hex address> - <tag>"
bool isLateFree(const std::string& line, int n, const std::string& tag) {
    const std::string head = std::to_string(n) + " late free ";
    const std::string tail = " - " + tag;
    if (line.size() <= head.size() + tail.size()) return false;
    if (line.compare(0, head.size(), head) != 0) return false;
    if (line.compare(line.size() - tail.size(), tail.size(), tail) != 0) return false;
    const std::string hex = line.substr(head.size(), line.size() - head.size() - tail.size());
    return hex.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

}  // namespace

TEST_F(TrackedAllocation, ZeroBytesGiveNullAndOneLogLine) {
    EXPECT_EQ(ZT_STD::trackedAlloc(0, "Engine.cpp", 12), nullptr);
    EXPECT_EQ(log.text(), "Allocating 0 bytes in Engine.cpp - 12\n");
    const auto stats = ZT_MemoryRecord::stats();
    EXPECT_EQ(stats.allocations, 0u);
    EXPECT_EQ(stats.balance, 0);
    EXPECT_FALSE(stats.open);

    ZT_STD::trackedFree(nullptr, "Engine.cpp", 13);
    EXPECT_EQ(log.text(), "Allocating 0 bytes in Engine.cpp - 12\nfreeing NULL in Engine.cpp 13\n");
}

// The user area follows a tag whose length depends on the source path, so
// the alignment must hold for every tag length. Writing the whole area lets
// AddressSanitizer check that it lies inside the block.
TEST_F(TrackedAllocation, BlocksAre16ByteAlignedWhateverTheTagLength) {
    std::string path = "a";
    for (int i = 0; i < 40; ++i, path += char('a' + i % 26)) {
        for (const size_t size : {1, 15, 16, 17, 1000}) {
            void* block = ZT_STD::trackedAlloc(size, path.c_str(), i * 997);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << path << " " << size;
            std::memset(block, 0xAB, size);
            ZT_STD::trackedFree(block, __FILE__, __LINE__);
        }
    }
    EXPECT_EQ(ZT_MemoryRecord::stats().balance, 0);
}

// Zeroed blocks read as 0 at every size, small ones and large ones that
// come straight from fresh pages, also where an earlier block was written
// and freed just before.
TEST_F(TrackedAllocation, ZeroedBlocksReadAsZero) {
    for (const size_t size : {size_t{1}, size_t{17}, size_t{4096}, size_t{3} << 20}) {
        for (int round = 0; round < 2; ++round) {
            auto* block = static_cast<unsigned char*>(ZT_TRACKED_ALLOC_ZEROED(size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            size_t nonZero = 0;
            for (size_t i = 0; i < size; ++i) nonZero += block[i] != 0;
            EXPECT_EQ(nonZero, 0u) << size << " bytes, round " << round;
            std::memset(block, 0xAB, size);
            ZT_TRACKED_FREE(block);
        }
    }
    EXPECT_EQ(ZT_MemoryRecord::stats().recorded, 0);
    EXPECT_EQ(ZT_MemoryRecord::stats().balance, 0);
    EXPECT_EQ(log.text(), "");
}

TEST_F(TrackedAllocation, AllocateAndFreeBalance) {
    void* block = ZT_TRACKED_ALLOC(64);
    auto stats = ZT_MemoryRecord::stats();
    EXPECT_TRUE(stats.open);
    EXPECT_EQ(stats.allocations, 1u);
    EXPECT_EQ(stats.recorded, 1);
    EXPECT_EQ(stats.balance, 1);
    ZT_TRACKED_FREE(block);
    stats = ZT_MemoryRecord::stats();
    EXPECT_EQ(stats.allocations, 1u);
    EXPECT_EQ(stats.frees, 1u);
    EXPECT_EQ(stats.recorded, 0);
    EXPECT_EQ(stats.balance, 0);
    EXPECT_EQ(log.text(), "");
}

TEST_F(TrackedAllocation, CloseDownReportsTheBalanceAndLateFrees) {
    void* blocks[3];
    for (void*& b : blocks) b = ZT_STD::trackedAlloc(32, "ZentrixFrame/Engine.cpp", 1234);
    ZT_MemoryRecord::closeDown();
    for (void* b : blocks) ZT_STD::trackedFree(b, __FILE__, __LINE__);

    const auto out = lines(log.text());
    ASSERT_EQ(out.size(), 4u) << log.text();
    EXPECT_EQ(out[0], "ZT_MemoryRecord closing down with 3 allocations vs 0 freed");
    EXPECT_TRUE(isLateFree(out[1], 2, "Engine.cpp-1234")) << out[1];
    EXPECT_TRUE(isLateFree(out[2], 1, "Engine.cpp-1234")) << out[2];
    EXPECT_EQ(out[3], "0 allocations left, all memory purged.");
}

TEST_F(TrackedAllocation, LongTailsOfLateFreesAreThinnedOut) {
    std::vector<void*> blocks;
    for (int i = 0; i < 250; ++i) blocks.push_back(ZT_TRACKED_ALLOC(8));
    ZT_MemoryRecord::closeDown();
    for (void* b : blocks) ZT_TRACKED_FREE(b);

    std::vector<int> reported;
    for (const std::string& line : lines(log.text()))
        if (line.find(" late free ") != std::string::npos) reported.push_back(std::stoi(line));
    const std::vector<int> expected = {200, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 4, 3, 2, 1};
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(lines(log.text()).back(), "0 allocations left, all memory purged.");
}

TEST_F(TrackedAllocation, BlocksBeyondTheTableWorkButAreNotRecorded) {
    std::vector<void*> blocks;
    for (int i = 0; i <= ZT_MemoryRecord::kSlots; ++i) blocks.push_back(ZT_TRACKED_ALLOC(4));
    EXPECT_EQ(ZT_MemoryRecord::stats().recorded, ZT_MemoryRecord::kSlots);
    EXPECT_EQ(ZT_MemoryRecord::stats().allocations, uint32_t(ZT_MemoryRecord::kSlots + 1));

    ZT_STD::trackedFree(blocks.back(), "Last.cpp", 1);
    EXPECT_EQ(log.text(), "free on non-existant memory block Last.cpp\n");
    blocks.pop_back();
    for (void* b : blocks) ZT_TRACKED_FREE(b);
    EXPECT_EQ(ZT_MemoryRecord::stats().recorded, 0);
    EXPECT_EQ(ZT_MemoryRecord::stats().balance, 0);
    EXPECT_EQ(log.text(), "free on non-existant memory block Last.cpp\n");
}

// A free finds its block wherever it lies from the last slot touched: the
// blocks are freed first to last, last to first, from both ends in turn,
// and with the table's first slots taken beforehand, so that the blocks
// run over the table's end and a search has to wrap round (either way);
// then a block about half the table away from the last slot touched.
TEST_F(TrackedAllocation, FreesFindTheirBlocksInAnyOrder) {
    enum Order { kFirstToLast, kLastToFirst, kBothEnds };
    for (const int taken : {0, ZT_MemoryRecord::kSlots - 30}) {
        for (const Order order : {kFirstToLast, kLastToFirst, kBothEnds}) {
            std::vector<void*> filler;
            for (int i = 0; i < taken; ++i) filler.push_back(ZT_TRACKED_ALLOC(4));
            for (void* b : filler) ZT_TRACKED_FREE(b);
            std::vector<void*> blocks;
            for (int i = 0; i < 100; ++i) blocks.push_back(ZT_TRACKED_ALLOC(4));
            for (size_t i = 0; i < blocks.size(); ++i) {
                const size_t half = i / 2;
                const size_t at = order == kFirstToLast   ? i
                                  : order == kLastToFirst ? blocks.size() - 1 - i
                                  : i % 2 == 0            ? half
                                                          : blocks.size() - 1 - half;
                ZT_TRACKED_FREE(blocks[at]);
                EXPECT_EQ(ZT_MemoryRecord::stats().recorded, int(blocks.size() - 1 - i))
                    << "taken " << taken << ", order " << order << ", free " << i;
            }
        }
    }
    // The farthest a block can lie: about half the table below or above the
    // last slot touched.
    for (const int apart : {ZT_MemoryRecord::kSlots / 2 - 1, ZT_MemoryRecord::kSlots / 2,
                            ZT_MemoryRecord::kSlots / 2 + 1}) {
        void* far = ZT_TRACKED_ALLOC(4);
        std::vector<void*> between;
        for (int i = 0; i < apart; ++i) between.push_back(ZT_TRACKED_ALLOC(4));
        ZT_TRACKED_FREE(between.back());
        between.pop_back();
        ZT_TRACKED_FREE(far);
        EXPECT_EQ(ZT_MemoryRecord::stats().recorded, int(between.size())) << "apart " << apart;
        for (void* b : between) ZT_TRACKED_FREE(b);
    }
    EXPECT_EQ(ZT_MemoryRecord::stats().balance, 0);
    EXPECT_EQ(log.text(), "");
}

// Engines on several host threads allocate at once; the record's mutex
// keeps table, counts and balance consistent (without it slots are lost or
// shared and frees go unfound).
TEST_F(TrackedAllocation, ThreadsAllocatingAtOnceKeepTheRecordConsistent) {
    constexpr int kThreads = 8, kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            void* held[4] = {};
            for (int i = 0; i < kRounds; ++i) {
                void*& slot = held[i % 4];
                if (slot) ZT_TRACKED_FREE(slot);
                slot = ZT_TRACKED_ALLOC(size_t(16 + i % 64));
            }
            for (void* b : held) ZT_TRACKED_FREE(b);
        });
    for (auto& t : threads) t.join();
    const auto stats = ZT_MemoryRecord::stats();
    EXPECT_EQ(stats.allocations, uint32_t(kThreads * kRounds));
    EXPECT_EQ(stats.frees, uint32_t(kThreads * kRounds));
    EXPECT_EQ(stats.recorded, 0);
    EXPECT_EQ(stats.balance, 0);
    EXPECT_EQ(log.text(), "");
}

// A block that lives across a test of the record (as the shared preferences
// of earlier engines do) is still known afterwards: freeing it is an
// ordinary free, and the balance is what it was. Emptying the record
// instead made that free unknown and the exit line wrong.
TEST(TrackedAllocationIsolation, BlocksLivingAcrossAFreshRecordStayKnown) {
    ZT_Test::LogCapture log;
    void* longLived = ZT_TRACKED_ALLOC(24);
    const ZT_MemoryRecord::Stats before = ZT_MemoryRecord::stats();
    {
        ZT_STD::detail::ScopedFreshMemoryRecordForTesting fresh;
        EXPECT_EQ(ZT_MemoryRecord::stats().balance, 0);
        void* inside = ZT_TRACKED_ALLOC(8);
        ZT_TRACKED_FREE(inside);
    }
    const ZT_MemoryRecord::Stats after = ZT_MemoryRecord::stats();
    EXPECT_EQ(after.balance, before.balance);
    EXPECT_EQ(after.recorded, before.recorded);
    ZT_TRACKED_FREE(longLived);
    EXPECT_EQ(ZT_MemoryRecord::stats().balance, before.balance - 1);
    EXPECT_EQ(log.text(), "") << "no unknown or late free";
}
