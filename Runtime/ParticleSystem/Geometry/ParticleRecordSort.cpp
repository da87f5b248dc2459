/*
 * Binds the generic record sorter to particle records, largest key first, and exposes its steps as
 * plain functions that forward to the template and keep no state.
 */
#include "Runtime/ParticleSystem/Geometry/ParticleRecordSort.h"

namespace
{
struct LargerRecordKey
{
    // Strict, so equal keys go before neither: with >= the insertion sort would move ties past
    // each other and lose their order.
    bool operator()(const ParticleSortRecord& a, const ParticleSortRecord& b) const { return a.key > b.key; }
};

using RecordSorter = ParticleRecordSorter<ParticleSortRecord, LargerRecordKey>;
} // namespace

void MoveMedianPivotToLast(ParticleSortRecord* first, ParticleSortRecord* last, size_t count)
{
    RecordSorter::MoveMedianPivotToLast(first, last, count);
}

// A min-heap on the key: the smaller child is taken, the left one on a tie.
void SiftDownParticleRecord(ParticleSortRecord* first, size_t start, size_t count)
{
    RecordSorter::SiftDown(first, start, count);
}

void MakeParticleRecordHeap(ParticleSortRecord* first, size_t count)
{
    RecordSorter::MakeHeap(first, count);
}

// Expects the heap that MakeParticleRecordHeap builds.
void SortParticleRecordHeap(ParticleSortRecord* first, size_t count)
{
    RecordSorter::SortHeap(first, count);
}

void SortParticleRecords(ParticleSortRecord* first, ParticleSortRecord* end, size_t budget)
{
    RecordSorter::Sort(first, end, budget);
}
