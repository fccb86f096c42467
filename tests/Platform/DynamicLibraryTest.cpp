// The dlopen wrapper on a library every Debian system has (libm), and on
// names that cannot load.
#include "Platform/ZT_DynamicLibrary.h"

#include <gtest/gtest.h>

#include <utility>

using ZT_Platform::DynamicLibrary;

TEST(DynamicLibrary, ResolvesFunctionsAndReportsMissingOnes) {
    // A bare name goes through the dynamic linker's search.
    DynamicLibrary libm = DynamicLibrary::open("libm.so.6");
    ASSERT_TRUE(libm.isLoaded()) << libm.error();
    const auto cosine = libm.function<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(libm.symbol("no_such_symbol_here"), nullptr);
    EXPECT_NE(libm.error().find("no_such_symbol_here"), std::string::npos) << libm.error();

    // Moving hands the handle over; the moved-from object is empty.
    DynamicLibrary moved = std::move(libm);
    EXPECT_TRUE(moved.isLoaded());
    EXPECT_FALSE(libm.isLoaded());
    EXPECT_EQ(libm.symbol("cos"), nullptr);
}

TEST(DynamicLibrary, NamesThatCannotLoadGiveAnEmptyHandle) {
    for (const char* name :
         {"/nonexistent/libMTS.so", "libNoSuchLibrary.so", "", "/etc/hostname"}) {
        DynamicLibrary library = DynamicLibrary::open(name);
        EXPECT_FALSE(library.isLoaded()) << name;
        EXPECT_FALSE(library.error().empty()) << name;
        EXPECT_EQ(library.symbol("cos"), nullptr) << name;
    }
    EXPECT_FALSE(DynamicLibrary::open(nullptr).isLoaded());
}
