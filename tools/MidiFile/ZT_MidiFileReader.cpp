#include "tools/MidiFile/ZT_MidiFileReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>

#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_MidiFile {

namespace {

// The bytes of a channel message after its status byte.
int32_t dataBytes(uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 1;
        default:
            return 2;
    }
}

const char* messageName(uint8_t status) {
    switch (status & 0xF0) {
        case 0x80:
            return "note-off";
        case 0x90:
            return "note-on";
        case 0xA0:
            return "key-pressure";
        case 0xB0:
            return "control-change";
        case 0xC0:
            return "program-change";
        case 0xD0:
            return "channel-pressure";
        default:
            return "pitch-bend";
    }
}

std::string hexByte(uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t bigEndian16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// One track chunk's body, walked with every read checked against its end.
class TrackReader {
public:
    TrackReader(File& file, size_t begin, size_t end, uint32_t track, std::string& error)
        : m_file(file), m_at(begin), m_end(end), m_track(track), m_error(error) {}

    bool read() {
        int64_t tick = 0;
        uint8_t running = 0;  // 0: none
        for (;;) {
            if (m_at >= m_end) return fail("has no end-of-track event");
            uint32_t delta = 0;
            if (!quantity(delta, "delta time")) return false;
            tick += delta;
            if (m_at >= m_end) return fail("ends inside an event (after a delta time)");
            const uint8_t first = byte(m_at);
            if (first == 0xFF) {
                ++m_at;
                bool ended = false;
                if (!meta(tick, ended)) return false;
                if (ended) return true;
            } else if (first == 0xF0 || first == 0xF7) {
                ++m_at;
                if (!sysEx(tick, first)) return false;
                running = 0;
            } else if (first >= 0xF0) {
                return fail(
                    "holds the status byte " + hexByte(first) + ", which has no place in a file",
                    m_at);
            } else {
                if (first & 0x80) {
                    running = first;
                    ++m_at;
                } else if (running == 0) {
                    return fail(
                        "has the data byte " + hexByte(first) + " where a status byte belongs",
                        m_at);
                }
                if (!channel(tick, running)) return false;
            }
        }
    }

private:
    uint8_t byte(size_t at) const { return m_file.bytes[at]; }

    bool fail(const std::string& what) {
        m_error = "track " + std::to_string(m_track + 1) + " " + what;
        return false;
    }
    bool fail(const std::string& what, size_t at) {
        return fail(what + " (byte " + std::to_string(at) + ")");
    }

    bool addEvent(const Event& e) {
        if (m_file.events.size() >= kMaxEvents) {
            m_error = "more than " + std::to_string(kMaxEvents) + " events";
            return false;
        }
        m_file.events.push_back(e);
        return true;
    }

    // A variable-length quantity of at most four bytes (28 bits).
    bool quantity(uint32_t& value, const char* what) {
        const size_t start = m_at;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (m_at >= m_end) return fail(std::string("is truncated inside a ") + what, start);
            const uint8_t b = byte(m_at++);
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return fail(std::string("has a ") + what + " of more than four bytes", start);
    }

    Event event(int64_t tick, Event::Kind kind, uint8_t status) const {
        Event e;
        e.tick = tick;
        e.track = m_track;
        e.kind = kind;
        e.status = status;
        return e;
    }

    bool channel(int64_t tick, uint8_t status) {
        Event e = event(tick, Event::kChannel, status);
        const int32_t n = dataBytes(status);
        for (int32_t i = 0; i < n; ++i) {
            if (m_at >= m_end)
                return fail(std::string("is truncated inside a ") + messageName(status), m_at);
            const uint8_t b = byte(m_at);
            if (b & 0x80)
                return fail("has the status byte " + hexByte(b) + " inside a " +
                                messageName(status) + " message",
                            m_at);
            e.data[i] = b;
            ++m_at;
        }
        return addEvent(e);
    }

    // The bytes of a meta event or a system-exclusive message: a length,
    // then that many bytes inside the track.
    bool payload(Event& e, const char* what, const char* lengthName) {
        uint32_t length = 0;
        if (!quantity(length, lengthName)) return false;
        if (length > m_end - m_at)
            return fail(std::string("is truncated inside a ") + what + " of " +
                            std::to_string(length) + " bytes (" + std::to_string(m_end - m_at) +
                            " remain)",
                        m_at);
        e.offset = uint32_t(m_at);
        e.length = length;
        m_at += length;
        return true;
    }

    bool meta(int64_t tick, bool& ended) {
        if (m_at >= m_end) return fail("is truncated inside a meta event", m_at);
        Event e = event(tick, Event::kMeta, 0xFF);
        e.data[0] = byte(m_at++);
        if (e.data[0] & 0x80)
            return fail("has a meta event of type " + hexByte(e.data[0]), m_at - 1);
        if (!payload(e, "meta event", "meta-event length")) return false;
        if (e.data[0] == 0x2F) {
            ended = true;
            return true;
        }
        return addEvent(e);
    }

    bool sysEx(int64_t tick, uint8_t status) {
        Event e = event(tick, Event::kSysEx, status);
        if (!payload(e, "system-exclusive message", "system-exclusive length")) return false;
        return addEvent(e);
    }

    File& m_file;
    size_t m_at;
    const size_t m_end;
    const uint32_t m_track;
    std::string& m_error;
};

bool readHeader(File& file, size_t& at, std::string& error) {
    const std::vector<uint8_t>& b = file.bytes;
    if (b.size() < 8 || std::memcmp(b.data(), "MThd", 4) != 0) {
        error = "not a standard MIDI file (no MThd header)";
        return false;
    }
    const uint32_t length = bigEndian32(&b[4]);
    if (length < 6) {
        error = "a header of " + std::to_string(length) + " bytes (6 are needed)";
        return false;
    }
    if (length > b.size() - 8) {
        error = "truncated header";
        return false;
    }
    file.format = bigEndian16(&b[8]);
    file.trackCount = bigEndian16(&b[10]);
    const uint16_t division = bigEndian16(&b[12]);
    if (file.format == 2) {
        error = "format 2 is not supported";
        return false;
    }
    if (file.format > 2) {
        error = "format " + std::to_string(file.format) + " does not exist";
        return false;
    }
    if (division & 0x8000) {
        const int32_t fps = -int32_t(int8_t(division >> 8));
        file.framesPerSecond = fps;
        file.ticksPerFrame = division & 0xFF;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || file.ticksPerFrame == 0) {
            error = "an SMPTE time division of " + std::to_string(fps) + " frames per second and " +
                    std::to_string(file.ticksPerFrame) + " ticks per frame, which does not exist";
            return false;
        }
    } else {
        file.ticksPerQuarter = division;
        if (division == 0) {
            error = "a time division of 0 ticks per quarter note";
            return false;
        }
    }
    at = 8 + length;
    return true;
}

}  // namespace

