// Searches over a generated preset database of 100,000 presets with 5 to 10
// tags each (a favourite mark or junk on some), written by SQL into a file
// set up by the product's database (so with its schema, indexes, triggers
// and search-text table), as a scan of such a library leaves it.
//
//   BM_Search/<case>        one search as the browser's worker runs it, on a
//                           connection like the worker's: the search text to
//                           SQL and one pass over the rows, which gives the
//                           count and the first page the browser shows (a
//                           partial sort in the tree's name order); counters
//                           count and page (rows of the first page)
//   BM_SearchWholeList/<case> the same pass with every preset found sorted
//                           into records (what the worker hands over after
//                           the first page)
//   BM_SearchCount/<case>   the count query alone (a search folder's count in
//                           the folder tree)
//   BM_SearchLikeForm/<case> the same with the text as LIKE over the five
//                           columns (the plain form the search-text table
//                           replaces)
//   BM_PlainLikeScan        the floor in the same run: one LIKE over one
//                           column of the same table, the ids collected
//   BM_WorkerRoundTrip      "warm" submitted to a search worker and its
//                           result delivered on the main run loop
//
// The query plans (EXPLAIN QUERY PLAN of each case's count and list) are
// printed before the benchmarks run.
//
// On a shared machine compare medians of repetitions:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
// The database logs a few lines: 2>/dev/null.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/Database/ZT_SearchWorker.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"

namespace fs = boost::filesystem;

