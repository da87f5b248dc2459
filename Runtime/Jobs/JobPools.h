#pragma once

#include <cstdint>

#include "Runtime/Jobs/JobsInternal.h"

// Blocks the scheduler keeps for the life of the process (JobPools.cpp).
struct JobPooledBlock
{
    void* block;
    // Groups: the tag the group holds while pooled, so that making a fence
    // reads nothing inside the group.
    uint64_t tag;
};

JobPooledBlock AllocateGroupBlock();
void FreeGroupBlock(JobGroup* group);
