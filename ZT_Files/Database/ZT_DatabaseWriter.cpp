#include "ZT_Files/Database/ZT_DatabaseWriter.h"

#include <algorithm>
#include <exception>

#include "Platform/ZT_RunLoop.h"
#include "Platform/ZT_ThreadName.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace ZT_Presets {

DatabaseWriter::DatabaseWriter(Opener opener)
    : m_opener(std::move(opener)), m_alive(std::make_shared<std::atomic<bool>>(true)) {}

DatabaseWriter::~DatabaseWriter() {
    ZT_AssertNotInRender();
    m_alive->store(false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void DatabaseWriter::submit(std::string key, Write write, Done done) {
    ZT_AssertNotInRender();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto queued = std::find_if(m_queue.begin(), m_queue.end(),
                                         [&](const Job& job) { return job.key == key; });
        if (queued != m_queue.end()) {
            // The newer write takes the older one's place in the order; the
            // older one is never reported, so the count stays as it was.
            queued->write = std::move(write);
            queued->done = std::move(done);
        } else {
            m_queue.push_back({std::move(key), std::move(write), std::move(done)});
            ++m_pending;
        }
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void DatabaseWriter::run() {
    ZT_Platform::setCurrentThreadName("Vorn preset write");
    std::unique_ptr<ZT_Sqlite::Database> connection;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) break;  // stopping, and every write stored
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        bool stored = false;
        try {
            if (!connection) connection = m_opener();
            job.write(*connection);
            stored = true;
        } catch (const std::exception& e) {
            ZT_STD::printv("sqlite error:%s", e.what());
        }
        report(std::move(job.done), stored);
    }
}

void DatabaseWriter::report(Done done, bool stored) {
    const std::shared_ptr<std::atomic<bool>> alive = m_alive;
    ZT_Platform::RunLoop::main().addTimer(0.0, 0.0, [this, alive, done = std::move(done), stored] {
        if (!alive->load()) return;
        --m_pending;
        if (done) done(stored);
    });
}

}  // namespace ZT_Presets
