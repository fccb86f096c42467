// The VST 2.4 layer in-process: the entry body, the editor opcodes, the
// owned speaker arrangements and bounded text.
#include <gtest/gtest.h>

#include "Platform/VST2/ZT_Vst2AudioEffectX.h"
#include "Platform/VST2/ZT_Vst2Entry.h"
#include "Platform/VST2/ZT_Vst2SpeakerArrangement.h"
#include "Platform/VST2/ZT_Vst2Text.h"

#include <cstring>
#include <stdexcept>
#include <string>

// Inside a namespace of its own, so that the using-directive stays in this
// file when several test files are compiled as one unit.
namespace ZT_Vst2LayerTest {

using namespace ZT_VST2;

namespace {

// The host callback is a plain function pointer and can capture nothing, so the version it reports
// lives here. A test that changes it must put kVstVersion back, because later tests in the same
// process read the same variable.
intptr hostVersion = kVstVersion;

intptr plainHost(AEffect*, int32 opcode, int32, intptr, void*, float) {
    return opcode == audioMasterVersion ? hostVersion : 0;
}

struct Keys {
    int32 character = 0;
    int virt = 0;
    int modifier = 0;
};

// Keeps what the dispatcher delivers in public fields, so a test can send an opcode through the C
// record and then compare what arrived here.
class TestEditor : public AEffEditor {
public:
    // ERect is filled in the order top, left, bottom, right, so this is 400 wide and 300 high.
    explicit TestEditor(AudioEffectX* effect) : AEffEditor(effect) { rect = {0, 0, 300, 400}; }
    bool getRect(ERect** out) override {
        *out = &rect;
        return true;
    }
    bool open(void* parent) override {
        // This class stores no window of its own: parent() reads it back through the base class,
        // so the base must be told first.
        AEffEditor::open(parent);
        return true;
    }
    void idle() override { ++idles; }
    bool onKeyDown(VstKeyCode& key) override {
        down = {key.character, key.virt, key.modifier};
        // Accepting F1 alone lets the test see both answers come back through the dispatcher, 1
        // for F1 and 0 for another key.
        return key.virt == VKEY_F1;
    }
    bool setKnobMode(int32 mode) override {
        knobMode = mode;
        return true;
    }
    void* parent() const { return systemWindow(); }

    ERect rect;
    int idles = 0;
    Keys down;
    // Starts at a value the test never sends, so reading 2 later proves the call arrived.
    int32 knobMode = -1;
};

class QuietEffect : public AudioEffectX {
public:
    explicit QuietEffect(audioMasterCallback host) : AudioEffectX(host, 1, 0) {}
    void processReplacing(float**, float** outputs, int32 frames) override {}
    void close() override { ++closed; }
    // Static because effClose deletes the object; a member counter could not be read afterwards.
    static int closed;
};
int QuietEffect::closed = 0;

AudioEffectX* makeQuiet(audioMasterCallback host) {
    return new QuietEffect(host);
}
AudioEffectX* makeNone(audioMasterCallback) {
    return nullptr;
}
// Stands for an effect whose constructor fails: the exception has to end inside pluginMain, which
// answers null.
AudioEffectX* makeThrow(audioMasterCallback) {
    throw std::runtime_error("no");
}

// Both casts are unchecked. They hold only while the record's object is an AudioEffectX and its
// editor was set to a TestEditor.
TestEditor* editorOf(AEffect* effect) {
    auto* self = static_cast<AudioEffectX*>(effect->object);
    return static_cast<TestEditor*>(self->getEditor());
}

}  // namespace

TEST(Vst2PluginMain, AnswersNullWhenItCannotCreate) {
    EXPECT_EQ(pluginMain(nullptr, &makeQuiet), nullptr);
    EXPECT_EQ(pluginMain(&plainHost, nullptr), nullptr);
    EXPECT_EQ(pluginMain(&plainHost, &makeNone), nullptr);
    EXPECT_EQ(pluginMain(&plainHost, &makeThrow), nullptr);
    // makeQuiet would succeed here, so a null answer can come only from the host reporting version
    // 0.
    hostVersion = 0;
    EXPECT_EQ(pluginMain(&plainHost, &makeQuiet), nullptr);
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this line and the later
    // tests get a working host.
    hostVersion = kVstVersion;
}

// The SDK's defaults, and effClose closes then frees the effect (ASan
// reports the effect if it is not freed).
TEST(Vst2PluginMain, CreatesARecordWithTheDefaultsAndCloseFreesIt) {
    AEffect* effect = pluginMain(&plainHost, &makeQuiet);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numInputs, 1);
    EXPECT_EQ(effect->numOutputs, 1);
    EXPECT_EQ(effect->uniqueID, fourCC('N', 'o', 'E', 'f'));
    EXPECT_EQ(effect->version, 1);
    EXPECT_EQ(effect->flags, 0);
    EXPECT_NE(effect->processReplacing, nullptr);
    EXPECT_EQ(effect->dispatcher(effect, effGetPlugCategory, 0, 0, nullptr, 0), kPlugCategUnknown);
    // The counter is shared by all QuietEffect objects, and other tests close some too, so it is
    // zeroed just before the call being measured.
    QuietEffect::closed = 0;
    // The record is gone after this call; what follows may read the static counter but not effect.
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(QuietEffect::closed, 1);
}

