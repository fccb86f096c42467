#include "ZT_Files/Archive/ZT_ArchiveThreadContext.h"

#include "Platform/ZT_ThreadName.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"

namespace ZT_FileArchive {

using detail::logf;

void nameJobThread(std::string_view suffix) {
    std::string name(kMakerIdentifier);
    name += suffix;
    ZT_Platform::setCurrentThreadName(name);
}

ThreadContext::~ThreadContext() {
    if (!m_thread || !m_thread->joinable()) return;
    if (m_thread->get_id() == std::this_thread::get_id())
        m_thread->detach();
    else
        m_thread->join();
}

void ThreadContext::ask(std::function<void()> question) {
    m_question = std::move(question);
    // Release: the question is stored before the main thread can see 2.
    m_state.store(QuestionPending, std::memory_order_release);
    std::unique_lock<std::mutex> lock(m_mutex);
    // The state is tested under the mutex, which the main thread holds when
    // it sets 1, so no wake-up is lost.
    m_answered.wait(lock, [this] { return state() == Answered; });
}

void ThreadContext::answerPending(bool cancel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (state() != QuestionPending) return;
    if (cancel) {
        cancelAnswer();
    } else {
        try {
            m_question();
        } catch (const std::exception& e) {
            logf("ERROR: archive job question failed - {}", e.what());
            cancelAnswer();
        }
    }
    m_state.store(Answered, std::memory_order_release);
    m_answered.notify_one();
}

bool ThreadContext::poll() {
    switch (state()) {
        case Finished:
            if (m_thread && m_thread->joinable()) m_thread->join();
            finalize();
            return true;
        case QuestionPending:
            answerPending(false);
            return false;
        default:
            return false;
    }
}

void ThreadContext::cancelQuestion() {
    answerPending(true);
}

void startJobThread(const std::shared_ptr<ThreadContext>& context, std::function<void()> body) {
    auto thread = std::make_unique<std::thread>([body = std::move(body)]() mutable {
        try {
            body();
        } catch (const std::exception& e) {
            logf("ERROR: archive job ended by an exception - {}", e.what());
        } catch (...) {
            logf("ERROR: archive job ended by an unknown exception");
        }
        // The body's captures (the shared context among them) go here, on
        // this thread; the context then detaches rather than joins.
        body = nullptr;
    });
    context->setThread(std::move(thread));
}

}  // namespace ZT_FileArchive
