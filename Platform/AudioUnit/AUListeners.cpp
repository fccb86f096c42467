/*
 * Carries parameter, gesture and property notices from the threads that make changes to the
 * listener procedures. Posting copies a notice into a lock-free ring; AUListenerDispatchPending
 * later empties the ring, drops superseded values and notices for closed units, and calls the
 * procedures on its own thread. Listeners and their subscriptions sit in one registry under a
 * mutex, which is released before a procedure runs, so a procedure may subscribe, unsubscribe or
 * dispose. The ring has a single consumer, so two dispatches must not run at the same time.
 */
#include "Platform/AudioUnit/AUListeners.h"

#include "Platform/AudioUnit/ComponentBase.h"
#include "Platform/ZT_ProcessLifetime.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

// Makers set exactly one of the two procedures, and deliver picks the call by which one is
// present. The address of this object is the handle clients hold; the registry owns the object.
struct AUListenerBase {
    AUParameterListenerProc parameterProc = nullptr;
    AUEventListenerProc eventProc = nullptr;
    void* userData = nullptr;
};

namespace {

// A property change can be queued twice, once as kUnitProperty and once as kEventProperty, because
// the two audiences are reached by different routes at dispatch.
enum class Kind : UInt8 {
    kParameterValue,   // value carried
    kParameterNotify,  // value read at delivery
    kGestureBegin,
    kGestureEnd,
    kUnitProperty,   // to the unit's own property listeners
    kEventProperty,  // to event listeners subscribed to the property
};

// A flat value, copied into and out of the ring without allocating.
struct Notification {
    Kind kind;
    AudioUnit unit;
    // Taken when the notice is posted and checked together with the handle at dispatch, so a
    // notice for a unit closed in between is skipped.
    UInt64 serial;
    UInt32 id;
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterValue value;
    // The sender is only compared, never dereferenced, so it may be disposed of while the notice
    // is still queued.
    AUListenerBase* sendingListener;
    void* sendingObject;
};

// Bounded multi-producer queue after Dmitry Vyukov's design: each slot
// carries a sequence number, so producers claim slots with one
// compare-and-swap and never wait for each other or for the consumer.
class NotificationRing {
public:
    NotificationRing() {
        // A slot whose sequence equals a position is free for the producer that claims that
        // position.
        for (size_t i = 0; i < kSize; ++i) m_slots[i].sequence.store(i, std::memory_order_relaxed);
    }

