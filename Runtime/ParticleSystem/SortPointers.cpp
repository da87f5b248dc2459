/*
 * Sorts an array of pointers in place, calling the caller's less function on the pointers and
 * moving nothing but the pointers. Sort drives the work: each round Partition puts one pivot in
 * its final place, recursion takes one side and the loop goes on with the other. What the loop
 * leaves goes to HeapSort or InsertionSort.
 */
#include "Runtime/ParticleSystem/SortPointers.h"

#include <utility>

namespace
{
// Partition therefore gets at least 32 elements, so its last index and the one before it always
// exist.
constexpr ptrdiff_t kInsertionSortLimit = 31;

bool Less(SortPointersLess less, void* a, void* b)
{
    return less(a, b);
}

// Index of the median of the three elements.
ptrdiff_t MedianOfThree(void** base, ptrdiff_t a, ptrdiff_t b, ptrdiff_t c, SortPointersLess less)
{
    if (Less(less, base[a], base[b]))
    {
        if (Less(less, base[b], base[c]))
            return b;
        return Less(less, base[a], base[c]) ? c : a;
    }
    if (Less(less, base[a], base[c]))
        return a;
    return Less(less, base[b], base[c]) ? c : b;
}

ptrdiff_t ChoosePivot(void** base, ptrdiff_t n, SortPointersLess less)
{
    const ptrdiff_t c = n - 1;
    const ptrdiff_t middle = c / 2;
    if (c > 64)
    {
        // With 66 elements c is 65 and step is 8: the triples are (0, 8, 16), (24, 32, 40) and
        // (49, 57, 65).
        const ptrdiff_t step = c / 8;
        const ptrdiff_t m0 = MedianOfThree(base, 0, step, 2 * step, less);
        const ptrdiff_t m1 = MedianOfThree(base, middle - step, middle, middle + step, less);
        const ptrdiff_t m2 = MedianOfThree(base, c - 2 * step, c - step, c, less);
        return MedianOfThree(base, m0, m1, m2, less);
    }
    return MedianOfThree(base, 0, middle, c, less);
}

// Hoare partition against the pivot in the last position; answers where the
// pivot ends.
ptrdiff_t Partition(void** base, ptrdiff_t n, SortPointersLess less)
{
    std::swap(base[ChoosePivot(base, n, less)], base[n - 1]);
    void* pivot = base[n - 1];
    ptrdiff_t i = 0;
    ptrdiff_t j = n - 2;
    for (;;)
    {
        // Both scans also stop at elements equal to the pivot, so runs of duplicates are swapped
        // across and the split stays near the middle.
        while (i <= j && Less(less, base[i], pivot))
            ++i;
        while (j >= i && Less(less, pivot, base[j]))
            --j;
        if (i >= j)
            break;
        std::swap(base[i], base[j]);
        ++i;
        --j;
    }
    // Here base[i] is not less than the pivot, or i is already the pivot's slot, so it may move to
    // the end.
    std::swap(base[i], base[n - 1]);
    return i;
}

// Expects both subtrees of root to be heaps already, with the largest element on top.
void SiftDown(void** base, ptrdiff_t root, ptrdiff_t n, SortPointersLess less)
{
    for (;;)
    {
        ptrdiff_t child = 2 * root + 1;
        if (child >= n)
            return;
        if (child + 1 < n && Less(less, base[child], base[child + 1]))
            ++child;
        if (!Less(less, base[root], base[child]))
            return;
        std::swap(base[root], base[child]);
        root = child;
    }
}

void HeapSort(void** base, ptrdiff_t n, SortPointersLess less)
{
    for (ptrdiff_t i = n / 2 - 1; i >= 0; --i)
        SiftDown(base, i, n, less);
    for (ptrdiff_t end = n - 1; end > 0; --end)
    {
        std::swap(base[0], base[end]);
        SiftDown(base, 0, end, less);
    }
}

void InsertionSort(void** base, ptrdiff_t n, SortPointersLess less)
{
    for (ptrdiff_t i = 1; i < n; ++i)
    {
        void* value = base[i];
        ptrdiff_t j = i;
        while (j > 0 && Less(less, value, base[j - 1]))
        {
            base[j] = base[j - 1];
            --j;
        }
        base[j] = value;
    }
}

void Sort(void** first, void** last, ptrdiff_t budget, SortPointersLess less)
{
    while (last - first > kInsertionSortLimit && budget >= 1)
    {
        const ptrdiff_t n = last - first;
        const ptrdiff_t split = Partition(first, n, less);
        // The budget shrinks by about a quarter per round, 100 to 75, and reaches 0 from 1, which
        // ends the loop even when the splits are bad.
        budget = budget / 2 + budget / 4;
        void** pivot = first + split;
        // The pivot sits in its final place; the smaller side recurses.
        if (split < n - 1 - split)
        {
            Sort(first, pivot, split, less);
            first = pivot + 1;
        }
        else
        {
            Sort(pivot + 1, last, n - 1 - split, less);
            last = pivot;
        }
    }
    // The loop has moved first or last, so the size is taken again.
    const ptrdiff_t n = last - first;
    if (n > kInsertionSortLimit)
        HeapSort(first, n, less);
    else if (n >= 2)
        InsertionSort(first, n, less);
}
} // namespace

void SortPointers(void** first, void** last, ptrdiff_t budget, SortPointersLess less)
{
    Sort(first, last, budget, less);
}
