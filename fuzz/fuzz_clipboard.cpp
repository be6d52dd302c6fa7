// libFuzzer target for the clipboard's characters: every input is taken as the bytes of
// Tavro's own clipboard format, decoded as a paste decodes them, and the run it gives is
// flowed and pictured as a copy of it would be. A broken invariant aborts the run like a
// sanitizer report, so libFuzzer keeps the input.
//
// - bytes that are refused give no characters;
// - a run never has more characters than the bytes after the header (every record takes
//   one byte at least) and holds no end marker and no character of unknown kind;
// - the bytes a copy of the run puts out decode to as many characters, and encode to the
//   same bytes again;
// - the data on a clipboard reads as the bytes alone do.

#include "charactercodec.h"
#include "clipboardcharacters.h"
#include "selectionpicture.h"
#include "tavrodocument.h"

#include <QMimeData>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *fault)
{
    std::fprintf(stderr, "fuzz_clipboard: %s\n", fault);
    std::abort();
}

const qsizetype HeaderBytes = 15;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const CharacterCodec::Decoded decoded = CharacterCodec::decode(bytes);

    QMimeData clipboard;
    clipboard.setData(CharacterCodec::mimeType(), bytes);
    const ClipboardCharacters::Reading reading = ClipboardCharacters::paste(&clipboard);
    if (reading.isValid() != decoded.isValid()
        || reading.characters.size() != decoded.characters.size()) {
        fail("the clipboard reads otherwise than the bytes");
    }
    if (!decoded.isValid()) {
        if (!decoded.characters.isEmpty()) {
            fail("refused bytes gave characters");
        }
        return 0;
    }
    if (decoded.characters.size() > bytes.size() - HeaderBytes) {
        fail("more characters than the bytes hold");
    }
    for (const TavroChar &character : decoded.characters) {
        if (character.kind() == TavroChar::Unknown || character.isEndMarker()) {
            fail("a character no paste may bring");
        }
    }
    // What a copy of the run puts out reads back as the same run, and writes the same bytes.
    const QByteArray written = CharacterCodec::encode(decoded.characters);
    const CharacterCodec::Decoded again = CharacterCodec::decode(written);
    if (!again.isValid() || again.characters.size() != decoded.characters.size()
        || CharacterCodec::encode(again.characters) != written) {
        fail("the run does not survive a copy");
    }

    // The run on a page of its own, copied whole at a small and the largest page size; the
    // picture is drawn while it stays small.
    TavroDocument page;
    page.setCharacters(decoded.characters);
    for (const int width : { 100, 1000 }) {
        const SelectionPicture picture(page, 0, page.count() - 1, width, 24, 6, 3);
        const QSize pictureSize = picture.size();
        if (!picture.fits()) {
            if (!picture.image().isNull()) {
                fail("a picture that does not fit was made");
            }
        } else if (qint64(pictureSize.width()) * pictureSize.height() <= 1024 * 1024
                   && picture.image().size() != pictureSize) {
            fail("the picture is not of its size");
        }
    }
    return 0;
}
