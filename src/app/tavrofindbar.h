#ifndef TAVROFINDBAR_H
#define TAVROFINDBAR_H

#include <QWidget>

QT_BEGIN_NAMESPACE
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
QT_END_NAMESPACE

class TavroWritingPad;

// The find bar: a writing pad for the word to find, Clear, Find Previous and Find Next, what
// was found, and how similar a match must be (strict … loose). It only shows and asks; the
// search and the moves from match to match are its owner's. Return in the bar asks for the
// next match and Escape for the bar to close.
class TavroFindBar : public QWidget
{
    Q_OBJECT

public:
    explicit TavroFindBar(QWidget *parent = nullptr);

    TavroWritingPad *pad() const { return m_pad; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *previousButton() const { return m_previous; }
    QSlider *similaritySlider() const { return m_similarity; }
    // What was found, as the bar says it.
    QString resultText() const;

    // Nothing to look for yet.
    void showNoQuery();
    // `total` matches on `pages` pages; `current` is the 1-based number of the match selected,
    // 0 when none is.
    void showMatches(int current, int total, int pages);

signals:
    void findNextRequested();
    void findPreviousRequested();
    void closeRequested();
    // The similarity control moved to a position of InkSimilarity's scale.
    void similarityChanged(int position);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TavroWritingPad *m_pad = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QLabel *m_result = nullptr;
    QSlider *m_similarity = nullptr;
    QToolButton *m_close = nullptr;
};

#endif // TAVROFINDBAR_H
