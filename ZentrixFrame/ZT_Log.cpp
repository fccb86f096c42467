// The debug log.
//
// Design rules: no heap allocation per message (the line buffer is on the
// caller's stack; only %S needs a temporary), no lock after the first
// message, and nothing a caller can observe fails: an unopenable file falls
// back to standard error. A log file is flushed after every piece, so a
// crash loses at most the message being written.
//
// Standard error is a target only while it is open to the log (debug
// builds, ZT_LOG_STDERR=1, or a program's own setting). A release plug-in
// printed 70 to 120 lines per session into its host's output, which some
// hosts show to the user; with standard error closed and no log file a
// message costs one look at the decision and the setting, and nothing is
// formatted.
//
// Repeats are summarised so that no single input can use up the process's
// cap: one 50-byte patch text that declares a script array of a million
// floats printed about 100,000 lines, and a host that set controller
// parameters while not processing printed about 97,000 "dropped event"
// lines; either left every later diagnostic of every instance unwritten.
// A message's identity is its format together with its text with every
// run of digits taken as one (the dropped-event lines differ only in their
// numbers). After kRepeatBurst (20) identical messages in a run, further ones
// are counted instead of written, and one line "... N more like this:
// <the latest>" is written per kRepeatInterval while they go on, when the
// run has ended (at the next message of the process after a quiet
// interval) and at process exit. The table of recent identities is a
// fixed array behind a spin flag that is only ever held for a few dozen
// instructions and never while writing; a thread that cannot get it soon
// writes its message unsummarised rather than wait.

#include "ZentrixFrame/ZT_Log.h"

#include "Platform/ZT_XdgDirs.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_FormatCore.h"

#include <boost/filesystem/operations.hpp>

#include <execinfo.h>
#include <time.h>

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

// Identical messages written in a run before the rest are counted. The
// longest deliberate series of the engine, the memory record's thinned-out
// tail of late frees, is 15 lines.
constexpr uint32_t kRepeatBurst = 20;
// At most one summary line per place and interval: a flood that never
// stops costs 3,600 lines an hour, far below the cap, and the line shows
// within a second that it goes on.
constexpr int64_t kRepeatInterval = 1000000000;  // ns
constexpr int kRepeatSlots = 64;
constexpr int kRepeatProbe = 8;
constexpr size_t kRepeatSample = 120;
// Summaries one message may write: the rest wait for the next message.
constexpr int kSummariesPerMessage = 4;

std::atomic<uint32_t> g_messageCount{0};
std::atomic<bool> g_decided{false};
std::atomic<std::FILE*> g_file{nullptr};
std::mutex g_decideMutex;
// setStandardErrorLog: -1 not set (the build and the environment decide),
// 0 closed, 1 open.
std::atomic<int> g_standardErrorSetting{-1};

#ifdef NDEBUG
constexpr bool kLogInReleaseBuild = true;
#else
constexpr bool kLogInReleaseBuild = false;
#endif

// The decision's notes, for whoever reads standard error.
void noteOnStandardError(const char* format, const char* text) {
    if (standardErrorLogOpen()) std::fprintf(stderr, format, text);
}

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
    noteOnStandardError("checking deskTopFile at: %s\n", path.c_str());
    if (file) {
        std::fclose(file);
        file = std::fopen(path.c_str(), "we");
        if (!file) {
            noteOnStandardError("%s", "deskTopFile write protected\n");
            return nullptr;
        }
        noteOnStandardError("deskTopFile found at: %s\n", path.c_str());
        return file;
    }
    const boost::filesystem::path folder = *desktop / kLogFolderName;
    boost::system::error_code ec;
    const auto type = boost::filesystem::symlink_status(folder, ec).type();
    if (type == boost::filesystem::file_not_found || type == boost::filesystem::status_error)
        return nullptr;
    file = openLogFile(folder.string(), path, true);
    noteOnStandardError("%s", "no deskTopFile found\n");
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

// ---------------------------------------------------------------- repeats

