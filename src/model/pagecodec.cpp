/*
 * Encodes a page in one pass, the header and then the records, and decodes one by handing all its
 * bytes to a PageDecoder. Single records use the same writer, but are read directly by a
 * RecordReader on the calling thread, without a decoder.
 */
#include "pagecodec.h"

#include "pagebyteinput.h"
#include "pagefileformat.h"
#include "pagerecordreader.h"
#include "pagerecordwriter.h"

using namespace PageFile;

namespace {

template<typename Characters>
QByteArray encodePage(const Characters &characters)
{
    QByteArray bytes;
    // Only a first guess: the array grows when records take more than 8 bytes each.
    bytes.reserve(HeaderSize + characters.size() * 8);
    bytes.append(Header, HeaderSize);
    RecordWriter writer(bytes);
    for (const TavroChar &character : characters) {
        writer.record(character);
    }
    return bytes;
}

} // namespace

QByteArray PageCodec::encode(const QList<TavroChar> &characters)
{
    return encodePage(characters);
}

QByteArray PageCodec::encode(const TavroCharList &characters)
{
    return encodePage(characters);
}

void PageCodec::appendRecord(QByteArray &bytes, const TavroChar &character)
{
    RecordWriter(bytes).record(character);
}

PageCodec::Decoded PageCodec::decode(QByteArrayView bytes)
{
    PageDecoder decoder;
    decoder.feedWhole(bytes);
    return decoder.take();
}

PageCodec::RecordRead PageCodec::decodeRecord(QByteArrayView bytes, TavroChar &character)
{
    RecordRead read;
    if (bytes.isEmpty()) {
        read.outcome = RecordRead::RanOut;
        return read;
    }
    if (!startsRecord(bytes.front())) {
        read.outcome = RecordRead::NoRecord;
        return read;
    }
    DamageNote damage;
    // With 0 bytes to follow, a record that runs past the end fails instead of waiting for more.
    ByteInput input(bytes, 0, 0, damage);
    GlyphScratch scratch;
    RecordReader reader(input, nullptr, nullptr, scratch);
    readRecord(reader, character);
    read.consumed = input.consumed();
    read.outcome = input.failed() ? RecordRead::RanOut : RecordRead::Read;
    return read;
}
