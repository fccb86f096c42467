// The render host's MIDI file reader: a valid multi-track file read as an
// independent reader (python3-mido) reads it, SMPTE time, and every broken
// shape that once crashed, aborted or misled the render host (the old
// reader read past its buffer, aborted on its own assertions and took
// quadratic time), each refused in one line by the program itself; a file
// cut at every byte; and a bounded fuzz.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "tests/support/MidiFileBytes.h"
#include "tests/support/TestSupport.h"
#include "tools/MidiFile/ZT_MidiFileReader.h"
#include "tools/Render/ZT_RenderJob.h"

using namespace ZT_Test;

namespace {

namespace fs = boost::filesystem;

// Two tracks of notes and controllers after a tempo track: tempo changes
// (also one in a later track), running status (across a meta event too),
// program changes of two bytes, a system-exclusive message, key and channel
// pressure, a three-byte delta time.
MidiBytes midiTestSong() {
    MidiTrack tempo;
    tempo.tempo(0, 500000)
        .at(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08})
        .at(0, {0xFF, 0x03, 0x05, 'T', 'e', 'm', 'p', 'o'})
        .tempo(960, 400000)
        .tempo(1040, 600000)
        .end(100);
    MidiTrack lead;
    lead.at(0, {0xC0, 5})
        .at(0, {0x90, 60, 100})
        .at(120, {64, 90})  // running status
        .at(0, {0xFF, 0x01, 0x03, 'a', 'b', 'c'})
        .at(120, {67, 80})  // running status across a meta event
        .at(240, {0xB0, 1, 64})
        .at(10, {7, 100})
        .at(230, {0x90, 60, 0})
        .at(0, {64, 0})
        .at(0, {67, 0})
        .at(480, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .at(0, {0xE0, 0x00, 0x50})
        .at(480, {0xC0, 7})
        .at(0, {8})  // a running program change: one data byte
        .end(0);
    MidiTrack bass;
    bass.at(1000, {0x91, 36, 110})
        .at(20000, {0xA1, 36, 50})  // a three-byte delta
        .tempo(0, 450000)
        .at(5, {0xD1, 60})
        .at(100, {0x81, 36, 40})
        .end(10);
    return midiFile(1, 480, {tempo, lead, bass});
}

// What the reader finds, in the form of tests/tools/mido_dump.py.
std::string midiTestDump(const ZT_MidiFile::File& file) {
    auto hex = [](const uint8_t* b, size_t n) {
        std::string out;
        char text[4];
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, i ? " %02X" : "%02X", b[i]);
            out += text;
        }
        return out;
    };
    std::ostringstream out;
    for (const ZT_MidiFile::Event& e : file.events) {
        MidiBytes bytes;
        if (e.kind == ZT_MidiFile::Event::kChannel) {
            bytes = {e.status, e.data[0]};
            if ((e.status & 0xE0) != 0xC0) bytes.push_back(e.data[1]);
        } else if (e.kind == ZT_MidiFile::Event::kMeta) {
            bytes = {0xFF, e.data[0]};
            midiAppend(bytes, midiQuantity(e.length));
            bytes.insert(bytes.end(), file.bytes.begin() + e.offset,
                         file.bytes.begin() + e.offset + e.length);
        } else {
            bytes = {0xF0};
            bytes.insert(bytes.end(), file.bytes.begin() + e.offset,
                         file.bytes.begin() + e.offset + e.length);
        }
        out << "T " << e.track << " " << e.tick << " " << hex(bytes.data(), bytes.size()) << "\n";
    }
    double tempo = 0.0;
    for (const ZT_MidiFile::TimedMessage& m : ZT_MidiFile::channelMessages(file, tempo)) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.9f", m.seconds);
        out << "M " << seconds << " " << hex(m.bytes, size_t(m.length)) << "\n";
    }
    return out.str();
}

