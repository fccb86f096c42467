// The preset database's scan over a large library: 10,000 presets made from
// the factory bank's texts (authors, banks and descriptions varied) in 1,000
// folders, on a warm file cache.
//
//   BM_FullScan        a full rebuild (walk, read and parse every file,
//                      write the catalogue in one transaction), with the
//                      write phase alone as the counter write_s
//   BM_PlainInserts    the floor of that write phase in the same run: the
//                      same rows and tags through one prepared INSERT each,
//                      in one transaction, into a fresh file with the same
//                      schema and settings (WAL, synchronous EXTRA)
//   BM_AddOnlyScan100  100 new files in a new folder, scanned add-only
//
// On a shared machine compare medians of repetitions:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
// The database logs a few lines per scan: 2>/dev/null.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"

namespace fs = boost::filesystem;

namespace {

// The 10,000 presets are kFolders times kPerFolder. Both are far below the 100000 at which the
// add-only benchmark starts its numbering, so its file names never meet those of the library.
constexpr int kFolders = 1000;
constexpr int kPerFolder = 10;

using Clock = std::chrono::steady_clock;

// The generated library, its tag set and a database scanned once over it.
class ScanLibrary {
public:
    // Builds everything in one order: tag set copied, factory texts read, varied files written,
    // then the database opened and scanned once. The benchmarks can therefore take a filled
    // database for granted. Each % of the folder name becomes a random hex digit, so runs side by
    // side keep apart.
    ScanLibrary()
        : m_root(fs::temp_directory_path() / fs::unique_path("pulsemire-scan-%%%%-%%%%")) {
        const fs::path content(ZT_CONTENT_DIR);
        fs::create_directories(scripts());
        for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"}) {
            fs::copy_file(content / "Vorn/Pulsemire/Scripts" / file, scripts() / file);
        }
        std::vector<std::string> texts;
        // A default-constructed iterator is the end of the walk. At least one readable .vpt file
        // has to turn up, because the writing loop takes n modulo the number of texts.
        for (fs::recursive_directory_iterator it(content / "Audio"), end; it != end; ++it) {
            std::string text;
            if (it->path().extension() == ".vpt" && ZT_STD::readWholeFile(it->path(), text)) {
                texts.push_back(std::move(text));
            }
        }
        int n = 0;
        for (int folder = 0; folder < kFolders; ++folder) {
            // Ten sets to a group: folder 437 becomes "Group 43/Set 7" and holds presets 4370 to
            // 4379, as n runs on across folders.
            const fs::path dir = presets() / ("Group " + std::to_string(folder / 10)) /
                                 ("Set " + std::to_string(folder % 10));
            fs::create_directories(dir);
            for (int i = 0; i < kPerFolder; ++i, ++n)
                writeVaried(dir, texts[size_t(n) % texts.size()], n);
        }
        m_database = open();
        m_database->setup((scripts() / "Pulsemire_Presets.tags").string(),
                          (scripts() / "Pulsemire.nksmap").string(), false, false, false);
        waitReady(*m_database);
    }
    // The database is let go before its folder is deleted, so that no open file is left in it. The
    // error_code form keeps a failed removal from throwing out of the destructor.
    ~ScanLibrary() {
        m_database.reset();
        boost::system::error_code ec;
        fs::remove_all(m_root, ec);
    }

    fs::path scripts() const { return m_root / "scripts"; }
    fs::path presets() const { return m_root / "presets"; }
    ZT_Presets::Database& database() { return *m_database; }

    // Maps the generated folder to the root "/Local". Rows therefore carry paths such as
    // "/Local/Fresh", the form the add-only benchmark counts and deletes by. The caller still has
    // to run setup() on the result.
    std::unique_ptr<ZT_Presets::Database> open() const {
        auto db = std::make_unique<ZT_Presets::Database>(
            (m_root / "Pulsemire_Presets.presetsdb").string());
        db->addPresetRoot("/Local", presets().string());
        return db;
    }

