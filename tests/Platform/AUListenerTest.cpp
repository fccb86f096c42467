/*
 * Sends parameter, gesture and property notifications and checks who hears them, when, and with
 * which value. Notifications to parameter and event listeners wait in one process-wide queue until
 * a dispatch, which the tests trigger by hand through AUListenerDispatchPending or a log's pump. A
 * unit's own property listeners differ: on the main thread they run at once, and only changes from
 * other threads are queued. Because the queue outlives a single test, each test starts by draining
 * it, before it creates units or listeners.
 */
#include <gtest/gtest.h>

#include "tests/Platform/AUTestUnits.h"
#include "tests/support/AUTestHost.h"

#include <memory>
#include <thread>

using namespace ZT_TestUnits;
using ZT_Test::AUTestHost;
using ZT_Test::ListenerLog;
using ZT_Test::PropertyLog;

namespace {

// Leaves nothing queued from an earlier test in the same process.
struct Drained {
    // The dispatch runs in the constructor, so the variable has to come first in a test. Leftovers
    // would otherwise count in the dispatch results and take up queue space, which would upset the
    // exact drop count in the full-queue test.
    Drained() { AUListenerDispatchPending(); }
};

}  // namespace

TEST(AUListeners, ParameterSetNotifiesEveryoneButTheSender) {
    Drained drained;
    AUTestHost gain(gainComponent());
    ListenerLog editor, host;
    int editorObject = 0, otherObject = 0;
    // The sender is identified by listener and object together. The editor registers with an
    // object so that the sets below can match it, miss it or leave it open.
    ASSERT_EQ(editor.watchParameter(gain.unit(), TestGain::kGain, &editorObject), noErr);
    ASSERT_EQ(host.watchParameter(gain.unit(), TestGain::kGain), noErr);

    // The editor sets the value as the sender, with the object it listens with.
    ASSERT_EQ(gain.setParameter(TestGain::kGain, 0.5f, editor.listener(), &editorObject), noErr);
    EXPECT_EQ(gain.parameter(TestGain::kGain), 0.5f);  // set at once
    EXPECT_TRUE(host.entries.empty());                 // heard only at dispatch
    // One pump empties the shared queue for all listeners: the host's entry checked next arrives
    // through the editor's call.
    EXPECT_EQ(editor.pump(), 1u);
    ASSERT_EQ(host.entries.size(), 1u);
    EXPECT_EQ(host.entries[0].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(host.entries[0].value, 0.5f);
    EXPECT_TRUE(editor.entries.empty());

    // Another object of the same listener is told; a NULL object spares all of them.
    ASSERT_EQ(gain.setParameter(TestGain::kGain, 0.6f, editor.listener(), &otherObject), noErr);
    editor.pump();
    ASSERT_EQ(editor.entries.size(), 1u);
    EXPECT_EQ(editor.entries[0].object, &editorObject);
    ASSERT_EQ(gain.setParameter(TestGain::kGain, 0.7f, editor.listener(), nullptr), noErr);
    editor.pump();
    EXPECT_EQ(editor.entries.size(), 1u);
    // The three sets of 0.5, 0.6 and 0.7 were each followed by a dispatch, so none of them
    // collapsed and the host heard every one.
    EXPECT_EQ(host.entries.size(), 3u);

    // A refused set notifies nobody.
    EXPECT_EQ(gain.initialize(), noErr);
    // The unit is initialised first because the default parameter store still accepts unknown ids
    // before that.
    EXPECT_EQ(gain.setParameter(42, 1), kAudioUnitErr_InvalidParameter);
    // Zero here means that nothing was queued at all, not merely that the listeners were skipped.
    EXPECT_EQ(editor.pump(), 0u);
}

TEST(AUListeners, OneDispatchCarriesTheLastValueAndGesturesInOrder) {
    Drained drained;
    AUTestHost gain(gainComponent());
    ListenerLog log;
    ASSERT_EQ(log.watchParameter(gain.unit(), TestGain::kGain), noErr);
    ASSERT_EQ(log.watchGestures(gain.unit(), TestGain::kGain), noErr);
    AudioUnitEvent gesture{};
    gesture.mArgument.mParameter = {gain.unit(), TestGain::kGain, kAudioUnitScope_Global, 0};
    gesture.mEventType = kAudioUnitEvent_BeginParameterChangeGesture;
    // With neither listener nor object given there is no sender to spare, so the log hears the
    // gesture.
    ASSERT_EQ(AUEventListenerNotify(nullptr, nullptr, &gesture), noErr);
    // Five notifications are now going into the queue: begin, 0.1, 0.2, 0.3, end. The three values
    // merge into one entry with 0.3, while the gesture events stay separate on either side of it.
    for (float v : {0.1f, 0.2f, 0.3f}) ASSERT_EQ(gain.setParameter(TestGain::kGain, v), noErr);
    gesture.mEventType = kAudioUnitEvent_EndParameterChangeGesture;
    ASSERT_EQ(AUEventListenerNotify(nullptr, nullptr, &gesture), noErr);
    log.pump();
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(log.entries[1].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(log.entries[1].value, 0.3f);
    EXPECT_EQ(log.entries[2].type, kAudioUnitEvent_EndParameterChangeGesture);
}

TEST(AUListeners, PlainNotificationsCarryTheValueAtDelivery) {
    Drained drained;
    AUTestHost sine(sineComponent());
    // The listener API takes a plain function and a user pointer, so the static procedure gets
    // back to its object through the first argument.
    struct Heard {
        std::vector<std::pair<AudioUnitParameterID, float>> values;
        static void proc(void* self, void*, const AudioUnitParameter* p,
                         AudioUnitParameterValue v) {
            static_cast<Heard*>(self)->values.push_back({p->mParameterID, v});
        }
    } heard;
    AUParameterListenerRef listener = nullptr;
    // A run loop is named, but the test never runs it; delivery comes from the explicit dispatch
    // below.
    ASSERT_EQ(AUListenerCreate(&Heard::proc, &heard, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode,
                               0.1f, &listener),
              noErr);
    for (AudioUnitParameterID id : {TestSine::kGain, TestSine::kWave}) {
        AudioUnitParameter p{sine.unit(), id, kAudioUnitScope_Global, 0};
        ASSERT_EQ(AUListenerAddParameter(listener, nullptr, &p), noErr);
    }
    // The wildcard id makes a single notification reach each parameter registered on this
    // listener, here the gain and the wave.
    AudioUnitParameter any{sine.unit(), kAUParameterListener_AnyParameter, kAudioUnitScope_Global,
                           0};
    // Queued while the gain still has its default of 0.5. The set that follows must come after
    // this line, or the test could not tell a value stored with the notification from one read at
    // delivery.
    ASSERT_EQ(AUParameterListenerNotify(nullptr, nullptr, &any), noErr);
    ASSERT_EQ(
        AudioUnitSetParameter(sine.unit(), TestSine::kGain, kAudioUnitScope_Global, 0, 0.9f, 0),
        noErr);
    AUListenerDispatchPending();
    // 0.9 was set after the notification was queued, so the value was read during the dispatch.
    // The wave was never touched and reports 0.
    EXPECT_EQ(heard.values, (std::vector<std::pair<AudioUnitParameterID, float>>{
                                {TestSine::kGain, 0.9f}, {TestSine::kWave, 0.0f}}));
    AudioUnitParameter gainParameter{sine.unit(), TestSine::kGain, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUListenerRemoveParameter(listener, nullptr, &gainParameter), noErr);
    // The registration is already gone, so a second removal is an error and not a silent success.
    EXPECT_EQ(AUListenerRemoveParameter(listener, nullptr, &gainParameter), paramErr);
    ASSERT_EQ(AUListenerDispose(listener), noErr);
    // The reference is stale by now; it must be recognised as such and answered with an error
    // code.
    EXPECT_EQ(AUListenerDispose(listener), paramErr);
}

// A unit announces changes on any thread; its own listeners run on its
// main thread: at once there, otherwise at the next dispatch.
TEST(AUListeners, PropertyChangesFromOtherThreadsWaitForTheMainThread) {
    Drained drained;
    AUTestHost sine(sineComponent());
    PropertyLog log(sine.unit(), {kAudioUnitProperty_Latency});
    auto& unit = unitObject<TestSine>(sine.unit());
    unit.PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    // No dispatch has happened yet: the change was made on the main thread and delivered inside
    // the call.
    ASSERT_EQ(log.entries.size(), 1u);
    // Joined at once, so the log is not read while the other thread is still announcing.
    std::thread([&] {
        unit.PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    }).join();
    EXPECT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(AUListenerDispatchPending(), 1u);
    ASSERT_EQ(log.entries.size(), 2u);
    // Delivery happens on the thread that dispatches, not on the one that made the change.
    EXPECT_EQ(log.entries[1].thread, std::this_thread::get_id());
    // Removed listeners hear nothing more.
    EXPECT_EQ(AudioUnitRemovePropertyListenerWithUserData(sine.unit(), kAudioUnitProperty_Latency,
                                                          nullptr, &log),
              noErr);
    // The removal above passed a null procedure. Procedure and user data must both match, so it
    // removed nothing, although it returned noErr.
    unit.PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    EXPECT_EQ(log.entries.size(), 3u);  // a different proc was named: still there
}

TEST(AUListeners, EventListenersHearPropertyChanges) {
    Drained drained;
    AUTestHost sine(sineComponent());
    ListenerLog log;
    ASSERT_EQ(log.watchProperty(sine.unit(), kAudioUnitProperty_PresentPreset), noErr);
    ASSERT_EQ(sine.set(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                       AUPreset{-1, CFSTR("Lead")}),
              noErr);
    // Unlike a unit's own property listeners, an event listener waits for the dispatch even when
    // the change is made on the main thread.
    EXPECT_TRUE(log.entries.empty());
    log.pump();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].type, kAudioUnitEvent_PropertyChange);
    EXPECT_EQ(log.entries[0].id, UInt32(kAudioUnitProperty_PresentPreset));
}