bool read(std::vector<uint8_t> bytes, File& file, std::string& error) {
    file = File{};
    if (bytes.size() > kMaxFileBytes) {
        error = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        return false;
    }
    file.bytes = std::move(bytes);
    size_t at = 0;
    if (!readHeader(file, at, error)) return false;
    const std::vector<uint8_t>& b = file.bytes;
    uint32_t track = 0;
    while (track < uint32_t(file.trackCount)) {
        if (b.size() - at < 8) {
            error = at == b.size()
                        ? "only " + std::to_string(track) + " of the " +
                              std::to_string(file.trackCount) + " tracks its header announces"
                        : "truncated header of track " + std::to_string(track + 1);
            return false;
        }
        const uint32_t length = bigEndian32(&b[at + 4]);
        const bool isTrack = std::memcmp(&b[at], "MTrk", 4) == 0;
        const size_t body = at + 8;
        if (length > b.size() - body) {
            error = (isTrack ? "truncated track " + std::to_string(track + 1)
                             : std::string("truncated chunk before track ") +
                                   std::to_string(track + 1)) +
                    ": its header claims " + std::to_string(length) + " bytes, " +
                    std::to_string(b.size() - body) + " remain";
            return false;
        }
        if (isTrack) {
            if (length == 0) {
                error = "track " + std::to_string(track + 1) + " is empty (no end-of-track event)";
                return false;
            }
            if (!TrackReader(file, body, body + length, track, error).read()) return false;
            ++track;
        }
        at = body + length;
    }
    return true;
}

bool readFile(const std::string& path, File& file, std::string& error) {
    const std::string shown = ZT_STD::quotedFileName(path);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot read " + shown;
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || uint64_t(size) > kMaxFileBytes) {
        error = size < 0 ? "cannot read " + shown
                         : shown + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read " + shown;
        return false;
    }
    if (!read(std::move(bytes), file, error)) {
        error = shown + ": " + error;
        return false;
    }
    return true;
}

std::vector<TimedMessage> channelMessages(const File& file, double& startTempo,
                                          std::vector<TempoChange>* tempoChanges) {
    // Merged by tick; a stable order keeps tracks, then file order, at
    // equal ticks.
    std::vector<uint32_t> order(file.events.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return file.events[a].tick < file.events[b].tick;
    });

    constexpr double kDefaultTempo = 500000.0;  // microseconds per quarter: 120 bpm
    double microsecondsPerQuarter = kDefaultTempo;
    startTempo = 120.0;
    const bool smpte = file.ticksPerQuarter == 0;
    // 29 stands for 29.97 frames per second (drop frame).
    const double ticksPerSecond =
        smpte ? (file.framesPerSecond == 29 ? 30000.0 / 1001.0 : double(file.framesPerSecond)) *
                    file.ticksPerFrame
              : 0.0;

    std::vector<TimedMessage> out;
    double seconds = 0.0;
    int64_t lastTick = 0;
    for (uint32_t index : order) {
        const Event& e = file.events[index];
        const int64_t delta = e.tick - lastTick;
        lastTick = e.tick;
        seconds += smpte ? double(delta) / ticksPerSecond
                         : double(delta) * microsecondsPerQuarter * 1e-6 / file.ticksPerQuarter;
        if (e.kind == Event::kMeta && e.data[0] == 0x51 && e.length == 3 && !smpte) {
            const uint8_t* p = &file.bytes[e.offset];
            const uint32_t tempo = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            if (tempo > 0) {
                microsecondsPerQuarter = tempo;
                if (e.tick == 0) startTempo = 60e6 / tempo;
                if (tempoChanges) tempoChanges->push_back({seconds, 60e6 / tempo});
            }
            continue;
        }
        if (e.kind != Event::kChannel) continue;
        TimedMessage m;
        m.seconds = seconds;
        m.bytes[0] = e.status;
        m.bytes[1] = e.data[0];
        m.bytes[2] = e.data[1];
        m.length = 1 + dataBytes(e.status);
        out.push_back(m);
    }
    return out;
}

}  // namespace ZT_MidiFile
