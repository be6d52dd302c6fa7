#ifndef TESTBUILDERS_H
#define TESTBUILDERS_H

// The characters, pages and bytes the tests build their cases from. The plain file helpers
// are in pagebytes.h, the window's in windowtesting.h.

#include "tavrodocument.h"

#include <QBitArray>
#include <QList>
#include <QPolygon>
#include <QStringList>
#include <QtEndian>

// A glyph `width` pixels wide whose reference height is `height`: one stroke along the
// diagonal of its box, so that it is drawn 1:1 at character height `height`.
inline TavroChar diagonalGlyph(int width, int height)
{
    TavroChar c(height);
    QBitArray connections(2);
    connections.setBit(1);
    c.setStroke(QPolygon({ QPoint(0, 0), QPoint(width - 1, height - 1) }), connections);
    return c;
}

// A glyph of one stroke through the points: every point but the first joined to the one
// before it.
inline TavroChar strokeGlyph(int referenceHeight, const QPolygon &points)
{
    TavroChar c(referenceHeight);
    QBitArray connections(points.size(), true);
    if (!connections.isEmpty()) {
        connections.clearBit(0);
    }
    c.setStroke(points, connections);
    return c;
}

// A glyph whose points are joined to the one before them where `connections` says so.
inline TavroChar strokeGlyph(int referenceHeight, const QPolygon &points,
                             const QList<bool> &connections)
{
    TavroChar c(referenceHeight);
    QBitArray bits(connections.size());
    for (int i = 0; i < connections.size(); ++i) {
        bits.setBit(i, connections.at(i));
    }
    c.setStroke(points, bits);
    return c;
}

// Puts c before the end marker.
inline void append(TavroDocument &document, const TavroChar &c)
{
    document.insertAt(document.count() - 1, c);
}

// The characters, then the end marker.
inline TavroDocument pageOf(const QList<TavroChar> &characters)
{
    TavroDocument document;
    for (const TavroChar &c : characters) {
        append(document, c);
    }
    return document;
}

// A page of Text characters, one for each text, then the end marker.
inline TavroDocument textPage(const QStringList &texts)
{
    TavroDocument document;
    for (const QString &text : texts) {
        append(document, TavroChar(text));
    }
    return document;
}

// The page's characters as texts, a glyph as "<stroke>"; the end marker is the last "".
inline QStringList texts(const TavroDocument &document)
{
    QStringList texts;
    for (const TavroChar &c : document.characters()) {
        texts << (c.kind() == TavroChar::Stroke ? QStringLiteral("<stroke>") : c.text());
    }
    return texts;
}

// A 4-byte count or int as page files hold it: big-endian.
inline QByteArray be32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

#endif // TESTBUILDERS_H