TEST(AUListeners, NotificationsForDisposedUnitsAreDropped) {
    Drained drained;
    // Declared outside the block so that it outlives the unit: its registration and one queued
    // notification then refer to a unit that is gone.
    ListenerLog log;
    {
        AUTestHost gain(gainComponent());
        ASSERT_EQ(log.watchParameter(gain.unit(), TestGain::kGain), noErr);
        ASSERT_EQ(gain.setParameter(TestGain::kGain, 0.5f), noErr);
    }
    // A new unit may even get the old one's address; the serial tells them apart.
    AUTestHost again(gainComponent());
    // A dropped notification does not count as delivered.
    EXPECT_EQ(log.pump(), 0u);
    EXPECT_TRUE(log.entries.empty());
}

TEST(AUListeners, AFullQueueDropsAndCounts) {
    Drained drained;
    AUTestHost gain(gainComponent());
    ListenerLog log;
    ASSERT_EQ(log.watchParameter(gain.unit(), TestGain::kGain), noErr);
    // The counter runs for the whole process, so only the difference is meaningful.
    const UInt64 before = AUListenerDroppedNotifications();
    AudioUnitParameter p{gain.unit(), TestGain::kGain, kAudioUnitScope_Global, 0};
    // Nothing is dispatched inside the loop, so the last 10 posts find the queue full. The sender
    // still gets noErr; only the counter reveals the loss.
    for (UInt32 i = 0; i < kNotificationQueueCapacity + 10; ++i)
        ASSERT_EQ(AUParameterListenerNotify(nullptr, nullptr, &p), noErr);
    EXPECT_EQ(AUListenerDroppedNotifications() - before, 10u);
    log.pump();
    EXPECT_EQ(log.entries.size(), 1u);  // the rest collapsed into one
}

