#pragma once

#include <cstddef>
#include <cstdint>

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
