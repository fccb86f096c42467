// The stored state: the stream's form, a round trip from one instance into
// another, hostile streams (every one refused with its code and a log line,
// the allocation bounded by what the stream really holds), and what the
// host's stream attributes decide (project load, preset file name).
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/VST3/ZT_Vst3MemoryStream.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/ZT_VST3/support/Vst3Rig.h"

using namespace ZT_Vst3;
using namespace ZT_Vst3Test;

namespace {

std::vector<uint8> withCount(int32_t count, const std::string& body) {
    std::vector<uint8> bytes(4);
    std::memcpy(bytes.data(), &count, 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// A stream that fails, lies about what it read, or notes how much it was
// asked for at once.
class HostileStream : public MemoryStream {
public:
    enum Kind { kHonest, kFailing, kOverReporting };
    HostileStream(std::vector<uint8> bytes, Kind kind, bool attributes = false)
        : MemoryStream(std::move(bytes), attributes), m_kind(kind) {}
    tresult read(void* buffer, int32 n, int32* got) override {
        largestRead = std::max(largestRead, n);
        if (m_kind == kFailing && position() >= 4) return kInternalError;
        const tresult r = MemoryStream::read(buffer, n, got);
        if (m_kind == kOverReporting && got != nullptr && position() > 4) *got = n + 5;
        return r;
    }
    tresult write(void*, int32, int32* written) override {
        if (written) *written = 0;
        return m_kind == kFailing ? kInternalError : kResultOk;
    }
    int32 largestRead = 0;

private:
    Kind m_kind;
};

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Vst3State, HostileStreamsAreRefusedWithTheirCode) {
    const std::string garbage = std::string("\x01\xFF#pgm=\x80\xC3", 10) + std::string(40, '\0') +
                                "#cm=Nothing\nValue=\xFF\xFE\n$$$$99999999\n";
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
        HostileStream::Kind kind;
        tresult result;
        const char* log;
    };
    const Case cases[] = {
        {"empty stream", {}, HostileStream::kHonest, kResultFalse, "Failed to read plugin state"},
        {"half a count",
         {9, 0},
         HostileStream::kHonest,
         kResultFalse,
         "Failed to read plugin state"},
        {"count 0", withCount(0, ""), HostileStream::kHonest, kInvalidArgument,
         "Incorrect plugin state, byteSize: 0"},
        {"count 8", withCount(8, "#pgm=\n12"), HostileStream::kHonest, kInvalidArgument,
         "Incorrect plugin state, byteSize: 8"},
        {"negative count", withCount(-5, "#pgm=x\nabcdef"), HostileStream::kHonest,
         kInvalidArgument, "Incorrect plugin state, byteSize: -5"},
        {"smallest count", withCount(INT_MIN, ""), HostileStream::kHonest, kInvalidArgument,
         "Incorrect plugin state, byteSize: -2147483648"},
        {"largest count", withCount(INT_MAX, "#pgm=x\nabc"), HostileStream::kHonest,
         kInvalidArgument, "Incorrect plugin state, byteSize: 2147483647"},
        {"count beyond the bytes", withCount(9, "#pgm="), HostileStream::kHonest, kResultFalse,
         "Failed to read plugin state"},
        {"64 MB promised, 100 bytes there", withCount(64 << 20, std::string(100, 'x')),
         HostileStream::kHonest, kResultFalse, "Failed to read plugin state"},
        {"read error", withCount(20, std::string(20, 'x')), HostileStream::kFailing, kInternalError,
         "Failed to read plugin state"},
        {"reports more than asked", withCount(20, std::string(20, 'x')),
         HostileStream::kOverReporting, kResultFalse, "Failed to read plugin state"},
        {"garbage text", withCount(int32_t(garbage.size()), garbage), HostileStream::kHonest,
         kResultOk, "done with setState on processor"},
    };
    for (const Case& c : cases) {
        Rig rig;
        ASSERT_TRUE(rig.start(64));
        auto stream = Ptr<HostileStream>::adopt(new HostileStream(c.bytes, c.kind));
        EXPECT_EQ(rig.host().component()->setState(stream->face()), c.result) << c.what;
        EXPECT_NE(rig.log.text().find(c.log), std::string::npos) << c.what << "\n"
                                                                 << rig.log.text();
        // Nothing is asked for (or allocated) in one piece beyond 64 KB.
        EXPECT_LE(stream->largestRead, 64 << 10) << c.what;
        // The instance still works.
        rig.host().inputEvents().addNoteOn(0, 60, 1.0f);
        EXPECT_EQ(rig.host().process(64), kResultOk) << c.what;
    }
    Rig rig;
    ASSERT_TRUE(rig.ok());
    EXPECT_EQ(rig.host().component()->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(rig.host().component()->getState(nullptr), kInvalidArgument);
}

TEST(Vst3State, TheFirstLineNamesTheProgram) {
    struct Case {
        std::string body;
        const char* log;
    };
    const Case cases[] = {
        {"#pgm=ab\nX", "hasProgramName ab"},  // 9 bytes: the shortest accepted
        {"#pgm=" + std::string(40, 'n') + "\n#ZT=x\n",
         "hasProgramName nnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"},
        {"#ZT=Velmora\n#Vers=10006\n", "hasProgramName false"},
    };
    for (const Case& c : cases) {
        Rig rig;
        ASSERT_TRUE(rig.ok());
        auto stream =
            Ptr<MemoryStream>::adopt(new MemoryStream(withCount(int32_t(c.body.size()), c.body)));
        EXPECT_EQ(rig.host().component()->setState(stream->face()), kResultOk) << c.log;
        EXPECT_NE(rig.log.text().find(c.log), std::string::npos) << rig.log.text();
    }
}

TEST(Vst3State, GetStateWritesACountedStreamAndRefusesAFailingOne) {
    Rig rig;
    ASSERT_TRUE(rig.ok());
    auto stream = Ptr<MemoryStream>::adopt(new MemoryStream);
    ASSERT_EQ(rig.host().component()->getState(stream->face()), kResultOk);
    const std::vector<uint8>& bytes = stream->bytes();
    ASSERT_GE(bytes.size(), 4u);
    int32_t count = -1;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(size_t(count), bytes.size() - 4) << "the count is the number of bytes after it";

    auto failing = Ptr<HostileStream>::adopt(new HostileStream({}, HostileStream::kFailing));
    EXPECT_EQ(rig.host().component()->getState(failing->face()), kResultFalse);
    EXPECT_NE(rig.log.text().find("Failed to write plugin state"), std::string::npos);
}

TEST(Vst3State, RoundTripFromOneInstanceIntoAnother) {
    Rig a;
    ASSERT_TRUE(a.start(64));
    a.host().inputChanges().addChange(ParamID(a.p().hostId(kCutoff)), 0, 0.25);
    a.host().inputChanges().addChange(ParamID(a.p().hostId(kWave)), 0, 1.0);
    a.host().inputChanges().addChange(ParamID(a.p().hostId(kLevel)), 0, 0.75);
    ASSERT_EQ(a.host().process(64), kResultOk);
    HostState saved;
    ASSERT_EQ(a.host().saveState(saved), kResultOk);
    const std::string text(saved.component.begin(), saved.component.end());
    ASSERT_GT(text.size(), 4u);
    int32_t count = 0;
    std::memcpy(&count, text.data(), 4);
    EXPECT_EQ(size_t(count), text.size() - 4);
    EXPECT_EQ(text.compare(4, 20, "#pgm=initialize.vpt\n"), 0) << text;
    EXPECT_NE(text.find("Cutoff=5015.00"), std::string::npos) << text;

    // Restored as a project: only then does the engine take the instance
    // settings too ("Slice", the render position, and the editor, layout
    // and controller settings). Without the host's word the project test is
    // the clock (the same whole second as initialize), which a loaded
    // machine misses: B then kept its own "Slice" and the texts differed.
    Rig b;
    ASSERT_TRUE(b.start(64));
    ASSERT_EQ(b.host().loadState(saved, StateType::kProject), kResultOk);
    // Saved again at once, the state is the same to the byte (a block
    // rendered afterwards may change the engine's own running values).
    HostState again;
    ASSERT_EQ(b.host().saveState(again), kResultOk);
    EXPECT_EQ(std::string(again.component.begin(), again.component.end()), text)
        << "restores identically";
    ASSERT_EQ(b.host().process(64), kResultOk);
    for (ToneParam p : {kLevel, kWave, kCutoff})
        EXPECT_EQ(b.engine().getParameterValue(b.p().internalIndex(p), false),
                  a.engine().getParameterValue(a.p().internalIndex(p), false))
            << p;
    EXPECT_EQ(b.engine().getParameterValue(b.p().internalIndex(kWave), false), 3.0f);
}

TEST(Vst3State, StreamAttributesNameThePresetAndMarkAProject) {
    const std::string body = "#pgm=x\n#ZT=Velmora\n";
    auto makeStream = [&](const char* stateType, const char* path) {
        auto s =
            Ptr<MemoryStream>::adopt(new MemoryStream(withCount(int32_t(body.size()), body), true));
        if (stateType) s->attributes().setText(PresetAttributes::kStateType, stateType);
        if (path) s->attributes().setText(PresetAttributes::kFilePathStringType, path);
        return s;
    };
    struct Case {
        const char* path;
        const char* preset;
    };
    const Case cases[] = {
        {"/home/u/Presets/Bright Lead.vpt", "Bright Lead.vpt"},
        {"C:\\Presets\\Pads\\", "Pads\\"},
        {"/presets/Läufer.vstpreset", "Läufer.vstpreset"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        Rig rig;
        ASSERT_TRUE(rig.ok());
        auto s = makeStream(nullptr, c.path);
        ASSERT_EQ(rig.host().component()->setState(s->face()), kResultOk);
        EXPECT_EQ(rig.presetFile(), c.preset) << c.path;
        EXPECT_NE(rig.log.text().find(std::string("Preset path: '") + c.path), std::string::npos);
    }

    // Without a word from the host the clock decides: a state restored in
    // the whole second of initialize is a project. Making an instance can
    // take that second on a loaded machine, so instances are made until one
    // was made and restored within a single second of the wall clock.
    auto bare = Ptr<MemoryStream>::adopt(new MemoryStream(withCount(int32_t(body.size()), body)));
    std::unique_ptr<Rig> sameSecond;
    std::time_t madeIn = 0;
    for (int attempt = 0; attempt < 20 && !sameSecond; ++attempt) {
        const std::time_t before = std::time(nullptr);
        auto made = std::make_unique<Rig>();
        ASSERT_TRUE(made->ok());
        EXPECT_EQ(made->engine().getProcessDescription()->stored, 0);
        bare->rewind();
        ASSERT_EQ(made->host().component()->setState(bare->face()), kResultOk);
        if (std::time(nullptr) == before) {
            sameSecond = std::move(made);
            madeIn = before;
        }
    }
    ASSERT_TRUE(sameSecond) << "no instance was made and restored within one second";
    Rig& rig = *sameSecond;
    EXPECT_EQ(rig.engine().getProcessDescription()->stored, 1);
    std::string log = rig.log.text();
    EXPECT_NE(log.find("No streamAttributes pointer"), std::string::npos);
    EXPECT_EQ(occurrences(log, "IN SONG!"), 1) << "restored in the second it was made";

    // Once the wall clock has left that second only the host makes it a
    // project.
    while (std::time(nullptr) <= madeIn) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto noType = makeStream(nullptr, nullptr);
    ASSERT_EQ(rig.host().component()->setState(noType->face()), kResultOk);
    log = rig.log.text();
    EXPECT_EQ(occurrences(log, "IN SONG!"), 1);
    EXPECT_NE(log.find("No PresetAttributes::kStateType"), std::string::npos);
    EXPECT_NE(log.find("No PresetAttributes::kFilePathStringType"), std::string::npos);
    auto preset = makeStream("Default", nullptr);
    ASSERT_EQ(rig.host().component()->setState(preset->face()), kResultOk);
    EXPECT_NE(rig.log.text().find("Not StateType::kProject"), std::string::npos);
    auto project = makeStream("Project", nullptr);
    ASSERT_EQ(rig.host().component()->setState(project->face()), kResultOk);
    EXPECT_EQ(occurrences(rig.log.text(), "IN SONG!"), 2);
    rig.p().audioMan()->setHostName("CAKEWALK");
    ASSERT_EQ(rig.host().component()->setState(bare->face()), kResultFalse)
        << "the bare stream was read to its end";
    bare->rewind();
    ASSERT_EQ(rig.host().component()->setState(bare->face()), kResultOk);
    EXPECT_EQ(occurrences(rig.log.text(), "IN SONG!"), 3) << "Cakewalk never says so";
    rig.p().audioMan()->setHostName("Cakewalk Sonar");
    bare->rewind();
    ASSERT_EQ(rig.host().component()->setState(bare->face()), kResultOk);
    EXPECT_EQ(occurrences(rig.log.text(), "IN SONG!"), 3) << "only the exact name counts";
}