namespace {

constexpr int kPresets = 100000;
constexpr size_t kPageRows = 100;

struct SearchCase {
    const char* label;
    const char* text;
};

// Typical searches: one to three terms, a '#' tag, a group (any of its
// tags), a term with a tag, a name in both Unicode forms, a field keyword.
const SearchCase kCases[] = {
    {"one_term", "warm"},
    {"two_terms", "warm pad"},
    {"three_terms", "dark bass deep"},
    {"tag", "#Mono"},
    {"group_any_of", "#Bass:*"},
    {"term_and_tag", "pad #Soft"},
    {"composed_or_decomposed", "W\xc3\xa4rme"},
    {"or_terms", "glass OR metal"},
    {"name_field", "name:saw"},
};

const char* const kAdjectives[] = {
    "Warm", "Dark", "Bright", "Soft", "Hard", "Deep", "Wide", "Thin", "Fat", "Glassy",
    "Dusty", "Silky", "Hollow", "Metallic", "Analog", "Digital", "Vintage", "Modern", "Lush",
    "Gritty", "Smooth", "Airy", "Icy", "Fuzzy", "Crisp", "Rubber", "Liquid", "Cosmic", "Tiny",
    "Giant", "Broken", "Golden", "Rusty", "Velvet", "Electric", "Frozen", "Burning", "Distant",
    "Shiny", "Muddy", "Noisy", "Quiet", "Wobbly", "Sharp", "Round", "Bouncy", "Heavy", "Light",
    "Evil", "Happy", "Lonely", "Wild", "Calm", "Twisted", "Pure", "Raw", "Slow", "Fast",
    "Tidal", "Solar"};
const char* const kNouns[] = {
    "Pad",    "Bass",  "Lead",  "Pluck",   "Keys",   "Bell",    "Organ",  "Drone",
    "Sweep",  "Arp",   "Seq",   "Brass",   "Strings", "Choir",  "Noise",  "Hit",
    "Kick",   "Zap",   "Riser", "Texture", "Wave",   "Pulse",   "Chord",  "Motion",
    "Flute",  "Reed",  "Saw",   "Square",  "Sine",   "Growl",   "Glass",  "Metal",
    "Wind",   "Rain",  "Storm", "Engine",  "Voice",  "Whistle", "Horn",   "Harp"};
const char* const kWords[] = {
    "evolving", "slow", "fast", "attack", "release", "filter", "envelope", "resonant",
    "modulated", "stereo", "mono", "chorus", "delay", "detuned", "sub", "octave", "warm",
    "cold", "soft", "hard", "velocity", "wheel", "aftertouch", "sequence", "arpeggio",
    "rhythmic", "melodic", "ambient", "cinematic", "techno", "house", "trance", "glide",
    "unison", "sync", "noise", "sweep", "pad", "bass", "lead", "pluck", "keys", "bell",
    "bright", "dark", "deep", "wide", "thin", "punchy", "smooth", "gritty", "clean",
    "dirty", "analog", "digital", "vintage", "modern", "lofi", "hifi", "tape", "vinyl",
    "tube", "drive", "fold", "ring", "fm", "pwm", "square", "saw", "triangle", "sine",
    "metallic", "wooden", "glassy", "airy", "breathy", "string", "brass", "organ", "choir"};

class SearchLibrary {
public:
    SearchLibrary()
        : m_root(fs::temp_directory_path() / fs::unique_path("pulsemire-search-%%%%-%%%%")) {
        const fs::path content(ZT_CONTENT_DIR);
        fs::create_directories(m_root / "scripts");
        fs::create_directories(m_root / "local");
        fs::create_directories(m_root / "user");
        for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"})
            fs::copy_file(content / "Vorn/Pulsemire/Scripts" / file, m_root / "scripts" / file);
        databasePath = (m_root / "Pulsemire_Presets.presetsdb").string();
        database = std::make_unique<ZT_Presets::Database>(databasePath);
        database->addPresetRoot("/Local", (m_root / "local").string());
        database->addPresetRoot("/User", (m_root / "user").string());
        database->setup((m_root / "scripts/Pulsemire_Presets.tags").string(),
                        (m_root / "scripts/Pulsemire.nksmap").string(), false, false, false);
        while (database->lastToldState() != ZT_Presets::kReady) {
            database->timerTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        fill();
        reader = ZT_Presets::SearchWorker::openConnection(databasePath);
        printPlans();
    }
    ~SearchLibrary() {
        reader.reset();
        database.reset();
        boost::system::error_code ec;
        fs::remove_all(m_root, ec);
    }

    ZT_Presets::SearchQuery query(const char* text, ZT_Presets::SearchTextForm form) const {
        ZT_Presets::SearchItem item;
        item.setSearch(text, {}, {}, database->tagDescription());
        ZT_Presets::SearchScope scope;
        scope.form = form;
        return ZT_Presets::buildSearchQuery(item, database->tagDescription(), scope);
    }

    std::string databasePath;
    std::unique_ptr<ZT_Presets::Database> database;
    // A connection as the search worker has it.
    std::unique_ptr<ZT_Sqlite::Database> reader;

private:
    // The tags of a group and of its sub-groups.
    std::vector<int64_t> tagsOf(const char* name) const {
        const ZT_Tags::Description& d = database->tagDescription();
        std::vector<int64_t> ids;
        const ZT_Tags::TagGroup* group = d.findGroup(name);
        if (!group) return ids;
        for (const ZT_Tags::Tag& t : group->tags) ids.push_back(t.tagID);
        for (const ZT_Tags::TagGroup* sub : ZT_Tags::Description::getChildGroups(d.groups, *group))
            for (const ZT_Tags::Tag& t : sub->tags) ids.push_back(t.tagID);
        return ids;
    }

    void fill() {
        std::mt19937 random(20240611);
        const auto pick = [&](auto& list) {
            return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)];
        };
        const auto number = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const std::vector<int64_t> categories = tagsOf("Categories");
        const std::vector<int64_t> features = tagsOf("Features");
        const std::vector<int64_t> character = tagsOf("Character");
        ZT_Sqlite::Database connection(databasePath);
        ZT_Sqlite::Transaction transaction(connection, ZT_Sqlite::Transaction::Begin::Immediate);
        ZT_Sqlite::Statement insert(
            connection,
            "INSERT INTO main.presets(presetID, name, format, path, last, author, desc, use, "
            "bank) VALUES(?, ?, 1, ?, 0, ?, ?, ?, ?);");
        ZT_Sqlite::Statement tag(connection, "INSERT INTO main.tagMap(presetID, tagID) VALUES(?, ?);");
        for (int id = 1; id <= kPresets; ++id) {
            std::string name = std::string(pick(kAdjectives)) + " " + pick(kNouns) + " " +
                               std::to_string(number(1, 99));
            if (id % 500 == 0) name = "W\xc3\xa4rme " + std::to_string(id);       // composed
            if (id % 500 == 250) name = "Wa\xcc\x88rme " + std::to_string(id);   // decomposed
            std::string description;
            for (int w = number(6, 14); w > 0; --w) description += std::string(pick(kWords)) + " ";
            std::string usage;
            for (int w = number(0, 3); w > 0; --w) usage += std::string(pick(kWords)) + " ";
            insert.bindInt64(1, id);
            insert.bindText(2, name);
            insert.bindText(3, "/Local/Library " + std::to_string(id % 20) + "/Set " +
                                   std::to_string(id % 250));
            insert.bindText(4, "Author " + std::to_string(number(0, 299)));
            insert.bindText(5, description);
            insert.bindText(6, usage);
            insert.bindText(7, "Bank " + std::to_string(number(0, 59)));
            insert.execute();
            insert.reset();
            // 5 to 10 tags: one or two categories, the rest features and
            // character; junk or a favourite on some.
            std::vector<int64_t> tags;
            const auto add = [&](int64_t t) {
                if (std::find(tags.begin(), tags.end(), t) == tags.end()) tags.push_back(t);
            };
            for (int c = number(1, 2); c > 0; --c) add(pick(categories));
            const int wanted = number(5, 10);
            while (int(tags.size()) < wanted)
                add(number(0, 2) == 0 ? pick(character) : pick(features));
            const int mark = number(0, 99);
            if (mark < 3) add(0);
            else if (mark < 8) add(number(1, 8));
            for (const int64_t t : tags) {
                tag.bindInt64(1, id);
                tag.bindInt64(2, t);
                tag.execute();
                tag.reset();
            }
        }
        transaction.commit();
        connection.exec("ANALYZE idt;");  // as a scan leaves it
        database->incrementChangeCounter();
    }

