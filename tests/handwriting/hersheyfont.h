#ifndef HERSHEYFONT_H
#define HERSHEYFONT_H

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>

// A Hershey vector font in the "jhf" form that Debian's hershey-fonts-data installs: the
// printable ASCII characters as pen traces, in font units with y downwards.
class HersheyFont
{
public:
    struct Letter
    {
        QList<QList<QPointF>> traces;
        double advance = 0; // from the left edge to the next letter's
    };

    // The font /usr/share/hershey-fonts/NAME.jhf; isValid() tells whether it was read.
    explicit HersheyFont(const QString &name);

    bool isValid() const { return !m_letters.isEmpty(); }
    const Letter &letter(QChar c) const;

    static QString folder() { return QStringLiteral("/usr/share/hershey-fonts"); }

private:
    QHash<QChar, Letter> m_letters;
    Letter m_missing;
};

#endif // HERSHEYFONT_H
