/*
 * Spreads numbered jobs over threads while the calling thread hands over the results in order.
 * Workers claim indexes from a shared counter and mark them done under a mutex; the caller waits
 * for each mark in turn.
 */
#include "orderedjobs.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

void runOrderedJobs(int count, int jobs, const std::function<void(int)> &work,
                    const std::function<void(int)> &deliver)
{
    if (count <= 0) {
        return;
    }
    // Never more threads than jobs to do: 8 threads asked for 3 jobs gives 3, and 0 gives 1.
    const int threads = qBound(1, jobs, count);
    if (threads == 1) {
        for (int i = 0; i < count; ++i) {
            work(i);
            deliver(i);
        }
        return;
    }

    std::mutex mutex;
    std::condition_variable finished;
    std::vector<bool> done(size_t(count), false);
    std::atomic<int> next { 0 };
    const auto worker = [&] {
        for (int i = next++; i < count; i = next++) {
            work(i);
            {
                // The flags are packed bits, so even writes to different indexes need the lock. It
                // also makes the job's results visible to the delivering thread.
                const std::lock_guard<std::mutex> lock(mutex);
                done[size_t(i)] = true;
            }
            finished.notify_one();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    for (int i = 0; i < count; ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The flag is checked before sleeping, so a job that finished earlier is not waited
            // for.
            finished.wait(lock, [&] { return bool(done[size_t(i)]); });
        }
        deliver(i);
    }
    for (std::thread &thread : pool) {
        thread.join();
    }
}
