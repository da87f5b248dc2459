#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

// A particle and its sort key. Callers pack a 32-bit group into the high
// half and the bits of a non-negative float into the low half, so that the
// unsigned order is by group, then by the float.
struct ParticleSortRecord
{
    uint32_t index;
    uint64_t key;
};

// Sorts [first, end) in place, largest key first: quicksort with a median
// pivot above 31 records, heap sort once `budget` runs out, insertion sort
// (stable) for the rest. Callers pass the record count as the budget.
void SortParticleRecords(ParticleSortRecord* first, ParticleSortRecord* end, size_t budget);

// The steps of the sort, open for tests. `count` is the record count - 1.
void MoveMedianPivotToLast(ParticleSortRecord* first, ParticleSortRecord* last, size_t count);
void MakeParticleRecordHeap(ParticleSortRecord* first, size_t count);
void SiftDownParticleRecord(ParticleSortRecord* first, size_t start, size_t count);
void SortParticleRecordHeap(ParticleSortRecord* first, size_t count);

// The record sort over any record type: `Before()(a, b)` tells whether a is
// ordered strictly before b. SortParticleRecords is this with the larger
// 64-bit key first; the renderer's per-camera pairs sort with it too.
template <class Record, class Before> struct ParticleRecordSorter
{
    static constexpr size_t kInsertionSortLimit = 31;

    // Three compare-and-swaps; the median ends at q.
    static void MedianOfThree(Record* p, Record* q, Record* r)
    {
        if (Before()(*q, *p))
            std::swap(*p, *q);
        if (Before()(*r, *q))
            std::swap(*q, *r);
        if (Before()(*q, *p))
            std::swap(*p, *q);
    }

    // `count` is the record count - 1: a median of three, or of three
    // medians above 64.
    static void MoveMedianPivotToLast(Record* first, Record* last, size_t count)
    {
        Record* mid = first + count / 2;
        if (count > 64)
        {
            const size_t step = count / 8;
            MedianOfThree(first, first + step, first + 2 * step);
            MedianOfThree(mid - step, mid, mid + step);
            MedianOfThree(last - 2 * step, last - step, last);
            MedianOfThree(first + step, mid, last - step);
        }
        else
        {
            MedianOfThree(first, mid, last);
        }
        std::swap(*mid, *last);
    }

    // The heap's root is the record ordered last; on a tie the left child
    // is taken.
    static void SiftDown(Record* first, size_t parent, size_t count)
    {
        for (;;)
        {
            size_t child = 2 * parent + 1;
            if (child >= count)
                return;
            if (child + 1 < count && Before()(first[child], first[child + 1]))
                ++child;
            if (!Before()(first[parent], first[child]))
                return;
            std::swap(first[parent], first[child]);
            parent = child;
        }
    }

    static void MakeHeap(Record* first, size_t count)
    {
        if (count < 2)
            return;
        for (size_t parent = (count - 2) / 2 + 1; parent-- > 0;)
            SiftDown(first, parent, count);
    }

    static void SortHeap(Record* first, size_t count)
    {
        for (size_t n = count; n > 1; --n)
        {
            std::swap(first[0], first[n - 1]);
            SiftDown(first, 0, n - 1);
        }
    }

    // Partitions against the pivot at `last`; returns where the pivot ends.
    static Record* Partition(Record* first, Record* last)
    {
        const Record pivot = *last;
        Record* i = first;
        Record* j = last - 1;
        for (;;)
        {
            while (i < last && Before()(*i, pivot))
                ++i;
            while (j > first && Before()(pivot, *j))
                --j;
            if (i >= j)
                break;
            std::swap(*i, *j);
            ++i;
            --j;
        }
        std::swap(*i, *last);
        return i;
    }

    // Left to right; a record moves left only past records it goes before.
    static void InsertionSort(Record* first, Record* end)
    {
        for (Record* i = first + 1; i < end; ++i)
        {
            const Record value = *i;
            Record* j = i;
            while (j > first && Before()(value, *(j - 1)))
            {
                *j = *(j - 1);
                --j;
            }
            *j = value;
        }
    }

    static void Sort(Record* first, Record* end, size_t budget)
    {
        while (static_cast<size_t>(end - first) > kInsertionSortLimit && budget >= 1)
        {
            const size_t count = static_cast<size_t>(end - first);
            MoveMedianPivotToLast(first, end - 1, count - 1);
            Record* pivot = Partition(first, end - 1);
            budget = budget / 2 + budget / 4;
            const size_t left = static_cast<size_t>(pivot - first);
            const size_t right = static_cast<size_t>(end - (pivot + 1));
            if (left < right)
            {
                Sort(first, pivot, left);
                first = pivot + 1;
            }
            else
            {
                Sort(pivot + 1, end, right);
                end = pivot;
            }
        }
        const size_t count = static_cast<size_t>(end - first);
        if (count > kInsertionSortLimit)
        {
            MakeHeap(first, count);
            SortHeap(first, count);
        }
        else if (count >= 2)
        {
            InsertionSort(first, end);
        }
    }
};