TEST(Vst2Editor, EditorOpcodesReachTheEditor) {
    AEffect* effect = pluginMain(&plainHost, &makeQuiet);
    ASSERT_NE(effect, nullptr);
    auto* self = static_cast<AudioEffectX*>(effect->object);
    // Ownership moves to the effect, so the test fetches a raw pointer back through editorOf.
    self->setEditor(std::make_unique<TestEditor>(self));
    EXPECT_TRUE(effect->flags & effFlagsHasEditor);
    TestEditor* editor = editorOf(effect);
    EXPECT_EQ(editor->getEffect(), self);

    ERect* rect = nullptr;
    EXPECT_EQ(effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 400);
    EXPECT_EQ(rect->bottom, 300);

    void* window = reinterpret_cast<void*>(std::uintptr_t(0x4400012));  // an X11 Window id
    EXPECT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, window, 0), 1);
    EXPECT_EQ(editor->parent(), window);
    EXPECT_TRUE(editor->isOpen());
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0);
    EXPECT_EQ(editor->idles, 1);

    // Key code rebuilt from index (character), value (virtual key) and opt
    // (modifiers).
    EXPECT_EQ(effect->dispatcher(effect, effEditKeyDown, 'g', VKEY_F1, nullptr,
                                 float(MODIFIER_SHIFT | MODIFIER_COMMAND)),
              1);
    EXPECT_EQ(editor->down.character, 'g');
    EXPECT_EQ(editor->down.virt, VKEY_F1);
    EXPECT_EQ(editor->down.modifier, MODIFIER_SHIFT | MODIFIER_COMMAND);
    EXPECT_EQ(effect->dispatcher(effect, effEditKeyDown, 'a', 0, nullptr, 0), 0);
    // A modifier mask that is no byte arrives as none.
    effect->dispatcher(effect, effEditKeyDown, 'b', VKEY_F2, nullptr, 1e9f);
    EXPECT_EQ(editor->down.modifier, 0);
    // The mode travels in the value argument; index stays 0.
    EXPECT_EQ(effect->dispatcher(effect, effSetEditKnobMode, 0, 2, nullptr, 0), 1);
    EXPECT_EQ(editor->knobMode, 2);

    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0);
    EXPECT_FALSE(editor->isOpen());

    // The editor pointer must not be used from here on, since the effect has given up the object
    // it owned.
    self->setEditor(nullptr);
    EXPECT_FALSE(effect->flags & effFlagsHasEditor);
    EXPECT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, window, 0), 0);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
}

