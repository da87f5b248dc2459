#pragma once

#include <cstddef>

// Less function of SortPointers: whether a goes before b (bit 0 of the result).
using SortPointersLess = bool (*)(const void* a, const void* b);

// Sorts the pointers in [first, last) so that less(later, earlier) never
// holds; not stable. An introspective sort: while more than 31 elements are
// left and the budget is at least 1, partition around a median (of three, or
// of three medians above 65 elements) and recurse on the smaller side with
// its own size as budget, the budget of the larger side becoming
// budget / 2 + budget / 4; more than 31 left with the budget spent: heap sort;
// otherwise insertion sort. Callers pass budget = last - first.
void SortPointers(void** first, void** last, ptrdiff_t budget, SortPointersLess less);
