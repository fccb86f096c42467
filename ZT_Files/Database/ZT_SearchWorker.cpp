#include "ZT_Files/Database/ZT_SearchWorker.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>

#include "Platform/ZT_RunLoop.h"
#include "Platform/ZT_ThreadName.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace ZT_Presets {

SearchWorker::SearchWorker(std::string databasePath, std::vector<PresetRoot> roots,
                           Delivery delivery)
    : m_databasePath(std::move(databasePath)),
      m_roots(std::move(roots)),
      m_delivery(std::move(delivery)),
      m_alive(std::make_shared<std::atomic<bool>>(true)) {}

SearchWorker::~SearchWorker() {
    ZT_AssertNotInRender();
    m_alive->store(false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        if (m_runningKey) {
            m_cancelRunning = true;
            if (m_connection) sqlite3_interrupt(m_connection->handle());
        }
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void SearchWorker::submit(Job job) {
    ZT_AssertNotInRender();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                     [&](const Job& queued) { return queued.key == job.key; }),
                      m_queue.end());
        if (m_runningKey == job.key) {
            // The connection holds only this job's statement: the interrupt
            // ends it (a statement that is nearly done may finish; the flag
            // then drops its result).
            m_cancelRunning = true;
            if (m_connection) sqlite3_interrupt(m_connection->handle());
        }
        m_queue.push_back(std::move(job));
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

std::unique_ptr<ZT_Sqlite::Database> SearchWorker::openConnection(const std::string& databasePath) {
    auto connection = std::make_unique<ZT_Sqlite::Database>(
        databasePath, ZT_Sqlite::Database::Access::kReadOnlyOneThread);
    connection->exec("PRAGMA temp_store=MEMORY;");
    // The pages a search reads stay cached for the next one (the default
    // cache holds 2 MB): over 100,000 presets a fifth of a search's time
    // went to reading pages the search before had read (pread, copies).
    connection->exec("PRAGMA cache_size=-32768;");
    return connection;
}

bool SearchWorker::idle() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.empty() && !m_runningKey;
}

void SearchWorker::run() {
    ZT_Platform::setCurrentThreadName("Vorn preset search");
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) break;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_runningKey = job.key;
            m_cancelRunning = false;
        }
        Result result;
        result.key = job.key;
        result.queryKey = job.query.key();
        result.countOnly = job.countOnly;
        try {
            if (!m_connection) {
                auto connection = openConnection(m_databasePath);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_connection = std::move(connection);
            }
            if (job.countOnly) {
                result.count = runSearchCount(*m_connection, job.query);
            } else {
                // The count and the first page as soon as the rows are read,
                // the whole list after it.
                const SearchListing listing(*m_connection, job.query, &m_cancelRunning);
                result.count = int32_t(listing.count());
                if (listing.count() > kFirstPageRows && !m_cancelRunning) {
                    Result page;
                    page.key = result.key;
                    page.queryKey = result.queryKey;
                    page.count = result.count;
                    page.complete = false;
                    page.records = listing.firstPage(kFirstPageRows, m_roots);
                    deliver(std::move(page));
                }
                if (!m_cancelRunning) result.records = listing.all(m_roots);
            }
        } catch (const std::exception& e) {
            result.error = e.what();
        }
        bool cancelled = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            cancelled = m_cancelRunning || m_stopping;
            m_runningKey.reset();
        }
        if (cancelled) continue;
        ++m_finished;
        deliver(std::move(result));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connection.reset();
}

void SearchWorker::deliver(Result result) {
    // The callback is a copyable function: the result travels in a shared
    // box and is handed over once.
    auto box = std::make_shared<Result>(std::move(result));
    const std::shared_ptr<std::atomic<bool>> alive = m_alive;
    const Delivery delivery = m_delivery;
    ZT_Platform::RunLoop::main().addTimer(0.0, 0.0, [alive, delivery, box] {
        if (alive->load()) delivery(*box);
    });
}

}  // namespace ZT_Presets
