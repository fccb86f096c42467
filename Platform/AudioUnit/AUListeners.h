// Parameter and event listeners: the platform's Audio Unit utility calls
// through which hosts and editors hear parameter changes, gestures and
// property changes, and the delivery of property changes that a unit
// announces away from its main thread.
//
// Delivery. On the platform, listeners are called on the run loop they
// were created for, at most once per notification interval with the latest
// value. This layer has no run loop: every notification is posted to one
// process-wide queue and delivered when the host's main loop calls
// AUListenerDispatchPending (the stand-in for the run loop turning; the run
// loop, mode and interval given at creation are accepted and not used).
// Within one dispatch, value changes of the same parameter for the same
// sender collapse into the last one, as they would within an interval.
// A listener created with an interval of 0 is called at dispatch too, not
// on the changing thread as on the platform: a change may come from the
// audio thread, where no listener may run.
//
// Matching. AUListenerAddParameter (and AUEventListenerAddEventType with a
// value-change event) subscribes a listener and an object to the value of
// one parameter {unit, id, scope, element}; gestures and property changes
// are subscribed with AUEventListenerAddEventType. A notification whose id
// is kAUParameterListener_AnyParameter reaches every parameter subscription
// of that unit. A change made through AUParameterSet or notified with
// AUParameterListenerNotify / AUEventListenerNotify skips the sender: the
// subscriptions of the sending listener with the sending object, or all
// subscriptions of the sending listener when the sending object is NULL.
// Parameter listeners receive the value set (AUParameterSet) or, for a
// plain notification, the parameter's value when the notification is
// delivered. Notifications for a unit that has since been disposed are
// dropped.
//
// The queue holds kNotificationQueueCapacity notifications between two
// dispatches; posting to a full queue drops the notification and counts it
// (AUListenerDroppedNotifications), so that the audio thread never waits.
//
// Thread contract: AUParameterSet, AUParameterListenerNotify,
// AUEventListenerNotify and the posting by AUBase::PropertyChanged may run
// on any thread, the audio thread included: they take no lock and allocate
// nothing (AUParameterSet also sets the parameter, as
// AudioUnitSetParameter). Creating, subscribing, disposing and
// AUListenerDispatchPending belong to the main thread; listener procedures
// run inside AUListenerDispatchPending.
#pragma once

#include "Platform/AudioUnit/AUComponent.h"
#include "Platform/CoreFoundation/CFRunLoop.h"

typedef struct AUListenerBase* AUParameterListenerRef;
typedef AUParameterListenerRef AUEventListenerRef;

struct AudioUnitParameter {
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};

struct AudioUnitProperty {
    AudioUnit mAudioUnit;
    AudioUnitPropertyID mPropertyID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};

typedef UInt32 AudioUnitEventType;
enum : AudioUnitEventType {
    kAudioUnitEvent_ParameterValueChange = 0,
    kAudioUnitEvent_BeginParameterChangeGesture = 1,
    kAudioUnitEvent_EndParameterChangeGesture = 2,
    kAudioUnitEvent_PropertyChange = 3,
};

struct AudioUnitEvent {
    AudioUnitEventType mEventType;
    union {
        AudioUnitParameter mParameter;  // value changes and gestures
        AudioUnitProperty mProperty;    // property changes
    } mArgument;
};

enum : AudioUnitParameterID { kAUParameterListener_AnyParameter = 0xFFFFFFFF };

typedef void (*AUParameterListenerProc)(void* inRefCon, void* inObject,
                                        const AudioUnitParameter* inParameter,
                                        AudioUnitParameterValue inValue);
// inEventHostTime: nanoseconds of a monotonic clock at delivery.
typedef void (*AUEventListenerProc)(void* inCallbackRefCon, void* inObject,
                                    const AudioUnitEvent* inEvent, UInt64 inEventHostTime,
                                    AudioUnitParameterValue inParameterValue);

inline constexpr UInt32 kNotificationQueueCapacity = 4096;

OSStatus AUListenerCreate(AUParameterListenerProc proc, void* userData, CFRunLoopRef runLoop,
                          CFStringRef runLoopMode, Float32 notificationInterval,
                          AUParameterListenerRef* outListener);
// Also ends the listener's subscriptions; its notifications still queued
// are not delivered.
OSStatus AUListenerDispose(AUParameterListenerRef listener);
OSStatus AUListenerAddParameter(AUParameterListenerRef listener, void* object,
                                const AudioUnitParameter* parameter);
OSStatus AUListenerRemoveParameter(AUParameterListenerRef listener, void* object,
                                   const AudioUnitParameter* parameter);
// Sets the parameter (as AudioUnitSetParameter) and, when that succeeds,
// notifies the listeners of the new value, skipping the sender.
OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject,
                        const AudioUnitParameter* parameter, AudioUnitParameterValue value,
                        UInt32 bufferOffsetInFrames);
// Notifies the listeners of a change made otherwise (skipping the sender).
OSStatus AUParameterListenerNotify(AUParameterListenerRef sendingListener, void* sendingObject,
                                   const AudioUnitParameter* parameter);

OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* userData, CFRunLoopRef runLoop,
                               CFStringRef runLoopMode, Float32 notificationInterval,
                               Float32 valueChangeGranularity, AUEventListenerRef* outListener);
OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object,
                                     const AudioUnitEvent* event);
OSStatus AUEventListenerRemoveEventType(AUEventListenerRef listener, void* object,
                                        const AudioUnitEvent* event);
// Posts a gesture, a value change or a property change to the listeners.
OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject,
                               const AudioUnitEvent* event);

// Delivers the notifications posted so far (not those posted while it
// runs); answers how many listener calls it made. Main thread.
UInt32 AUListenerDispatchPending();
// Notifications dropped because the queue was full, since the process began.
UInt64 AUListenerDroppedNotifications();

namespace ZT_AU {

// Posts a property change of `unit` for delivery by AUListenerDispatchPending:
// to the unit's own property listeners when toUnitListeners is set (see
// AUBase::PropertyChanged), and to the event listeners subscribed to it.
// Any thread; lock-free.
void postPropertyChange(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                        AudioUnitElement element, bool toUnitListeners);

}  // namespace ZT_AU
