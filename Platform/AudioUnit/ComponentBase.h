// Base of every unit object of our Audio Unit stand-in, and the exceptions
// the base classes use.
//
// A unit object lives in a component instance (AUComponent.h): the open
// call constructs it under one process-wide recursive mutex (so that two
// hosts' threads never construct units at once), runs PostConstructor and
// stores it as the instance storage; the close call runs PreDestructor and
// deletes it. Every other call reaches it through DispatchCall, which turns
// any exception into a result code: a CAException's code, a thrown OSStatus
// or OSErr, -108 for memory exhaustion, -1 for anything else. The base
// classes throw an OSStatus (ComponentThrow) where the platform's do:
// missing elements (-10877), unprepared buffers (-1), too many frames.
//
// Thread contract: construction, PostConstructor, PreDestructor and the
// destructor run on the thread that opens and disposes of the instance (its
// main thread, IsMainThread). DispatchCall runs on the caller's thread; see
// AUBase for which calls may come from the audio thread.
#pragma once

#include "Platform/AudioUnit/AUComponent.h"

#include <exception>
#include <mutex>
#include <thread>

namespace ZT_AU {

// An error with its result code.
class CAException : public std::exception {
public:
    explicit CAException(OSStatus error) : mError(error) {}
    OSStatus GetError() const { return mError; }
    const char* what() const noexcept override { return "Audio Unit error"; }
    OSStatus mError;
};

// An error with the operation that failed ("AudioUnitGetProperty ..."), at
// most 255 characters kept.
class CAXException : public CAException {
public:
    CAXException(const char* operation, OSStatus error);
    const char* what() const noexcept override { return mOperation; }
    char mOperation[256];
};

// Throws `error` as an OSStatus, the way the base classes report failures
// deep inside a call.
[[noreturn]] void ComponentThrow(OSStatus error);

// The result code for the exception being handled; call only inside a catch block.
OSStatus ResultOfCurrentException() noexcept;

class ComponentBase {
public:
    explicit ComponentBase(AudioComponentInstance instance);
    virtual ~ComponentBase();
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // Runs after construction, before the instance is handed to the host.
    virtual void PostConstructor() {}
    // Runs before destruction.
    virtual void PreDestructor() {}
    // The answer to the version request.
    virtual UInt32 Version() { return 0x00010000; }

    // One call on this unit (any selector but open and close); never throws.
    OSStatus DispatchCall(ComponentParameters& params) noexcept;
    // The same on the unit of an instance (given as the untyped first
    // argument of the fast-dispatch procedures); -50 without one.
    static OSStatus DispatchCall(void* instance, ComponentParameters& params) noexcept;

    // Calls the unit's own property listeners for a change posted from
    // another thread (AUListenerDispatchPending calls it on the main
    // thread); answers how many it called.
    virtual UInt32 DeliverPropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope,
                                          AudioUnitElement element) {
        return 0;
    }

    AudioComponentInstance GetComponentInstance() const { return mInstance; }
    // Zeros when the instance has no component.
    AudioComponentDescription GetComponentDescription() const;
    // Whether the caller runs on the thread that made this unit.
    bool IsMainThread() const { return std::this_thread::get_id() == mMainThread; }

    // Serialises the construction of every unit in the process.
    static std::recursive_mutex& InstanceOpenMutex();

protected:
    // Handles one selector; may throw. The default answers the version
    // request and refuses everything else with badComponentSelector.
    virtual OSStatus Dispatch(ComponentParameters& params);

private:
    AudioComponentInstance mInstance;
    std::thread::id mMainThread;
};

// Makes the unit object of an instance.
typedef ComponentBase* (*ComponentMaker)(AudioComponentInstance instance);

// The open and close steps of the entry points: construct under
// InstanceOpenMutex, run PostConstructor and store the unit; and the
// reverse. Results as in the file comment.
OSStatus OpenComponent(AudioComponentInstance instance, ComponentMaker make);
OSStatus CloseComponent(AudioComponentInstance instance);

}  // namespace ZT_AU
