/*
 * Checks the scanner's JSON and CSV output. Records whose names hold quotes, control characters,
 * non-ASCII text, lone surrogates or byte order marks must give well-formed JSON. Each parsed
 * object must equal what camInfoToJson gives for the same record, so the array writer is checked
 * against the per-record converter, not against fixed text. The CSV test checks that a field
 * holding a comma and quotes is quoted.
 */
#include "record/CamInfoJson.h"
#include "tools/ScanOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// The scanner's output formats: device texts can be any bytes, the output must stay well-formed.
class TestScanOutput : public QObject
{
    Q_OBJECT

private slots:
    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void csvQuotesFields();
};

void TestScanOutput::jsonRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Lobby";
    QTest::newRow("quotes and backslash") << "Cam \"A\" \\ B";
    QTest::newRow("control characters") << QString::fromLatin1("a\x01\tb\nc\x1f");
    QTest::newRow("non-ASCII") << QString::fromUtf8("Caméra ☃ 東京");
    QTest::newRow("outside the basic plane") << QString::fromUtf8("Cam 📷 \"x\"");
    QTest::newRow("empty") << "";
    // Found by fuzzing: a lone surrogate has no UTF-8 form and came back as another character.
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) + "x";
    QTest::newRow("lone high surrogate at the end") << "x" + QString(QChar(0xD83D));
    QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + "x" + QString(QChar(0xFEFF));
}

void TestScanOutput::jsonRoundTrip()
{
    QFETCH(QString, name);
    camInfo record;
    record.name = name;
    record.mac = QStringLiteral("00:11:22:33:44:55");
    record.rawReply = QByteArray::fromHex("00ff10");
    // The non-text fields get edge values too: raw bytes including 00 and ff, all flag bits set,
    // and the nonce flag.
    record.cellinxFlags = 0xFFFFFFFFu;
    record.hasNonce = true;
    QJsonParseError error{};
    // A default record goes second, so the array must hold two objects; an empty list must give an
    // empty array.
    const QJsonDocument parsed = QJsonDocument::fromJson(recordsAsJson({record, camInfo()}), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(parsed.array().size(), 2);
    QCOMPARE(parsed.array().at(0).toObject(), camInfoToJson(record));
    QCOMPARE(parsed.array().at(1).toObject(), camInfoToJson(camInfo()));
    QCOMPARE(QJsonDocument::fromJson(recordsAsJson({})).array().size(), 0);
}

void TestScanOutput::csvQuotesFields()
{
    camInfo record;
    record.name = QStringLiteral("Gate, \"North\"");
    const QList<QByteArray> lines = recordsAsCsv({record}).split('\n');
    // Splitting on '\n' leaves an empty last element after the final newline.
    QCOMPARE(lines.size(), 3); // header, one record, the final newline
    QVERIFY(lines.at(0).startsWith("type,deviceClass,name,ip,mac,"));
    // The field is wrapped in quotes and each inner quote doubled: Gate, "North" becomes "Gate,
    // ""North""".
    QVERIFY(lines.at(1).contains(",\"Gate, \"\"North\"\"\","));
}

QTEST_APPLESS_MAIN(TestScanOutput)
#include "tst_scanoutput.moc"