    bool push(const Notification& n) {
        size_t pos = m_tail.load(std::memory_order_relaxed);
        for (;;) {
            // Positions grow without wrapping at the capacity; the mask picks the slot. With a
            // capacity of 8, position 8 maps to slot 0. If that slot's first notice is unread its
            // sequence is 1, so diff is -7 and the ring is full; once it is read the sequence is 8
            // and diff is 0.
            Slot& slot = m_slots[pos & (kSize - 1)];
            size_t seq = slot.sequence.load(std::memory_order_acquire);
            auto diff = std::ptrdiff_t(seq) - std::ptrdiff_t(pos);
            if (diff == 0) {
                // On failure the exchange loads the current tail into pos, so the next round tries
                // the new position. Relaxed order is enough here because the slot's sequence, not
                // the tail, publishes the data.
                if (m_tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    slot.value = n;
                    // Must follow the write of the value: the release pairs with the acquire in
                    // pop, which then sees a complete notice.
                    slot.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                // The new notice is given up and counted; the producer neither waits nor
                // overwrites an unread one.
                m_dropped.fetch_add(1, std::memory_order_relaxed);
                return false;  // full
            } else {
                // Another producer has already claimed this position, so pos is out of date.
                pos = m_tail.load(std::memory_order_relaxed);
            }
        }
    }

    // One consumer (the main thread).
    bool pop(Notification& out) {
        // A plain variable suffices for the head, since the consumer alone reads and writes it.
        size_t pos = m_head;
        Slot& slot = m_slots[pos & (kSize - 1)];
        size_t seq = slot.sequence.load(std::memory_order_acquire);
        // A filled slot has sequence pos + 1. A slot that is claimed but not yet written also
        // counts as empty, so pop stops there even if later slots are filled, and notices leave in
        // the order their positions were claimed.
        if (std::ptrdiff_t(seq) - std::ptrdiff_t(pos + 1) < 0) return false;  // empty
        out = slot.value;
        // Frees the slot for the position one lap ahead. It must come after the copy, or a
        // producer could overwrite the value while it is being read.
        slot.sequence.store(pos + kSize, std::memory_order_release);
        m_head = pos + 1;
        return true;
    }

    UInt64 dropped() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    static constexpr size_t kSize = kNotificationQueueCapacity;
    static_assert((kSize & (kSize - 1)) == 0, "capacity must be a power of two");
    struct Slot {
        std::atomic<size_t> sequence;
        Notification value;
    };
    std::array<Slot, kSize> m_slots;
    // The tail and the head start on separate 64-byte boundaries, so that producers swapping the
    // tail do not contend with the consumer's writes to the head.
    alignas(64) std::atomic<size_t> m_tail{0};
    alignas(64) size_t m_head = 0;
    std::atomic<UInt64> m_dropped{0};
};

// Made at load time, so that the first post, which may come from the audio
// thread, constructs nothing.
NotificationRing gRing;

// All seven fields together identify a subscription. The object is an opaque pointer, compared and
// passed back to the procedure.
struct Subscription {
    AUListenerBase* listener;
    void* object;
    AudioUnitEventType type;
    AudioUnit unit;
    UInt32 id;  // parameter or property id
    AudioUnitScope scope;
    AudioUnitElement element;
};

// The mutex guards both vectors. It is not recursive, so it must not be held while a listener
// procedure runs. Listeners are held by unique_ptr so that their addresses, which serve as
// handles, stay the same when the vector grows.
struct Listeners {
    std::mutex mutex;
    std::vector<std::unique_ptr<AUListenerBase>> all;
    std::vector<Subscription> subscriptions;
};

// Units closed after static destruction began still announce changes.
Listeners& listeners() {
    static ZT_Platform::ProcessObject<Listeners> l;
    return *l;
}

// Subscriptions to property changes; read lock-free by posters so that
// property changes nobody listens to through event listeners cost nothing.
std::atomic<int> gPropertySubscriptions{0};

// The caller holds the mutex. Only addresses are compared, so a handle that was already disposed
// of can be passed.
bool isListener(Listeners& l, AUListenerBase* listener) {
    return std::any_of(l.all.begin(), l.all.end(), [&](auto& p) { return p.get() == listener; });
}

bool sameTarget(const Subscription& s, const Subscription& t) {
    return s.listener == t.listener && s.object == t.object && s.type == t.type &&
           s.unit == t.unit && s.id == t.id && s.scope == t.scope && s.element == t.element;
}

// Adding the same subscription twice answers noErr and keeps one entry, so a single removal undoes
// any number of adds.
OSStatus subscribe(const Subscription& s) {
    Listeners& l = listeners();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (!isListener(l, s.listener)) return paramErr;
    for (auto& t : l.subscriptions)
        if (sameTarget(s, t)) return noErr;
    l.subscriptions.push_back(s);
    // Counted only for an entry really added, so that the count matches the property entries in
    // the list.
    if (s.type == kAudioUnitEvent_PropertyChange) gPropertySubscriptions.fetch_add(1);
    return noErr;
}

OSStatus unsubscribe(const Subscription& s) {
    Listeners& l = listeners();
    std::lock_guard<std::mutex> lock(l.mutex);
    auto it = std::find_if(l.subscriptions.begin(), l.subscriptions.end(),
                           [&](const Subscription& t) { return sameTarget(s, t); });
    if (it == l.subscriptions.end()) return paramErr;
    // Reads the entry, so it has to come before the erase.
    if (it->type == kAudioUnitEvent_PropertyChange) gPropertySubscriptions.fetch_sub(1);
    l.subscriptions.erase(it);
    return noErr;
}

OSStatus makeListener(AUParameterListenerProc parameterProc, AUEventListenerProc eventProc,
                      void* userData, AUParameterListenerRef* out) {
    if (!out || (!parameterProc && !eventProc)) return paramErr;
    auto listener = std::make_unique<AUListenerBase>();
    listener->parameterProc = parameterProc;
    listener->eventProc = eventProc;
    listener->userData = userData;
    Listeners& l = listeners();
    std::lock_guard<std::mutex> lock(l.mutex);
    // The registry takes ownership here; the caller gets a bare pointer that stays valid until
    // AUListenerDispose.
    l.all.push_back(std::move(listener));
    *out = l.all.back().get();
    return noErr;
}

// A value change announced as an event carries no value, so it becomes kParameterNotify and the
// value is read at delivery. Only AUParameterSet posts kParameterValue.
Kind kindOf(AudioUnitEventType type) {
    switch (type) {
        case kAudioUnitEvent_BeginParameterChangeGesture:
            return Kind::kGestureBegin;
        case kAudioUnitEvent_EndParameterChangeGesture:
            return Kind::kGestureEnd;
        case kAudioUnitEvent_PropertyChange:
            return Kind::kEventProperty;
        default:
            return Kind::kParameterNotify;
    }
}

// Both parameter kinds give the same event type, so one subscription receives values that were set
// as well as values that were merely announced.
AudioUnitEventType eventTypeOf(Kind kind) {
    switch (kind) {
        case Kind::kGestureBegin:
            return kAudioUnitEvent_BeginParameterChangeGesture;
        case Kind::kGestureEnd:
            return kAudioUnitEvent_EndParameterChangeGesture;
        case Kind::kEventProperty:
        case Kind::kUnitProperty:
            return kAudioUnitEvent_PropertyChange;
        default:
            return kAudioUnitEvent_ParameterValueChange;
    }
}

void post(Kind kind, AudioUnit unit, UInt32 id, AudioUnitScope scope, AudioUnitElement element,
          AudioUnitParameterValue value, AUListenerBase* sendingListener, void* sendingObject) {
    // The result of push is not passed on: when the ring is full the notice is lost and shows only
    // in the dropped count.
    gRing.push(Notification{kind, unit, ZT_AU::instanceSerial(unit), id, scope, element, value,
                            sendingListener, sendingObject});
}

bool isParameterKind(Kind k) {
    return k == Kind::kParameterValue || k == Kind::kParameterNotify;
}

bool reaches(const Subscription& s, const Notification& n) {
    if (s.unit != n.unit || s.type != eventTypeOf(n.kind)) return false;
    // An "any parameter" notice matches each subscription of that unit and event type, whatever
    // its id, scope or element. Property notices are excluded, because their id is a property id
    // and could have the same number by coincidence.
    bool any = n.kind != Kind::kEventProperty && n.id == kAUParameterListener_AnyParameter;
    if (!any && (s.id != n.id || s.scope != n.scope || s.element != n.element)) return false;
    // Keeps a change from echoing to its sender. A sending listener without an object silences all
    // of that listener's subscriptions; with an object, only those for that object. Without a
    // sending listener nobody is left out.
    bool fromSender = n.sendingListener && s.listener == n.sendingListener &&
                      (!n.sendingObject || s.object == n.sendingObject);
    return !fromSender;
}

struct Call {
    AUListenerBase* listener;
    void* object;
    AudioUnitEvent event;
};

// Calls one listener procedure for `n`; the subscription is checked again
// first, because an earlier procedure of the same dispatch may have
// disposed of this listener.
bool deliver(const Call& call, const Notification& n, UInt64 now) {
    Listeners& l = listeners();
    AUListenerBase copy;
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        if (!isListener(l, call.listener)) return false;
        // Works on a copy, so the procedure runs without the mutex and may even dispose of its own
        // listener.
        copy = *call.listener;
    }
    AudioUnitParameterValue value = n.value;
    if (n.kind == Kind::kParameterNotify) {
        // Starts at 0 so that the value is defined even if the read fails and writes nothing.
        value = 0;
        AudioUnitGetParameter(n.unit, n.id, n.scope, n.element, &value);
    }
    // Parameter procedures receive value changes only; gestures and properties go on to the event
    // procedure, and a listener without one is not counted.
    if (isParameterKind(n.kind) && copy.parameterProc) {
        copy.parameterProc(copy.userData, call.object, &call.event.mArgument.mParameter, value);
        return true;
    }
    if (copy.eventProc) {
        copy.eventProc(copy.userData, call.object, &call.event, now, value);
        return true;
    }
    return false;
}

// Works in two passes: matching subscriptions are copied under the mutex, then called after it is
// released. Procedures can therefore change the subscription list without disturbing the loop.
// Returns the number of procedures called.
UInt32 deliverToListeners(const Notification& n, UInt64 now) {
    std::vector<Call> calls;
    {
        Listeners& l = listeners();
        std::lock_guard<std::mutex> lock(l.mutex);
        for (const Subscription& s : l.subscriptions) {
            if (!reaches(s, n)) continue;
            Call c{s.listener, s.object, {}};
            c.event.mEventType = s.type;
            if (n.kind == Kind::kEventProperty)
                c.event.mArgument.mProperty = {n.unit, n.id, n.scope, n.element};
            else  // the subscription names the parameter also when the notice said "any"
                c.event.mArgument.mParameter = {n.unit, s.id, s.scope, s.element};
            calls.push_back(c);
        }
    }
    UInt32 made = 0;
    for (const Call& c : calls) {
        Notification m = n;
        // Puts the subscription's own parameter into the notice, because deliver reads the value
        // by these fields. An "any" notice with subscriptions to parameters 3 and 7 thus makes two
        // calls, each with that parameter's own value.
        if (isParameterKind(n.kind)) {
            m.id = c.event.mArgument.mParameter.mParameterID;
            m.scope = c.event.mArgument.mParameter.mScope;
            m.element = c.event.mArgument.mParameter.mElement;
        }
        made += deliver(c, m, now) ? 1 : 0;
    }
    return made;
}

// The value and the exact kind are left out, so a later announcement also replaces an earlier set
// value. The sender is compared because it decides who is skipped: merging changes from two
// senders would hide one from the wrong listener. Gestures and properties never match.
bool sameValueTarget(const Notification& a, const Notification& b) {
    return isParameterKind(a.kind) && isParameterKind(b.kind) && a.unit == b.unit &&
           a.serial == b.serial && a.id == b.id && a.scope == b.scope && a.element == b.element &&
           a.sendingListener == b.sendingListener && a.sendingObject == b.sendingObject;
}

}  // namespace

