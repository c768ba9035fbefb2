// Text data files read as a text stream that detects the encoding reads
// them: its line ends and its encodings, each with the lines 1:2 and 3:4.

#include "datafit/fit/data_file_reader.h"

#include <QtTest>

class TestTextAsAStreamReads : public QObject
{
    Q_OBJECT

private slots:
    void reads_the_lines_a_text_stream_reads_data();
    void reads_the_lines_a_text_stream_reads();
};

void TestTextAsAStreamReads::reads_the_lines_a_text_stream_reads_data()
{
    QTest::addColumn<QByteArray>("content");

    // A carriage return before CR LF (what a line end of "\r\n" written
    // through a stream that adds its own CR gives) is no line end of its
    // own to a text stream, and no empty line: it reads 1:2 and 3:4.
    QTest::newRow("cr cr lf") << QByteArray("1:2\r\r\n3:4\r\r\n");
    QTest::newRow("cr cr lf, utf-16 little-endian")
        << QByteArray("\xFF\xFE" "1\0:\0" "2\0\r\0\r\0\n\0" "3\0:\0" "4\0\r\0\r\0\n\0", 26);
    // UTF-32 with its byte order mark, which the stream detects before
    // UTF-16's (FF FE 00 00): not a NUL at line 0.
    QTest::newRow("utf-32 little-endian with byte order mark")
        << QByteArray("\xFF\xFE\0\0" "1\0\0\0:\0\0\0" "2\0\0\0\n\0\0\0" "3\0\0\0:\0\0\0" "4\0\0\0\n\0\0\0", 36);
    QTest::newRow("utf-32 big-endian with byte order mark")
        << QByteArray("\0\0\xFE\xFF" "\0\0\0" "1\0\0\0:\0\0\0" "2\0\0\0\n\0\0\0" "3\0\0\0:\0\0\0" "4\0\0\0\n", 36);
}

void TestTextAsAStreamReads::reads_the_lines_a_text_stream_reads()
{
    QFETCH(QByteArray, content);
    const QString path = QStringLiteral("case.txt");
    const SQvImportOutcome outcome = CQvDataFileReader::read_txt_data(content, path);
    QCOMPARE(outcome.message, QStringLiteral("Open file successfly: %0").arg(path));
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.result.row_count, 2);
    QCOMPARE(outcome.result.lines.size(), 1);
    QCOMPARE(outcome.result.lines.first(), (QList<QPointF>{{1, 2}, {3, 4}}));
}

QTEST_MAIN(TestTextAsAStreamReads)
#include "test_text_as_a_stream_reads.moc"
