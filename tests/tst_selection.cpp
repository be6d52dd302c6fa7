// Selecting, cutting, copying and pasting below the window: the editing layer's selection
// and its steps, the clipboard's codec and data, the selection's picture and its highlight.

#include "charactercodec.h"
#include "clipboardcharacters.h"
#include "lineflow.h"
#include "pagebytes.h"
#include "pageeditor.h"
#include "pagefile.h"
#include "pagelayout.h"
#include "selectionmimedata.h"
#include "selectionpicture.h"
#include "tavrochar.h"
#include "tavrodocument.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// A character is 24 high, which makes the spacing 6, the line spacing 3 and the pitch 27. The test
// images are 6 * Pitch = 162 rows high and so hold six lines.
const int Width = 200;
const int CharHeight = 24;
const int Spacing = CharHeight / 4;
const int LineSpacing = CharHeight / 8;
const int Pitch = CharHeight + LineSpacing;

// The remainders move all three points with the seed, so neighbouring glyphs of a page differ in
// shape and a wrong order shows in bytes and pictures. Seed 0 gives (0, 0), (30, 50), (10, 90);
// seed 99 gives (0, 1), (49, 50), (10, 99). Shapes repeat after 140 seeds.
TavroChar glyph(int seed)
{
    TavroChar character(100);
    // One bit for each of the three points. Bit 0 is cleared because no point comes before the
    // first.
    QBitArray joined(3, true);
    joined.clearBit(0);
    character.setStroke(
        QPolygon({ QPoint(0, seed % 7), QPoint(30 + seed % 20, 50), QPoint(10, 90 + seed % 10) }),
        joined);
    return character;
}

// A page from a pattern: a letter is a glyph, ' ' a space, '|' a line break.
TavroDocument pageOf(const QString &pattern)
{
    TavroDocument document;
    // Only glyphs advance the seed, and the letter itself does not matter: the nth glyph of two
    // patterns has the same shape, and two equal letters in one pattern get different shapes.
    int seed = 0;
    for (const QChar c : pattern) {
        const TavroChar character = c == QLatin1Char(' ') ? TavroChar(QStringLiteral(" "))
            : c == QLatin1Char('|')                       ? TavroChar(QStringLiteral("\n"))
                                                          : glyph(seed++);
        // The end marker stands at count() - 1, so inserting there puts the character before it
        // and keeps it last.
        document.insertAt(document.count() - 1, character);
    }
    return document;
}

// The page as the pattern shows it, glyphs as 'g', and the end marker as '$'.
QString patternOf(const QList<TavroChar> &characters)
{
    QString pattern;
    for (const TavroChar &c : characters) {
        // Whatever is neither a glyph, a line break nor the end marker falls through to a space,
        // so a character of unknown kind would show as ' ' too.
        pattern += c.kind() == TavroChar::Stroke ? QLatin1Char('g')
            : c.isLineBreak()                    ? QLatin1Char('|')
            : c.isEndMarker()                    ? QLatin1Char('$')
                                                 : QLatin1Char(' ');
    }
    return pattern;
}

QString patternOf(const TavroCharList &characters)
{
    return patternOf(characters.toList());
}

// The bytes the page-file writer gives the page.
QByteArray savedBytes(const TavroDocument &document)
{
    // One folder serves all calls, and each call overwrites the same page.tavro, so the bytes must
    // be read back before the next save. An empty array means that saving failed.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.tavro"));
    return savePageFile(document, path) ? contents(path) : QByteArray();
}

QByteArray be32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// Nine bytes: 'S', 'T', the text's length in bytes as 00 00 00 02, the space as the big-endian
// UTF-16 unit 00 20, and the closing 'E'.
const QByteArray SpaceRecord
    = QByteArray::fromHex("5354") + be32(2) + QByteArray::fromHex("002045");

// A page flowed by its view, painted on white with its selection's highlight behind it.
QImage painted(const TavroDocument &document, int from, int to, int scrollOffset = 0)
{
    PageLayout layout(&document);
    // The flow has to be set before either paint call, as both take the characters' places from it
    // and are given only the line spacing and the scroll offset.
    layout.setFlow(Width, CharHeight, Spacing);
    QImage image(Width, 6 * Pitch, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The highlight goes first: painted after the characters it would cover their ink. The cursor
    // index is 0 in each picture, so two pictures differ only by selection and scroll offset.
    layout.paintSelection(&painter, from, to, LineSpacing, scrollOffset);
    layout.paint(&painter, 0, LineSpacing, scrollOffset);
    return image;
}

} // namespace

