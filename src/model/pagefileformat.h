#ifndef PAGEFILEFORMAT_H
#define PAGEFILEFORMAT_H

#include "pagereadresult.h"

#include <QtGlobal>

// Page files: a header (the string "TAVRO" and the version byte 0) followed by one record
// per character up to the end of the file, in the bytes a QDataStream of version 3 writes:
//
//   Stroke: 'H' 'H' <int reference height> 'P' <point array> 'C' <bit array> 'E'
//   Text:   'S' 'T' <string> 'E'
//
// int: 4 bytes big-endian. string: a 4-byte count of bytes (0xFFFFFFFF for a null string),
// then UTF-16 code units, more significant byte first. point array: a 4-byte count n, then
// x and y of each point as ints. bit array: a 4-byte count m, then (m + 7) / 8 bytes with
// bit 0 in the least significant bit of the first byte.
//
// The reader takes fields in any order and any number of times; any byte that is not a
// field of the record's kind ends the record, and a byte that is no record's kind marker
// ends the page. It checks every count against the bytes still left before allocating.
//
// The codec's own helpers live in namespace PageFile; their headers are not for other code.

namespace PageFile {

const char StrokeMarker = 'H';
const char TextMarker = 'S';
const char HeightField = 'H';
const char PointsField = 'P';
const char ConnectionsField = 'C';
const char TextField = 'T';
const char RecordEnd = 'E';

const quint32 NullStringCount = 0xFFFFFFFFu;

// The string "TAVRO" (its count 10 and five UTF-16 code units) and the format version 0.
const char Header[] = "\0\0\0\x0a\0T\0A\0V\0R\0O\0";
const int HeaderSize = int(sizeof(Header)) - 1;
static_assert(HeaderSize == PageReadResult::HeaderBytes,
              "the read result tells damage in the header by its size");

} // namespace PageFile

#endif // PAGEFILEFORMAT_H