int64_t monotonicNanos() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A dry run of one message: the identity (FNV-1a over the format's address
// and the text with digit runs folded) and the start of its text.
struct IdentitySink {
    static constexpr bool kLog = true;
    uint64_t hash = 1469598103934665603ull;
    bool inDigits = false;
    char sample[kRepeatSample];
    size_t used = 0;

    void mix(unsigned char c) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    void keep(char c) {
        if (c == '\n' || c == '\r') return;
        if (used < sizeof sample - 1) sample[used++] = c;
    }
    void text(char c) {
        keep(c);
        if (c >= '0' && c <= '9') {
            if (!inDigits) mix('#');
            inDigits = true;
            return;
        }
        inDigits = false;
        mix(static_cast<unsigned char>(c));
    }
    // Numbers, characters and note names vary between repeats: they count
    // as one digit run each.
    void converted(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) keep(s[i]);
        if (!inDigits) mix('#');
        inDigits = true;
    }
    void floatValue(double v, int decimals, const char*) {
        char number[detail::kNumberBufferSize];
        converted(number, size_t(formatDouble(
                              number, v,
                              decimals < detail::kMaxDecimals ? decimals : detail::kMaxDecimals)));
    }
};

struct RepeatSlot {
    uint64_t key = 0;  // 0: free
    int64_t lastSeen = 0;
    int64_t summarySince = 0;  // when the suppressed count began
    uint32_t written = 0;      // of the current run
    uint32_t suppressed = 0;   // since the last summary
    char sample[kRepeatSample] = {};
};

RepeatSlot g_repeats[kRepeatSlots];
std::atomic_flag g_repeatsBusy = ATOMIC_FLAG_INIT;

struct Summary {
    uint32_t count = 0;
    char sample[kRepeatSample] = {};
};

struct Summaries {
    Summary items[kSummariesPerMessage];
    int count = 0;
    // Takes the slot's count (when there is room) and clears it.
    void take(RepeatSlot& slot) {
        if (slot.suppressed == 0 || count == kSummariesPerMessage) return;
        items[count].count = slot.suppressed;
        std::memcpy(items[count].sample, slot.sample, sizeof slot.sample);
        ++count;
        slot.suppressed = 0;
    }
};