// The class has no fields. Each test builds its own page and editor, so tests can be added,
// removed or reordered freely. A slot ending in _data supplies the rows for the test of the same
// name, which runs once for each row.
class TestSelection : public QObject
{
    Q_OBJECT

private slots:
    void selectionFollowsTheCalls();
    void selectWord_data();
    void selectWord();
    void selectionEditIsOneStep_data();
    void selectionEditIsOneStep();
    void undoDropsALaterSelection();
    void readOnlyPageSelectsButDoesNotEdit();
    void reloadDropsTheSelection();

    void codecRoundTrip();
    void longRunEncodesAsAPageFile_data();
    void longRunEncodesAsAPageFile();
    void damagedPayloadDecodesToNothing_data();
    void damagedPayloadDecodesToNothing();
    void tooManyCharactersDecodeToNothing();
    void clipboardSaysWhatItHolds();
    void copyCarriesCharactersAndPicture();
    void copyOutlivesItsPage_data();
    void copyOutlivesItsPage();
    void pictureShowsTheCharactersWhereThePageDoes_data();
    void pictureShowsTheCharactersWhereThePageDoes();
    void largeSelectionCarriesNoPicture();

    void highlightFillsOnlyTheSelectedCells_data();
    void highlightFillsOnlyTheSelectedCells();
};

void TestSelection::selectionFollowsTheCalls()
{
    TavroDocument document = pageOf(QStringLiteral("abc de"));
    PageEditor editor(&document);
    QSignalSpy selections(&editor, &PageEditor::selectionChanged);
    QSignalSpy cursors(&editor, &PageEditor::cursorPlaced);

    // Shift+Right twice from the cursor at 1, then Shift+Left back over where it began.
    editor.extendSelection(1, 2);
    // The first call found nothing selected and took its first argument, 1, as the anchor. From
    // here on the anchor stays and only the second argument counts: (1, 2) becomes (1, 3), then
    // (1, 0).
    editor.extendSelection(2, 3);
    QCOMPARE(editor.selection(), PageSelection(1, 3));
    editor.extendSelection(3, 0);
    QCOMPARE(editor.selection(), PageSelection(1, 0));
    // The selection keeps its direction, while start() is the smaller end. The larger end is
    // exclusive, so (1, 0) holds just the character at 0.
    QCOMPARE(editor.selection().start(), 0);
    QCOMPARE(patternOf(editor.selectedCharacters()), QStringLiteral("g"));
    QCOMPARE(selections.size(), 3);
    QCOMPARE(cursors.last().at(0).toInt(), 0);

    // Back onto the anchor: nothing is selected.
    editor.extendSelection(0, 1);
    QVERIFY(!editor.hasSelection());
    // A selection that becomes empty is announced as 0, 0, not as the position 1, 1 where it
    // collapsed.
    QCOMPARE(selections.last(), (QList<QVariant> { 0, 0 }));

    editor.selectAll();
    // Six characters stand at 0 to 5 and the end marker at 6. As the end is exclusive, 6 selects
    // everything but the marker.
    QCOMPARE(editor.selection(), PageSelection(0, 6));
    QCOMPARE(cursors.last().at(0).toInt(), 6);
    // The end marker is no position a selection can reach past.
    editor.setSelection(0, 7);
    // A position out of range at either end makes the call do nothing; it is not clamped, and the
    // earlier selection stands.
    editor.setSelection(-1, 2);
    QCOMPARE(editor.selection(), PageSelection(0, 6));

    selections.clear();
    editor.dropSelection();
    // The second call finds nothing to drop and must stay silent, hence one signal for two calls.
    editor.dropSelection();
    QVERIFY(!editor.hasSelection());
    QCOMPARE(selections.size(), 1);
    QVERIFY(editor.selectedCharacters().isEmpty());
}

void TestSelection::selectWord_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // "ab cd|ef": a0 b1 ' '2 c3 d4 |5 e6 f7, end marker 8.
    const QString page = QStringLiteral("ab cd|ef");
    QTest::newRow("first glyph") << page << 0 << 0 << 2;
    QTest::newRow("last glyph of a word") << page << 1 << 0 << 2;
    // With the cursor directly behind a word, the word before it is taken. The line break and end
    // marker rows below follow the same rule.
    QTest::newRow("space behind a word") << page << 2 << 0 << 2;
    QTest::newRow("word between space and line break") << page << 4 << 3 << 5;
    QTest::newRow("line break behind a word") << page << 5 << 3 << 5;
    QTest::newRow("end marker behind the last word") << page << 8 << 6 << 8;
    // The character at 2 is a space and so is the one before it, so no word touches the position
    // and nothing is selected.
    QTest::newRow("second of two spaces") << QStringLiteral("a  b") << 2 << 0 << 0;
    QTest::newRow("empty page") << QString() << 0 << 0 << 0;
}

void TestSelection::selectWord()
{
    QFETCH(QString, page);
    QFETCH(int, index);
    QFETCH(int, start);
    QFETCH(int, end);

    TavroDocument document = pageOf(page);
    PageEditor editor(&document);
    // Starting with something selected makes the rows that expect 0, 0 prove that selectWord drops
    // the old selection when it finds no word.
    editor.setSelection(0, 1);
    editor.selectWord(index);
    QCOMPARE(editor.selection().start(), start);
    QCOMPARE(editor.selection().end(), end);
}

void TestSelection::selectionEditIsOneStep_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<int>("cursorAfter");
    QTest::addColumn<QString>("stepText");

    // Positions are a0 b1 ' '2 c3 d4 |5 e6 f7, with the end marker at 8. Deleting 1 to 5 removes
    // b, the space, c and d and leaves "g|gg$" with the cursor at 1.
    const QString page = QStringLiteral("ab cd|ef");
    // Selected backwards, so undo must bring the cursor back to the start, not the end.
    QTest::newRow("delete") << page << 5 << 1 << "delete"
                            << "g|gg$" << 1 << "Delete";
    // With a selection, backspace removes just that, not the character before it as well, and the
    // step carries the same text as a deletion.
    QTest::newRow("backspace") << page << 1 << 5 << "bs"
                               << "g|gg$" << 1 << "Delete";
    QTest::newRow("cut") << page << 0 << 8 << "cut"
                         << "$" << 0 << "Cut";
    QTest::newRow("space") << page << 3 << 5 << "space"
                           << "gg  |gg$" << 4 << "Space";
    QTest::newRow("line break") << page << 3 << 8 << "enter"
                                << "gg |$" << 4 << "Line Break";
    QTest::newRow("glyph") << page << 6 << 0 << "glyph"
                           << "ggg$" << 1 << "Glyph";
    // Positions 2 to 5 go and three characters come in at 2, so the cursor ends at 2 + 3 = 5.
    // "ab", "g|g" and "ef" join to "ggg|ggg".
    QTest::newRow("paste over a selection") << page << 2 << 6 << "paste"
                                            << "ggg|ggg$" << 5 << "Paste";
    // Without a selection the paste goes in at the cursor.
    QTest::newRow("paste in the middle") << page << 3 << 3 << "paste"
                                         << "gg g|ggg|gg$" << 6 << "Paste";
    QTest::newRow("paste at the end") << page << 8 << 8 << "paste"
                                      << "gg gg|ggg|g$" << 11 << "Paste";
}

void TestSelection::selectionEditIsOneStep()
{
    QFETCH(QString, page);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    QFETCH(QString, operation);
    QFETCH(QString, edited);
    QFETCH(int, cursorAfter);
    QFETCH(QString, stepText);

    TavroDocument document = pageOf(page);
    const QByteArray before = savedBytes(document);
    PageEditor editor(&document);
    editor.setSelection(anchor, cursor);
    // Kept with its direction, since undo must bring back the same anchor and cursor and not just
    // the same range.
    const PageSelection selected = editor.selection();
    // The spies start after setSelection, so the signals that the selection itself causes are not
    // counted as the edit's.
    QSignalSpy cursors(&editor, &PageEditor::cursorPlaced);
    QSignalSpy changes(&editor, &PageEditor::contentChanged);

    // The pattern makes four characters with the end marker. Taking three leaves the marker out,
    // so the paste cannot put a second one into the page.
    const QList<TavroChar> clip = pageOf(QStringLiteral("g|g")).characters().mid(0, 3);
    TavroCharList cut;
    if (operation == QLatin1String("delete")) {
        editor.deleteSelection();
    } else if (operation == QLatin1String("bs")) {
        editor.backspace(cursor);
    } else if (operation == QLatin1String("cut")) {
        cut = editor.cutSelection();
    } else if (operation == QLatin1String("space")) {
        editor.insertSpace(cursor);
    } else if (operation == QLatin1String("enter")) {
        editor.insertLineBreak(cursor);
    } else if (operation == QLatin1String("glyph")) {
        editor.insertGlyph(cursor, glyph(99));
    } else {
        editor.paste(cursor, clip);
    }
    QCOMPARE(patternOf(document.characters()), edited);
    // Replacing a selection both removes and inserts, yet it must be a single step: otherwise one
    // undo would leave the page half restored.
    QCOMPARE(editor.history()->count(), 1);
    QCOMPARE(editor.history()->undoText(), stepText);
    QCOMPARE(changes.size(), 1);
    // The signal's first argument is the first changed position, the smaller end whichever way the
    // selection ran.
    QCOMPARE(changes.last().at(0).toInt(), qMin(anchor, cursor));
    QCOMPARE(cursors.last().at(0).toInt(), cursorAfter);
    QVERIFY(!editor.hasSelection());
    if (operation == QLatin1String("cut")) {
        QCOMPARE(patternOf(cut), QStringLiteral("gg gg|gg"));
    }
    const QByteArray after = savedBytes(document);

    editor.undo();
    QCOMPARE(savedBytes(document), before);
    QCOMPARE(editor.selection(), selected);
    QCOMPARE(cursors.last().at(0).toInt(), cursor);

    // Redo must repeat the edit without the selection that undo brought back. The undo after it
    // shows that the step still knows that selection after a full round.
    editor.redo();
    QCOMPARE(savedBytes(document), after);
    QVERIFY(!editor.hasSelection());
    QCOMPARE(cursors.last().at(0).toInt(), cursorAfter);
    editor.undo();
    QCOMPARE(savedBytes(document), before);
    QCOMPARE(editor.selection(), selected);
}

void TestSelection::undoDropsALaterSelection()
{
    TavroDocument document = pageOf(QStringLiteral("ab"));
    PageEditor editor(&document);
    editor.insertSpace(0);
    // The page now has three characters, and this selection covers the two glyphs at 1 and 2. Undo
    // shortens the page to two, so an end at 3 would lie beyond its end marker.
    editor.setSelection(1, 3);
    editor.undo();
    QVERIFY(!editor.hasSelection());
    QCOMPARE(patternOf(document.characters()), QStringLiteral("gg$"));
}

void TestSelection::readOnlyPageSelectsButDoesNotEdit()
{
    TavroDocument document = pageOf(QStringLiteral("ab"));
    PageEditor editor(&document);
    editor.setReadOnly(true);
    editor.selectAll();
    QCOMPARE(patternOf(editor.selectedCharacters()), QStringLiteral("gg"));
    // Cutting from a read-only page returns nothing as well as leaving the page alone, so a caller
    // cannot take the result for characters that were removed.
    QVERIFY(editor.cutSelection().isEmpty());
    editor.deleteSelection();
    editor.paste(0, editor.selectedCharacters());
    QCOMPARE(patternOf(document.characters()), QStringLiteral("gg$"));
    QVERIFY(!editor.history()->canUndo());
}

void TestSelection::reloadDropsTheSelection()
{
    TavroDocument document = pageOf(QStringLiteral("abc"));
    PageEditor editor(&document);
    editor.setSelection(0, 3);
    // The document is replaced behind the editor's back, leaving the selection's end at 3 on a
    // page with one glyph. Calling pageReloaded after the assignment is what makes the next
    // deletion harmless.
    document = pageOf(QStringLiteral("a"));
    editor.pageReloaded();
    QVERIFY(!editor.hasSelection());
    editor.deleteSelection();
    QCOMPARE(patternOf(document.characters()), QStringLiteral("g$"));
}

void TestSelection::codecRoundTrip()
{
    QList<TavroChar> run = pageOf(QStringLiteral("ab c|d")).characters().toList();
    // A glyph without points or connections, as a damaged page may hold one.
    TavroChar bare(0);
    run.insert(1, bare);
    const QByteArray bytes = CharacterCodec::encode(run);
    // Exactly a page file's bytes, less the end marker the page ends with.
    TavroDocument page;
    page.setCharacters(run);
    QCOMPARE(bytes + endMarkerRecord, savedBytes(page));

    const CharacterCodec::Decoded decoded = CharacterCodec::decode(bytes);
    QVERIFY2(decoded.isValid(), qPrintable(decoded.problem));
    // The encoder leaves the end marker out, so it has to go from the run before the two can be
    // compared.
    run.removeLast();
    QCOMPARE(patternOf(decoded.characters), patternOf(run));
    QCOMPARE(CharacterCodec::encode(decoded.characters), bytes);

    // Fields in another order are read as a page file's are.
    const CharacterCodec::Decoded reordered = CharacterCodec::decode(
        pageHeader + QByteArray("HP", 2) + be32(1) + be32(3) + be32(4) + QByteArray("H", 1)
        + be32(100) + QByteArray("C", 1) + be32(1) + QByteArray("\x01E", 2));
    QVERIFY(reordered.isValid());
    QCOMPARE(reordered.characters.size(), 1);
    QCOMPARE(reordered.characters.at(0).referenceHeight(), 100);
    QCOMPARE(reordered.characters.at(0).points(), QPolygon({ QPoint(3, 4) }));

    // An empty run, and the end marker left out.
    QCOMPARE(CharacterCodec::encode({ TavroDocument::endMarker() }), pageHeader);
    // A header alone is a valid run of no characters. No bytes at all are damage, as the first row
    // of the damaged payloads has it; isValid tells the two apart, since both give an empty list.
    const CharacterCodec::Decoded empty = CharacterCodec::decode(pageHeader);
    QVERIFY(empty.isValid());
    QVERIFY(empty.characters.isEmpty());
}

void TestSelection::longRunEncodesAsAPageFile_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    // Runs of one piece, of exactly one chunk's worth, of one more, and of many chunks taken
    // from inside the first and the last.
    QTest::newRow("short") << 100 << 3 << 90;
    QTest::newRow("a chunk") << 5000 << 0 << 4096;
    QTest::newRow("a chunk and one") << 5000 << 0 << 4097;
    QTest::newRow("many chunks") << 30000 << 1234 << 25000;
    QTest::newRow("the whole page") << 30000 << 0 << 30000;
}

void TestSelection::longRunEncodesAsAPageFile()
{
    QFETCH(int, length);
    QFETCH(int, from);
    QFETCH(int, count);
    QList<TavroChar> characters;
    characters.reserve(length);
    for (int i = 0; i < length; ++i) {
        characters.append(i % 5 == 4 ? TavroChar(QStringLiteral(" ")) : glyph(i));
    }
    // Characters that carry no record, where pieces of the run meet and inside them.
    characters[from + count / 2] = TavroChar();
    // The marker's place varies by row. In "short" it lands at 99, outside the run of 3 to 92; in
    // "a chunk" it is the first character after the run; in "a chunk and one" it is the run's
    // last; in "many chunks" it is at 5330, well inside.
    characters[qMin(from + 4096, length - 1)] = TavroDocument::endMarker();
    TavroDocument page;
    // The last check below applies from and count to this page, so it has to hold the odd
    // characters at the same indices as the plain list.
    page.setCharactersAsRead(TavroCharList(characters));
    // Makes sure that a long page really is split into pieces; with everything in a single chunk
    // the rows would not reach the places where chunks meet.
    QVERIFY(page.characters().chunkCount() > length / (2 * TavroCharList::ChunkSize));

    const QList<TavroChar> run = characters.mid(from, count);
    // The page file of the run less those two is what the bytes must be.
    QList<TavroChar> carried;
    std::copy_if(run.cbegin(), run.cend(), std::back_inserter(carried), [](const TavroChar &c) {
        return c.kind() != TavroChar::Unknown && !c.isEndMarker();
    });
    TavroDocument runPage;
    runPage.setCharacters(carried);
    // savePageFile ends the page with the end marker's record, which an encoded run does not have.
    const QByteArray expected = savedBytes(runPage).chopped(endMarkerRecord.size());
    // The same run in three forms: a list cut out beforehand, a range of a plain list, and a range
    // of the page's chunked list. All must give equal bytes.
    QCOMPARE(CharacterCodec::encode(run), expected);
    QCOMPARE(CharacterCodec::encode(characters, from, count), expected);
    QCOMPARE(CharacterCodec::encode(page.characters(), from, count), expected);
}

void TestSelection::damagedPayloadDecodesToNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good
        = CharacterCodec::encode(pageOf(QStringLiteral("a b")).characters().toList());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a page header cut short") << pageHeader.left(9);
    QTest::newRow("another format version") << pageHeader.left(14) + '\x01' + SpaceRecord;
    QTest::newRow("text") << QByteArray("hello, world");
    // The last record belongs to a glyph. The space and the first glyph before it are whole, but
    // the decoder must not hand them over as a partial result.
    QTest::newRow("cut inside the last record") << good.left(good.size() - 3);
    QTest::newRow("cut before the last record's end") << good.left(good.size() - 1);
    // The count has to be checked against the bytes that are left before anything is allocated: at
    // eight bytes a point, 0x7fffffff points would ask for about 16 GiB, and only 64 bytes follow.
    QTest::newRow("a point count past the end")
        << pageHeader + QByteArray("HHd\0\0\0P", 7) + be32(0x7fffffff) + QByteArray(64, '\0');
    // Read as a signed 32-bit number this count is -16, so a plain "not more than what is left"
    // test on a signed value would let it through.
    QTest::newRow("a bit count past the end")
        << pageHeader + QByteArray("HC", 2) + be32(0xfffffff0) + QByteArray(8, '\0');
    // The count is even, so the test for odd counts does not catch it; only the comparison with
    // the remaining length can.
    QTest::newRow("a text count past the end")
        << pageHeader + QByteArray("ST", 2) + be32(0x7ffffffe) + QByteArray("\0 E", 3);
    // Three bytes do follow, so the length fits. The count is wrong only because text is made of
    // two-byte units.
    QTest::newRow("an odd text count")
        << pageHeader + QByteArray("ST", 2) + be32(3) + QByteArray("\0 \0E", 4);
    QTest::newRow("a byte that starts no record") << good + 'X';
    QTest::newRow("an end marker") << good + endMarkerRecord + SpaceRecord;
}

void TestSelection::damagedPayloadDecodesToNothing()
{
    QFETCH(QByteArray, bytes);
    const CharacterCodec::Decoded decoded = CharacterCodec::decode(bytes);
    QVERIFY(!decoded.isValid());
    QVERIFY(decoded.characters.isEmpty());

    // On the clipboard, as another program could put it there.
    QMimeData data;
    data.setData(CharacterCodec::mimeType(), bytes);
    // Holding the type is enough for canPaste, even when the bytes are damaged. The damage comes
    // out in paste, which can then say what is wrong.
    QVERIFY(ClipboardCharacters::canPaste(&data));
    const ClipboardCharacters::Reading reading = ClipboardCharacters::paste(&data);
    // The problem is the same sentence for all damage, while the decoder's own finding is kept
    // apart in damage.
    QCOMPARE(reading.problem, QStringLiteral("the clipboard holds damaged Tavro data"));
    QCOMPARE(reading.damage, decoded.problem);
    QVERIFY(reading.characters.isEmpty());
}

void TestSelection::tooManyCharactersDecodeToNothing()
{
    QByteArray bytes = pageHeader;
    bytes.reserve(pageHeader.size() + (CharacterCodec::MaximumCharacters + 1) * SpaceRecord.size());
    // The loop runs up to and including the maximum, so it writes one record too many. Chopping
    // one record afterwards leaves exactly the number allowed.
    for (int i = 0; i <= CharacterCodec::MaximumCharacters; ++i) {
        bytes += SpaceRecord;
    }
    const CharacterCodec::Decoded decoded = CharacterCodec::decode(bytes);
    QVERIFY(decoded.problem.startsWith(QLatin1String("holds more than")));
    QVERIFY(decoded.characters.isEmpty());
    // One fewer is a run.
    bytes.chop(SpaceRecord.size());
    QCOMPARE(CharacterCodec::decode(bytes).characters.size(), CharacterCodec::MaximumCharacters);
}

void TestSelection::clipboardSaysWhatItHolds()
{
    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    image.setText(QStringLiteral("a picture's caption"));
    // The data offers both an image and text; the image decides the message.
    QCOMPARE(ClipboardCharacters::paste(&image).problem,
             QStringLiteral("the clipboard holds an image"));
    QVERIFY(!ClipboardCharacters::canPaste(&image));

    QMimeData text;
    text.setText(QStringLiteral("words"));
    QCOMPARE(ClipboardCharacters::paste(&text).problem, QStringLiteral("the clipboard holds text"));

    QMimeData empty;
    QCOMPARE(ClipboardCharacters::paste(&empty).problem, QStringLiteral("the clipboard is empty"));
    // A missing data object counts as an empty clipboard, so callers need no null check of their
    // own.
    QCOMPARE(ClipboardCharacters::paste(nullptr).problem, QStringLiteral("the clipboard is empty"));
    QMimeData other;
    other.setData(QStringLiteral("application/x-other"), "1");
    QCOMPARE(ClipboardCharacters::paste(&other).problem,
             QStringLiteral("the clipboard holds nothing Tavro can paste"));

    // Tavro's own bytes, from another Tavro: decoded.
    const TavroDocument page = pageOf(QStringLiteral("ab|c"));
    QMimeData foreign;
    // A plain QMimeData carries only the bytes, so paste has to decode them and cannot take the
    // characters over directly as it does from a SelectionMimeData.
    foreign.setData(CharacterCodec::mimeType(), CharacterCodec::encode(page.characters().toList()));
    const ClipboardCharacters::Reading reading = ClipboardCharacters::paste(&foreign);
    QVERIFY(reading.isValid());
    QCOMPARE(patternOf(reading.characters), QStringLiteral("gg|g"));
}

void TestSelection::copyCarriesCharactersAndPicture()
{
    // The selection spans the line break: two lines.
    const TavroDocument page = pageOf(QStringLiteral("abcdef|ghijklmnop"));
    const std::unique_ptr<SelectionMimeData> data
        = ClipboardCharacters::copy(page, 2, 10, Width, CharHeight, Spacing, LineSpacing);
    // The whole list is compared, order included, so adding a format such as plain text fails
    // here.
    QCOMPARE(
        data->formats(),
        (QStringList { CharacterCodec::mimeType(), QStringLiteral("application/x-qt-image") }));
    QVERIFY(data->hasImage());
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    QCOMPARE(picture.size(), QSize(Width, 2 * Pitch));

    // The second argument of mid is a count: positions 2 to 9 are 10 - 2 = 8 characters, c to f,
    // the line break, and g to i.
    const QList<TavroChar> selected = page.characters().mid(2, 8);
    QCOMPARE(data->data(CharacterCodec::mimeType()), CharacterCodec::encode(selected));
    // Within this program the characters come back as they went, sharing their points.
    const ClipboardCharacters::Reading reading = ClipboardCharacters::paste(data.get());
    QCOMPARE(reading.characters.size(), 8);
    QVERIFY(!reading.characters.at(0).glyph().isNull());
    // The same entry, not just equal points: the first copied glyph is the page's glyph at 2.
    QCOMPARE(reading.characters.at(0).glyph().entry(), page.characters().at(2).glyph().entry());
}

void TestSelection::copyOutlivesItsPage_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Most of the page shares the page's list, a little of it is a list of its own.
    QTest::newRow("most of the page") << 1 << 9;
    QTest::newRow("a little of it") << 2 << 4;
}

void TestSelection::copyOutlivesItsPage()
{
    QFETCH(int, from);
    QFETCH(int, to);

    TavroDocument page = pageOf(QStringLiteral("ab cd|ef"));
    const QString copied = patternOf(page.characters().mid(from, to - from));
    // Characters, bytes and picture are noted before the page changes, as there is nothing to
    // compare the copy with afterwards.
    const QByteArray bytes = CharacterCodec::encode(page.characters().mid(from, to - from));
    const std::unique_ptr<SelectionMimeData> data
        = ClipboardCharacters::copy(page, from, to, Width, CharHeight, Spacing, LineSpacing);
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    QVERIFY(!picture.isNull());

    // The page is edited, then another page is loaded in its place.
    PageEditor editor(&page);
    editor.setSelection(0, 4);
    // Replaces positions 0 to 3, which overlap the copied range in both rows, so a copy that still
    // looked at the live page would change here.
    editor.insertLineBreak(0);
    page = pageOf(QStringLiteral("xyz"));
    editor.pageReloaded();

    QCOMPARE(patternOf(ClipboardCharacters::paste(data.get()).characters), copied);
    QCOMPARE(data->data(CharacterCodec::mimeType()), bytes);
    QCOMPARE(qvariant_cast<QImage>(data->imageData()), picture);
}

void TestSelection::pictureShowsTheCharactersWhereThePageDoes_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Over a line break and a wrap, sharing the page's list; a few glyphs in mid-line, as
    // a run of their own.
    QTest::newRow("most of the page") << 1 << 14;
    QTest::newRow("in mid-line") << 7 << 10;
}

void TestSelection::pictureShowsTheCharactersWhereThePageDoes()
{
    QFETCH(int, from);
    QFETCH(int, to);
    const TavroDocument page = pageOf(QStringLiteral("ab c|defghijklmnop qr"));
    const QImage picture
        = SelectionPicture(page, from, to, Width, CharHeight, Spacing, LineSpacing).image();
    QVERIFY(!picture.isNull());

    // The page's flow with the selected characters drawn alone, without ruled lines and
    // cursor, is the picture, band for band.
    LineFlow flow(page.characters(), Width, CharHeight, Spacing);
    // The picture begins at the line that holds the first selected character, so that line is
    // looked up first; -1 stands until it is found.
    qint64 firstLine = -1;
    while (flow.next()) {
        if (flow.index() == from) {
            firstLine = flow.line();
        }
    }
    QImage whole(Width, 6 * Pitch, QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter painter(&whole);
        LineFlow walk(page.characters(), Width, CharHeight, Spacing);
        painter.setPen(Qt::black);
        while (walk.next()) {
            if (walk.index() < from || walk.index() >= to) {
                continue;
            }
            walk.character().draw(&painter, int(walk.x()), int(walk.line() * Pitch + Pitch - 1),
                                  CharHeight);
            // Drawing a character may leave another pen behind, so each one starts from black
            // again.
            painter.setPen(Qt::black);
        }
    }
    QCOMPARE(picture, whole.copy(0, int(firstLine) * Pitch, Width, picture.height()));
}

void TestSelection::largeSelectionCarriesNoPicture()
{
    // Line breaks alone: one line each, so the picture grows by a pitch a character.
    TavroDocument page;
    QList<TavroChar> breaks(200000, TavroChar(QStringLiteral("\n")));
    page.setCharacters(breaks);
    // 200000 lines at a pitch of 48 + 6 = 54 would be 10,800,000 rows of 1000 pixels.
    const SelectionPicture picture(page, 0, page.count() - 1, 1000, 48, 12, 6);
    QVERIFY(!picture.fits());
    QVERIFY(picture.image().isNull());
    const std::unique_ptr<SelectionMimeData> data
        = ClipboardCharacters::copy(page, 0, page.count() - 1, 1000, 48, 12, 6);
    // The image format is absent altogether, so no program is offered a picture that would turn
    // out null.
    QCOMPARE(data->formats(), QStringList { CharacterCodec::mimeType() });
    QVERIFY(!data->hasImage());
    // Losing the picture must not cost characters. The codec's maximum therefore has to be at
    // least 200000, or this run could be copied but not read back.
    QCOMPARE(CharacterCodec::decode(data->data(CharacterCodec::mimeType())).characters.size(),
             qsizetype(200000));
}

void TestSelection::highlightFillsOnlyTheSelectedCells_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("scrollOffset");

    QTest::newRow("within a line") << 1 << 3 << 0;
    QTest::newRow("over a wrap and a line break") << 4 << 12 << 0;
    QTest::newRow("the whole page, scrolled") << 0 << 20 << 40;
    QTest::newRow("nothing") << 3 << 3 << 0;
}

void TestSelection::highlightFillsOnlyTheSelectedCells()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, scrollOffset);

    const TavroDocument page = pageOf(QStringLiteral("abcdefgh ijk|lm|nopq r"));
    // An empty selection gives the picture without highlight that each pixel is measured against.
    const QImage plain = painted(page, 0, 0, scrollOffset);
    const QImage highlighted = painted(page, from, to, scrollOffset);
    // One row of scrolling must change the picture; otherwise an offset that is ignored, or a
    // blank page, would go unnoticed in the comparisons below.
    QVERIFY(plain != painted(page, 0, 0, scrollOffset + 1));

    // The cells as the flow sets the characters: advance and spacing, the line's pitch.
    QRegion cells;
    LineFlow flow(page.characters(), Width, CharHeight, Spacing);
    while (flow.next()) {
        if (flow.index() >= from && flow.index() < to) {
            // The spacing behind a character belongs to its cell but stops at the page's edge. At
            // x 185 and width 12 the cell ends at min(203, max(197, 200)) = 200. A character that
            // itself reaches past the edge keeps its full width.
            const int right = qMin(int(flow.x()) + flow.width() + Spacing,
                                   qMax(int(flow.x()) + flow.width(), Width));
            cells += QRect(int(flow.x()), int(flow.line()) * Pitch - scrollOffset,
                           right - int(flow.x()), Pitch);
        }
    }
    const QRgb fill = PageLayout::selectionColor().rgb();
    const QRgb white = QColor(Qt::white).rgb();
    int filled = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb before = plain.pixel(x, y);
            const QRgb after = highlighted.pixel(x, y);
            // Only pixels that were white inside a cell may take the fill colour. Ink within a
            // cell and everything outside must stay as it was, which also proves that the
            // highlight lies behind the glyphs.
            if (cells.contains(QPoint(x, y)) && before == white) {
                QCOMPARE(after, fill);
                ++filled;
            } else {
                QCOMPARE(after, before);
            }
        }
    }
    // Without the count, a highlight checked against no white pixel at all would pass. It must be
    // above zero exactly when the selection is not empty.
    QCOMPARE(filled > 0, from < to);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the definition.
QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
