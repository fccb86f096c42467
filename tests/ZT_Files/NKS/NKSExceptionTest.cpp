#include <gtest/gtest.h>

#include "ZT_Files/NKS/ZT_Exception.h"

#include <functional>

TEST(NKSException, WhatReturnsTheMessageExactly) {
    EXPECT_STREQ(FormatException("Not a NKS file").what(), "Not a NKS file");
    // The two trailing newlines are part of the text.
    EXPECT_STREQ(
        ValueNotSetException(
            formatMessage("Error! doValidateState missing required property \"%s\"\n\n", "name"))
            .what(),
        "Error! doValidateState missing required property \"name\"\n\n");
}

TEST(NKSException, EveryClassIsCaughtAsTheBaseAndAsStdException) {
    const std::vector<std::function<void()>> throwers = {
        [] { throw ValueNotSetException("a"); },
        [] { throw ValueTypeException("b"); },
        [] { throw NotStandardConformException("c"); },
        [] { throw IndexOutOfBoundsException("d"); },
        [] { throw NullPointerException("e"); },
        [] { throw FormatException("f"); },
    };
    for (size_t i = 0; i < throwers.size(); ++i) {
        const std::string expected(1, static_cast<char>('a' + i));
        try {
            throwers[i]();
            ADD_FAILURE() << "no exception from thrower " << i;
        } catch (const ZT_Exception& e) {
            EXPECT_EQ(e.what(), expected);
        }
        EXPECT_THROW(throwers[i](), std::exception);
    }
}

TEST(NKSException, FormatMessageGrowsPastItsFirstGuess) {
    // A 10-character format whose result (200 characters) does not fit the
    // first buffer of 2 x 10 + 50: the whole text must still come back.
    const std::string longKey(192, 'k');
    const std::string text = formatMessage("key \"%s\"  ", longKey.c_str());
    ASSERT_EQ(text.size(), 200u);
    EXPECT_EQ(text, "key \"" + longKey + "\"  ");
    EXPECT_EQ(formatMessage("Error: index %d out of bounds, only %d pages exist", 3, 2),
              "Error: index 3 out of bounds, only 2 pages exist");
    EXPECT_EQ(formatMessage("%s", ""), "");
}