// Lines of two dumps agree: "T" lines exactly, "M" lines with times within
// a nanosecond (the two readers sum in different orders).
void midiTestExpectSameDump(const std::string& ours, const std::string& theirs) {
    std::istringstream a(ours), b(theirs);
    std::string la, lb;
    int line = 0;
    while (std::getline(a, la)) {
        ++line;
        ASSERT_TRUE(std::getline(b, lb)) << "mido has fewer lines; ours at " << line << ": " << la;
        if (la.rfind("M ", 0) == 0 && lb.rfind("M ", 0) == 0) {
            const size_t sa = la.find(' ', 2), sb = lb.find(' ', 2);
            EXPECT_NEAR(std::stod(la.substr(2, sa - 2)), std::stod(lb.substr(2, sb - 2)), 1e-9)
                << la << " | " << lb;
            EXPECT_EQ(la.substr(sa), lb.substr(sb)) << "line " << line;
        } else {
            EXPECT_EQ(la, lb) << "line " << line;
        }
    }
    EXPECT_FALSE(std::getline(b, lb)) << "mido has more lines: " << lb;
}

// The render host as a user runs it, in this process: the exit code and
// what it wrote to standard error.
struct MidiTestRun {
    int code;
    std::string err;
};
MidiTestRun midiTestRender(const std::string& midi, const std::string& wav) {
    std::ostringstream out, err;
    const int code = ZT_Render::run({"--midi", midi, "--seconds", "0.05", "-o", wav}, out, err);
    return {code, err.str()};
}

}  // namespace

TEST(MidiFile, AValidSongReadsAsAnIndependentReaderReadsIt) {
    const MidiBytes song = midiTestSong();
    ZT_MidiFile::File file;
    std::string error;
    ASSERT_TRUE(ZT_MidiFile::read(song, file, error)) << error;
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.trackCount, 3);
    EXPECT_EQ(file.ticksPerQuarter, 480);
    double tempo = 0.0;
    const auto messages = ZT_MidiFile::channelMessages(file, tempo);
    EXPECT_DOUBLE_EQ(tempo, 120.0);
    ASSERT_FALSE(messages.empty());
    // The second note: 120 ticks at 500,000 us per quarter.
    EXPECT_NEAR(messages[2].seconds, 0.125, 1e-12);

    const std::string python = "/usr/bin/python3";
    TempDir dir;
    const fs::path path = dir.write("song.mid", midiText(song));
    const fs::path dump = dir.path() / "mido.txt";
    const ProgramRun r = runProgramWithOutput(
        {python, (sourceDir() / "tests/tools/mido_dump.py").string(), path.string()}, {}, dump, 60);
    if (r.status == 3 || !fs::exists(sourceDir() / "tests/tools/mido_dump.py"))
        GTEST_SKIP() << "python3-mido is not installed (or the script not found): the "
                        "comparison with an independent reader cannot run";
    ASSERT_EQ(r.status, 0) << r.output;
    midiTestExpectSameDump(midiTestDump(file), r.output);
}

TEST(MidiFile, SmpteTimeCountsTicksPerSecond) {
    // 25 frames of 40 ticks: 1,000 ticks a second, whatever the tempo says.
    MidiTrack t;
    t.tempo(0, 250000).at(500, {0x90, 60, 100}).at(1500, {0x80, 60, 0}).end();
    const uint16_t division = uint16_t((uint8_t(-25) << 8) | 40);
    ZT_MidiFile::File file;
    std::string error;
    ASSERT_TRUE(ZT_MidiFile::read(midiFile(0, division, {t}), file, error)) << error;
    EXPECT_EQ(file.framesPerSecond, 25);
    EXPECT_EQ(file.ticksPerFrame, 40);
    double tempo = 0.0;
    const auto messages = ZT_MidiFile::channelMessages(file, tempo);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_DOUBLE_EQ(messages[0].seconds, 0.5);
    EXPECT_DOUBLE_EQ(messages[1].seconds, 2.0);
}

