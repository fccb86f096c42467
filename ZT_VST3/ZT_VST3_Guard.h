// The catch-all around every entry point a host calls: no exception may
// cross the binary interface (the host was not built to unwind our frames),
// so each one becomes a log line and the entry point's error answer.
//
// Thread contract: any thread. The success path costs a try block; only a
// failure logs.
#pragma once

#include <exception>
#include <type_traits>

#include "ZentrixFrame/ZT_Log.h"

template <class F>
std::invoke_result_t<F&> ZT_VST3_guard(const char* operation, std::invoke_result_t<F&> onError,
                                       F&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        ZT_STD::printv("ZT_VST3_Processor::%s failed: %s", operation, e.what());
    } catch (...) {
        ZT_STD::printv("ZT_VST3_Processor::%s failed", operation);
    }
    return onError;
}
