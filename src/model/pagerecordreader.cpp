/*
 * Reads one record into a character: readRecord() takes the kind marker, and a loop for that kind
 * takes fields until a byte that is none, which is consumed too. Values gather in the scratch or
 * in locals, and the character gets them once the loop is over.
 */
#include "pagerecordreader.h"

namespace PageFile {

namespace {

// Reads the fields of a Stroke record up to its first non-field byte.
void readStrokeFields(RecordReader &reader, TavroChar &character)
{
    GlyphScratch &scratch = reader.scratch();
    // The scratch outlives the record: without this reset, a Stroke lacking a field would take the
    // previous one's points or bits.
    scratch.points.count = 0;
    scratch.points.box = PackedGlyph::Box();
    scratch.bits.count = 0;
    qint32 referenceHeight = 0;
    char field = 0;
    while (reader.byte(field)) {
        bool complete = true;
        if (field == HeightField) {
            complete = reader.int32(referenceHeight);
        } else if (field == PointsField) {
            complete = reader.points();
        } else if (field == ConnectionsField) {
            complete = reader.bits();
        } else {
            break;
        }
        if (!complete) {
            break;
        }
    }
    // A record cut off by the end of the file still passes here and keeps the fields read whole
    // before the cut.
    if (reader.wantsMore() || !reader.makesValues()) {
        // Packed only once the whole record is there, so a record read twice takes no room.
        return;
    }
    character.setReferenceHeight(referenceHeight);
    character.setStroke(scratch.points.buffer.data(), scratch.points.count, scratch.points.box,
                        scratch.bits.buffer.data(), scratch.bits.count, reader.packer(),
                        reader.fileLeft());
}

void readTextFields(RecordReader &reader, TavroChar &character)
{
    QString text;
    char field = 0;
    while (reader.byte(field) && field == TextField) {
        if (!reader.string(text)) {
            break;
        }
    }
    if (!reader.wantsMore() && reader.makesValues()) {
        character.setText(text);
    }
}

} // namespace

void readRecord(RecordReader &reader, TavroChar &character)
{
    char kind = 0;
    reader.byte(kind);
    if (kind == StrokeMarker) {
        character.setKind(TavroChar::Stroke);
        readStrokeFields(reader, character);
    } else {
        // Any marker but 'H' lands here, so the caller must know that a record starts.
        character.setKind(TavroChar::Text);
        readTextFields(reader, character);
    }
}

} // namespace PageFile
