#include "Runtime/ParticleSystem/Geometry/ParticleRecordSort.h"

#include <utility>

namespace
{
constexpr size_t kInsertionSortLimit = 31;

void Swap(ParticleSortRecord& a, ParticleSortRecord& b)
{
    std::swap(a, b);
}

// Three compare-and-swaps; the median ends at q.
void MedianOfThree(ParticleSortRecord* p, ParticleSortRecord* q, ParticleSortRecord* r)
{
    if (p->key < q->key)
        Swap(*p, *q);
    if (q->key < r->key)
        Swap(*q, *r);
    if (p->key < q->key)
        Swap(*p, *q);
}

// Left to right; a record moves left past strictly smaller keys only.
void InsertionSort(ParticleSortRecord* first, ParticleSortRecord* end)
{
    for (ParticleSortRecord* i = first + 1; i < end; ++i)
    {
        const ParticleSortRecord value = *i;
        ParticleSortRecord* j = i;
        while (j > first && (j - 1)->key < value.key)
        {
            *j = *(j - 1);
            --j;
        }
        *j = value;
    }
}

// Partitions against the pivot at `last`; returns where the pivot ends.
ParticleSortRecord* Partition(ParticleSortRecord* first, ParticleSortRecord* last)
{
    const uint64_t k = last->key;
    ParticleSortRecord* i = first;
    ParticleSortRecord* j = last - 1;
    for (;;)
    {
        while (i < last && i->key > k)
            ++i;
        while (j > first && k > j->key)
            --j;
        if (i >= j)
            break;
        Swap(*i, *j);
        ++i;
        --j;
    }
    Swap(*i, *last);
    return i;
}
} // namespace

void MoveMedianPivotToLast(ParticleSortRecord* first, ParticleSortRecord* last, size_t count)
{
    ParticleSortRecord* mid = first + count / 2;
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
    Swap(*mid, *last);
}

// A min-heap on the key: the smaller child is taken, the left one on a tie.
void SiftDownParticleRecord(ParticleSortRecord* first, size_t start, size_t count)
{
    size_t parent = start;
    for (;;)
    {
        size_t child = 2 * parent + 1;
        if (child >= count)
            return;
        if (child + 1 < count && first[child + 1].key < first[child].key)
            ++child;
        if (!(first[child].key < first[parent].key))
            return;
        Swap(first[parent], first[child]);
        parent = child;
    }
}

void MakeParticleRecordHeap(ParticleSortRecord* first, size_t count)
{
    if (count < 2)
        return;
    for (size_t parent = (count - 2) / 2 + 1; parent-- > 0;)
        SiftDownParticleRecord(first, parent, count);
}

void SortParticleRecordHeap(ParticleSortRecord* first, size_t count)
{
    for (size_t n = count; n > 1; --n)
    {
        Swap(first[0], first[n - 1]);
        SiftDownParticleRecord(first, 0, n - 1);
    }
}

void SortParticleRecords(ParticleSortRecord* first, ParticleSortRecord* end, size_t budget)
{
    while (static_cast<size_t>(end - first) > kInsertionSortLimit && budget >= 1)
    {
        const size_t count = static_cast<size_t>(end - first);
        MoveMedianPivotToLast(first, end - 1, count - 1);
        ParticleSortRecord* pivot = Partition(first, end - 1);
        budget = budget / 2 + budget / 4;
        const size_t left = static_cast<size_t>(pivot - first);
        const size_t right = static_cast<size_t>(end - (pivot + 1));
        if (left < right)
        {
            SortParticleRecords(first, pivot, left);
            first = pivot + 1;
        }
        else
        {
            SortParticleRecords(pivot + 1, end, right);
            end = pivot;
        }
    }
    const size_t count = static_cast<size_t>(end - first);
    if (count > kInsertionSortLimit)
    {
        MakeParticleRecordHeap(first, count);
        SortParticleRecordHeap(first, count);
    }
    else if (count >= 2)
    {
        InsertionSort(first, end);
    }
}