// Every shape that once broke the render host: refused in one line that
// says what is wrong (or, for files that are odd but sound, played).
TEST(MidiFile, BrokenFilesAreRefusedInOneLineThatNamesTheFault) {
    const MidiBytes song = midiTestSong();
    auto withTrackLength = [](uint32_t length) {
        MidiTrack t;
        t.at(0, {0x90, 60, 100}).end();
        MidiBytes f = midiFile(0, 96, {t});
        for (int i = 0; i < 4; ++i) f[18 + size_t(i)] = uint8_t(length >> (24 - 8 * i));
        return f;
    };
    auto oneTrack = [](const MidiBytes& events, uint16_t format = 0) {
        MidiTrack t;
        t.body = events;
        return midiFile(format, 96, {t});
    };
    MidiTrack unknownFirst;
    unknownFirst.at(0, {0x90, 60, 100}).end();
    MidiBytes unknownChunk = midiFile(0, 96, {unknownFirst});
    const MidiBytes junk = {'J', 'U', 'N', 'K', 0, 0, 0, 2, 1, 2};
    unknownChunk.insert(unknownChunk.begin() + 14, junk.begin(), junk.end());

    struct Case {
        const char* why;
        MidiBytes bytes;
        std::string expected;  // the reason, or "" when the file plays
    };
    const Case cases[] = {
        {"cut after 30 bytes", MidiBytes(song.begin(), song.begin() + 30),
         "truncated track 1: its header claims 44 bytes, 8 remain"},
        {"no end-of-track event", oneTrack({0, 0x90, 60, 100}),
         "track 1 has no end-of-track event"},
        {"a track length of 0", withTrackLength(0), "track 1 is empty (no end-of-track event)"},
        {"a track length of 0x7FFFFFFF", withTrackLength(0x7FFFFFFF),
         "truncated track 1: its header claims 2147483647 bytes, 8 remain"},
        {"a track length of 0xFFFFFFF0", withTrackLength(0xFFFFFFF0),
         "truncated track 1: its header claims 4294967280 bytes, 8 remain"},
        {"a track length past the end", withTrackLength(9),
         "truncated track 1: its header claims 9 bytes, 8 remain"},
        {"a system-exclusive length past the track",
         oneTrack({0, 0xF0, 0x81, 0x00, 0x7E, 0xF7, 0, 0xFF, 0x2F, 0}),
         "track 1 is truncated inside a system-exclusive message of 128 bytes (6 remain) (byte "
         "26)"},
        {"a system-exclusive length of five bytes",
         oneTrack({0, 0xF0, 0x81, 0x81, 0x81, 0x81, 0x01, 0xF7, 0, 0xFF, 0x2F, 0}),
         "track 1 has a system-exclusive length of more than four bytes (byte 24)"},
        {"a system-exclusive message without F7 (a packet to be continued)",
         oneTrack({0, 0xF0, 0x02, 0x7E, 0x01, 0, 0xF7, 0x01, 0xF7, 0, 0xFF, 0x2F, 0}), ""},
        {"a continuation without a start", oneTrack({0, 0xF7, 0x02, 0x01, 0xF7, 0, 0xFF, 0x2F, 0}),
         ""},
        {"a meta event past the track", oneTrack({0, 0xFF, 0x01, 0x7F, 'a', 0, 0xFF, 0x2F, 0}),
         "track 1 is truncated inside a meta event of 127 bytes (5 remain) (byte 26)"},
        {"a delta time of five bytes",
         oneTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100, 0, 0xFF, 0x2F, 0}),
         "track 1 has a delta time of more than four bytes (byte 22)"},
        {"running status with no status", oneTrack({0, 60, 100, 0, 0xFF, 0x2F, 0}),
         "track 1 has the data byte 0x3C where a status byte belongs (byte 23)"},
        {"running status after system exclusive",
         oneTrack({0, 0x90, 60, 100, 0, 0xF0, 0x01, 0xF7, 0, 62, 100, 0, 0xFF, 0x2F, 0}),
         "track 1 has the data byte 0x3E where a status byte belongs (byte 31)"},
        {"a status byte inside a message", oneTrack({0, 0x90, 60, 0x90, 0, 0xFF, 0x2F, 0}),
         "track 1 has the status byte 0x90 inside a note-on message (byte 25)"},
        {"a real-time byte", oneTrack({0, 0xF8, 0, 0xFF, 0x2F, 0}),
         "track 1 holds the status byte 0xF8, which has no place in a file (byte 23)"},
        {"ends inside a note", oneTrack({0, 0x90, 60}),
         "track 1 is truncated inside a note-on (byte 25)"},
        {"format 2", oneTrack({0, 0xFF, 0x2F, 0}, 2), "format 2 is not supported"},
        {"format 3", oneTrack({0, 0xFF, 0x2F, 0}, 3), "format 3 does not exist"},
        {"fewer tracks than announced", midiFile(1, 96, {MidiTrack().end()}, 2),
         "only 1 of the 2 tracks its header announces"},
        {"a header of two bytes",
         {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0},
         "a header of 2 bytes (6 are needed)"},
        {"0 ticks per quarter note", midiFile(0, 0, {MidiTrack().end()}),
         "a time division of 0 ticks per quarter note"},
        {"an SMPTE rate that does not exist",
         midiFile(0, uint16_t((uint8_t(-20) << 8) | 4), {MidiTrack().end()}),
         "an SMPTE time division of 20 frames per second and 4 ticks per frame, which does not "
         "exist"},
        {"no MIDI at all",
         {'R', 'I', 'F', 'F', 1, 2, 3, 4, 5},
         "not a standard MIDI file (no MThd header)"},
        {"an empty file", {}, "not a standard MIDI file (no MThd header)"},
        {"a chunk of another type before the track", unknownChunk, ""},
    };
    TempDir dir;
    const std::string wav = (dir.path() / "out.wav").string();
    int index = 0;
    for (const Case& c : cases) {
        const std::string path =
            dir.write("case" + std::to_string(index++) + ".mid", midiText(c.bytes)).string();
        const MidiTestRun r = midiTestRender(path, wav);
        if (c.expected.empty()) {
            EXPECT_EQ(r.code, 0) << c.why << ": " << r.err;
        } else {
            EXPECT_EQ(r.code, 1) << c.why;
            EXPECT_EQ(r.err, "pulsemire-render: '" + path + "': " + c.expected + "\n") << c.why;
            EXPECT_FALSE(fs::exists(wav)) << c.why;
        }
        fs::remove(wav);
    }
}

