// Small checks on text that many tests share: whether a log or a written
// text contains a piece, and what an action writes to standard error.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ZT_Test {

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Everything written to standard error (the debug log's default target)
// while `action` runs.
inline std::string captureLog(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

}  // namespace ZT_Test
