#include "taskqueue.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <deque>
#include <thread>

namespace {

// How long a helper with nothing to do waits for another task before it ends.
constexpr qint64 LingerNanoseconds = 200 * 1000;

} // namespace

struct TaskQueue::Shared
{
    // Takes the next waiting task, counting it as running; false when none waits.
    bool take(std::function<void()> &task)
    {
        QMutexLocker locker(&mutex);
        if (tasks.empty()) {
            return false;
        }
        task = std::move(tasks.front());
        tasks.pop_front();
        ++running;
        return true;
    }

    void run(std::function<void()> &task)
    {
        task();
        task = nullptr;
        QMutexLocker locker(&mutex);
        --running;
        if (running == 0 && tasks.empty()) {
            idle.wakeAll();
        }
    }

    bool hasTasks() const
    {
        QMutexLocker locker(&mutex);
        return !tasks.empty();
    }

    mutable QMutex mutex;
    QWaitCondition idle;
    std::deque<std::function<void()>> tasks;
    int running = 0;
    int helpers = 0; // started on the pool and not yet ended
};

TaskQueue::TaskQueue()
    : m_shared(std::make_shared<Shared>())
{
}

TaskQueue::~TaskQueue()
{
    wait();
}

void TaskQueue::add(std::function<void()> task, bool help)
{
    queue(std::move(task), help, Place::Last);
}

void TaskQueue::addFirst(std::function<void()> task)
{
    queue(std::move(task), true, Place::First);
}

void TaskQueue::queue(std::function<void()> task, bool help, Place place)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    {
        QMutexLocker locker(&m_shared->mutex);
        if (place == Place::First) {
            m_shared->tasks.push_front(std::move(task));
        } else {
            m_shared->tasks.push_back(std::move(task));
        }
        if (!help || m_shared->helpers >= pool->maxThreadCount() - 1
            || qsizetype(m_shared->helpers) >= qsizetype(m_shared->tasks.size())) {
            return;
        }
        ++m_shared->helpers;
    }
    // The helper keeps the shared state alive: it may start after the queue is gone, and
    // then finds nothing to do.
    pool->start([shared = m_shared] {
        std::function<void()> next;
        for (;;) {
            if (shared->take(next)) {
                shared->run(next);
                continue;
            }
            // Tasks often come a few tens of microseconds apart: a helper that stays a
            // moment takes the next one without a thread being woken for it.
            QElapsedTimer idle;
            idle.start();
            while (!shared->hasTasks() && idle.nsecsElapsed() < LingerNanoseconds) {
                std::this_thread::yield();
            }
            QMutexLocker locker(&shared->mutex);
            if (shared->tasks.empty()) {
                --shared->helpers;
                return;
            }
        }
    });
}

qsizetype TaskQueue::waiting() const
{
    QMutexLocker locker(&m_shared->mutex);
    return qsizetype(m_shared->tasks.size());
}

bool TaskQueue::runOne()
{
    std::function<void()> task;
    if (!m_shared->take(task)) {
        return false;
    }
    m_shared->run(task);
    return true;
}

void TaskQueue::wait()
{
    for (;;) {
        if (runOne()) {
            continue;
        }
        QMutexLocker locker(&m_shared->mutex);
        if (!m_shared->tasks.empty()) {
            continue;
        }
        if (m_shared->running == 0) {
            return;
        }
        m_shared->idle.wait(&m_shared->mutex);
    }
}