// The run loop, its mode and the interval have no effect: procedures run inside
// AUListenerDispatchPending, on the thread that calls it.
OSStatus AUListenerCreate(AUParameterListenerProc proc, void* userData, CFRunLoopRef, CFStringRef,
                          Float32, AUParameterListenerRef* outListener) {
    return makeListener(proc, nullptr, userData, outListener);
}

OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* userData, CFRunLoopRef, CFStringRef,
                               Float32, Float32, AUEventListenerRef* outListener) {
    return makeListener(nullptr, proc, userData, outListener);
}

OSStatus AUListenerDispose(AUParameterListenerRef listener) {
    Listeners& l = listeners();
    std::lock_guard<std::mutex> lock(l.mutex);
    auto it =
        std::find_if(l.all.begin(), l.all.end(), [&](auto& p) { return p.get() == listener; });
    // A handle that is NULL or already disposed of is not in the list and ends here.
    if (it == l.all.end()) return paramErr;
    auto& subs = l.subscriptions;
    // Lowers the property count once per entry, before the entries are removed and can no longer
    // be counted.
    for (auto& s : subs)
        if (s.listener == listener && s.type == kAudioUnitEvent_PropertyChange)
            gPropertySubscriptions.fetch_sub(1);
    // The subscriptions go before the listener does, under the same lock, so no entry is left
    // pointing to a freed listener.
    subs.erase(std::remove_if(subs.begin(), subs.end(),
                              [&](const Subscription& s) { return s.listener == listener; }),
               subs.end());
    l.all.erase(it);
    return noErr;
}

