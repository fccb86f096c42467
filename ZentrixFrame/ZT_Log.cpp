// The debug log.
//
// Design rules: no heap allocation per message (the line buffer is on the
// caller's stack; only %S needs a temporary), no lock after the first
// message, and nothing a caller can observe fails: an unopenable file falls
// back to standard error. A log file is flushed after every piece, so a
// crash loses at most the message being written.

#include "ZentrixFrame/ZT_Log.h"

#include "Platform/ZT_XdgDirs.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_FormatCore.h"

#include <boost/filesystem/operations.hpp>

#include <execinfo.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace ZT_STD {

namespace {

constexpr const char* kLogFileName = "Pulsemire.log";
constexpr const char* kLogFolderName = "Vorn-log";
constexpr uint32_t kMaxMessageIndex = 100000;  // messages 0..100000 are written
constexpr size_t kLineBuffer = 256;
constexpr size_t kPieceLength = 251;

std::atomic<uint32_t> g_messageCount{0};
std::atomic<bool> g_decided{false};
std::atomic<std::FILE*> g_file{nullptr};
std::mutex g_decideMutex;

// Counts the message unless the cap is reached. A compare-exchange so the
// counter stops at the cap and never wraps back into logging.
bool countMessage() {
    uint32_t n = g_messageCount.load(std::memory_order_relaxed);
    do {
        if (n > kMaxMessageIndex) return false;
    } while (!g_messageCount.compare_exchange_weak(n, n + 1, std::memory_order_relaxed));
    return true;
}

std::FILE* chooseLogFile() {
    const auto desktop = ZT_Platform::userDesktopFolder();
    if (!desktop) return nullptr;
    std::string path;
    std::FILE* file = openLogFile(desktop->string(), path, false);
    std::fprintf(stderr, "checking deskTopFile at: %s\n", path.c_str());
    if (file) {
        std::fclose(file);
        file = std::fopen(path.c_str(), "we");
        if (!file) {
            std::fputs("deskTopFile write protected\n", stderr);
            return nullptr;
        }
        std::fprintf(stderr, "deskTopFile found at: %s\n", path.c_str());
        return file;
    }
    const boost::filesystem::path folder = *desktop / kLogFolderName;
    boost::system::error_code ec;
    const auto type = boost::filesystem::symlink_status(folder, ec).type();
    if (type == boost::filesystem::file_not_found || type == boost::filesystem::status_error)
        return nullptr;
    file = openLogFile(folder.string(), path, true);
    std::fputs("no deskTopFile found\n", stderr);
    return file;
}

void decideTarget() {
    std::lock_guard<std::mutex> lock(g_decideMutex);
    if (g_decided.load(std::memory_order_relaxed)) return;
    g_file.store(chooseLogFile(), std::memory_order_relaxed);
    g_decided.store(true, std::memory_order_release);
}

// One message's output: pieces of at most 251 characters collected in a
// 256-byte buffer on the stack.
struct LogSink {
    static constexpr bool kLog = true;
    explicit LogSink(std::FILE* target) : file(target) {}
    std::FILE* file;
    char buffer[kLineBuffer];
    size_t used = 0;
    size_t total = 0;
    char last = 0;

    void writeOut() {
        if (used == 0) return;
        std::FILE* target = file ? file : stderr;
        std::fwrite(buffer, 1, used, target);
        if (file) std::fflush(file);
        used = 0;
    }
    void text(char c) {
        buffer[used++] = c;
        ++total;
        last = c;
        if (c == '\n' || c == '\r' || used >= kPieceLength) writeOut();
    }
    // Kept in one piece: the piece so far goes out first when it would not
    // fit. Only texts longer than the whole buffer are written on their own.
    void converted(const char* s, size_t n) {
        if (n == 0) return;
        total += n;
        last = s[n - 1];
        if (used + n > kLineBuffer - 1) writeOut();
        if (n > kLineBuffer - 1) {
            std::FILE* target = file ? file : stderr;
            std::fwrite(s, 1, n, target);
            if (file) std::fflush(file);
            return;
        }
        std::memcpy(buffer + used, s, n);
        used += n;
    }
    void floatValue(double v, int decimals, const char* label);
    void finish() {
        if (total > 0 && last != '\n' && last != '\r') buffer[used++] = '\n';
        writeOut();
    }
};

// Inspects the single-precision form of a value the log is about to print;
// answers the replacement text for NaN and infinities, else null.
const char* checkFloat(double v, const char* label) {
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    uint32_t bits;
    if (std::isnan(v)) {
        bits = 0x7FC00000u;
    } else if (std::fabs(v) > kFloatMax) {  // beyond float: an infinity once narrowed
        bits = 0x7F800000u;
    } else {
        const float f = float(v);
        std::memcpy(&bits, &f, sizeof bits);
    }
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent == 0 && mantissa != 0) {
        printv("test_Float denormal at check %s", label);
    } else if (exponent == 0xFF && mantissa != 0) {
        printv("test_Float NaN at check %s", label);
        return "NaN";
    } else if (exponent == 0xFF) {
        printv("test_Float infinity at check %s", label);
        return "inf";
    } else if (std::fabs(float(v)) > 100000.0f) {
        char text[128];
        std::snprintf(text, sizeof text, "%f - %s", double(float(v)), label);
        printv("test_Float BIGZAHL at %s", text);
    }
    return nullptr;
}

void LogSink::floatValue(double v, int decimals, const char* label) {
    if (const char* replacement = checkFloat(v, label)) {
        converted(replacement, std::strlen(replacement));
        return;
    }
    char number[detail::kNumberBufferSize];
    converted(number,
              size_t(formatDouble(
                  number, v, decimals < detail::kMaxDecimals ? decimals : detail::kMaxDecimals)));
}

}  // namespace

std::FILE* openLogFile(const std::string& folder, std::string& fullPath, bool forWriting) {
    fullPath = folder + "/" + kLogFileName;
    std::fprintf(stderr, "log path:'%s'\n", fullPath.c_str());
    // "e": the descriptor is not inherited by programs we start.
    return std::fopen(fullPath.c_str(), forWriting ? "we" : "re");
}

void printArgs(const char* format, ZT_FormatArgs& record) {
    if (!format || !countMessage()) return;
    if (!g_decided.load(std::memory_order_acquire)) decideTarget();
    LogSink sink(g_file.load(std::memory_order_relaxed));
    detail::formatRecord(sink, format, record);
    sink.finish();
}

void printv(const char* format, ...) {
    ZT_FormatArgs record;
    va_list args;
    va_start(args, format);
    collectArgs(record, format, args, false);
    va_end(args);
    printArgs(format, record);
}

void printCallStack() {
    constexpr int kMaxFrames = 128;
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    char** lines = backtrace_symbols(frames, count);
    if (!lines) return;
    for (int i = 0; i < count; ++i) printv("%s", lines[i]);
    std::free(lines);
}

void assertFailed(const char* file, int line, const char* condition) {
    printv("Assert failed at %s line %d: \"%s\"", file, line, condition);
    std::abort();
}

namespace detail {

void resetLogForTesting() {
    std::lock_guard<std::mutex> lock(g_decideMutex);
    if (std::FILE* file = g_file.exchange(nullptr)) std::fclose(file);
    g_decided.store(false);
    g_messageCount.store(0);
}

}  // namespace detail

}  // namespace ZT_STD
