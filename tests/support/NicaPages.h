// The controller pages an outside reader (python3-msgpack, through
// tests/ZT_Files/data/preset_container_oracle.py) found in an NKS file's
// "NICA" map, against the engine's layout they were made from: a page of
// eight slots per layout page, each place's published number and name in
// its slot, the section's name on its first slot only, and the rest of the
// page "unassigned".
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

#include "ZentrixFrame/ZT_ControllerLayout.h"

namespace ZT_Test {

inline void expectNicaPages(const nlohmann::json& nica,
                            const std::vector<ZT_ControllerLayoutPage>& layout) {
    ASSERT_TRUE(nica.contains("ni8")) << nica.dump();
    const nlohmann::json& pages = nica["ni8"];
    ASSERT_EQ(pages.size(), layout.size());
    for (size_t p = 0; p < layout.size(); ++p) {
        ASSERT_EQ(pages[p].size(), 8u) << layout[p].name;
        size_t j = 0;
        for (const ZT_ControllerLayoutPageSection& section : layout[p].sections) {
            for (size_t k = 0; k < section.parameters.size(); ++k, ++j) {
                const nlohmann::json& slot = pages[p][j];
                SCOPED_TRACE(layout[p].name + " slot " + std::to_string(j));
                EXPECT_EQ(slot.value("id", int64_t(-1)), section.parameters[k].value);
                EXPECT_EQ(slot.value("name", ""), section.parameters[k].name);
                if (k == 0) {
                    EXPECT_EQ(slot.value("section", ""), section.name);
                } else {
                    EXPECT_FALSE(slot.contains("section"));
                }
            }
        }
        for (; j < 8; ++j) EXPECT_EQ(pages[p][j].value("name", ""), "unassigned") << layout[p].name;
    }
}

}  // namespace ZT_Test
