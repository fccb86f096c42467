/*
 * Connects C++ unit objects to component instances and turns their exceptions into result codes.
 * OpenComponent builds a unit and leaves its pointer in the instance storage; the static
 * DispatchCall fetches it from there and runs the virtual Dispatch; CloseComponent empties the
 * storage and deletes the unit. What is thrown along the way is sorted in
 * ResultOfCurrentException.
 */
#include "Platform/AudioUnit/ComponentBase.h"

#include <cstdio>
#include <memory>
#include <new>

namespace ZT_AU {

CAXException::CAXException(const char* operation, OSStatus error) : CAException(error) {
    // snprintf cuts long text and still ends it with a zero byte; a null operation becomes empty
    // text because "%s" must not get a null pointer.
    std::snprintf(mOperation, sizeof mOperation, "%s", operation ? operation : "");
}

void ComponentThrow(OSStatus error) {
    throw error;
}

OSStatus ResultOfCurrentException() noexcept {
    try {
        // Rethrows the exception the caller is handling so that the typed handlers below can sort
        // it; with none active this would end the process.
        throw;
    } catch (const CAException& e) {
        return e.mError;
    } catch (OSStatus e) {
        return e;
    } catch (OSErr e) {
        return e;
    } catch (const std::bad_alloc&) {
        return memFullErr;
    } catch (...) {
        return -1;
    }
}

ComponentBase::ComponentBase(AudioComponentInstance instance)
    : mInstance(instance), mMainThread(std::this_thread::get_id()) {}

ComponentBase::~ComponentBase() = default;

AudioComponentDescription ComponentBase::GetComponentDescription() const {
    AudioComponentDescription description{};
    AudioComponentGetDescription(AudioComponentInstanceGetComponent(mInstance), &description);
    return description;
}

std::recursive_mutex& ComponentBase::InstanceOpenMutex() {
    // Built on first use, so it is ready whatever the order of static initialisation. Being
    // recursive, it lets a unit's constructor open another unit on the same thread.
    static std::recursive_mutex mutex;
    return mutex;
}

OSStatus ComponentBase::DispatchCall(ComponentParameters& params) noexcept {
    try {
        return Dispatch(params);
    } catch (...) {
        return ResultOfCurrentException();
    }
}

OSStatus ComponentBase::DispatchCall(void* instance, ComponentParameters& params) noexcept {
    auto* unit = static_cast<ComponentBase*>(
        GetComponentInstanceStorage(static_cast<AudioComponentInstance>(instance)));
    return unit ? unit->DispatchCall(params) : paramErr;
}

OSStatus ComponentBase::Dispatch(ComponentParameters& params) {
    if (params.what == kComponentVersionSelect) return OSStatus(Version());
    return badComponentSelector;
}

OSStatus OpenComponent(AudioComponentInstance instance, ComponentMaker make) {
    if (!instance || !make) return paramErr;
    std::lock_guard<std::recursive_mutex> lock(ComponentBase::InstanceOpenMutex());
    try {
        std::unique_ptr<ComponentBase> unit(make(instance));
        unit->PostConstructor();
        // Stored only once PostConstructor has succeeded: if it throws, unique_ptr deletes the
        // unit and PreDestructor does not run.
        SetComponentInstanceStorage(instance, unit.release());
        return noErr;
    } catch (...) {
        return ResultOfCurrentException();
    }
}

OSStatus CloseComponent(AudioComponentInstance instance) {
    auto* unit = static_cast<ComponentBase*>(GetComponentInstanceStorage(instance));
    if (!unit) return paramErr;
    // Emptied first, so a call arriving through the instance during PreDestructor finds no unit
    // and gets paramErr.
    SetComponentInstanceStorage(instance, nullptr);
    OSStatus result = noErr;
    try {
        unit->PreDestructor();
    } catch (...) {
        // A failing PreDestructor changes only the result; the unit is still deleted.
        result = ResultOfCurrentException();
    }
    delete unit;  // destructors do not throw
    return result;
}

}  // namespace ZT_AU
