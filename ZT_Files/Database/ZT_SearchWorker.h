// SearchWorker: runs the searches of one preset list over a large preset
// database away from the main thread, so that the browser answers within a
// frame however long a search takes (over 100,000 presets a broad search
// takes tens of milliseconds, bench_PresetSearch).
//
// It owns one thread and, on it, a read-only connection of its own to the
// database file (the write-ahead journal lets it read beside the writers of
// every process). Jobs carry a key: a newer job of the same key takes the
// place of a queued one and stops a running one (sqlite3_interrupt on the
// worker's connection, and a flag its row loop reads), so the search the
// user typed last is the one that runs. Jobs of other keys (the counts of
// other folders) wait their turn.
//
// Results are handed to the main run loop (ZT_Platform::RunLoop::main(), as
// a timer due at once) and delivered there; nothing is delivered after the
// worker is destroyed. Failures (a database that cannot be opened, a query
// that fails) are delivered as results with an error text.
//
// Thread contract: construction, submit and destruction on the main thread;
// the delivery callback runs on the main thread. Never the audio thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZT_Files/Database/ZT_SearchQuery.h"

namespace ZT_Sqlite {
class Database;
}

namespace ZT_Presets {

class SearchWorker {
public:
    struct Job {
        std::string key;  // what a newer job replaces ("list", "count:/Saved Searches/3", ...)
        SearchQuery query;
        bool countOnly = false;
    };
    struct Result {
        std::string key;
        std::string queryKey;  // SearchQuery::key of the job
        bool countOnly = false;
        int32_t count = 0;
        // In the tree's name order: first the first page (`complete` false),
        // then every preset found (`complete` true) in a second result.
        std::vector<std::unique_ptr<PresetRecord>> records;
        bool complete = true;
        std::optional<std::string> error;
    };
    // The rows of a first page.
    static constexpr size_t kFirstPageRows = 100;
    using Delivery = std::function<void(Result& result)>;

    // The thread starts with the first job; it opens `databasePath` then.
    SearchWorker(std::string databasePath, std::vector<PresetRoot> roots, Delivery delivery);
    // Stops the running job, joins the thread; queued jobs and results not
    // yet delivered are dropped.
    ~SearchWorker();
    SearchWorker(const SearchWorker&) = delete;
    SearchWorker& operator=(const SearchWorker&) = delete;

    void submit(Job job);
    // A connection as the worker reads with: read-only and used by one
    // thread, sorting and grouping in memory, not in temporary files, a
    // page cache of up to 32 MiB.
    static std::unique_ptr<ZT_Sqlite::Database> openConnection(const std::string& databasePath);
    // No job queued or running (results may still wait on the main loop).
    bool idle() const;
    // Jobs that ran to their end, interrupted ones not counted (tests).
    int64_t finishedJobs() const { return m_finished.load(); }

private:
    void run();
    void deliver(Result result);

    const std::string m_databasePath;
    const std::vector<PresetRoot> m_roots;
    const Delivery m_delivery;
    // Read on the main thread by the callbacks posted before destruction.
    const std::shared_ptr<std::atomic<bool>> m_alive;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::optional<std::string> m_runningKey;
    std::atomic<bool> m_cancelRunning{false};
    bool m_stopping = false;
    std::unique_ptr<ZT_Sqlite::Database> m_connection;  // made and used on the thread
    std::atomic<int64_t> m_finished{0};
    std::thread m_thread;
};

}  // namespace ZT_Presets
