// The envelope cost eight samples at a time against one at a time: the same sums and the
// same early ends, for every length, envelopes empty or at the ends of the values' range,
// and direction weights inside and beyond what the vector loop takes.

#include "envelopecost.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>
#include <vector>

namespace {

qint8 randomValue(QRandomGenerator &random)
{
    // The ends of the range come up often: they are where saturation would show.
    switch (random.bounded(8)) {
    case 0:
        return -127;
    case 1:
        return 127;
    default:
        return qint8(random.bounded(-127, 128));
    }
}

InkSample randomSample(QRandomGenerator &random)
{
    return { randomValue(random), randomValue(random), randomValue(random), randomValue(random) };
}

} // namespace

class tst_EnvelopeCost : public QObject
{
    Q_OBJECT

private slots:
    void fastIsPlain_data();
    void fastIsPlain();
};

void tst_EnvelopeCost::fastIsPlain_data()
{
    QTest::addColumn<int>("directionCost");
    QTest::newRow("no direction") << 0;
    QTest::newRow("the matcher's") << 4;
    QTest::newRow("the most the vectors take") << 128;
    QTest::newRow("beyond it") << 300;
}

void tst_EnvelopeCost::fastIsPlain()
{
    QFETCH(int, directionCost);
    QRandomGenerator random(quint32(directionCost) + 11);
    for (const int count : { 12, 13, 15, 16, 17, 24, 33, 64, 159, 160 }) {
        for (int round = 0; round < 200; ++round) {
            std::vector<InkSample> samples(static_cast<size_t>(count));
            std::vector<InkSample> lower(static_cast<size_t>(count));
            std::vector<InkSample> upper(static_cast<size_t>(count));
            for (int j = 0; j < count; ++j) {
                samples[size_t(j)] = randomSample(random);
                InkSample a = randomSample(random);
                InkSample b = randomSample(random);
                // An envelope no sample reaches holds 127 below and -127 above.
                if (random.bounded(10) == 0) {
                    a = { 127, 127, 127, 127 };
                    b = { -127, -127, -127, -127 };
                } else if (random.bounded(2) == 0) {
                    std::swap(a, b);
                }
                lower[size_t(j)] = a;
                upper[size_t(j)] = b;
            }
            const qint64 whole
                = EnvelopeCost::plain(samples.data(), lower.data(), upper.data(), size_t(count),
                                      directionCost, std::numeric_limits<qint64>::max());
            QVERIFY(whole >= 0);
            for (const qint64 limit :
                 { std::numeric_limits<qint64>::max(), whole, whole / 2, whole / 7, qint64(0) }) {
                const qint64 plain = EnvelopeCost::plain(samples.data(), lower.data(), upper.data(),
                                                         size_t(count), directionCost, limit);
                const qint64 fast = EnvelopeCost::fast(samples.data(), lower.data(), upper.data(),
                                                       size_t(count), directionCost, limit);
                if (plain != fast) {
                    QFAIL(qPrintable(QStringLiteral("%1 samples, limit %2: %3 against %4")
                                         .arg(count)
                                         .arg(limit)
                                         .arg(fast)
                                         .arg(plain)));
                }
            }
        }
    }
}

QTEST_GUILESS_MAIN(tst_EnvelopeCost)
#include "tst_envelopecost.moc"