    void printPlans() const {
        std::printf("Query plans over %d presets (search-text form):\n", kPresets);
        for (const SearchCase& c : kCases) {
            const ZT_Presets::SearchQuery q = query(c.text, ZT_Presets::SearchTextForm::kSearchText);
            for (const std::string* sql : {&q.countSQL, &q.listSQL}) {
                std::printf("\n%s (%s) %s\n%s\n", c.label, c.text,
                            sql == &q.countSQL ? "count" : "list", sql->c_str());
                ZT_Sqlite::Statement plan(database->connection(), "EXPLAIN QUERY PLAN " + *sql);
                while (plan.nextRow()) {
                    std::printf("  %lld %lld %s\n", (long long)plan.getInt64(0, 0),
                                (long long)plan.getInt64(1, 0), plan.getString(3).c_str());
                }
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    fs::path m_root;
};

SearchLibrary& searchLibrary() {
    static SearchLibrary library;
    return library;
}

// One pass over the rows gives both: the count is the number of presets
// listed, the first page a partial sort of them.
void runCase(benchmark::State& state, const SearchCase& c, ZT_Presets::SearchTextForm form,
             bool wholeList) {
    SearchLibrary& library = searchLibrary();
    size_t count = 0, rows = 0;
    for (auto _ : state) {
        const ZT_Presets::SearchQuery q = library.query(c.text, form);
        const ZT_Presets::SearchListing listing(*library.reader, q);
        count = listing.count();
        const auto records = wholeList ? listing.all(library.database->roots())
                                       : listing.firstPage(kPageRows, library.database->roots());
        rows = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["count"] = double(count);
    state.counters[wholeList ? "rows" : "page"] = double(rows);
}

void runCount(benchmark::State& state, const SearchCase& c) {
    SearchLibrary& library = searchLibrary();
    int32_t count = 0;
    for (auto _ : state) {
        const ZT_Presets::SearchQuery q = library.query(c.text, ZT_Presets::SearchTextForm::kSearchText);
        count = ZT_Presets::runSearchCount(*library.reader, q);
    }
    state.counters["count"] = double(count);
}

void BM_PlainLikeScan(benchmark::State& state) {
    SearchLibrary& library = searchLibrary();
    std::vector<int64_t> ids;
    for (auto _ : state) {
        ids.clear();
        ZT_Sqlite::Statement scan(*library.reader,
                                  "SELECT presetID FROM main.presets WHERE name LIKE '%warm%';");
        while (scan.nextRow()) ids.push_back(scan.getInt64(0, 0));
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["count"] = double(ids.size());
}
BENCHMARK(BM_PlainLikeScan)->Unit(benchmark::kMillisecond);

void BM_WorkerRoundTrip(benchmark::State& state) {
    SearchLibrary& library = searchLibrary();
    ZT_Platform::RunLoop& loop = ZT_Platform::RunLoop::main();
    int32_t count = 0;
    bool delivered = false;
    ZT_Presets::SearchWorker worker(library.databasePath, library.database->roots(),
                                    [&](ZT_Presets::SearchWorker::Result& r) {
                                        count = r.count;
                                        delivered = true;
                                    });
    const ZT_Presets::SearchQuery q = library.query("warm", ZT_Presets::SearchTextForm::kSearchText);
    for (auto _ : state) {
        delivered = false;
        worker.submit({"list", q, false});
        loop.runUntil([&] { return delivered; }, 10.0);
    }
    state.counters["count"] = double(count);
}
BENCHMARK(BM_WorkerRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

const int kRegistered = [] {
    for (const SearchCase& c : kCases) {
        benchmark::RegisterBenchmark(
            (std::string("BM_Search/") + c.label).c_str(),
            [&c](benchmark::State& s) { runCase(s, c, ZT_Presets::SearchTextForm::kSearchText, false); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const SearchCase& c : kCases) {
        benchmark::RegisterBenchmark(
            (std::string("BM_SearchWholeList/") + c.label).c_str(),
            [&c](benchmark::State& s) { runCase(s, c, ZT_Presets::SearchTextForm::kSearchText, true); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const SearchCase& c : kCases) {
        benchmark::RegisterBenchmark((std::string("BM_SearchCount/") + c.label).c_str(),
                                     [&c](benchmark::State& s) { runCount(s, c); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const SearchCase& c : kCases) {
        benchmark::RegisterBenchmark(
            (std::string("BM_SearchLikeForm/") + c.label).c_str(),
            [&c](benchmark::State& s) { runCase(s, c, ZT_Presets::SearchTextForm::kLike, false); })
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace
