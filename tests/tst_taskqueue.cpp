// The task queue against the thread pool it runs on: every task once, never more threads at
// once than the pool has, counting the thread that waits, and tasks queued first run first.

#include "taskqueue.h"

#include <QMutex>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class tst_TaskQueue : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QThreadPool::globalInstance()->setMaxThreadCount(m_poolThreads); }
    void threadsAtOnceStayWithinThePool_data();
    void threadsAtOnceStayWithinThePool();
    void firstTasksRunAheadOfTheWaiting();

private:
    const int m_poolThreads = QThreadPool::globalInstance()->maxThreadCount();
};

void tst_TaskQueue::threadsAtOnceStayWithinThePool_data()
{
    QTest::addColumn<int>("poolThreads");
    QTest::addColumn<bool>("help");
    QTest::newRow("one thread") << 1 << true;
    QTest::newRow("two threads") << 2 << true;
    QTest::newRow("eight threads") << 8 << true;
    QTest::newRow("eight threads, no helpers asked for") << 8 << false;
}

void tst_TaskQueue::threadsAtOnceStayWithinThePool()
{
    QFETCH(int, poolThreads);
    QFETCH(bool, help);
    QThreadPool::globalInstance()->setMaxThreadCount(poolThreads);

    const int taskCount = 64;
    std::vector<std::atomic<int>> runs(taskCount);
    std::atomic<int> running { 0 };
    std::atomic<int> mostAtOnce { 0 };
    QMutex mutex;
    QSet<QThread *> threads;
    {
        TaskQueue queue;
        for (int i = 0; i < taskCount; ++i) {
            queue.add(
                [&, i] {
                    const int now = ++running;
                    int most = mostAtOnce.load();
                    while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) { }
                    {
                        const QMutexLocker locker(&mutex);
                        threads.insert(QThread::currentThread());
                    }
                    // Long enough for the helpers to overlap.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ++runs[size_t(i)];
                    --running;
                },
                help);
        }
        queue.wait();
        QCOMPARE(queue.waiting(), 0);
    }
    for (int i = 0; i < taskCount; ++i) {
        QCOMPARE(runs[size_t(i)].load(), 1);
    }
    // The waiting thread makes up the last of the pool's threads.
    QVERIFY2(mostAtOnce.load() <= poolThreads, qPrintable(QString::number(mostAtOnce.load())));
    if (poolThreads == 1 || !help) {
        QCOMPARE(threads, QSet<QThread *> { QThread::currentThread() });
    }
}

void tst_TaskQueue::firstTasksRunAheadOfTheWaiting()
{
    // A pool of one thread leaves no helper: wait() runs every task, in the queue's order.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QString order;
    TaskQueue queue;
    queue.add([&] { order += QLatin1Char('a'); });
    queue.add([&] { order += QLatin1Char('b'); });
    queue.addFirst([&] { order += QLatin1Char('c'); });
    queue.addFirst([&] { order += QLatin1Char('d'); });
    queue.add([&] { order += QLatin1Char('e'); });
    queue.wait();
    QCOMPARE(order, QStringLiteral("dcabe"));
}

QTEST_GUILESS_MAIN(tst_TaskQueue)
#include "tst_taskqueue.moc"
