#include "Pendrel/Core/ColumnWidths.h"

#include <algorithm>
#include <cstddef>

std::vector<int> KVXShareColumnWidths(int available, const std::vector<int>& needed) {
    const size_t count = needed.size();
    std::vector<bool> keepsNeed(count, false);
    // A column whose need is above the share of the columns still sharing
    // keeps its need; that leaves less to share, so the rest is looked at
    // again until no more columns drop out.
    int share = 0;
    for (bool changed = true; changed;) {
        changed = false;
        int rest = available;
        int sharing = 0;
        for (size_t i = 0; i < count; ++i) {
            if (keepsNeed[i]) rest -= needed[i];
            else ++sharing;
        }
        share = sharing > 0 ? std::max(0, rest) / sharing : 0;
        for (size_t i = 0; i < count; ++i) {
            if (keepsNeed[i] || needed[i] <= share) continue;
            keepsNeed[i] = true;
            changed = true;
        }
    }
    std::vector<int> widths(count);
    for (size_t i = 0; i < count; ++i) widths[i] = keepsNeed[i] ? needed[i] : std::max(share, needed[i]);
    return widths;
}
