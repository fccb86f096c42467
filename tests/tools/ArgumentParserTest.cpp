// The tools' command line reader: switches, options with a value (the next
// argument, whatever it looks like, but not an empty one), handlers that
// refuse a value, help anywhere, and the one-line reasons for what is not
// understood.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/Render/ZT_ArgumentParser.h"

TEST(ArgumentParser, ReadsOptionsAndNamesWhatItDoesNotUnderstand) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
        const char* name;   // the value of --name afterwards
        bool flag, help;
        int count;
    };
    const Case cases[] = {
        {{}, "", "", false, false, 0},
        {{"--name", "x", "-s", "--count", "3"}, "", "x", true, false, 3},
        // Every name of an option; the last value wins.
        {{"-n", "x", "--name", "y"}, "", "y", false, false, 0},
        // The next argument is the value even when it looks like an option.
        {{"--name", "-s"}, "", "-s", false, false, 0},
        {{"--name"}, "--name needs a value", "", false, false, 0},
        // An empty value is no name: it once stood for the option not given.
        {{"--name", ""}, "--name needs a value, not an empty text", "", false, false, 0},
        {{"-s", "-n", ""}, "-n needs a value, not an empty text", "", true, false, 0},
        {{"-s", "--count"}, "--count needs a value", "", true, false, 0},
        {{"--bogus", "-s"}, "unknown option --bogus", "", false, false, 0},
        {{"--name=x"}, "unknown option --name=x", "", false, false, 0},
        {{"file.txt"}, "unexpected argument file.txt", "", false, false, 0},
        {{"-"}, "unexpected argument -", "", false, false, 0},
        {{"--count", "many"}, "--count takes a number, not many", "", false, false, 0},
        // Nor for an option whose handler takes every text (--open of the
        // screenshot tool looked for a control without a name, status 1).
        {{"--open", ""}, "--open needs a value, not an empty text", "", false, false, 0},
        {{"--count", ""}, "--count needs a value, not an empty text", "", false, false, 0},
        // Help anywhere, even where a value stands, and nothing else is read.
        {{"--bogus", "-h"}, "", "", false, true, 0},
        {{"-s", "--name", "--help"}, "", "", false, true, 0},
    };
    for (const Case& c : cases) {
        std::string name, error;
        bool flag = false, help = false;
        int count = 0;
        ZT_Render::ArgumentParser parser;
        parser.value({"-n", "--name"}, name)
            .flag({"-s"}, flag)
            .value({"--count"},
                   [&count](const std::string& v, std::string& why) {
                       if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) {
                           why = "--count takes a number, not " + v;
                           return false;
                       }
                       count = std::stoi(v);
                       return true;
                   })
            .value({"--open"}, [](const std::string&, std::string&) { return true; });
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(parser.parse(c.args, help, error), c.error[0] == 0) << shown;
        EXPECT_EQ(error, c.error) << shown;
        if (c.error[0] != 0) continue;
        EXPECT_EQ(name, c.name) << shown;
        EXPECT_EQ(flag, c.flag) << shown;
        EXPECT_EQ(help, c.help) << shown;
        EXPECT_EQ(count, c.count) << shown;
    }
}
