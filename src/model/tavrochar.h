#ifndef TAVROCHAR_H
#define TAVROCHAR_H

#include <QBitArray>
#include <QPolygon>
#include <QString>

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

// One character of a page: a handwritten glyph kept as the points the pen left, or a short
// text (space, line break, end marker). A plain value; copies share their arrays and text.
class TavroChar
{
public:
    enum Kind {
        // What a record of unknown kind in a page file yields: no width, not drawn, not saved.
        Unknown = -1,
        Stroke = 0,
        Text = 1,
    };

    TavroChar() = default;
    explicit TavroChar(int referenceHeight);
    explicit TavroChar(const QString &text);

    int kind() const { return m_kind; }
    int referenceHeight() const { return m_referenceHeight; }
    const QPolygon &points() const { return m_points; }
    const QBitArray &connections() const { return m_connections; }
    const QString &text() const { return m_text; }

    // Only the page reader sets these; neither is checked.
    void setKind(int kind) { m_kind = kind; }
    void setReferenceHeight(int height) { m_referenceHeight = height; }

    // Replace the glyph's arrays whole; no effect unless the kind is Stroke.
    void setStroke(const QPolygon &points, const QBitArray &connections);
    // The same, taking the arrays over without touching their reference counts.
    void setStroke(QPolygon &&points, QBitArray &&connections);
    // Replace the text; no effect unless the kind is Text.
    void setText(const QString &text);
    void setText(QString &&text);

    bool isLineBreak() const { return m_kind == Text && m_text == QLatin1String("\n"); }
    // The empty, not null, text that ends every document.
    bool isEndMarker() const { return m_kind == Text && m_text.isEmpty() && !m_text.isNull(); }

    // Advance width in pixels at character height h.
    int width(int h) const;
    // Paints the character with its left edge at column x, standing on baseline row y.
    // Stroke characters use the painter's current pen.
    void draw(QPainter *painter, int x, int y, int h) const;

private:
    int m_kind = Unknown;
    int m_referenceHeight = 0;
    QPolygon m_points;
    QBitArray m_connections;
    QString m_text;
};

Q_DECLARE_TYPEINFO(TavroChar, Q_RELOCATABLE_TYPE);

#endif // TAVROCHAR_H
