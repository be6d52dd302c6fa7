#include "hersheyfont.h"

#include <QFile>

HersheyFont::HersheyFont(const QString &name)
{
    QFile file(folder() + QLatin1Char('/') + name + QLatin1String(".jhf"));
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // Line i is ASCII character 32 + i: a number (5 columns), a vertex count (3), then the
    // vertices as pairs of letters, 'R' being 0; the first pair is the left and right edge
    // and " R" lifts the pen.
    const QList<QByteArray> lines = file.readAll().split('\n');
    int code = 32;
    for (const QByteArray &line : lines) {
        if (line.size() < 10) {
            continue;
        }
        Letter letter;
        const double left = line.at(8) - 'R';
        letter.advance = (line.at(9) - 'R') - left;
        QList<QPointF> trace;
        for (qsizetype i = 10; i + 1 < line.size(); i += 2) {
            if (line.at(i) == ' ' && line.at(i + 1) == 'R') {
                if (!trace.isEmpty()) {
                    letter.traces.append(trace);
                }
                trace.clear();
                continue;
            }
            trace.append(QPointF(line.at(i) - 'R' - left, line.at(i + 1) - 'R'));
        }
        if (!trace.isEmpty()) {
            letter.traces.append(trace);
        }
        m_letters.insert(QChar(code), letter);
        ++code;
    }
}

const HersheyFont::Letter &HersheyFont::letter(QChar c) const
{
    const auto it = m_letters.constFind(c);
    return it == m_letters.constEnd() ? m_missing : it.value();
}
