/*
 * Checks KVXShareColumnWidths, which splits the width evenly unless a column needs more. Such a
 * column keeps its need and the rest is shared again; when the needs exceed the width, each column
 * gets its need.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Pendrel/Core/ColumnWidths.h"

namespace {

// With 300 and needs 95, 160, 40: 160 exceeds the 100 share, leaving 140 for two at 70; 95 then
// exceeds 70, leaving 45 for the last.
TEST(ColumnWidths, EqualSharesUnlessAColumnNeedsMore) {
    const struct {
        const char* what;
        int available;
        std::vector<int> needed;
        std::vector<int> widths;
    } cases[] = {
        {"every need fits a share", 300, {50, 50, 50}, {100, 100, 100}},
        {"a long title keeps its width", 300, {50, 160, 50}, {70, 160, 70}},
        {"a column that drops out makes another drop out", 300, {95, 160, 40}, {95, 160, 45}},
        {"needs above the width: each its need", 200, {90, 150, 60}, {90, 150, 60}},
        {"no room at all", 0, {10, 20}, {10, 20}},
        {"no columns", 300, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(KVXShareColumnWidths(c.available, c.needed), c.widths) << c.what;
}

} // namespace
