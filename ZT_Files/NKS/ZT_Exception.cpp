#include "ZT_Files/NKS/ZT_Exception.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

ZT_Exception::ZT_Exception(std::string message) : message(std::move(message)) {}

ZT_Exception::~ZT_Exception() = default;

const char* ZT_Exception::what() const noexcept {
    return message.c_str();
}

std::string formatMessage(const char* format, ...) {
    // Most messages are the format plus one key name; twice the format's
    // length and 50 bytes fit them at the first try. A longer result is
    // formatted a second time into exactly the size vsnprintf asked for.
    size_t capacity = 2 * std::strlen(format) + 50;
    std::string result;
    for (;;) {
        result.resize(capacity);
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(result.data(), capacity, format, args);
        va_end(args);
        if (n >= 0 && static_cast<size_t>(n) < capacity) {
            result.resize(static_cast<size_t>(n));
            return result;
        }
        capacity = n >= 0 ? static_cast<size_t>(n) + 1 : capacity * 2;
    }
}
