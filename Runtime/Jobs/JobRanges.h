#pragma once

// Cutting a count of items into the ranges that the jobs of one for-each job
// group work on. Every function sizes the split to the job queue's worker
// threads (GetJobWorkerThreadCount) and writes at most kMaxJobRanges records.

constexpr int kMaxJobRanges = 16;

struct JobRange
{
    int start;
    int count;
    // Number of ranges written by the split, the same in every record.
    int totalJobCount;
};

// Desired jobs = min(2 x workers + 2, ceil(count / minimumPerJob)), at most
// 16, 1 without workers; each range holds ceil(count / desired) items, the
// last the remainder. Answers the number of ranges written. With no items it
// writes the single record {0, 0, 0} and answers 0, so that a for-each job
// scheduled over the ranges runs no job. A minimum below 1 counts as 1.
int SplitIntoJobRanges(JobRange* ranges, int count, int minimumPerJob);

// ceil(count / perJob) limited to 2 x workers + 2, to 16 and to the worker
// count, at least 1; 1 without workers. A perJob below 1 counts as 1.
int CalculateJobCount(int count, int perJob);

// Ranges of ceil(count / jobCount) items, the last taking the rest; answers
// their number. jobCount is held to 1..16; no items write {0, 0, 0} and
// answer 0.
int SplitJobRanges(JobRange* ranges, int count, int jobCount);
