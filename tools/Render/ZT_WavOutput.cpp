#include "tools/Render/ZT_WavOutput.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_Render {

// ---------------------------------------------------------------- WAV output

namespace {

// Why a libsndfile call on `file` (null: the open) failed, `code` being
// errno right after it: in the writer's words when the system refused
// (libsndfile's own text would be "System error : No such file or
// directory."), else libsndfile's own text.
std::string wavCallFailure(SNDFILE* file, int code, const ZT_STD::WholeFileWriter& output) {
    if (sf_error(file) != SF_ERR_SYSTEM) return sf_strerror(file);
    return output.reasonFor(code);
}

}  // namespace

bool WavOutput::needsRf64(int64_t frames) {
    return frames > 0 && uint64_t(frames) * 2 * sizeof(float) > kMaxWavDataBytes;
}

WavOutput::~WavOutput() {
    discard();
}

bool WavOutput::open(const std::string& path, double rate, int64_t frames, std::string& error) {
    discard();
    m_quotedPath = ZT_STD::quotedFileName(path);
    m_written = 0;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // libsndfile refuses to write a WAV file into a pipe (it cannot seek
    // back to the sizes); said before the open, which would wait for a
    // reader first.
    if (exists && S_ISFIFO(st.st_mode)) {
        error = "cannot write " + m_quotedPath +
                ": it is a FIFO, and a WAV file's sizes are written after its audio";
        return false;
    }
    m_rf64 = needsRf64(frames);
    // Opened here, not by libsndfile, so that a failure has its error
    // number; a new file gets 0666 less the umask, as other programs' files.
    if (!m_output.open(path, ZT_STD::NonRegularFile::WriteInPlace, ZT_STD::kOutputFileMode)) {
        error = "cannot write " + m_quotedPath + ": " + m_output.failure();
        return false;
    }
    // Standard output opened to append (>> log): every write lands at the
    // end, so the sizes written last would follow the audio instead of
    // going into its header.
    const int flags = ::fcntl(m_output.descriptor(), F_GETFL);
    if (flags >= 0 && (flags & O_APPEND) != 0) {
        error = "cannot write " + m_quotedPath +
                ": it is opened to append, and a WAV file's sizes are written after its audio";
        discard();
        return false;
    }
    SF_INFO info{};
    info.samplerate = int(std::lround(rate));
    info.channels = 2;
    info.format = (m_rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
    m_file = sf_open_fd(m_output.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!m_file) {
        const int code = errno;
        error = "cannot write " + m_quotedPath + ": " + wavCallFailure(nullptr, code, m_output);
        discard();
        return false;
    }
    return true;
}

bool WavOutput::write(const float* left, const float* right, int32_t frames, std::string& error) {
    if (!m_file || frames <= 0) return frames == 0 && m_file != nullptr;
    m_interleaved.resize(size_t(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        m_interleaved[2 * size_t(i)] = left[i];
        m_interleaved[2 * size_t(i) + 1] = right[i];
    }
    if (sf_writef_float(m_file, m_interleaved.data(), frames) != frames) {
        const int code = errno;
        error = "cannot write " + m_quotedPath + ": " + wavCallFailure(m_file, code, m_output);
        return false;
    }
    m_written += frames;
    return true;
}

bool WavOutput::finish(std::string& error) {
    if (!m_file) {
        error = "cannot write " + m_quotedPath + ": it was not opened";
        return false;
    }
    const int closed = sf_close(m_file);
    const int closeCode = errno;
    m_file = nullptr;
    if (closed != 0) {
        error = "cannot write " + m_quotedPath + " completely: " +
                (closed == SF_ERR_SYSTEM ? m_output.reasonFor(closeCode) : sf_error_number(closed));
        discard();
        return false;
    }
    if (!m_output.commit()) {
        error = "cannot write " + m_quotedPath +
                (std::string_view(m_output.failedCall()) == "rename" ? ": " : " completely: ") +
                m_output.failure();
        return false;
    }
    return true;
}

void WavOutput::discard() {
    if (m_file) {
        sf_close(m_file);
        m_file = nullptr;
    }
    m_output.discard();
}

// ---------------------------------------------------------------- progress line

namespace {

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void writeAll(int fd, const char* text, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, text, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text += w;
        n -= size_t(w);
    }
}

}  // namespace

ProgressLine::ProgressLine(int fd, int64_t totalFrames, double rate, double delaySeconds)
    : m_total(totalFrames), m_rate(rate), m_delay(delaySeconds), m_start(steadySeconds()) {
    if (fd >= 0 && ::isatty(fd)) m_fd = ::dup(fd);
}

ProgressLine::~ProgressLine() {
    finish();
    if (m_fd >= 0) ::close(m_fd);
}

double ProgressLine::elapsed() const {
    return steadySeconds() - m_start;
}

void ProgressLine::update(int64_t frames) {
    if (m_fd < 0) return;
    const double now = elapsed();
    if (now < m_delay || (m_lastShown >= 0.0 && now - m_lastShown < 0.2)) return;
    m_lastShown = now;
    char text[128];
    const double total = double(m_total) / m_rate;
    const int n = std::snprintf(text, sizeof text, "\rrendering %.1f of %.1f s (%d%%)",
                                double(frames) / m_rate, total,
                                m_total > 0 ? int(100 * frames / m_total) : 100);
    if (n > 0) writeAll(m_fd, text, size_t(n));
    m_shown = m_everShown = true;
}

void ProgressLine::finish() {
    if (m_fd < 0 || !m_shown) return;
    // Back to the line's start and erase it: the report follows on a clean
    // line.
    writeAll(m_fd, "\r\x1b[K", 4);
    m_shown = false;
}

}  // namespace ZT_Render
