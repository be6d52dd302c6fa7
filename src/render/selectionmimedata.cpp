/*
 * Offers the encoded characters first, plus an image only when the picture fits, and builds
 * whichever one is requested.
 */
#include "selectionmimedata.h"

#include "charactercodec.h"

namespace {

// The format QMimeData keeps image data under.
QString imageFormat()
{
    return QStringLiteral("application/x-qt-image");
}

} // namespace

SelectionMimeData::SelectionMimeData(SelectionPicture picture)
    : m_picture(std::move(picture))
{
}

QStringList SelectionMimeData::formats() const
{
    QStringList formats { CharacterCodec::mimeType() };
    if (m_picture.fits()) {
        formats << imageFormat();
    }
    return formats;
}

bool SelectionMimeData::hasFormat(const QString &mimeType) const
{
    // Goes through formats(), so the two can't disagree about the image.
    return formats().contains(mimeType);
}

QVariant SelectionMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    Q_UNUSED(type)
    if (mimeType == CharacterCodec::mimeType()) {
        return m_picture.encoded();
    }
    // Repeats the fits() test of formats(): a picture too large gives an invalid QVariant even
    // when requested directly.
    if (mimeType == imageFormat() && m_picture.fits()) {
        return m_picture.image();
    }
    return QVariant();
}
