// The archive layer formats its messages with "{}" placeholders and hands
// the finished text to the debug log, which writes it unchanged (a "%" in a
// path or a title is no conversion).
#pragma once

#include "ZentrixFrame/ZT_Log.h"

#include <fmt/format.h>
#include <string>

namespace ZT_FileArchive::detail {

inline void logText(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

template <class... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
    logText(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace ZT_FileArchive::detail
