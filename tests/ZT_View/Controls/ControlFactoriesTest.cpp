// The control-type registry's built-in rows and the controls' factories
// name the same types: every factory finds its row, and every row gets a
// factory, but for the graphic filters, which are no controls yet
// (ZT_View/Graphics/ZT_View_GraphicFilter.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZT_View/ControlBase/ZT_ControlTypeInfo.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"

#include <set>
#include <string>

TEST(ControlFactories, EveryBuiltInTypeHasItsFactory) {
    EXPECT_THAT(ZT_ControlFactories::provideControlFactories(), testing::IsEmpty());
    const std::set<std::string> noControlsYet = {"StandardFilter", "Shadow", "PNoise",
                                                 "BumpFilter"};
    for (int32_t i = 0; i < ZT_View_ControlsRegistrar::kNumBuiltInTypes; ++i) {
        const ZT_ControlTypeInfo* row = ZT_View_ControlsRegistrar::builtInRow(i);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->factory != nullptr, noControlsYet.count(row->name) == 0) << row->name;
    }
}