OSStatus AUListenerAddParameter(AUParameterListenerRef listener, void* object,
                                const AudioUnitParameter* p) {
    if (!listener || !p || !p->mAudioUnit) return paramErr;
    return subscribe({listener, object, kAudioUnitEvent_ParameterValueChange, p->mAudioUnit,
                      p->mParameterID, p->mScope, p->mElement});
}

OSStatus AUListenerRemoveParameter(AUParameterListenerRef listener, void* object,
                                   const AudioUnitParameter* p) {
    if (!listener || !p) return paramErr;
    // The unit needs no check of its own: adding refuses a NULL unit, so such a removal finds no
    // entry and answers paramErr.
    return unsubscribe({listener, object, kAudioUnitEvent_ParameterValueChange, p->mAudioUnit,
                        p->mParameterID, p->mScope, p->mElement});
}

OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object,
                                     const AudioUnitEvent* e) {
    // The property change is the highest event type, so one comparison rejects unknown types. The
    // type then decides which member of the argument is read.
    if (!listener || !e || e->mEventType > kAudioUnitEvent_PropertyChange) return paramErr;
    if (e->mEventType == kAudioUnitEvent_PropertyChange) {
        const AudioUnitProperty& p = e->mArgument.mProperty;
        if (!p.mAudioUnit) return paramErr;
        return subscribe(
            {listener, object, e->mEventType, p.mAudioUnit, p.mPropertyID, p.mScope, p.mElement});
    }
    const AudioUnitParameter& p = e->mArgument.mParameter;
    if (!p.mAudioUnit) return paramErr;
    return subscribe(
        {listener, object, e->mEventType, p.mAudioUnit, p.mParameterID, p.mScope, p.mElement});
}

OSStatus AUEventListenerRemoveEventType(AUEventListenerRef listener, void* object,
                                        const AudioUnitEvent* e) {
    if (!listener || !e) return paramErr;
    if (e->mEventType == kAudioUnitEvent_PropertyChange) {
        const AudioUnitProperty& p = e->mArgument.mProperty;
        return unsubscribe(
            {listener, object, e->mEventType, p.mAudioUnit, p.mPropertyID, p.mScope, p.mElement});
    }
    const AudioUnitParameter& p = e->mArgument.mParameter;
    return unsubscribe(
        {listener, object, e->mEventType, p.mAudioUnit, p.mParameterID, p.mScope, p.mElement});
}

OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject,
                        const AudioUnitParameter* p, AudioUnitParameterValue value,
                        UInt32 bufferOffsetInFrames) {
    if (!p) return paramErr;
    // The unit is changed at once on the calling thread, and the notice is queued only if that
    // succeeded. The notice carries the value set here, not the one current at delivery.
    OSStatus status = AudioUnitSetParameter(p->mAudioUnit, p->mParameterID, p->mScope, p->mElement,
                                            value, bufferOffsetInFrames);
    if (status != noErr) return status;
    post(Kind::kParameterValue, p->mAudioUnit, p->mParameterID, p->mScope, p->mElement, value,
         sendingListener, sendingObject);
    return noErr;
}

OSStatus AUParameterListenerNotify(AUParameterListenerRef sendingListener, void* sendingObject,
                                   const AudioUnitParameter* p) {
    if (!p || !p->mAudioUnit) return paramErr;
    // The 0 is a filler; deliver reads the actual value from the unit.
    post(Kind::kParameterNotify, p->mAudioUnit, p->mParameterID, p->mScope, p->mElement, 0,
         sendingListener, sendingObject);
    return noErr;
}

OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject,
                               const AudioUnitEvent* e) {
    if (!e || e->mEventType > kAudioUnitEvent_PropertyChange) return paramErr;
    if (e->mEventType == kAudioUnitEvent_PropertyChange) {
        const AudioUnitProperty& p = e->mArgument.mProperty;
        if (!p.mAudioUnit) return paramErr;
        post(Kind::kEventProperty, p.mAudioUnit, p.mPropertyID, p.mScope, p.mElement, 0,
             sendingListener, sendingObject);
        return noErr;
    }
    const AudioUnitParameter& p = e->mArgument.mParameter;
    if (!p.mAudioUnit) return paramErr;
    post(kindOf(e->mEventType), p.mAudioUnit, p.mParameterID, p.mScope, p.mElement, 0,
         sendingListener, sendingObject);
    return noErr;
}

UInt32 AUListenerDispatchPending() {
    // Take what is queued now; notifications posted by the procedures
    // called below wait for the next dispatch.
    std::vector<Notification> batch;
    // The batch size is tested before pop, so no notice is taken out and then lost, and the limit
    // ends the loop even while other threads keep posting.
    Notification n;
    while (batch.size() < kNotificationQueueCapacity && gRing.pop(n)) batch.push_back(n);

    // One time for the whole batch: the moment of the dispatch in steady-clock nanoseconds, not
    // the moment of posting.
    const UInt64 now = UInt64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
    UInt32 made = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        const Notification& m = batch[i];
        // A later value for the same parameter and sender supersedes this one.
        bool superseded = false;
        // If 0.2, 0.5 and 0.9 are queued for one parameter by one sender, only 0.9 is delivered,
        // at the place of the last notice, even with other notices in between.
        for (size_t j = i + 1; j < batch.size() && !superseded; ++j)
            superseded = sameValueTarget(m, batch[j]);
        // Checked for each notice in turn, since a procedure called earlier in this batch may have
        // closed the unit. It also has to precede the storage lookup below.
        if (superseded || !ZT_AU::isLiveInstance(m.unit, m.serial)) continue;
        if (m.kind == Kind::kUnitProperty) {
            auto* unit = static_cast<ZT_AU::ComponentBase*>(GetComponentInstanceStorage(m.unit));
            if (unit) made += unit->DeliverPropertyChanged(m.id, m.scope, m.element);
            continue;
        }
        made += deliverToListeners(m, now);
    }
    return made;
}

// A running total since load; nothing resets it.
UInt64 AUListenerDroppedNotifications() {
    return gRing.dropped();
}

namespace ZT_AU {

void postPropertyChange(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                        AudioUnitElement element, bool toUnitListeners) {
    // A change without a unit handle is not announced. The notices below name no sender, so no
    // listener is skipped.
    if (!unit) return;
    if (toUnitListeners) post(Kind::kUnitProperty, unit, id, scope, element, 0, nullptr, nullptr);
    if (gPropertySubscriptions.load(std::memory_order_relaxed) > 0)
        post(Kind::kEventProperty, unit, id, scope, element, 0, nullptr, nullptr);
}

}  // namespace ZT_AU
