// The shared state of one soundset job (install, unpack, pack, verify) that
// runs on a thread of its own while the editor stays responsive.
//
// The starter (the archive receiver) makes the context and a progress
// object, starts the job with startJobThread and polls the context from its
// timer on the main thread. The job may ask the user a question: ask()
// stores it, sets the state to "question pending" and waits; the next poll
// runs the question on the main thread (typically a modal alert), marks it
// answered and wakes the job. When the job ends it finishes its progress
// and sets the state to "finished" as its very last act on the context; the
// next poll joins the thread and calls finalize() on the main thread, which
// may then read the job's results without a lock (the join orders them).
//
//   state  set by            poll's action
//   0      construction      none (running)
//   2      job, in ask()     run the question, set 1, wake the job
//   1      poll              none (answered, running)
//   3      job, at its end   join, finalize
//
// The poll costs one atomic load when nothing happens.
//
// Thread contract: ask() and setFinished() on the job thread; poll() and
// cancelQuestion() on the main thread; the result fields are written by the
// job and read only after poll() has joined it.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveLimits.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace ZT_FileArchive {

// 0: every file handled is logged; any other value leaves those lines out
// (errors and progress texts do not depend on it). The receiver passes 1.
using Verbose = int;

// The maker's reverse-domain identifier, which begins the job threads'
// names ("com.vorn.install-soundarchive"; the system keeps 15 bytes).
inline constexpr std::string_view kMakerIdentifier = "com.vorn";
inline constexpr std::string_view kInstallThreadSuffix = ".install-soundarchive";
inline constexpr std::string_view kUnpackThreadSuffix = ".unpack-soundarchive";
inline constexpr std::string_view kPackThreadSuffix = ".pack-archive";
inline constexpr std::string_view kVerifyThreadSuffix = ".verify-soundarchive";

// Names the calling job thread: the maker identifier followed by `suffix`.
void nameJobThread(std::string_view suffix);

class ThreadContext {
public:
    enum State : int { Running = 0, Answered = 1, QuestionPending = 2, Finished = 3 };

    ThreadContext() = default;
    // Joins the job thread; run on the job thread itself (the job held the
    // last reference) it detaches it instead, as a thread cannot join
    // itself.
    virtual ~ThreadContext();
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    // Main thread, after the join.
    virtual void finalize() {}

    // Job thread: hands `question` to the main thread and waits until a
    // poll has run it. Whatever the question wrote is visible on return.
    void ask(std::function<void()> question);
    // Job thread, its last act on the context.
    void setFinished() { m_state.store(Finished, std::memory_order_release); }

    int state() const { return m_state.load(std::memory_order_acquire); }

    // Main thread, from the owner's timer. Runs a pending question; once the
    // job has finished, joins its thread, calls finalize() and returns true
    // (an exception of finalize passes to the caller). A question that
    // throws is logged and answered as cancelQuestion() does, so the job
    // never waits forever.
    bool poll();

    // Main thread: answers a pending question with the job's most careful
    // choice instead of asking the user (for an owner that goes away while
    // the question waits). Nothing happens when no question is pending.
    void cancelQuestion();

    // The starter stores the job's thread here (the job may already run).
    void setThread(std::unique_ptr<std::thread> thread) { m_thread = std::move(thread); }

protected:
    // The answer that cancelQuestion() stores; under the context's mutex.
    virtual void cancelAnswer() {}

private:
    void answerPending(bool cancel);

    std::atomic<int> m_state{Running};
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::function<void()> m_question;
    std::unique_ptr<std::thread> m_thread;
};

// Context of the unpack, pack and verify jobs: `answer` is the overwrite
// decision (0 at construction, 4 ask at the next existing destination, 1
// skip, 3 replace). The user is asked at most once per job.
class PackThreadContext : public ThreadContext {
public:
    int answer = 0;

protected:
    void cancelAnswer() override { answer = 1; }  // skip: nothing is replaced
};

// Context of the install job: its settings in, its results out.
class InstallThreadContext final : public ThreadContext {
public:
    // Treatment of existing files that differ: 0 stop, 1 skip, 2 delete,
    // 3 replace with backup, 4 ask. The receiver sets 3.
    int answer = 0;
    std::vector<std::string> replacedPresetFiles;
    std::vector<std::string> newPresetFiles;
    std::unordered_set<std::string> moduleFolders;
    std::vector<std::string> titles;
    // Called by finalize(); an empty one throws std::bad_function_call.
    std::function<void()> completion;
    std::string makerName;
    std::string productName;
    std::string alternativeName;
    int errorCount = 0;
    std::string firstError;
    bool modifiedFilesFound = false;
    // Caps and the free-space query every package is judged by before the
    // first write; tests put in their own.
    PackageLimits limits;
    FreeSpaceQuery freeSpace;

    void finalize() override { completion(); }

protected:
    void cancelAnswer() override { answer = 0; }  // stop: nothing is installed
};

// Starts `body` on a new thread and stores it in `context`. An exception
// that leaves `body` is logged and stopped there (it must not end the
// process). Throws std::system_error when no thread can be started.
void startJobThread(const std::shared_ptr<ThreadContext>& context, std::function<void()> body);

}  // namespace ZT_FileArchive