TEST(Vst2SpeakerArrangement, HoldsMoreThanTheEightDeclaredSpeakers) {
    SpeakerArrangement arrangement;
    ASSERT_TRUE(arrangement.allocate(12, kSpeakerArr102));
    EXPECT_EQ(arrangement.numChannels(), 12);
    EXPECT_EQ(arrangement.type(), kSpeakerArr102);
    for (int32 i = 0; i < 12; ++i) {
        // Access goes through speaker() because the struct declares eight entries, and indexes 8
        // to 11 lie beyond that array.
        EXPECT_EQ(SpeakerArrangement::speaker(arrangement.get(), i)->type, kSpeakerUndefined);
        SpeakerArrangement::speaker(arrangement.get(), i)->azimuth = float(i);
    }
    SpeakerArrangement copy;
    ASSERT_TRUE(copy.match(arrangement.get()));
    EXPECT_EQ(copy.numChannels(), 12);
    // Index 11 is the last speaker and past the declared eight, so its azimuth shows that match
    // copied the whole tail.
    EXPECT_EQ(SpeakerArrangement::speaker(copy.get(), 11)->azimuth, 11.0f);
}

TEST(Vst2SpeakerArrangement, RefusesImpossibleCountsAndKeepsWhatItHad) {
    SpeakerArrangement arrangement;
    ASSERT_TRUE(arrangement.allocate(2, kSpeakerArrStereo));
    VstSpeakerArrangement* before = arrangement.get();
    EXPECT_FALSE(arrangement.allocate(-1, kSpeakerArrMono));
    EXPECT_FALSE(arrangement.allocate(SpeakerArrangement::kMaxChannels + 1, kSpeakerArrMono));
    VstSpeakerArrangement garbage{};
    // The count claims far more speakers than this struct holds, so match has to reject it before
    // reading them.
    garbage.numChannels = 100000;
    EXPECT_FALSE(arrangement.match(&garbage));
    EXPECT_FALSE(arrangement.match(nullptr));
    // The same pointer, not just equal contents, shows that a refused request neither frees nor
    // replaces the block.
    EXPECT_EQ(arrangement.get(), before);
    EXPECT_EQ(arrangement.numChannels(), 2);
    arrangement.release();
    EXPECT_EQ(arrangement.get(), nullptr);
    EXPECT_EQ(arrangement.numChannels(), 0);
}

TEST(Vst2Text, CopyStringBoundsAndKeepsCharactersWhole) {
    struct Case {
        const char* src;
        std::size_t capacity;
        const char* expected;
    };
    // Capacity counts the terminating zero. With "ab\xC3\xA9" and 4, three bytes remain for text:
    // a, b and the first half of é, so é is dropped whole and "ab" results. The literals with €
    // are split before b because b is a hex digit and would otherwise extend the \xAC escape.
    const Case cases[] = {
        {"Gain", 8, "Gain"},
        {"Gain", 5, "Gain"},              // exactly fits
        {"Gain", 4, "Gai"},               // one too long
        {"ab\xC3\xA9", 4, "ab"},          // é would be cut in half
        {"ab\xC3\xA9", 5, "ab\xC3\xA9"},  // é fits
        {"a\xE2\x82\xAC"
         "b",
         4, "a"},  // € (3 bytes) would be cut
        {"a\xE2\x82\xAC"
         "b",
         5, "a\xE2\x82\xAC"},
        {"\xC3\xA9", 2, ""},  // nothing whole fits
        {nullptr, 8, ""},
        {"x", 1, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        // The fill makes a stray write visible at out[capacity]; the largest capacity, 8, keeps
        // that index inside the 16 bytes.
        std::memset(out, '#', sizeof(out));
        copyString(out, c.capacity, c.src);
        EXPECT_STREQ(out, c.expected) << (c.src ? c.src : "(null)") << " in " << c.capacity;
        EXPECT_EQ(out[c.capacity], '#') << "wrote past the capacity";
    }
    EXPECT_EQ(copyString(nullptr, 8, "x"), 0u);
}

}  // namespace ZT_Vst2LayerTest
