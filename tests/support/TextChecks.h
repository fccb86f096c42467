// Small checks on text that many tests share: whether a log or a written
// text contains a piece, what a terminal would take as control in it, and
// what an action writes to standard error.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace ZT_Test {

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// How many bytes of `text` a terminal would take as control: the control
// characters (below 0x20, and DEL) but the line feeds that end its lines.
inline size_t terminalControlBytes(const std::string& text) {
    size_t n = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        n += (u < 0x20 && u != '\n') || u == 0x7f ? 1 : 0;
    }
    return n;
}

// Everything written to standard error (the debug log's default target)
// while `action` runs.
inline std::string captureLog(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

}  // namespace ZT_Test
