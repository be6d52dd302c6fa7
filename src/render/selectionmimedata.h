#ifndef SELECTIONMIMEDATA_H
#define SELECTIONMIMEDATA_H

#include "selectionpicture.h"

#include <QMimeData>

// What a copy puts on the clipboard: the selected characters in Tavro's own format
// (CharacterCodec) and, when it fits, their picture as image data. Both are made only when
// a program asks for them, from the run this holds, which shares the characters' arrays
// with the page: a copy costs no more than the list of the run, whatever the page does next.
class SelectionMimeData : public QMimeData
{
    Q_OBJECT

public:
    explicit SelectionMimeData(SelectionPicture picture);

    // The characters as copied, for a paste within this program: no bytes in between.
    QList<TavroChar> characters() const { return m_picture.characters(); }
    const SelectionPicture &picture() const { return m_picture; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    SelectionPicture m_picture;
};

#endif // SELECTIONMIMEDATA_H
