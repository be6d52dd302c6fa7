#ifndef ORDEREDJOBS_H
#define ORDEREDJOBS_H

#include <functional>

// Runs work(0) .. work(count - 1) on up to `jobs` threads and calls deliver(i) on the
// calling thread, in order of i, as soon as work(i) and every job before it are done: the
// results come out as a run on one thread would give them. work must be safe to run for
// different i at once; deliver runs on the calling thread only.
void runOrderedJobs(int count, int jobs, const std::function<void(int)> &work,
                    const std::function<void(int)> &deliver);

#endif // ORDEREDJOBS_H
