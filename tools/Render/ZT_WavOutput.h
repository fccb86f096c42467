// The render host's output file: a 32-bit float stereo WAV file (RF64 when
// its data would pass WAV's 4 GiB), opened before the render and written
// block by block through libsndfile.
//
// A regular file is written under a temporary name of its own beside it
// and renamed over the output when finish() succeeds (ZT_WholeFile.h);
// discard() (or destruction before finish) removes the temporary file, so a
// failed render leaves nothing behind and never half-replaces an existing
// output, and two renders to one name each put one whole file there. An
// output that exists and is a device (/dev/null, say), itself or at the
// end of its links, is written in place; a FIFO is refused (a WAV file's
// sizes are written last, which a pipe cannot take back), and so is
// standard output opened to append. Standard output that is a file the
// shell opened (-o /dev/stdout > song.wav) is written through its
// descriptor, from where it stands.
//
// Thread contract: one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZentrixFrame/Files/ZT_WholeFile.h"

typedef struct sf_private_tag SNDFILE;

namespace ZT_Render {

class WavOutput {
public:
    // The largest data section a WAV file's 32-bit sizes carry, less room
    // for the header chunks libsndfile writes.
    static constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 4096;
    // Whether `frames` stereo float frames need RF64.
    static bool needsRf64(int64_t frames);

    WavOutput() = default;
    ~WavOutput();
    WavOutput(const WavOutput&) = delete;
    WavOutput& operator=(const WavOutput&) = delete;

    // Opens the file for `frames` frames at `rate`; false and "cannot write
    // <path>: <reason>" when it cannot be.
    bool open(const std::string& path, double rate, int64_t frames, std::string& error);
    bool write(const float* left, const float* right, int32_t frames, std::string& error);
    // Closes the file and puts it in place.
    bool finish(std::string& error);
    void discard();

    bool isRf64() const { return m_rf64; }
    int64_t framesWritten() const { return m_written; }

private:
    std::string m_quotedPath;          // the path as the messages show it
    ZT_STD::WholeFileWriter m_output;  // the written file, closed after libsndfile's
    SNDFILE* m_file = nullptr;
    bool m_rf64 = false;
    int64_t m_written = 0;
    std::vector<float> m_interleaved;
};

// "rendering 12.0 of 60.0 s (20%)" on standard error while it is a
// terminal, once the render has taken `delaySeconds`; updated at most five
// times a second and erased by finish().
class ProgressLine {
public:
    // `fd`: the terminal's descriptor (copied; nothing is shown when it is
    // no terminal).
    ProgressLine(int fd, int64_t totalFrames, double rate, double delaySeconds = 1.0);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void update(int64_t frames);
    void finish();
    // Whether the line was ever shown.
    bool wasShown() const { return m_everShown; }

private:
    double elapsed() const;
    int m_fd = -1;
    int64_t m_total;
    double m_rate;
    double m_delay;
    double m_start;
    double m_lastShown = -1.0;
    bool m_shown = false;
    bool m_everShown = false;
};

}  // namespace ZT_Render
