// DatabaseWriter: small writes of the main thread (the search history's
// edits while the user types) stored on a thread of their own, so that the
// editor's frame never waits for a commit. With the journal synced at every
// commit (PRAGMA synchronous=3) one write of the search history took 15 to
// 100 ms on a loaded machine (bench_PresetBrowser, keystroke_ms), most of it
// in pwrite and fsync.
//
// The thread starts with the first write and opens its connection then
// (the factory given at construction). Writes run in the order they were
// submitted; a write of a key still queued is replaced by a newer one of the
// same key (the search text of one item as the user typed on), so that only
// the newest text is stored. Each write that ran is reported on the main
// run loop (ZT_Platform::RunLoop::main(), as a timer due at once) with
// whether it was stored; nothing is reported after destruction.
//
// The preset search scan thread and the list's search worker do not take
// these writes: the scan thread lives only while a scan runs, and the
// search worker belongs to one list and reads on a read-only connection.
//
// Thread contract: construction, submit, pending and destruction on the
// main thread; the completion callbacks run there too. Never the audio
// thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ZT_Sqlite {
class Database;
}

namespace ZT_Presets {

class DatabaseWriter {
public:
    // Runs on the writer thread with its connection; throws on failure (the
    // write is then reported as not stored).
    using Write = std::function<void(const ZT_Sqlite::Database& on)>;
    // Runs on the main thread once the write ended.
    using Done = std::function<void(bool stored)>;
    using Opener = std::function<std::unique_ptr<ZT_Sqlite::Database>()>;

    explicit DatabaseWriter(Opener opener);
    // Stores every write still queued, then joins the thread (no write of
    // the user is dropped); their completions are not reported.
    ~DatabaseWriter();
    DatabaseWriter(const DatabaseWriter&) = delete;
    DatabaseWriter& operator=(const DatabaseWriter&) = delete;

    void submit(std::string key, Write write, Done done);
    // Writes submitted whose completion the main loop has not yet run.
    int32_t pending() const { return m_pending; }

private:
    struct Job {
        std::string key;
        Write write;
        Done done;
    };
    void run();
    void report(Done done, bool stored);

    const Opener m_opener;
    const std::shared_ptr<std::atomic<bool>> m_alive;
    int32_t m_pending = 0;  // main thread only

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace ZT_Presets
