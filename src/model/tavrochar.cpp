#include "tavrochar.h"

TavroChar::TavroChar(int referenceHeight)
    : m_kind(Stroke)
    , m_referenceHeight(referenceHeight)
{
}

TavroChar::TavroChar(const QString &text)
    : m_kind(Text)
    , m_text(text)
{
}

void TavroChar::setStroke(const QPolygon &points, const QBitArray &connections)
{
    if (m_kind != Stroke) {
        return;
    }
    m_points = points;
    m_connections = connections;
}

void TavroChar::setStroke(QPolygon &&points, QBitArray &&connections)
{
    if (m_kind != Stroke) {
        return;
    }
    m_points = std::move(points);
    m_connections = std::move(connections);
}

void TavroChar::setText(const QString &text)
{
    if (m_kind != Text) {
        return;
    }
    m_text = text;
}

void TavroChar::setText(QString &&text)
{
    if (m_kind != Text) {
        return;
    }
    m_text = std::move(text);
}
