// Reading the meta blocks of text presets, as the preset database's scan
// does for every ".vpt" it indexes: the factory bank's files, repeated to
// 10,000 files in memory (each a copy of its own, so that the caches see
// what a scan of a large library sees), parsed with a delegate that only
// looks at the reported spans. Beside it, in the same run, the floor of that
// work: a plain memchr scan of the same bytes for the "*/" that ends each
// block.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"

namespace {

constexpr size_t kFiles = 10000;

const std::vector<std::string>& presetMetaFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> bank;
        const boost::filesystem::path root = boost::filesystem::path(ZT_CONTENT_DIR) / "Audio";
        for (boost::filesystem::recursive_directory_iterator it(root), end; it != end; ++it) {
            std::string text;
            if (it->path().extension() == ".vpt" && ZT_STD::readWholeFile(it->path(), text)) {
                bank.push_back(std::move(text));
            }
        }
        std::vector<std::string> all;
        all.reserve(kFiles);
        for (size_t i = 0; !bank.empty() && i < kFiles; ++i) all.push_back(bank[i % bank.size()]);
        return all;
    }();
    return files;
}

// What the database scan's delegate does without its database: looks at the
// spans.
class PresetMetaCounter : public ZT_Parser::Delegate {
public:
    void setFavouritesCount(int32_t) override {}
    void beginTagGroup(ZT_Parser::Span key) override { bytes += key.size(); }
    void addSubGroup(ZT_Parser::Span, ZT_Parser::Span sub, ZT_Parser::OptionalSpan) override {
        bytes += sub.size();
    }
    void addValue(ZT_Parser::Span, ZT_Parser::Span, ZT_Parser::Span value, ZT_Parser::OptionalSpan,
                  int32_t) override {
        bytes += value.size();
        ++values;
    }
    bool endMetaBlock() override {
        ++blocks;
        return true;
    }
    bool acceptsSubGroup() override { return false; }
    bool needsMetaBlock() override { return true; }
    void setDisplaysGroups(bool) override {}
    size_t bytes = 0, values = 0, blocks = 0;
};

// Bytes up to and including each block's "*/".
int64_t presetMetaBlockBytes() {
    int64_t total = 0;
    for (const std::string& f : presetMetaFiles()) total += int64_t(f.find("*/") + 2);
    return total;
}

void BM_ParseMetaBlocks(benchmark::State& state) {
    const auto& files = presetMetaFiles();
    if (files.empty()) {
        state.SkipWithError("no factory bank found below " ZT_CONTENT_DIR);
        return;
    }
    PresetMetaCounter counter;
    for (auto _ : state) {
        for (const std::string& f : files) ZT_Parser::parse(f, counter);
        benchmark::DoNotOptimize(counter.bytes);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(files.size()));
    state.SetBytesProcessed(state.iterations() * presetMetaBlockBytes());
    state.counters["values/file"] = double(counter.values) / double(counter.blocks);
}

void BM_MemchrBlockEnd(benchmark::State& state) {
    const auto& files = presetMetaFiles();
    if (files.empty()) {
        state.SkipWithError("no factory bank found below " ZT_CONTENT_DIR);
        return;
    }
    size_t found = 0;
    for (auto _ : state) {
        for (const std::string& f : files) {
            const char* p = f.data();
            const char* end = p + f.size();
            while (p < end) {
                const auto* star = static_cast<const char*>(std::memchr(p, '*', size_t(end - p)));
                if (!star || star + 1 >= end) break;
                if (star[1] == '/') {
                    found += size_t(star - f.data());
                    break;
                }
                p = star + 1;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(files.size()));
    state.SetBytesProcessed(state.iterations() * presetMetaBlockBytes());
}

BENCHMARK(BM_ParseMetaBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrBlockEnd)->Unit(benchmark::kMillisecond);

}  // namespace
