#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

#include "Runtime/Jobs/JobLane.h"

// A lane's ring spreads consecutive positions over its lines of eight cells:
// every cell is used once a turn, and any run of as many positions as the
// ring has lines touches each line once, so the line a push writes is never
// the one a taker has just read the previous entry from.
TEST(JobLane, ConsecutivePositionsFallInDifferentLinesAndEveryCellIsUsedOnceATurn)
{
    for (const size_t cells : {size_t{8}, size_t{16}, size_t{256}, size_t{4096}})
    {
        const size_t mask = cells - 1;
        const size_t lines = cells / 8;
        unsigned lineShift = 0;
        while ((size_t{1} << lineShift) < lines)
            ++lineShift;
        // Two turns, from a start that is not a multiple of the ring's size.
        const size_t start = 3 * cells + 5;
        std::vector<int> uses(cells, 0);
        int sameLineNeighbours = 0;
        int lineRepeatsInARun = 0;
        for (size_t position = start; position < start + 2 * cells; ++position)
        {
            const size_t slot = JobLane::CellSlot(position, mask, lineShift);
            ASSERT_LT(slot, cells) << cells;
            ++uses[slot];
            if (lines > 1 && slot / 8 == JobLane::CellSlot(position + 1, mask, lineShift) / 8)
                ++sameLineNeighbours;
            std::set<size_t> runLines;
            for (size_t next = position; next < position + lines; ++next)
                runLines.insert(JobLane::CellSlot(next, mask, lineShift) / 8);
            lineRepeatsInARun += static_cast<int>(lines - runLines.size());
        }
        for (size_t slot = 0; slot < cells; ++slot)
            EXPECT_EQ(2, uses[slot]) << cells << " cells, slot " << slot;
        EXPECT_EQ(0, sameLineNeighbours) << cells;
        EXPECT_EQ(0, lineRepeatsInARun) << cells;
        // The same position a turn later is the same cell.
        EXPECT_EQ(JobLane::CellSlot(start, mask, lineShift), JobLane::CellSlot(start + cells, mask, lineShift)) << cells;
    }
}