bool lockRepeats() {
    // The holder runs a few dozen instructions; a thread that still finds
    // it busy after this many tries was preempted and writes unsummarised.
    for (int tries = 0; g_repeatsBusy.test_and_set(std::memory_order_acquire); ++tries) {
        if (tries > 4000) return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return true;
}

void unlockRepeats() {
    g_repeatsBusy.clear(std::memory_order_release);
}

RepeatSlot& findSlot(uint64_t key, Summaries& out) {
    const size_t start = size_t(key % kRepeatSlots);
    RepeatSlot* victim = nullptr;
    for (int i = 0; i < kRepeatProbe; ++i) {
        RepeatSlot& slot = g_repeats[(start + size_t(i)) % kRepeatSlots];
        if (slot.key == key) return slot;
        if (!victim || slot.key == 0 || (victim->key != 0 && slot.lastSeen < victim->lastSeen))
            victim = &slot;
    }
    out.take(*victim);
    *victim = RepeatSlot{};
    victim->key = key;
    return *victim;
}

// Decides whether the message is written and collects the summaries that
// are due. Answers true to write.
bool noteRepeat(uint64_t key, const IdentitySink& identity, Summaries& out) {
    if (!lockRepeats()) return true;
    const int64_t now = monotonicNanos();
    RepeatSlot& slot = findSlot(key == 0 ? 1 : key, out);
    if (slot.written > 0 && now - slot.lastSeen >= kRepeatInterval) {
        // A quiet interval ended the last run: its count first, then a new
        // run.
        out.take(slot);
        slot.written = 0;
    }
    slot.lastSeen = now;
    bool write = true;
    if (slot.written < kRepeatBurst) {
        ++slot.written;
    } else {
        write = false;
        if (slot.suppressed == 0) slot.summarySince = now;
        ++slot.suppressed;
        std::memcpy(slot.sample, identity.sample, identity.used);
        slot.sample[identity.used] = 0;
        if (now - slot.summarySince >= kRepeatInterval) {
            out.take(slot);
            slot.summarySince = now;
        }
    }
    // Runs of other places that have ended.
    for (RepeatSlot& other : g_repeats) {
        if (&other != &slot && other.suppressed > 0 && now - other.lastSeen >= kRepeatInterval) {
            out.take(other);
            other.written = 0;
        }
    }
    unlockRepeats();
    return write;
}

// Counts still pending when the process (or a module holding this code)
// ends are written then. Only plain globals are touched, which static
// destruction leaves in place.
struct RepeatFlushAtExit {
    ~RepeatFlushAtExit();
};

// "99,950": thousands apart, so that a count is read at a glance.
void groupDigits(uint32_t n, char* out) {
    char digits[16];
    int k = 0;
    do {
        digits[k++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    int j = 0;
    for (int i = k - 1; i >= 0; --i) {
        out[j++] = digits[i];
        if (i > 0 && i % 3 == 0) out[j++] = ',';
    }
    out[j] = 0;
}

}  // namespace

namespace detail {
bool standardErrorLogByDefault(bool release, const char* variable) {
    if (variable != nullptr && std::strcmp(variable, "1") == 0) return true;
    return !release;
}
}  // namespace detail

bool standardErrorLogOpen() {
    const char* variable = std::getenv(kLogToStandardErrorVariable);
    const int setting = g_standardErrorSetting.load(std::memory_order_relaxed);
    if (setting < 0) return detail::standardErrorLogByDefault(kLogInReleaseBuild, variable);
    // The variable opens it whatever the program chose.
    return setting == 1 || detail::standardErrorLogByDefault(true, variable);
}

void setStandardErrorLog(bool open) {
    g_standardErrorSetting.store(open ? 1 : 0, std::memory_order_relaxed);
}

std::FILE* openLogFile(const std::string& folder, std::string& fullPath, bool forWriting) {
    fullPath = folder + "/" + kLogFileName;
    noteOnStandardError("log path:'%s'\n", fullPath.c_str());
    // "e": the descriptor is not inherited by programs we start.
    return std::fopen(fullPath.c_str(), forWriting ? "we" : "re");
}

namespace {

// Whether a message has anywhere to go; decides the target first.
bool haveTarget() {
    if (!g_decided.load(std::memory_order_acquire)) decideTarget();
    return g_file.load(std::memory_order_relaxed) != nullptr || standardErrorLogOpen();
}

// Writes one message, counted against the cap.
void writeMessage(const char* format, ZT_FormatArgs& record) {
    if (!haveTarget() || !countMessage()) return;
    LogSink sink(g_file.load(std::memory_order_relaxed));
    detail::formatRecord(sink, format, record);
    sink.finish();
}

void writeSummaries(const Summaries& summaries) {
    for (int i = 0; i < summaries.count; ++i) {
        char count[24];
        groupDigits(summaries.items[i].count, count);
        ZT_FormatArgs record;
        record.addPtr(count);
        record.addPtr(const_cast<char*>(summaries.items[i].sample));
        writeMessage("... %s more like this: %s", record);
    }
}

}  // namespace

void printArgs(const char* format, ZT_FormatArgs& record) {
    if (!format || !haveTarget()) return;
    IdentitySink identity;
    identity.mix(0);
    const auto address = reinterpret_cast<uintptr_t>(format);
    for (size_t i = 0; i < sizeof address; ++i) identity.mix(uint8_t(address >> (8 * i)));
    detail::formatRecord(identity, format, record);
    record.readIndex = 0;
    Summaries summaries;
    const bool write = noteRepeat(identity.hash, identity, summaries);
    writeSummaries(summaries);
    if (write) writeMessage(format, record);
}

namespace {
RepeatFlushAtExit g_flushAtExit;
RepeatFlushAtExit::~RepeatFlushAtExit() {
    flushLogRepeats();
}
}  // namespace

void flushLogRepeats() {
    for (;;) {
        Summaries summaries;
        if (!lockRepeats()) return;
        for (RepeatSlot& slot : g_repeats) {
            if (summaries.count == kSummariesPerMessage) break;
            if (slot.suppressed == 0) continue;
            summaries.take(slot);
            slot.written = 0;
        }
        unlockRepeats();
        writeSummaries(summaries);
        if (summaries.count < kSummariesPerMessage) return;
    }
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
    if (lockRepeats()) {
        for (RepeatSlot& slot : g_repeats) slot = RepeatSlot{};
        unlockRepeats();
    }
    if (std::FILE* file = g_file.exchange(nullptr)) std::fclose(file);
    g_decided.store(false);
    g_messageCount.store(0);
    g_standardErrorSetting.store(-1);
}

}  // namespace detail

}  // namespace ZT_STD