    // A factory text with its author, bank and description made its own.
    static void writeVaried(const fs::path& dir, const std::string& text, int n) {
        std::string varied = text;
        // Replaces the quoted value that follows a key on the next line. The value starts
        // key.size() + 3 characters on, past the colon, the line break and the opening quote: 7
        // for "Bank". A text without the key stays as it is.
        const auto replace = [&](const std::string& key, const std::string& value) {
            const size_t at = varied.find(key + ":\n'");
            if (at == std::string::npos) return;
            const size_t start = at + key.size() + 3;
            varied.replace(start, varied.find('\'', start) - start, value);
        };
        // 37 and 23 share no factor, so a pair of author and bank comes back only after 851 files.
        // Number 100 gets "Author 26" and "Bank 8".
        replace("Author", "Author " + std::to_string(n % 37));
        replace("Bank", "Bank " + std::to_string(n % 23));
        replace("Description", "Generated preset number " + std::to_string(n));
        std::ofstream((dir / ("Preset " + std::to_string(n) + ".vpt")).string(), std::ios::binary)
            << varied;
    }

    // Drives the database from the calling thread until it reports kReady. It returns at once if
    // that is already the state, so callers rely on setup() or rescan() having moved it on first.
    // There is no time limit, and the 200 microsecond sleep is part of what the scan benchmarks
    // measure.
    static void waitReady(ZT_Presets::Database& db) {
        while (db.lastToldState() != ZT_Presets::kReady) {
            db.timerTick();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

private:
    fs::path m_root;
    std::unique_ptr<ZT_Presets::Database> m_database;
};

// Built on the first call, before that benchmark's timed loop starts, and shared by all three
// benchmarks. Each one must therefore leave the library's rows and files as it found them.
ScanLibrary& scanLibrary() {
    static ScanLibrary library;
    return library;
}

void BM_FullScan(benchmark::State& state) {
    ZT_Presets::Database& db = scanLibrary().database();
    Clock::time_point writeStart;
    double writeSeconds = 0.0;
    // Adds up the time from "parsed" to "committed" over all iterations; the counter later divides
    // the sum by their number. The hook holds references to locals of this function, so it has to
    // be cleared before the function returns.
    db.impl().scanPhaseHook = [&](const char* phase) {
        if (std::string(phase) == "parsed") writeStart = Clock::now();
        if (std::string(phase) == "committed") {
            writeSeconds += std::chrono::duration<double>(Clock::now() - writeStart).count();
        }
    };
    for (auto _ : state) {
        db.rescan(false, false, false);
        ScanLibrary::waitReady(db);
    }
    db.impl().scanPhaseHook = nullptr;
    state.counters["presets"] = double(db.count("SELECT COUNT(*) FROM presets;"));
    state.counters["write_s"] = writeSeconds / double(state.iterations());
}
// Wall time is reported because the benchmark thread sleeps while it waits, which its CPU time
// would not show.
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainInserts(benchmark::State& state) {
    ZT_Presets::Database& db = scanLibrary().database();
    // The field order matters to the braced push_back below: six strings, two integers, then the
    // tags. The SELECT has another order, so format comes from column 2 and last from column 4.
    // Columns count from 0, bound parameters from 1.
    struct Row {
        std::string name, path, author, desc, use, bank;
        int64_t format, last;
        std::vector<int64_t> tags;
    };
    std::vector<Row> rows;
    {
        ZT_Sqlite::Statement select(db.connection(),
                                    "SELECT presetID, name, format, path, last, author, desc, use, "
                                    "bank FROM presets ORDER BY presetID;");
        while (select.nextRow()) {
            rows.push_back({select.getString(1),
                            select.getString(3),
                            select.getString(5),
                            select.getString(6),
                            select.getString(7),
                            select.getString(8),
                            select.getInt64(2, 0),
                            select.getInt64(4, 0),
                            {}});
            ZT_Sqlite::Statement tags(db.connection(),
                                      "SELECT tagID FROM tagMap WHERE presetID=?;");
            tags.bindInt64(1, select.getInt64(0, 0));
            while (tags.nextRow()) rows.back().tags.push_back(tags.getInt64(0, 0));
        }
    }
    const fs::path file = fs::temp_directory_path() / fs::unique_path("pulsemire-plain-%%%%.db");
    for (auto _ : state) {
        state.PauseTiming();
        boost::system::error_code ec;
        // SQLite in WAL mode keeps two companion files beside the database. They go with it, so
        // that each iteration starts from nothing.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
        ZT_Sqlite::Database plain(file.string());
        plain.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=3;");
        // The indexes exist before the first row, so keeping them up to date is part of the time
        // measured.
        plain.exec(
            "CREATE TABLE presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format "
            "INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank "
            "TEXT);CREATE TABLE tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);CREATE "
            "UNIQUE INDEX idi ON presets(presetID);CREATE INDEX idb ON presets(bank);CREATE INDEX "
            "idx ON presets(name, format, path);CREATE INDEX idp ON tagMap(presetID);CREATE INDEX "
            "idt ON tagMap(tagID);");
        state.ResumeTiming();
        ZT_Sqlite::Transaction transaction(plain, ZT_Sqlite::Transaction::Begin::Immediate);
        ZT_Sqlite::Statement insert(plain,
                                    "INSERT INTO presets VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?);");
        ZT_Sqlite::Statement tag(plain, "INSERT INTO tagMap VALUES(?, ?);");
        // Presets are numbered afresh from 1, and the tag rows use the same number, so the two
        // tables still agree.
        int64_t id = 1;
        for (const Row& r : rows) {
            insert.bindInt64(1, id);
            insert.bindText(2, r.name);
            insert.bindInt64(3, r.format);
            insert.bindText(4, r.path);
            insert.bindInt64(5, r.last);
            insert.bindText(6, r.author);
            insert.bindText(7, r.desc);
            insert.bindText(8, r.use);
            insert.bindText(9, r.bank);
            insert.execute();
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            insert.reset();
            for (const int64_t t : r.tags) {
                tag.bindInt64(1, id);
                tag.bindInt64(2, t);
                tag.execute();
                tag.reset();
            }
            ++id;
        }
        transaction.commit();
    }
    boost::system::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
    state.counters["presets"] = double(rows.size());
}
BENCHMARK(BM_PlainInserts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddOnlyScan100(benchmark::State& state) {
    ScanLibrary& library = scanLibrary();
    ZT_Presets::Database& db = library.database();
    const std::string text = [&] {
        std::string t;
        ZT_STD::readWholeFile(library.presets() / "Group 0" / "Set 0" / "Preset 0.vpt", t);
        return t;
    }();
    // The folder exists only within an iteration. Its files are written and removed with the timer
    // paused, which leaves the scan and the wait for it as the timed part.
    const fs::path fresh = library.presets() / "Fresh";
    for (auto _ : state) {
        state.PauseTiming();
        fs::create_directories(fresh);
        for (int i = 0; i < 100; ++i) ScanLibrary::writeVaried(fresh, text, 100000 + i);
        state.ResumeTiming();
        db.rescan(false, false, true);
        ScanLibrary::waitReady(db);
        state.PauseTiming();
        // The path column holds the folder, not the file, so one comparison counts all the new
        // rows. A scan that missed some is reported as an error.
        if (db.count("SELECT COUNT(*) FROM presets WHERE path='/Local/Fresh';") != 100) {
            state.SkipWithError("the add-only scan did not add the 100 files");
        }
        fs::remove_all(fresh);
        // The rows have to go as well as the files, or the next iteration would find the same 100
        // presets already in the database.
        db.deleteFolder("/Local/Fresh");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddOnlyScan100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
