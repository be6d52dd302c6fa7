#ifndef TAVROELIDEDLABEL_H
#define TAVROELIDEDLABEL_H

#include <QLabel>

QT_BEGIN_NAMESPACE
class QFontMetrics;
QT_END_NAMESPACE

// A status bar field whose text may be longer than the room it gets: it shows as much as
// fits, cutting a path in its middle so that both the folder it starts in and the end of the
// words stay readable. text() stays the whole text; it is the tool tip too, and a click
// shows it at once.
class TavroElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TavroElidedLabel(QWidget *parent = nullptr);

    // Sets the text and its tool tip.
    void setFullText(const QString &text);
    // The text as the field's width shows it.
    QString shownText() const;

    // text fitted into width pixels of metrics: the path in it (from the first '/' to the
    // end of the word holding the last one) is cut in its middle, down to a third of the
    // width; only then is the rest cut at its end.
    static QString elide(const QString &text, const QFontMetrics &metrics, int width);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

#endif // TAVROELIDEDLABEL_H
