#include <gtest/gtest.h>

#include "Platform/ZT_RunLoop.h"
#include "Platform/ZT_ThreadName.h"
#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_Files/Archive/ZT_ArchiveThreadContext.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"

using namespace ZT_FileArchive;

namespace {
// Polls a context from a timer of a run loop, as the archive receiver does
// from the editor's timer: every 10 ms until the job has been finalized.
bool pollUntilFinished(ThreadContext& context, ZT_Platform::RunLoop& loop) {
    bool finished = false;
    const auto timer = loop.addTimer(0, 0.01, [&] { finished = finished || context.poll(); });
    loop.runUntil([&] { return finished; }, 20);
    loop.removeTimer(timer);
    return finished;
}

struct CountingContext final : PackThreadContext {
    int finalized = 0;
    void finalize() override { ++finalized; }
};
}  // namespace

TEST(ArchiveProgress, KeepsNewestTextAndDropsRepeats) {
    SharedProgress progress;
    EXPECT_STREQ(progress.getMessage(), "");
    progress.addMessage("");  // equals the initial text: nothing added
    const char* first = progress.getMessage();
    progress.addMessage("installing 'A'");
    const char* kept = progress.getMessage();
    progress.addMessage("installing 'A'");
    EXPECT_EQ(progress.getMessage(), kept);  // a repeat adds nothing
    for (int i = 0; i < 1000; ++i) progress.addMessage("item " + std::to_string(i));
    // Texts handed out earlier stay valid while others are appended.
    EXPECT_STREQ(first, "");
    EXPECT_STREQ(kept, "installing 'A'");
    progress.addMessage("installing 'A'");  // after another text: appended again
    EXPECT_STREQ(progress.getMessage(), "installing 'A'");
    EXPECT_NE(progress.getMessage(), kept);

    progress.setTotal(3);
    progress.setCurrent(2);
    progress.setProgress(50.0f);
    EXPECT_FALSE(progress.isFinished());
    progress.finish();
    EXPECT_TRUE(progress.isFinished());
    EXPECT_EQ(progress.getTotal(), 3);
    EXPECT_EQ(progress.getCurrent(), 2);
    EXPECT_EQ(progress.getProgress(), 50.0f);
}

// A job that asks twice: each question runs on the loop's thread while the
// job waits, and the job sees each answer; the poll then joins and
// finalizes once.
TEST(ArchiveJobThread, QuestionsRunOnTheMainThreadWhileTheJobWaits) {
    ZT_Platform::RunLoop loop;
    auto context = std::make_shared<CountingContext>();
    auto progress = std::make_shared<SharedProgress>();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> askedOn;
    std::vector<int> seen;
    std::string threadName;

    startJobThread(context, [context, progress, &askedOn, &seen, &threadName] {
        nameJobThread(kPackThreadSuffix);
        threadName = ZT_Platform::currentThreadName();
        for (int question = 1; question <= 2; ++question) {
            context->ask([&, question] {
                askedOn.push_back(std::this_thread::get_id());
                context->answer = question == 1 ? 3 : 1;
            });
            seen.push_back(context->answer);
            progress->setCurrent(question);
        }
        progress->finish();
        context->setFinished();
    });
    ASSERT_TRUE(pollUntilFinished(*context, loop));
    EXPECT_EQ(askedOn, (std::vector<std::thread::id>{mainThread, mainThread}));
    EXPECT_EQ(seen, (std::vector<int>{3, 1}));
    EXPECT_EQ(context->finalized, 1);
    EXPECT_TRUE(progress->isFinished());
    EXPECT_EQ(progress->getCurrent(), 2);
    EXPECT_EQ(threadName, "com.vorn.pack-a");  // the system keeps 15 bytes
}

TEST(ArchiveJobThread, AJobWithoutQuestionsIsSeenRunningUntilItFinishes) {
    auto context = std::make_shared<CountingContext>();
    std::mutex gate;
    std::unique_lock<std::mutex> hold(gate);
    startJobThread(context, [context, &gate] {
        std::lock_guard<std::mutex> wait(gate);
        context->setFinished();
    });
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(context->poll());
    EXPECT_EQ(context->state(), ThreadContext::Running);
    hold.unlock();
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return context->poll(); }));
    EXPECT_EQ(context->finalized, 1);
}

// The owner goes away while a question waits: the question is answered
// with the careful choice (install: stop; unpack and pack: skip) and the
// job goes on to its end; releasing the owner's reference does not block,
// and the context dies on the job thread without joining itself.
TEST(ArchiveJobThread, AnOwnerThatLeavesCancelsThePendingQuestion) {
    auto context = std::make_shared<InstallThreadContext>();
    context->answer = 4;
    std::atomic<bool> ended{false};
    std::atomic<int> seen{-1};
    std::weak_ptr<InstallThreadContext> watch = context;
    startJobThread(context, [context, &ended, &seen]() mutable {
        context->ask([] { FAIL() << "the question must not run"; });
        seen = context->answer;
        context->setFinished();
        context.reset();  // the job's reference goes first here
        ended = true;
    });
    ASSERT_TRUE(
        ZT_Test::waitUntil([&] { return context->state() == ThreadContext::QuestionPending; }));
    context->cancelQuestion();
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return ended.load(); }));
    EXPECT_EQ(seen, 0);
    context.reset();  // the last reference: joins the finished thread
    EXPECT_TRUE(watch.expired());

    // The same with the job holding the last reference at its end.
    auto pack = std::make_shared<PackThreadContext>();
    pack->answer = 4;
    std::atomic<bool> done{false};
    startJobThread(pack, [pack, &seen, &done]() mutable {
        pack->ask([] {});
        seen = pack->answer;
        pack->setFinished();
        done = true;
    });
    ASSERT_TRUE(
        ZT_Test::waitUntil([&] { return pack->state() == ThreadContext::QuestionPending; }));
    pack->cancelQuestion();
    pack.reset();  // never blocks: the job still holds its own reference
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return done.load(); }));
    EXPECT_EQ(seen, 1);
}

TEST(ArchiveJobThread, ExceptionsOfTheBodyAndOfAQuestionEndNothingButTheJob) {
    ZT_Platform::RunLoop loop;
    auto context = std::make_shared<InstallThreadContext>();
    context->answer = 4;
    bool completed = false;
    context->completion = [&] { completed = true; };
    std::atomic<int> seen{-1};
    startJobThread(context, [context, &seen] {
        context->ask([] { throw std::runtime_error("no window"); });
        seen = context->answer;
        context->setFinished();
        throw std::runtime_error("after the end step");
    });
    ASSERT_TRUE(pollUntilFinished(*context, loop));
    EXPECT_EQ(seen, 0);  // a failed question counts as "Stop"
    EXPECT_TRUE(completed);
}
