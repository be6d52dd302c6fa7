#ifndef TASKQUEUE_H
#define TASKQUEUE_H

#include <QtGlobal>

#include <functional>
#include <memory>

// Tasks run on the global thread pool, at most one helper thread for each waiting task. A
// thread that waits for them runs those not yet started itself, so the work goes on at full
// speed even when the pool is busy with other things, and a single task runs with no other
// thread involved at all. Since the thread that queues the tasks works on them too, the
// helpers are one fewer than the pool's threads: one more would find every core taken and
// hold its task up for as long as the system lets another thread run.
class TaskQueue
{
public:
    TaskQueue();
    // Waits for every task.
    ~TaskQueue();
    TaskQueue(const TaskQueue &) = delete;
    TaskQueue &operator=(const TaskQueue &) = delete;

    // Queues the task; with `help` false no helper thread is started for it, so it runs when
    // a helper is free or in wait().
    void add(std::function<void()> task, bool help = true);
    // Queues the task ahead of those waiting, with a helper as add() starts one.
    void addFirst(std::function<void()> task);
    // How many tasks no thread has started yet.
    qsizetype waiting() const;
    // Runs one task that no thread has started yet here; false when there is none.
    bool runOne();
    // Runs the waiting tasks here, then waits until those running elsewhere end.
    void wait();

private:
    enum class Place { Last, First };
    void queue(std::function<void()> task, bool help, Place place);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

#endif // TASKQUEUE_H
