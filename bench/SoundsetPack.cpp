// Packing a folder of presets into a soundset package: the pack job under
// two commit policies against plain libzip adding the same files to one
// archive in one pass, in the same run. 1,000 and 5,000 presets made from
// the factory bank's texts (about 6 KB each), 100 per folder, on a warm
// file cache.
//
//   BM_PackEvery100Files  the job committing after every 100 files (each
//                         commit writes the whole archive again)
//   BM_PackJobPolicy      the job's own policy (kPackCommitPolicy)
//   BM_PlainLibzip        zip_open, zip_source_file + zip_file_add per
//                         file and folder, one zip_close
//
// Counters: archive_bytes, the size of the package; written_bytes, what
// the process handed to write() during one pack (/proc/self/io "wchar",
// so every commit's rewrite counts); commits per pack for the job.
//
// On a shared machine compare medians of repetitions:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
// The job logs one line per pack: 2>/dev/null.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <zip.h>

#include "ZT_Files/Archive/ZT_PackJob.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;

namespace {

constexpr int kPerFolder = 100;

// Bytes this process has handed to write() and its kin so far.
std::uint64_t bytesWrittenByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

// A folder of `count` presets, made once per count and removed at exit.
class PresetFolder {
public:
    explicit PresetFolder(int count)
        : m_root(fs::temp_directory_path() / fs::unique_path("pulsemire-pack-%%%%-%%%%")) {
        std::vector<std::string> texts;
        for (fs::recursive_directory_iterator it(fs::path(ZT_CONTENT_DIR) / "Audio"), end;
             it != end; ++it) {
            std::string text;
            if (it->path().extension() == ".vpt" && ZT_STD::readWholeFile(it->path(), text))
                texts.push_back(std::move(text));
        }
        for (int i = 0; i < count; ++i) {
            const fs::path folder = source() / ("Bank " + std::to_string(i / kPerFolder));
            if (i % kPerFolder == 0) fs::create_directories(folder);
            const fs::path file = folder / ("Preset " + std::to_string(i) + ".vpt");
            std::ofstream(file.string(), std::ios::binary)
                << "// copy " << i << "\n"
                << (texts.empty() ? std::string(6000, 'x') : texts[i % texts.size()]);
            m_files.push_back(file);
            m_bytes += fs::file_size(file);
        }
        fs::create_directories(output());
    }
    ~PresetFolder() {
        boost::system::error_code ec;
        fs::remove_all(m_root, ec);
    }

    fs::path source() const { return m_root / "Soundset"; }
    fs::path output() const { return m_root / "out"; }
    const std::vector<fs::path>& files() const { return m_files; }
    std::uint64_t bytes() const { return m_bytes; }

private:
    fs::path m_root;
    std::vector<fs::path> m_files;
    std::uint64_t m_bytes = 0;
};

PresetFolder& presetFolder(int count) {
    static std::map<int, std::unique_ptr<PresetFolder>> folders;
    std::unique_ptr<PresetFolder>& folder = folders[count];
    if (!folder) folder = std::make_unique<PresetFolder>(count);
    return *folder;
}

void packWith(benchmark::State& state, const PackCommitPolicy& policy) {
    PresetFolder& folder = presetFolder(static_cast<int>(state.range(0)));
    const fs::path archive = folder.output() / "Soundset.vorn-soundset";
    std::uint64_t written = 0, size = 0;
    for (auto _ : state) {
        auto progress = std::make_shared<SharedProgress>();
        auto context = std::make_shared<PackThreadContext>();
        context->answer = 1;
        const std::uint64_t before = bytesWrittenByProcess();
        packWithPolicy(SoundsetPackage, {folder.source()}, folder.output(), 1, progress, context,
                       policy);
        written = bytesWrittenByProcess() - before;
        state.PauseTiming();
        size = fs::exists(archive) ? fs::file_size(archive) : 0;
        fs::remove(archive);
        state.ResumeTiming();
    }
    if (size == 0) state.SkipWithError("no package was written");
    state.counters["archive_bytes"] = double(size);
    state.counters["written_bytes"] = double(written);
    state.counters["source_bytes"] = double(folder.bytes());
}

void BM_PackEvery100Files(benchmark::State& state) {
    packWith(state, kCommitEvery100Files);
}
BENCHMARK(BM_PackEvery100Files)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackJobPolicy(benchmark::State& state) {
    packWith(state, kPackCommitPolicy);
}
BENCHMARK(BM_PackJobPolicy)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainLibzip(benchmark::State& state) {
    PresetFolder& folder = presetFolder(static_cast<int>(state.range(0)));
    const fs::path archive = folder.output() / "plain.zip";
    std::uint64_t written = 0, size = 0;
    for (auto _ : state) {
        const std::uint64_t before = bytesWrittenByProcess();
        int error = 0;
        zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
        if (!zip) {
            state.SkipWithError("zip_open failed");
            return;
        }
        std::string lastFolder;
        for (const fs::path& file : folder.files()) {
            const std::string name = file.lexically_relative(folder.source()).string();
            const std::string bank = name.substr(0, name.find('/'));
            if (bank != lastFolder) {
                zip_dir_add(zip, bank.c_str(), ZIP_FL_ENC_UTF_8);
                lastFolder = bank;
            }
            zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
            if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
                zip_source_free(source);
                zip_discard(zip);
                state.SkipWithError("adding a file failed");
                return;
            }
        }
        if (zip_close(zip) != 0) {
            zip_discard(zip);
            state.SkipWithError("zip_close failed");
            return;
        }
        written = bytesWrittenByProcess() - before;
        state.PauseTiming();
        size = fs::file_size(archive);
        fs::remove(archive);
        state.ResumeTiming();
    }
    state.counters["archive_bytes"] = double(size);
    state.counters["written_bytes"] = double(written);
    state.counters["source_bytes"] = double(folder.bytes());
}
BENCHMARK(BM_PlainLibzip)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