// A listener procedure may dispose of another listener; the disposed one
// is not called later in the same dispatch.
TEST(AUListeners, ListenersDisposedDuringADispatchAreNotCalled) {
    Drained drained;
    AUTestHost gain(gainComponent());
    struct Pair {
        AUEventListenerRef first = nullptr, second = nullptr;
        int secondCalls = 0;
        static void disposeOther(void* self, void*, const AudioUnitEvent*, UInt64,
                                 AudioUnitParameterValue) {
            auto* p = static_cast<Pair*>(self);
            // Clearing the pointer afterwards keeps a further call of this procedure from
            // disposing of the same listener twice.
            if (p->second) AUListenerDispose(p->second);
            p->second = nullptr;
        }
        static void count(void* self, void*, const AudioUnitEvent*, UInt64,
                          AudioUnitParameterValue) {
            ++static_cast<Pair*>(self)->secondCalls;
        }
    } pair;
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_ParameterValueChange;
    e.mArgument.mParameter = {gain.unit(), TestGain::kGain, kAudioUnitScope_Global, 0};
    // Created and registered before the counting listener, because the test depends on this one
    // being called first. In the reverse order the counter would already stand at 1.
    ASSERT_EQ(
        AUEventListenerCreate(&Pair::disposeOther, &pair, nullptr, nullptr, 0, 0, &pair.first),
        noErr);
    ASSERT_EQ(AUEventListenerCreate(&Pair::count, &pair, nullptr, nullptr, 0, 0, &pair.second),
              noErr);
    ASSERT_EQ(AUEventListenerAddEventType(pair.first, nullptr, &e), noErr);
    ASSERT_EQ(AUEventListenerAddEventType(pair.second, nullptr, &e), noErr);
    ASSERT_EQ(gain.setParameter(TestGain::kGain, 0.5f), noErr);
    EXPECT_EQ(AUListenerDispatchPending(), 1u);
    // Both listeners were registered when the dispatch began, so zero means that the disposal took
    // effect in the middle of it.
    EXPECT_EQ(pair.secondCalls, 0);
    // The second listener was disposed of by the procedure, so only this one is left.
    AUListenerDispose(pair.first);
}

TEST(AUListeners, RestoringClassInfoTellsEveryParameterListener) {
    Drained drained;
    AUTestHost gain(gainComponent());
    ListenerLog log;
    ASSERT_EQ(log.watchParameter(gain.unit(), TestGain::kGain), noErr);
    ZT_CF::Ref<CFPropertyListRef> state = gain.classInfo();
    ASSERT_TRUE(state);
    // The state is the unit's own, so no value changes. The listener must be told all the same,
    // since a restore may have altered any parameter.
    ASSERT_EQ(gain.restoreClassInfo(state.get()), noErr);
    log.pump();
    ASSERT_EQ(log.entries.size(), 1u);
    // The gain's untouched default, read back after the restore.
    EXPECT_EQ(log.entries[0].value, 1.0f);
}
