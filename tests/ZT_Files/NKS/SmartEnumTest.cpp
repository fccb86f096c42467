/*
 * These tests pin down how SmartEnum objects fill and search their value lists. A look-up on an
 * object runs its populate() the first time, which registers the values by address, and later
 * look-ups reuse that list. Colour and Once count those fills, while the NKS_Key tests check the
 * real key sets for content, order and exact name matching.
 */
#include <gtest/gtest.h>

#include "ZT_Files/NKS/MsgPackKeyDefinitions.h"

#include <thread>

namespace {

// A type of three values that counts how often its list is filled.
class Colour : public SmartEnum {
public:
    using SmartEnum::SmartEnum;
    void populate() override;
    // Shared by the three colours, so it counts fills across all of them; the tests compare
    // differences from a starting value.
    static int populateCalls;
};
int Colour::populateCalls = 0;
Colour red("red"), green("green"), blue("blue");
void Colour::populate() {
    ++populateCalls;
    registerValue(&red);
    registerValue(&green);
    registerValue(&blue);
}

// Keeps the list's order, so comparing the result checks the order as well as the content.
std::vector<std::string> names(const std::vector<SmartEnum*>& values) {
    std::vector<std::string> out;
    for (SmartEnum* v : values) out.push_back(v->getName());
    return out;
}

}  // namespace

TEST(SmartEnum, FillsItsOwnListOnceOnFirstLookUp) {
    // Each object keeps its own list: asking green fills green's, not red's.
    const int before = Colour::populateCalls;
    EXPECT_EQ(green.findByName("blue"), &blue);
    EXPECT_EQ(green.findByName("red"), &red);
    // Two look-ups on green cost one fill; blue's first look-up below adds the second.
    EXPECT_EQ(Colour::populateCalls, before + 1);
    EXPECT_EQ(green.getValues().size(), 3u);
    EXPECT_EQ(blue.findByName("green"), &green);
    EXPECT_EQ(Colour::populateCalls, before + 2);
}

TEST(SmartEnum, KeySetsHoldTheirKeysInWritingOrder) {
    EXPECT_EQ(names(NKS_Key::SoundInfo::modes.keys()),
              (std::vector<std::string>{"author", "name", "comment", "vendor", "deviceType", "UUID",
                                        "uuid", "bankchain", "types", "modes"}));
    EXPECT_EQ(names(NKS_Key::ParameterAssignment::vflag.keys()),
              (std::vector<std::string>{"id", "name", "section", "autoname", "vflag"}));
    EXPECT_EQ(names(NKS_Key::ControllerAssignment::ni8.keys()), (std::vector<std::string>{"ni8"}));
    EXPECT_EQ(names(NKS_Key::PluginInfo::vstMagic.keys()), (std::vector<std::string>{"VST.magic"}));
    // A second look-up registers nothing again.
    NKS_Key::SoundInfo::modes.findByName("name");
    // Still the ten names listed above; a repeated fill would append to them.
    EXPECT_EQ(NKS_Key::SoundInfo::modes.keys().size(), 10u);
}

TEST(SmartEnum, NamesAreExactAndCaseSensitive) {
    auto& soundInfo = NKS_Key::SoundInfo::author;
    EXPECT_EQ(soundInfo.findKey("name"), &NKS_Key::SoundInfo::name);
    EXPECT_EQ(soundInfo.findKey("Name"), nullptr);
    EXPECT_EQ(soundInfo.findKey("UUID"), &NKS_Key::SoundInfo::UUID);
    EXPECT_EQ(soundInfo.findKey("uuid"), &NKS_Key::SoundInfo::uuid);
    EXPECT_EQ(soundInfo.findKey(""), nullptr);
    EXPECT_EQ(soundInfo.findKey("nam"), nullptr);
    // The explicit length 5 keeps the trailing NUL in the string, so a comparison that stopped at
    // NUL would wrongly match "name".
    EXPECT_EQ(soundInfo.findKey(std::string("name\0", 5)), nullptr);
    // "name" of a controller slot is another definition.
    EXPECT_EQ(NKS_Key::ParameterAssignment::id.findKey("name"),
              &NKS_Key::ParameterAssignment::name);
    EXPECT_EQ(NKS_Key::PluginInfo::vstMagic.findKey(""), nullptr);
}

TEST(SmartEnum, FirstLookUpsFromManyThreadsFillTheListOnce) {
    // Two host threads may read their first NKS file at the same moment.
    static int calls = 0;
    class Once : public SmartEnum {
    public:
        using SmartEnum::SmartEnum;
        void populate() override {
            ++calls;
            // Repeats are kept, so one fill gives exactly 100 entries, and the loop lengthens the
            // time in which threads can overlap.
            for (int i = 0; i < 100; ++i) registerValue(this);
        }
    };
    Once once("once");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back([&] { once.findByName("once"); });
    // Joining first makes the plain int safe to read and keeps once alive while threads use it.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(once.getValues().size(), 100u);
}
