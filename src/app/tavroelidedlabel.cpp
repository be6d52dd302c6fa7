#include "tavroelidedlabel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <utility>

namespace {

// The path in text as [start, end): from the first '/' that starts a word to the end of the
// word holding the last '/'; empty when there is none. Paths may hold spaces.
std::pair<int, int> pathSpan(const QString &text)
{
    int start = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('/') && (i == 0 || text.at(i - 1).isSpace())) {
            start = i;
            break;
        }
    }
    if (start < 0) {
        return { 0, 0 };
    }
    int end = int(text.lastIndexOf(QLatin1Char('/'))) + 1;
    while (end < text.size() && !text.at(end).isSpace()) {
        ++end;
    }
    // A sentence's full stop or colon right after the path is not part of it.
    while (end > start + 1
           && (text.at(end - 1) == QLatin1Char('.') || text.at(end - 1) == QLatin1Char(':')
               || text.at(end - 1) == QLatin1Char(','))) {
        --end;
    }
    return { start, end };
}

} // namespace

TavroElidedLabel::TavroElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TavroElidedLabel::setFullText(const QString &text)
{
    setText(text);
    setToolTip(text);
}

QString TavroElidedLabel::shownText() const
{
    // One line in the bar, whatever the reason's line breaks.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return elide(line, fontMetrics(), contentsRect().width());
}

QString TavroElidedLabel::elide(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const auto [start, end] = pathSpan(text);
    if (end <= start) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    const QString before = text.left(start);
    const QString path = text.mid(start, end - start);
    const QString after = text.mid(end);
    // The path keeps at least a third of the room, where its start and its end show; the
    // words after it give way only when the rest is too short for that.
    const int room = width - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
    const int pathRoom = qMax(room, width / 3);
    const QString fitted = before + metrics.elidedText(path, Qt::ElideMiddle, pathRoom) + after;
    return metrics.elidedText(fitted, Qt::ElideRight, width);
}

QSize TavroElidedLabel::minimumSizeHint() const
{
    // A few characters and the ellipsis; the bar gives more when it has room.
    const QMargins margins = contentsMargins();
    const int least = fontMetrics().horizontalAdvance(text().left(8) + QChar(0x2026));
    return QSize(qMin(least, QLabel::sizeHint().width() - margins.left() - margins.right())
                     + margins.left() + margins.right(),
                 QLabel::minimumSizeHint().height());
}

void TavroElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

void TavroElidedLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !text().isEmpty()) {
        QToolTip::showText(mapToGlobal(QPoint(0, 0)), text(), this);
        // Passed on to the bar, the click would take the tip away again.
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}
