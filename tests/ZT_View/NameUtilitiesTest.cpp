// The name utilities of the editor's small native services: the order
// names sort in, the type-to-select match, and the overwrite question.
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_View/ZT_NameUtilities.h"
#include "ZentrixFrame/Files/ZT_FinderOrder.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/X11ViewRig.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

TEST(NameUtilities, CompareLocalizedNumbersFirstCaseNeverEqual) {
    EXPECT_EQ(compareLocalized("Bank 2", "Bank 10"), -1);
    EXPECT_EQ(compareLocalized("Bank 10", "Bank 2"), 1);
    EXPECT_EQ(compareLocalized("bass", "Bass") == 0, false);
    EXPECT_EQ(compareLocalized("bass", "Bass"), -compareLocalized("Bass", "bass"));
    EXPECT_EQ(compareLocalized("Pad", "Pad"), 0);
    EXPECT_EQ(compareLocalized("\xC3\xA9tude", "Etude 2"), -1);  // accents after case folding
}

TEST(NameUtilities, AbbreviationMatchWithCaseFolding) {
    const std::vector<ZT_ValueString> names = {
        {1, "Bass"}, {2, "Brass"}, {3, "Bells"}, {4, "\xC3\x89tude"}, {5, "Saw"}};
    auto pick = [&](const char* typed) -> int32_t {
        const ZT_ValueString* found =
            findBestAbbreviationMatch(names.data(), names.data() + names.size(), typed);
        return found != nullptr ? found->value : 0;
    };
    EXPECT_EQ(pick("bs"), 1);  // Bass 2, Brass 3, Bells 4
    EXPECT_EQ(pick("BR"), 2);
    EXPECT_EQ(pick("b"), 1);  // one letter: the first
    EXPECT_EQ(pick("x"), 0);
    EXPECT_EQ(pick("\xC3\xA9t"), 4);  // é matches É
    EXPECT_EQ(pick("sz"), 0);         // the letters must all follow
    EXPECT_EQ(pick(""), 0);
}

// Answers each alert with the next title of a list.
struct NameUtilitiesScript : ZT_Alert::Presenter {
    std::deque<std::string> answers;
    std::vector<std::string> buttonsSeen;
    std::string run(const std::string&, const std::string&, const std::vector<std::string>& buttons,
                    int) override {
        buttonsSeen = buttons;
        std::string a = answers.empty() ? std::string() : answers.front();
        if (!answers.empty()) answers.pop_front();
        return a;
    }
};

TEST(NameUtilities, OverwriteQuestionAnswers) {
    ZT_Test::LogCapture log;
    auto script = std::make_shared<NameUtilitiesScript>();
    script->answers = {"Cancel", "Overwrite", "Backup and Save", ""};
    auto previous = ZT_Alert::setPresenter(script);
    ZT_Test::X11ViewRig rig;
    rig.open({}, false);
    EXPECT_EQ(rig.viewMan->askOverwritePreset(), 0);
    EXPECT_EQ(script->buttonsSeen,
              (std::vector<std::string>{"Overwrite", "Cancel", "Backup and Save"}));
    EXPECT_EQ(rig.viewMan->askOverwritePreset(), 2);
    EXPECT_EQ(rig.viewMan->askOverwritePreset(), 1);
    EXPECT_EQ(rig.viewMan->askOverwritePreset(), 0);
    ZT_Alert::setPresenter(previous);
}

}  // namespace