// A valid file cut short at every byte is refused in one line; nothing is
// read past the bytes there are (the sanitizer build watches).
TEST(MidiFile, EveryCutOfAValidFileIsRefused) {
    const MidiBytes song = midiTestSong();
    TempDir dir;
    const std::string path = (dir.path() / "cut.mid").string();
    const std::string wav = (dir.path() / "out.wav").string();
    for (size_t n = 0; n < song.size(); ++n) {
        {
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(song.data()), std::streamsize(n));
        }
        const MidiTestRun r = midiTestRender(path, wav);
        EXPECT_EQ(r.code, 1) << n << " bytes";
        EXPECT_EQ(r.err.rfind("pulsemire-render: '" + path + "': ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// Random damage to a valid file: every result is a file read or a reason,
// never a crash or a read outside the buffer.
TEST(MidiFile, BoundedFuzzOfDamagedFiles) {
    const MidiBytes song = midiTestSong();
    std::mt19937 random(20240611);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        MidiBytes bytes = song;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0:
                    bytes[at] = uint8_t(random());
                    break;
                case 1:
                    bytes[at] ^= uint8_t(1u << (random() % 8));
                    break;
                case 2:
                    bytes.erase(bytes.begin() + long(at));
                    break;
                default:
                    bytes.insert(bytes.begin() + long(at), uint8_t(random()));
                    break;
            }
        }
        ZT_MidiFile::File file;
        std::string error;
        if (ZT_MidiFile::read(bytes, file, error)) {
            ++accepted;
            double tempo = 0.0;
            for (const auto& m : ZT_MidiFile::channelMessages(file, tempo))
                ASSERT_TRUE(std::isfinite(m.seconds) && m.seconds >= 0.0);
        } else {
            ASSERT_FALSE(error.empty());
            ASSERT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    EXPECT_GT(accepted, 0) << "some damage leaves a readable file";
}

// The program itself, sanitizer build: no abort, exit 1, one line.
TEST(MidiFile, TheProgramRefusesABrokenFileWithExitCodeOne) {
    TempDir dir;
    const MidiBytes song = midiTestSong();
    const std::string path =
        dir.write("cut.mid", midiText(MidiBytes(song.begin(), song.begin() + 30))).string();
    const fs::path log = dir.path() / "log.txt";
    const ProgramRun r = runProgramWithOutput(
        {ZT_RENDER_PROGRAM, "--midi", path, "-o", (dir.path() / "x.wav").string()}, {}, log, 60);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "pulsemire-render: '" + path +
                            "': truncated track 1: its header claims 44 bytes, 8 remain\n");
}
