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
//   BM_SearchUnindexed/<case> the same without the trigram index: every
//                           row of the search-text table tested (what a
//                           file of version 9 gives)
//   BM_SearchLikeForm/<case> the same with the text as LIKE over the five
//                           columns of every preset, without the index (the
//                           plain form the search-text table replaces: the
//                           floor of that SQL)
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

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "bench/PresetSearchLibrary.h"

namespace {

constexpr size_t kPageRows = 100;
using ZT_SearchBench::kPresets;
using ZT_SearchBench::SearchLibrary;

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

// The query plans (EXPLAIN QUERY PLAN of each case's count and list).
void printPlans(const SearchLibrary& library) {
    std::printf("Query plans over %d presets (search-text form, trigram index):\n", kPresets);
    for (const SearchCase& c : kCases) {
        const ZT_Presets::SearchQuery q =
            library.query(c.text, ZT_Presets::SearchTextForm::kSearchText);
        for (const std::string* sql : {&q.countSQL, &q.listSQL}) {
            std::printf("\n%s (%s) %s\n%s\n", c.label, c.text,
                        sql == &q.countSQL ? "count" : "list", sql->c_str());
            for (size_t b = 0; b < q.bindings.size(); ++b)
                std::printf("  ?%zu = %s\n", b + 1, q.bindings[b].c_str());
            ZT_Sqlite::Statement plan(library.database->connection(), "EXPLAIN QUERY PLAN " + *sql);
            while (plan.nextRow()) {
                std::printf("  %lld %lld %s\n", (long long)plan.getInt64(0, 0),
                            (long long)plan.getInt64(1, 0), plan.getString(3).c_str());
            }
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

SearchLibrary& searchLibrary() {
    static SearchLibrary library;
    static const bool printed = (printPlans(library), true);
    (void)printed;
    return library;
}

// One pass over the rows gives both: the count is the number of presets
// listed, the first page a partial sort of them.
void runCase(benchmark::State& state, const SearchCase& c, ZT_Presets::SearchTextForm form,
             bool wholeList, bool indexed = true) {
    SearchLibrary& library = searchLibrary();
    size_t count = 0, rows = 0;
    for (auto _ : state) {
        const ZT_Presets::SearchQuery q = library.query(c.text, form, indexed);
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
        const ZT_Presets::SearchQuery q =
            library.query(c.text, ZT_Presets::SearchTextForm::kSearchText);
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
    const ZT_Presets::SearchQuery q =
        library.query("warm", ZT_Presets::SearchTextForm::kSearchText);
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
        benchmark::RegisterBenchmark((std::string("BM_Search/") + c.label).c_str(),
                                     [&c](benchmark::State& s) {
                                         runCase(s, c, ZT_Presets::SearchTextForm::kSearchText,
                                                 false);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    for (const SearchCase& c : kCases) {
        benchmark::RegisterBenchmark((std::string("BM_SearchWholeList/") + c.label).c_str(),
                                     [&c](benchmark::State& s) {
                                         runCase(s, c, ZT_Presets::SearchTextForm::kSearchText,
                                                 true);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    for (const SearchCase& c : kCases) {
        benchmark::RegisterBenchmark((std::string("BM_SearchCount/") + c.label).c_str(),
                                     [&c](benchmark::State& s) { runCount(s, c); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const SearchCase& c : kCases) {
        benchmark::RegisterBenchmark((std::string("BM_SearchUnindexed/") + c.label).c_str(),
                                     [&c](benchmark::State& s) {
                                         runCase(s, c, ZT_Presets::SearchTextForm::kSearchText,
                                                 false, false);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    for (const SearchCase& c : kCases) {
        benchmark::RegisterBenchmark((std::string("BM_SearchLikeForm/") + c.label).c_str(),
                                     [&c](benchmark::State& s) {
                                         runCase(s, c, ZT_Presets::SearchTextForm::kLike, false,
                                                 false);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace
