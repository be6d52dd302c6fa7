// Every layer of src/ includes only its own headers and those of the layers below it, as
// the libraries link; a header found in no layer is Qt's or the system's.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Checks the include lines of the source files against a table of permitted layers. The table
// drives all the steps: initTestCase() walks its layers to map each header name to its layer, the
// data function makes one row per source file, and the test looks up the owner of each quoted
// include in that map. Qt Test calls initTestCase() first, so the map is filled before a row is
// checked.
class tst_Layers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void includesOnlyLayersBelow_data();
    void includesOnlyLayersBelow();

private:
    // The layer whose folder holds each of the project's headers, by file name.
    QHash<QString, QString> m_layerOfHeader;
};

namespace {

const QString SourceRoot = QStringLiteral(TAVRO_SOURCE_DIR);

// What each layer may include besides its own headers.
const QHash<QString, QSet<QString>> &allowedLayers()
{
    // The sets are not followed transitively: "session" names "model" itself although "edit"
    // already allows it. A new layer needs an entry here, otherwise its files get no rows and its
    // headers count as foreign.
    static const QHash<QString, QSet<QString>> allowed = {
        { QStringLiteral("model"), {} },
        { QStringLiteral("render"), { QStringLiteral("model") } },
        { QStringLiteral("edit"), { QStringLiteral("model") } },
        { QStringLiteral("ink"), { QStringLiteral("model") } },
        { QStringLiteral("store"), { QStringLiteral("model") } },
        { QStringLiteral("session"),
          { QStringLiteral("model"), QStringLiteral("edit"), QStringLiteral("store"),
            QStringLiteral("ink") } },
        { QStringLiteral("surface"),
          { QStringLiteral("model"), QStringLiteral("render"), QStringLiteral("edit") } },
        { QStringLiteral("platform"), {} },
        { QStringLiteral("app"),
          { QStringLiteral("model"), QStringLiteral("render"), QStringLiteral("edit"),
            QStringLiteral("ink"), QStringLiteral("store"), QStringLiteral("session"),
            QStringLiteral("surface"), QStringLiteral("platform") } },
        { QStringLiteral("cli"),
          { QStringLiteral("model"), QStringLiteral("render"), QStringLiteral("store"),
            QStringLiteral("ink") } },
    };
    return allowed;
}

// Looks in the layer's folder itself, not in subfolders. A missing folder gives an empty list,
// which initTestCase() turns into a failure.
QStringList sourcesOf(const QString &layer)
{
    QStringList files;
    QDirIterator it(SourceRoot + QLatin1Char('/') + layer, { "*.h", "*.cpp" }, QDir::Files);
    while (it.hasNext()) {
        files << it.next();
    }
    files.sort();
    return files;
}

QStringList projectIncludesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // MultilineOption lets ^ match at the start of each line instead of just the start of the
    // file. Includes in angle brackets do not match, nor do those behind //.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QStringList names;
    for (const QRegularExpressionMatch &match :
         include.globalMatch(QString::fromUtf8(file.readAll()))) {
        names << match.captured(1);
    }
    return names;
}

} // namespace

void tst_Layers::initTestCase()
{
    for (auto it = allowedLayers().cbegin(); it != allowedLayers().cend(); ++it) {
        for (const QString &path : sourcesOf(it.key())) {
            if (path.endsWith(QLatin1String(".h"))) {
                // The key is the bare file name, so header names must be unique across layers: a
                // second insert would replace the first owner.
                m_layerOfHeader.insert(QFileInfo(path).fileName(), it.key());
            }
        }
    }
    // Every layer is a folder with sources: a renamed folder would make the test pass empty.
    for (auto it = allowedLayers().cbegin(); it != allowedLayers().cend(); ++it) {
        // A failure in initTestCase() makes Qt Test skip the test functions, so no rows run
        // against an incomplete set of layers.
        QVERIFY2(!sourcesOf(it.key()).isEmpty(), qPrintable(it.key()));
    }
}

void tst_Layers::includesOnlyLayersBelow_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("path");
    const QStringList layers = allowedLayers().keys();
    for (const QString &layer : layers) {
        for (const QString &path : sourcesOf(layer)) {
            QTest::newRow(qPrintable(QDir(SourceRoot).relativeFilePath(path))) << layer << path;
        }
    }
}

void tst_Layers::includesOnlyLayersBelow()
{
    QFETCH(QString, layer);
    QFETCH(QString, path);
    const QSet<QString> &allowed = allowedLayers().value(layer);
    for (const QString &name : projectIncludesOf(path)) {
        // Drops a folder in the include, as the map is keyed by bare names. An unknown header
        // yields an empty owner and is passed over below.
        const QString owner = m_layerOfHeader.value(QFileInfo(name).fileName());
        if (owner.isEmpty() || owner == layer) {
            continue;
        }
        // For a file of "render" that includes a header of "edit", the allowed set is { model },
        // so the check fails. QVERIFY2 returns at once, so a row reports its first forbidden
        // include.
        QVERIFY2(allowed.contains(owner),
                 qPrintable(QStringLiteral("%1 includes %2 of the %3 layer")
                                .arg(QFileInfo(path).fileName(), name, owner)));
    }
}

QTEST_GUILESS_MAIN(tst_Layers)
#include "tst_layers.moc"
