#include "core/process_setup.h"
#include "datafit/fit/data_file_reader.h"
#include "datafit/fit/import_limits.h"
#include "datafit/fit/number_text.h"
#include "datafit/fit/sheet_reader.h"
#include "xls_fixture.h"
#include "xlsx_fixture.h"

#include <QDir>
#include <QFile>
#include <QFutureInterface>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

#include "support/idle_pipe.h"
#include "support/open_watch.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace {

// The bytes of a file on a device that gives its import up (cancels
// `stop`) once the reader reaches the bytes from `from` to `to`: a close of
// the window at that point of the read. Unbuffered, so that it sees every
// place the reader goes to.
class CGivingUpDevice : public QIODevice
{
public:
    CGivingUpDevice(const QByteArray &bytes, qint64 from, qint64 to, QFutureInterfaceBase *stop)
        : m_bytes(bytes), m_from(from), m_to(to), m_stop(stop)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        const qint64 at = pos();
        if (at >= m_from && at < m_to)
            m_stop->cancel();
        const qint64 count = qBound<qint64>(0, m_bytes.size() - at, most);
        std::memcpy(data, m_bytes.constData() + at, static_cast<size_t>(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_from;
    qint64 m_to;
    QFutureInterfaceBase *m_stop;
};

}  // namespace

class TestDataFileReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write_text(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

    static QString data_path(const char *name) { return qv_test_data_dir() + QStringLiteral("/") + name; }

    // One table of 300 rows (r, 2r) in each form the reader takes.
    struct STableForms
    {
        QByteArray text;  // "r:2r" lines
        QString xlsx;     // a workbook written as <stem>.xlsx (empty when it could not be)
        QByteArray xls;   // the bytes of an xls workbook
    };

    STableForms table_forms(const QString &stem)
    {
        STableForms forms;
        QList<QList<double>> rows;
        QByteArray records;
        for (int r = 0; r < 300; ++r) {
            forms.text += QByteArray::number(r) + ':' + QByteArray::number(2 * r) + '\n';
            rows.append({double(r), 2.0 * r});
            records += SXlsFixture::number(static_cast<quint16>(r), 0, r)
                       + SXlsFixture::number(static_cast<quint16>(r), 1, 2 * r);
        }
        forms.xls = SXlsFixture::file(records);
        SXlsxFixture fixture;
        fixture.sheet_data = SXlsxFixture::number_rows(rows);
        const QString xlsx = m_dir.filePath(stem + QStringLiteral(".xlsx"));
        if (fixture.write(xlsx))
            forms.xlsx = xlsx;
        return forms;
    }

private slots:
    void text_file_data();
    void text_file();
    void text_file_lines();
    void missing_text_file();
    void a_file_changed_while_read_is_refused_data();
    void a_file_changed_while_read_is_refused();
    void a_writer_that_comes_during_the_read_and_stays_data();
    void a_writer_that_comes_during_the_read_and_stays();
    void no_regular_file_data();
    void no_regular_file();
    void record_pattern_data();
    void record_pattern();

    void sheet_file_data();
    void sheet_file();
    void sheet_lines_and_cells();
    void sheet_number_texts_data();
    void sheet_number_texts();
    void sheet_large_and_small_numbers();
    void sheet_shared_and_inline_strings();
    void the_first_worksheet_after_other_sheets_data();
    void the_first_worksheet_after_other_sheets();
    void broken_sheets_data();
    void broken_sheets();
    void cell_refs_data();
    void cell_refs();

    void bytes_read_like_files();
    void table_beyond_the_bounds_data();
    void table_beyond_the_bounds();
    void a_read_given_up_ends_without_a_table_data();
    void a_read_given_up_ends_without_a_table();
    void a_read_given_up_while_another_program_holds_the_file_data();
    void a_read_given_up_while_another_program_holds_the_file();
    void a_sheet_read_given_up_stops_on_any_element_data();
    void a_sheet_read_given_up_stops_on_any_element();
    void a_text_read_given_up_mid_way_ends_soon_data();
    void a_text_read_given_up_mid_way_ends_soon();
    void xls_records_data();
    void xls_records();
    void xls_damaged_data();
    void xls_damaged();
    void xlsx_hostile_parts_data();
    void xlsx_hostile_parts();
    void hostile_files_data();
    void hostile_files();
    void date_cells_data();
    void date_cells();
    void numbers_too_small_to_tell_from_zero_data();
    void numbers_too_small_to_tell_from_zero();
    void numbers_of_thousands_of_digits_read_as_their_value_data();
    void numbers_of_thousands_of_digits_read_as_their_value();
};

void TestDataFileReader::text_file_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");  // %0 stands for the path
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("first_row");

    const QString ok_msg = QStringLiteral("Open file successfly: %0");
    QTest::newRow("three lines") << QByteArray("1:2 3\n2:4 6\n3:6 9\n") << true << ok_msg << 3 << 3
                                 << QStringList{"1", "2", "3"};
    QTest::newRow("crlf and no final newline")
        << QByteArray("1:2 3\r\n2:4 6") << true << ok_msg << 2 << 3 << QStringList{"1", "2", "3"};
    QTest::newRow("negative and decimal")
        << QByteArray("-1.50:-2 0.25\n") << true << ok_msg << 1 << 3 << QStringList{"-1.5", "-2", "0.25"};
    // Six significant digits where they give the number back.
    QTest::newRow("digits that read back") << QByteArray("1234567:2.50 1234570\n") << true << ok_msg << 1 << 3
                                           << QStringList{"1234567", "2.5", "1.23457e+06"};
    QTest::newRow("trailing blank adds a zero")
        << QByteArray("1:2 3 \n") << true << ok_msg << 1 << 4 << QStringList{"1", "2", "3", "0"};
    QTest::newRow("blank after colon") << QByteArray("1.5: 2\n") << true << ok_msg << 1 << 3
                                       << QStringList{"1.5", "0", "2"};
    QTest::newRow("tab separates values")
        << QByteArray("1:2\t3\n") << true << ok_msg << 1 << 3 << QStringList{"1", "2", "3"};
    QTest::newRow("plus sign") << QByteArray("1:+2 -3\n") << true << ok_msg << 1 << 3 << QStringList{"1", "2", "-3"};
    QTest::newRow("cr line ends") << QByteArray("1:2\r5:6\r9:10\r") << true << ok_msg << 3 << 2
                                  << QStringList{"1", "2"};
    // CRs in a row end a line each, unless an LF follows them: an empty line.
    QTest::newRow("cr cr before a record") << QByteArray("1:2\r\r3:4\n") << false
                                            << QStringLiteral("The data format is abnormal. LINE:1") << 0 << 0
                                            << QStringList();
    QTest::newRow("mixed line ends") << QByteArray("1:2\r\n5:6\n9:10\r11:12") << true << ok_msg << 4 << 2
                                     << QStringList{"1", "2"};
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "1:2\n")
                                     << true << ok_msg << 1 << 2 << QStringList{"1", "2"};
    // A text file with the byte order mark of UTF-16 (what a Windows shell's
    // redirection and a "Unicode" save write) reads as its text does: the
    // lines 1:2 and 2:3, not a format error at line 0.
    QTest::newRow("utf-16 little-endian with byte order mark")
        << QByteArray("\xFF\xFE" "1\0:\0" "2\0\r\0\n\0" "2\0:\0" "3\0\r\0\n\0", 22) << true << ok_msg << 2 << 2
        << QStringList{"1", "2"};
    QTest::newRow("utf-16 big-endian with byte order mark")
        << QByteArray("\xFE\xFF" "\0" "1\0:\0" "2\0\n" "\0" "2\0:\0" "3\0\n", 18) << true << ok_msg << 2 << 2
        << QStringList{"1", "2"};
    // The mark alone is an empty file; a character beyond ASCII (U+0132,
    // whose low byte is "2"), bytes of another encoding after the mark and
    // half a character at the end refuse their line.
    QTest::newRow("utf-16 byte order mark alone") << QByteArray("\xFF\xFE") << false << QString() << 0 << 0
                                                  << QStringList();
    QTest::newRow("utf-16 character beyond ascii")
        << QByteArray("\xFF\xFE" "1\0:\0" "\x32\x01", 8) << false
        << QStringLiteral("The data format is abnormal. LINE:0") << 0 << 0 << QStringList();
    QTest::newRow("utf-16 mark before bytes of another encoding")
        << QByteArray("\xFF\xFE" "1:2\n") << false << QStringLiteral("The data format is abnormal. LINE:0") << 0
        << 0 << QStringList();
    QTest::newRow("utf-16 of an odd length")
        << QByteArray("\xFE\xFF" "\0" "1\0:\0" "2\0\n" "2", 11) << false
        << QStringLiteral("The data format is abnormal. LINE:1") << 0 << 0 << QStringList();
    // As reference data sets write them.
    QTest::newRow("y values without a digit before or after the point")
        << QByteArray("150000:.11019 -.5 +.3 1.\n") << true << ok_msg << 1 << 5
        << QStringList{"150000", "0.11019", "-0.5", "0.3", "1"};
    // Characters that are no part of a number refuse the line instead of
    // reading as 0.
    QTest::newRow("decimal commas") << QByteArray("1:1,5 2,5\n") << false
                                    << QStringLiteral("The data format is abnormal. LINE:0") << 0 << 0 << QStringList();
    for (const char *y : {"2;3", "2:3", "<2>", "2=3", "2*3", "2/3", "(4)", "-", "?", "2-3", "1.2.3", ".", "-.", "+.",
                          "..5", "1..", "1e5",
                          // digits of other scripts: full-width 2, Arabic-Indic 2, a superscript 2, and a
                          // full-width digit after ASCII ones
                          "\xEF\xBC\x92", "\xD9\xA2", "\xC2\xB2", "1\xEF\xBC\x90"}) {
        QTest::addRow("y part %s", y) << QByteArray("0:1\n1:") + y + "\n"
                                      << false << QStringLiteral("The data format is abnormal. LINE:1") << 0 << 0
                                      << QStringList();
    }
    const QByteArray huge = "1" + QByteArray(400, '0');
    QTest::newRow("400-digit y") << QByteArray("1:2\n2:") + huge + "\n"
                                 << false << QStringLiteral("The data format is abnormal. LINE:1") << 0 << 0
                                 << QStringList();
    QTest::newRow("400-digit x") << huge + ":2\n"
                                 << false << QStringLiteral("The data format is abnormal. LINE:0") << 0 << 0
                                 << QStringList();
    QTest::newRow("no y value") << QByteArray("1: \n") << false << QStringLiteral("The data format is abnormal. LINE:0")
                                << 0 << 0 << QStringList();
    QTest::newRow("wrong y count") << QByteArray("1:2 3\n2:4 6 8\n3:6 9\n") << false
                                   << QStringLiteral("The data length of 'Y' does not match. LINE:1") << 0 << 0
                                   << QStringList();
    QTest::newRow("bad first line") << QByteArray("x:1\n") << false
                                    << QStringLiteral("The data format is abnormal. LINE:0") << 0 << 0 << QStringList();
    QTest::newRow("empty line in the middle")
        << QByteArray("1:2\n2:3\n\n4:5\n") << false << QStringLiteral("The data format is abnormal. LINE:2") << 0 << 0
        << QStringList();
    QTest::newRow("comma separator") << QByteArray("1,2\n") << false
                                     << QStringLiteral("The data format is abnormal. LINE:0") << 0 << 0
                                     << QStringList();
    QTest::newRow("empty file") << QByteArray() << false << QString() << 0 << 0 << QStringList();
}

void TestDataFileReader::text_file()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QStringList, first_row);

    const QString path = write_text(QStringLiteral("case.txt"), content);
    QVERIFY(!path.isEmpty());
    const SQvImportOutcome outcome = CQvDataFileReader::read_txt_file(path);
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(outcome.message, message.contains(QLatin1String("%0")) ? message.arg(path) : message);
    QCOMPARE(outcome.level, ok || message.isEmpty() ? 0 : 2);
    QCOMPARE(outcome.result.row_count, rows);
    QCOMPARE(outcome.result.column_count, columns);
    if (ok) {
        QCOMPARE(outcome.result.row_texts(0), first_row);
        QCOMPARE(outcome.result.row_texts(rows - 1).size(), columns);
        QCOMPARE(outcome.result.lines.size(), columns - 1);
    }
}

void TestDataFileReader::text_file_lines()
{
    const QString path = write_text(QStringLiteral("lines.txt"), "1:2 3\n2:4 6\n3:6 9\n");
    const SQvImportOutcome outcome = CQvDataFileReader::read_txt_file(path);
    QVERIFY(outcome.ok);
    const QList<QList<QPointF>> expected{{{1, 2}, {2, 4}, {3, 6}}, {{1, 3}, {2, 6}, {3, 9}}};
    QCOMPARE(outcome.result.lines, expected);

    // The points keep full precision, and so do the cell texts: six
    // significant digits would read back as other numbers.
    const QString precise = write_text(QStringLiteral("precise.txt"), "0.1234567891:1000000.25\n");
    const SQvImportOutcome p = CQvDataFileReader::read_txt_file(precise);
    QVERIFY(p.ok);
    QCOMPARE(p.result.lines.at(0).at(0), QPointF(0.1234567891, 1000000.25));
    QCOMPARE(p.result.row_texts(0), (QStringList{"0.1234567891", "1000000.25"}));
}

void TestDataFileReader::missing_text_file()
{
    const QString path = m_dir.filePath(QStringLiteral("absent.txt"));
    const SQvImportOutcome outcome = CQvDataFileReader::read_txt_file(path);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, QStringLiteral("Open the file %0 error").arg(path));
    QCOMPARE(outcome.level, 2);
}

void TestDataFileReader::no_regular_file_data()
{
    QTest::addColumn<QString>("reader");  // "txt" or "sheet"
    QTest::addColumn<QString>("kind");
    for (const char *reader : {"txt", "sheet"}) {
        for (const char *kind : {"named pipe", "link to a named pipe", "device", "folder"})
            QTest::addRow("%s, %s", reader, kind) << reader << kind;
    }
}

// The readers themselves take only a regular file, at once: a name that
// became a pipe after the page looked at it would hold the import's
// thread in open(2), and the page's close waits for that thread. A reader
// that waits for the pipe is let go once the bound is out.
void TestDataFileReader::no_regular_file()
{
    QFETCH(QString, reader);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ending = reader == QLatin1String("txt") ? QStringLiteral(".txt") : QStringLiteral(".xlsx");
    const QString pipe = dir.filePath(QStringLiteral("pipe") + ending);
    CQvIdlePipe idle(pipe, 10000);
    QVERIFY(idle.made());
    QString path = dir.filePath(QStringLiteral("named") + ending);
    if (kind == QLatin1String("named pipe"))
        path = pipe;
    else if (kind == QLatin1String("link to a named pipe"))
        QVERIFY(QFile::link(pipe, path));
    else if (kind == QLatin1String("device"))
        path = QStringLiteral("/dev/zero");
    else
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(path).fileName()));
    QElapsedTimer timer;
    timer.start();
    const SQvImportOutcome outcome = reader == QLatin1String("txt") ? CQvDataFileReader::read_txt_file(path)
                                                                    : CQvDataFileReader::read_sheet_file(path);
    const qint64 took = timer.elapsed();
    idle.done();
    QVERIFY2(took < 5000, qPrintable(QStringLiteral("waited %1 ms").arg(took)));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.level, 2);
    QCOMPARE(outcome.message, reader == QLatin1String("txt") ? QStringLiteral("Open the file %0 error").arg(path)
                                                             : QStringLiteral("Failed to get active workbook"));
}

void TestDataFileReader::record_pattern_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "1:2" << true;
    QTest::newRow("tab inside y") << "1:2\t3" << true;
    QTest::newRow("blanks around y") << "1: 2 3 " << true;
    QTest::newRow("plus and question mark") << "1:+?" << false;
    QTest::newRow("characters between ( and ?") << "1:2,3;4<=>*/:" << false;
    QTest::newRow("brackets") << "1:(2)" << false;
    QTest::newRow("x with plus") << "+1:2" << false;
    QTest::newRow("x without digits before point") << ".5:2" << false;
    QTest::newRow("x without digits after point") << "1.:2" << false;
    QTest::newRow("y without digits before point") << "1:.5 -.25" << true;
    QTest::newRow("letters in y") << "1:2a" << false;
    QTest::newRow("nothing after colon") << "1:" << false;
}

void TestDataFileReader::record_pattern()
{
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    QCOMPARE(CQvDataFileReader::is_record_line(line), accepted);
}

void TestDataFileReader::sheet_file_data()
{
    QTest::addColumn<QString>("path");  // empty: write the xlsx fixture of this row
    QTest::addColumn<QByteArray>("sheet_data");
    QTest::addColumn<QString>("dimension");
    QTest::addColumn<QString>("message");  // %0 stands for the path
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");

    const QString ok_msg = QStringLiteral("Open file successfly: %0");
    QTest::newRow("xlsx numbers") << QString() << SXlsxFixture::number_rows({{1, 2, 3}, {2, 4, 6}, {3.5, 7, 10.5}})
                                  << QStringLiteral("A1:C3") << ok_msg << 3 << 3;
    QTest::newRow("xlsx without dimension")
        << QString() << SXlsxFixture::number_rows({{1, 2}, {2, 4}}) << QString() << ok_msg << 2 << 2;
    QTest::newRow("xlsx range not at A1") << QString()
                                          << QByteArray("<row r=\"3\"><c r=\"B3\"><v>1</v></c><c r=\"C3\"><v>5</v>"
                                                        "</c></row>")
                                          << QStringLiteral("B3:C3") << ok_msg << 1 << 2;
    QTest::newRow("xlsx header row") << QString()
                                     << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>X</t></is></c>"
                                                   "<c r=\"B1\" t=\"inlineStr\"><is><t>Y</t></is></c></row>")
                                     << QStringLiteral("A1:B1")
                                     << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:0") << 0 << 0;
    QTest::newRow("xlsx gap in used range")
        << QString()
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v>"
                      "</c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>")
        << QStringLiteral("A1:B2") << QStringLiteral("The data format is abnormal. LINE:1, COLUMN:1") << 0 << 0;
    // A numeric cell stands for its value, however the file writes it.
    QTest::newRow("xlsx number in exponent form") << QString()
                                                  << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\">"
                                                                "<v>1E-7</v></c></row>")
                                                  << QStringLiteral("A1:B1") << ok_msg << 1 << 2;
    QTest::newRow("xlsx number beyond the double range")
        << QString() << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>1E+309</v></c></row>")
        << QStringLiteral("A1:B1") << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:1") << 0 << 0;
    QTest::newRow("xlsx 400-digit number as text")
        << QString()
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>1" + QByteArray(400, '0')
                      + "</t></is></c></row>")
        << QStringLiteral("A1:A1") << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:0") << 0 << 0;
    // A cell of full-width digits, as text or as a value, is no number.
    QTest::newRow("xlsx full-width digits as text")
        << QString()
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>\xEF\xBC\x91"
                      "\xEF\xBC\x92</t></is></c></row>")
        << QStringLiteral("A1:B1") << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:1") << 0 << 0;
    QTest::newRow("xlsx full-width digits as a value")
        << QString() << QByteArray("<row r=\"1\"><c r=\"A1\"><v>\xEF\xBC\x91</v></c><c r=\"B1\"><v>2</v></c></row>")
        << QStringLiteral("A1:B1") << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:0") << 0 << 0;
    QTest::newRow("xlsx empty sheet") << QString() << QByteArray() << QString() << ok_msg << 0 << 0;
    QTest::newRow("xls numbers") << data_path("table.xls") << QByteArray() << QString() << ok_msg << 3 << 3;
    QTest::newRow("xls header row") << data_path("header.xls") << QByteArray() << QString()
                                    << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:0") << 0 << 0;
    QTest::newRow("xls empty cell") << data_path("gap.xls") << QByteArray() << QString()
                                    << QStringLiteral("The data format is abnormal. LINE:1, COLUMN:1") << 0 << 0;
}

void TestDataFileReader::sheet_file()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, sheet_data);
    QFETCH(QString, dimension);
    QFETCH(QString, message);
    QFETCH(int, rows);
    QFETCH(int, columns);

    if (path.isEmpty()) {
        SXlsxFixture fixture;
        fixture.sheet_data = sheet_data;
        fixture.dimension = dimension;
        path = m_dir.filePath(QStringLiteral("case.xlsx"));
        QFile::remove(path);
        QVERIFY(fixture.write(path));
    }
    const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_file(path);
    QCOMPARE(outcome.message, message.contains(QLatin1String("%0")) ? message.arg(path) : message);
    QCOMPARE(outcome.ok, message.startsWith(QLatin1String("Open file")));
    QCOMPARE(outcome.level, outcome.ok ? 0 : 2);
    QCOMPARE(outcome.result.row_count, rows);
    QCOMPARE(outcome.result.column_count, columns);
    QCOMPARE(outcome.result.cells.size(), rows);
}

void TestDataFileReader::sheet_lines_and_cells()
{
    const QList<QList<QPointF>> expected{{{1, 2}, {2, 4}, {3.5, 7}}, {{1, 3}, {2, 6}, {3.5, 10.5}}};
    const QList<QStringList> cells{{"1", "2", "3"}, {"2", "4", "6"}, {"3.5", "7", "10.5"}};

    SXlsxFixture fixture;
    fixture.sheet_data = SXlsxFixture::number_rows({{1, 2, 3}, {2, 4, 6}, {3.5, 7, 10.5}});
    fixture.sheet_target = QStringLiteral("worksheets/../worksheets/data.xml");
    const QString xlsx = m_dir.filePath(QStringLiteral("lines.xlsx"));
    QVERIFY(fixture.write(xlsx));

    for (const QString &path : {xlsx, data_path("table.xls")}) {
        const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_file(path);
        QVERIFY2(outcome.ok, qPrintable(path));
        QCOMPARE(outcome.result.lines, expected);
        QCOMPARE(outcome.result.cells, cells);
    }
}

void TestDataFileReader::sheet_number_texts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("million") << 1000000.0 << "1000000";
    QTest::newRow("hundred thousandth") << 0.00001 << "0.00001";
    QTest::newRow("negative small") << -0.000123 << "-0.000123";
    QTest::newRow("shortest digits") << 0.1 << "0.1";
    QTest::newRow("seven digits") << 1234565.0 << "1234565";
    QTest::newRow("seventeen digits") << 0.30000000000000004 << "0.30000000000000004";
    QTest::newRow("1e22") << 1e22 << "10000000000000000000000";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "inf";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
}

// A numeric cell reads as a plain decimal text that gives back its value.
void TestDataFileReader::sheet_number_texts()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CQvSheetReader::number_text(value), text);
    QCOMPARE(plain_number_text(value), text);
    if (std::isfinite(value)) {
        QVERIFY(CQvDataFileReader::is_number_cell(text));
        QCOMPARE(text.toDouble(), value);
    } else {
        QVERIFY(!CQvDataFileReader::is_number_cell(text));
    }
}

void TestDataFileReader::sheet_large_and_small_numbers()
{
    SXlsxFixture fixture;
    fixture.sheet_data = SXlsxFixture::number_rows({{1000000, 0.00001}, {2500000, 0.0000125}});
    const QString path = m_dir.filePath(QStringLiteral("large_small.xlsx"));
    QFile::remove(path);
    QVERIFY(fixture.write(path));
    const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_file(path);
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QCOMPARE(outcome.result.cells, (QList<QStringList>{{"1000000", "0.00001"}, {"2500000", "0.0000125"}}));
    QCOMPARE(outcome.result.lines.at(0), (QList<QPointF>{{1000000, 0.00001}, {2500000, 0.0000125}}));
}

void TestDataFileReader::sheet_shared_and_inline_strings()
{
    // Numbers stored as text, through the shared string table and inline.
    SXlsxFixture fixture;
    fixture.shared_strings = QStringList{"unused", "12.5", "-3"};
    fixture.sheet_data = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>2</v></c>"
                         "<c r=\"C1\" t=\"inlineStr\"><is><r><t>4</t></r><r><t>2</t></r></is></c></row>";
    fixture.dimension = QStringLiteral("A1:C1");
    const QString path = m_dir.filePath(QStringLiteral("strings.xlsx"));
    QVERIFY(fixture.write(path));
    const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_file(path);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.result.cells.first(), (QStringList{"12.5", "-3", "42"}));
    QCOMPARE(outcome.result.lines.at(1).first(), QPointF(12.5, 42));
}

// A chart sheet or a dialog sheet is no worksheet: a workbook whose first
// tab is a chart (where a chart moved to a sheet of its own goes, left of
// its data) gives the table of its first worksheet, as an .xls does.
void TestDataFileReader::the_first_worksheet_after_other_sheets_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("part");

    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    QTest::newRow("chart sheet") << QByteArray("chartsheet") << QStringLiteral("chartsheets/sheet1.xml")
                                 << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><chartsheet " + ns
                                        + "><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews></chartsheet>";
    QTest::newRow("dialog sheet") << QByteArray("dialogsheet") << QStringLiteral("dialogsheets/sheet1.xml")
                                  << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><dialogsheet " + ns
                                         + "><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews></dialogsheet>";
}

void TestDataFileReader::the_first_worksheet_after_other_sheets()
{
    QFETCH(QByteArray, type);
    QFETCH(QString, target);
    QFETCH(QByteArray, part);

    SXlsxFixture fixture;
    fixture.sheet_data = SXlsxFixture::number_rows({{1, 2}, {2, 4}});
    fixture.leading_sheets << SXlsxFixture::SLeadingSheet{type, target, part};
    const QString path = m_dir.filePath(QStringLiteral("after_%1.xlsx").arg(QString::fromLatin1(type)));
    QVERIFY(fixture.write(path));
    const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_file(path);
    QCOMPARE(outcome.message, QStringLiteral("Open file successfly: %0").arg(path));
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.result.row_count, 2);
    QCOMPARE(outcome.result.lines.size(), 1);
    QCOMPARE(outcome.result.lines.first(), (QList<QPointF>{{1, 2}, {2, 4}}));
}

namespace {

const QString no_workbook = QStringLiteral("Failed to get active workbook");
const QString no_first_sheet = QStringLiteral("Failed to get the first worksheet");
const QString no_content = QStringLiteral("Failed to obtain the content of the entire worksheet");

// The same 1000 rows "r:1234.5678" as a text file, an xlsx and an xls
// workbook.
struct SThousandRows
{
    QByteArray text;
    QByteArray xlsx;
    QByteArray xls;

    SThousandRows()
    {
        QList<QList<double>> rows;
        QByteArray records;
        for (int r = 0; r < 1000; ++r) {
            text += QByteArray::number(r) + ":1234.5678\n";
            rows.append({double(r), 1234.5678});
            records += SXlsFixture::number(static_cast<quint16>(r), 0, r)
                       + SXlsFixture::number(static_cast<quint16>(r), 1, 1234.5678);
        }
        SXlsxFixture fixture;
        fixture.sheet_data = SXlsxFixture::number_rows(rows);
        xlsx = fixture.bytes();
        xls = SXlsFixture::file(records);
    }
};

bool write_whole(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A text file is read as text, anything else as a workbook.
SQvImportOutcome read_by_its_name(const QString &path)
{
    return path.endsWith(QLatin1String(".txt")) ? CQvDataFileReader::read_txt_file(path)
                                                : CQvDataFileReader::read_sheet_file(path);
}

}  // namespace

void TestDataFileReader::broken_sheets_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("source");  // a fixture file instead of content
    QTest::addColumn<QString>("message");

    SXlsxFixture good;
    good.sheet_data = SXlsxFixture::number_rows({{1, 2}, {3, 4}});
    const QString good_path = m_dir.filePath(QStringLiteral("good.xlsx"));
    good.write(good_path);
    QFile file(good_path);
    file.open(QIODevice::ReadOnly);
    const QByteArray whole = file.readAll();

    QTest::newRow("truncated zip") << whole.left(whole.size() / 2) << QString() << no_workbook;
    QTest::newRow("zip header only") << whole.left(4) << QString() << no_workbook;
    QTest::newRow("text file") << QByteArray("1:2\n") << QString() << no_workbook;
    QTest::newRow("empty file") << QByteArray() << QString() << no_workbook;
    QTest::newRow("compound file header only")
        << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << QString() << no_workbook;
    QTest::newRow("password-protected xls") << QByteArray() << data_path("protected.xls") << no_workbook;
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("/nonexistent/none.xlsx") << no_workbook;

    // An archive of one part.
    const auto one_part_zip = [this](const QString &file_name, const QString &part_name, const QByteArray &content) {
        const QString path = m_dir.filePath(file_name);
        QFile::remove(path);
        QuaZip zip(path);
        zip.open(QuaZip::mdCreate);
        QuaZipFile part(&zip);
        part.open(QIODevice::WriteOnly, QuaZipNewInfo(part_name));
        part.write(content);
        part.close();
        zip.close();
        return path;
    };
    // The workbook points at a sheet part that is not in the archive.
    QTest::newRow("sheet part missing")
        << QByteArray()
        << one_part_zip(QStringLiteral("nosheet.xlsx"), QStringLiteral("xl/workbook.xml"),
                        "<workbook><sheets><sheet name=\"a\" sheetId=\"1\"/></sheets></workbook>")
        << no_first_sheet;
    // A zip archive that is no workbook (no workbook part, no sheet).
    QTest::newRow("zip archive of another kind")
        << QByteArray()
        << one_part_zip(QStringLiteral("other.xlsx"), QStringLiteral("word/document.xml"), "<document/>")
        << no_workbook;
    QTest::newRow("bad xml in sheet") << QByteArray() << QString(QStringLiteral("bad-xml")) << no_content;
    // A workbook of a chart sheet alone has no worksheet.
    QTest::newRow("chart sheet only") << QByteArray() << QString(QStringLiteral("chart-only")) << no_first_sheet;
}

void TestDataFileReader::broken_sheets()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, source);
    QFETCH(QString, message);
    QString path = source;
    if (source == QLatin1String("bad-xml")) {
        SXlsxFixture fixture;
        fixture.sheet_data = "<row r=\"1\"><c r=\"A1\"><v>1</v></row>";  // <c> never closed
        path = m_dir.filePath(QStringLiteral("badxml.xlsx"));
        QFile::remove(path);
        QVERIFY(fixture.write(path));
    } else if (source == QLatin1String("chart-only")) {
        SXlsxFixture fixture;
        fixture.sheet_data = SXlsxFixture::number_rows({{1, 2}});
        fixture.sheet_type = "chartsheet";
        path = m_dir.filePath(QStringLiteral("chartonly.xlsx"));
        QFile::remove(path);
        QVERIFY(fixture.write(path));
    } else if (source.isEmpty()) {
        path = write_text(QStringLiteral("broken.xlsx"), content);
        QVERIFY(!path.isEmpty());
    }
    const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_file(path);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.level, 2);
    QCOMPARE(outcome.result.row_count, 0);
}

void TestDataFileReader::cell_refs_data()
{
    QTest::addColumn<QString>("ref");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("A1") << "A1" << true << 0 << 0;
    QTest::newRow("AA10") << "AA10" << true << 9 << 26;
    QTest::newRow("absolute") << "$C$3" << true << 2 << 2;
    QTest::newRow("last cell") << "XFD1048576" << true << 1048575 << 16383;
    QTest::newRow("column too far") << "XFE1" << false << 0 << 0;
    QTest::newRow("row too far") << "A1048577" << false << 0 << 0;
    QTest::newRow("row zero") << "A0" << false << 0 << 0;
    QTest::newRow("no row") << "A" << false << 0 << 0;
    QTest::newRow("no column") << "12" << false << 0 << 0;
    QTest::newRow("huge number") << "A99999999999999999999" << false << 0 << 0;
}

void TestDataFileReader::cell_refs()
{
    QFETCH(QString, ref);
    QFETCH(bool, ok);
    qint32 row = -1, column = -1;
    QCOMPARE(CQvSheetReader::parse_cell_ref(ref, &row, &column), ok);
    if (ok) {
        QTEST(row, "row");
        QTEST(column, "column");
    }
}

// The byte entry points read what the file entry points read.
void TestDataFileReader::bytes_read_like_files()
{
    const QByteArray text = "1:2 3\n2:4 6\n";
    const QString text_path = write_text(QStringLiteral("bytes.txt"), text);
    const SQvImportOutcome from_file = CQvDataFileReader::read_txt_file(text_path);
    const SQvImportOutcome from_bytes = CQvDataFileReader::read_txt_data(text, text_path);
    QVERIFY(from_bytes.ok);
    QCOMPARE(from_bytes.message, from_file.message);
    QCOMPARE(from_bytes.result.cells, from_file.result.cells);
    QCOMPARE(from_bytes.result.lines, from_file.result.lines);

    SXlsxFixture fixture;
    fixture.sheet_data = SXlsxFixture::number_rows({{1, 2}, {3, 4}});
    const QString xlsx = m_dir.filePath(QStringLiteral("bytes.xlsx"));
    QVERIFY(fixture.write(xlsx));
    for (const QString &path : {xlsx, data_path("table.xls")}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const SQvImportOutcome sheet_bytes = CQvDataFileReader::read_sheet_data(file.readAll(), path);
        const SQvImportOutcome sheet_file = CQvDataFileReader::read_sheet_file(path);
        QVERIFY2(sheet_bytes.ok, qPrintable(path));
        QCOMPARE(sheet_bytes.result.cells, sheet_file.result.cells);
        QCOMPARE(sheet_bytes.result.lines, sheet_file.result.lines);
    }
}

void TestDataFileReader::table_beyond_the_bounds_data()
{
    // "values": text bytes, "crlf" and "crcrlf" with CR LF and CR CR LF
    // line ends; "txt", "xls": a file that long
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("per_line");  // values per line
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("message");

    const QString values = QStringLiteral("The data table is too large: an import takes at most 8388608 values");
    QTest::newRow("one line of too many values")
        << "values" << int(2 * SQvImportLimits::max_cells + 1) << 1 << values + ".";
    // 2097152 lines of X and three Y values take the bound whole.
    QTest::newRow("too many lines") << "values" << 4 << 2200000 << values + " (2097152 lines of 4).";
    QTest::newRow("one line too many") << "values" << 1024 << 8193 << values + " (8192 lines of 1024).";
    // 5000 lines of 1024 values ending in CR LF are within the bound (not
    // 10000): the second is read, and refused for its format.
    QTest::newRow("CR LF ends one line") << "crlf" << 1024 << 5000 << "The data format is abnormal. LINE:1";
    QTest::newRow("CR CR LF ends one line") << "crcrlf" << 1024 << 5000 << "The data format is abnormal. LINE:1";
    const QString bytes = QStringLiteral("The data file %1 is too large: an import reads at most 256 MB of its table.");
    QTest::newRow("text file of too many bytes") << "txt" << 0 << 0 << bytes;
    QTest::newRow("xls file of too many bytes") << "xls" << 0 << 0 << bytes;
}

// A table beyond what an import takes is refused before it is held in
// memory, with the bound: "Open the file ... error" said that it could not
// be opened at all.
void TestDataFileReader::table_beyond_the_bounds()
{
    QFETCH(QString, kind);
    QFETCH(int, per_line);
    QFETCH(int, lines);
    QFETCH(QString, message);
    SQvImportOutcome outcome;
    if (kind == QLatin1String("values") || kind.endsWith(QLatin1String("crlf"))) {
        // "x:0 0 ... 0" lines.
        QByteArray line(2 * per_line, ' ');
        line[0] = '1';
        line[1] = ':';
        for (int i = 2; i < line.size(); i += 2)
            line[i] = '0';
        line[line.size() - 1] = '\n';
        const QByteArray crs(kind.count(QLatin1String("cr")), '\r');
        line.insert(line.size() - 1, crs);
        QByteArray text;
        text.reserve(static_cast<int>(lines * line.size()));
        for (int i = 0; i < lines; ++i)
            text += (i == 1 && !crs.isEmpty()) ? "1:x" + crs + "\n" : line;
        outcome = CQvDataFileReader::read_txt_data(text, QStringLiteral("wide.txt"));
    } else {
        // A file past the bound of bytes, holey: it takes no room on disk.
        const QString path = m_dir.filePath(QStringLiteral("long.") + kind);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("xls"))
            file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
        QVERIFY(file.resize(SQvImportLimits::max_text_bytes + qint64(1)));
        file.close();
        outcome = kind == QLatin1String("txt") ? CQvDataFileReader::read_txt_file(path)
                                               : CQvDataFileReader::read_sheet_file(path);
        message = message.arg(path);
    }
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.level, 2);
}

void TestDataFileReader::a_file_changed_while_read_is_refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("at");  // where the file is cut or written over

    const SThousandRows table;
    const qint64 inside_a_number = table.text.indexOf("500:") + 7;  // "500:123|4.5678"
    QTest::newRow("text cut inside a number") << "cut.txt" << table.text << "cut" << inside_a_number;
    QTest::newRow("text grown by part of a row") << "grown.txt" << table.text << "grown" << qint64(0);
    QTest::newRow("text written over at its size") << "over.txt" << table.text << "written over" << inside_a_number;
    QTest::newRow("xlsx grown") << "grown.xlsx" << table.xlsx << "grown" << qint64(0);
    QTest::newRow("xls grown") << "grown.xls" << table.xls << "grown" << qint64(0);
}

// Another program cuts, extends or writes the file just as the reader takes
// its bytes: what the reader gets is no whole file, and the import says so
// instead of showing a table of what it got (a number cut to its first
// digits, a row half written).
void TestDataFileReader::a_file_changed_while_read_is_refused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, change);
    QFETCH(qint64, at);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(write_whole(path, content));
    const auto read = [&path] { return read_by_its_name(path); };
    const SQvImportOutcome whole = read();
    QVERIFY2(whole.ok, qPrintable(whole.message));
    QCOMPARE(whole.result.row_count, 1000);

    SQvImportOutcome outcome;
    bool acted = false;
    {
        CQvOpenWatch watch(
            dir.path(), [&](const QString &opened) { return opened == path; },
            [&] {
                const QByteArray file_name = QFile::encodeName(path);
                if (change == QLatin1String("cut")) {
                    (void)!::truncate(file_name.constData(), off_t(at));
                    return;
                }
                const bool grown = change == QLatin1String("grown");
                const int fd = ::open(file_name.constData(), O_WRONLY | O_CLOEXEC | (grown ? O_APPEND : 0));
                if (grown)
                    (void)!::write(fd, "1000:12", 7);
                else
                    (void)!::pwrite(fd, "9", 1, off_t(at));
                ::close(fd);
            },
            FAN_ACCESS_PERM);
        if (!watch.ok())
            QSKIP("no fanotify access permission events here");
        outcome = read();
        acted = watch.acted();
    }
    QVERIFY(acted);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, QStringLiteral("File %1 changed while it was read: it was not read whole.").arg(path));
    QCOMPARE(outcome.result.row_count, 0);
}

void TestDataFileReader::a_writer_that_comes_during_the_read_and_stays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    const SThousandRows table;
    QTest::newRow("text") << "held.txt" << table.text;
    QTest::newRow("xlsx") << "held.xlsx" << table.xlsx;
    QTest::newRow("xls") << "held.xls" << table.xls;
}

// Another program opens the file for writing just as the reader takes its
// bytes and keeps it open (writing nothing that leaves a trace) past the
// reader's wait. The file is refused, and the import says why as it does
// for a writer that was there before the read: the file is held by a
// program that may be writing it. It did not change: "changed while it was
// read" would send the engineer looking for a change that never was.
void TestDataFileReader::a_writer_that_comes_during_the_read_and_stays()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(write_whole(path, content));
    const auto read = [&path] { return read_by_its_name(path); };
    int writer = -1;
    SQvImportOutcome outcome;
    bool acted = false;
    {
        CQvOpenWatch watch(
            dir.path(), [&](const QString &opened) { return opened == path; },
            [&] { writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC); }, FAN_ACCESS_PERM);
        if (!watch.ok())
            QSKIP("no fanotify access permission events here");
        outcome = read();
        acted = watch.acted();
    }
    const bool opened = writer >= 0;
    if (writer >= 0)
        ::close(writer);
    QVERIFY(acted);
    QVERIFY(opened);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.result.row_count, 0);
    QVERIFY2(outcome.message.contains(
                 QStringLiteral("File %1 is held by another program that may be writing it: it was not read.").arg(path)),
             qPrintable(outcome.message));
}

void TestDataFileReader::a_read_given_up_ends_without_a_table_data()
{
    QTest::addColumn<QString>("path");      // a file to read, or none
    QTest::addColumn<QByteArray>("bytes");  // else the bytes of one
    QTest::addColumn<bool>("sheet");

    const STableForms forms = table_forms(QStringLiteral("given_up"));
    QVERIFY(!forms.xlsx.isEmpty());
    QTest::newRow("text file") << write_text(QStringLiteral("given_up.txt"), forms.text) << QByteArray() << false;
    QTest::newRow("text bytes") << QString() << forms.text << false;
    QTest::newRow("xlsx file") << forms.xlsx << QByteArray() << true;
    QTest::newRow("xls bytes") << QString() << forms.xls << true;
}

// A read whose import was given up (its window closed) ends without a table
// and without a message: it neither reads the rest of the file nor hands
// anything on.
void TestDataFileReader::a_read_given_up_ends_without_a_table()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sheet);
    const auto read = [&](const QFutureInterfaceBase *stop) {
        if (!path.isEmpty())
            return sheet ? CQvDataFileReader::read_sheet_file(path, stop)
                         : CQvDataFileReader::read_txt_file(path, stop);
        return sheet ? CQvDataFileReader::read_sheet_data(bytes, QStringLiteral("bytes"), stop)
                     : CQvDataFileReader::read_txt_data(bytes, QStringLiteral("bytes"), stop);
    };
    QFutureInterface<bool> wanted;
    wanted.reportStarted();
    const SQvImportOutcome read_whole = read(&wanted);
    QVERIFY(read_whole.ok);
    QCOMPARE(read_whole.result.row_count, 300);

    QFutureInterface<bool> given_up;
    given_up.reportStarted();
    given_up.cancel();
    const SQvImportOutcome outcome = read(&given_up);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, QString());
    QCOMPARE(outcome.result.row_count, 0);
    QVERIFY(outcome.result.lines.isEmpty());
}

void TestDataFileReader::a_read_given_up_while_another_program_holds_the_file_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<QString>("hold");  // how the other program holds the file

    const STableForms forms = table_forms(QStringLiteral("held"));
    const QString xlsx = forms.xlsx;
    QVERIFY(!xlsx.isEmpty());
    const QString txt = write_text(QStringLiteral("held.txt"), forms.text);
    const QString xls = write_text(QStringLiteral("held.xls"), forms.xls);
    for (const char *hold : {"open for writing", "flock", "a lock of an open file", "a lease"}) {
        QTest::addRow("text file, %s", hold) << txt << false << QString::fromLatin1(hold);
        QTest::addRow("xlsx file, %s", hold) << xlsx << true << QString::fromLatin1(hold);
        QTest::addRow("xls file, %s", hold) << xls << true << QString::fromLatin1(hold);
    }
}

// Another program holds the file (it has it open for writing, keeps a lock
// on it, or a lease that refuses the reader's open until it lets go) while
// the import is given up (its window closed): the reader
// waits for such a program, but a given-up import ends at once all the
// same, without a table and without a message, as it does on any other file.
// Closing the window waits for the import.
void TestDataFileReader::a_read_given_up_while_another_program_holds_the_file()
{
    QFETCH(QString, path);
    QFETCH(bool, sheet);
    QFETCH(QString, hold);
    QVERIFY(!path.isEmpty());
    const bool reads = hold == QLatin1String("flock") || hold == QLatin1String("a lease");
    const int holder = ::open(QFile::encodeName(path).constData(), (reads ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    QVERIFY(holder >= 0);
    if (hold == QLatin1String("a lease")) {
        qv_set_up_process();  // as the program does first: the asking is a signal
        if (::fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
            ::close(holder);
            QSKIP("no leases here");
        }
    }
    struct flock whole
    {
    };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (hold == QLatin1String("flock"))
        QCOMPARE(::flock(holder, LOCK_EX), 0);
    else if (hold == QLatin1String("a lock of an open file"))
        QCOMPARE(::fcntl(holder, F_OFD_SETLK, &whole), 0);

    QFutureInterface<bool> given_up;
    given_up.reportStarted();
    given_up.cancel();
    QElapsedTimer took;
    took.start();
    const SQvImportOutcome outcome =
        sheet ? CQvDataFileReader::read_sheet_file(path, &given_up) : CQvDataFileReader::read_txt_file(path, &given_up);
    const qint64 ms = took.elapsed();
    if (hold == QLatin1String("a lease"))
        ::fcntl(holder, F_SETLEASE, F_UNLCK);
    ::close(holder);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, QString());
    QCOMPARE(outcome.result.row_count, 0);
    // Far less than the reader's wait for a writer (5 s): a loaded machine
    // takes a few milliseconds.
    QVERIFY2(ms < 2500, qPrintable(QStringLiteral("ended %1 ms after it was given up").arg(ms)));
}

void TestDataFileReader::a_sheet_read_given_up_stops_on_any_element_data()
{
    // What the worksheet holds besides its values, 200,000 times.
    QTest::addColumn<QByteArray>("element");
    QTest::newRow("empty rows") << QByteArray("<row/>");
    QTest::newRow("cells without a value") << QByteArray("<row><c s=\"1\"/></row>");
    QTest::newRow("elements of other names") << QByteArray("<ext uri=\"a\"/>");
    QTest::newRow("comments") << QByteArray("<!--a-->");
    QTest::newRow("texts between elements") << QByteArray("a<br/>");
}

// A read given up (its window closed) while the reader goes through a
// worksheet ends stopped whatever the sheet holds: the reader looked at the
// stop flag only at a cell, so a sheet of tens of millions of other
// elements was read on for seconds after a close. The read is given up the
// moment the reader reaches the styles part, which it reads between the
// worksheet part and the worksheet's cells.
void TestDataFileReader::a_sheet_read_given_up_stops_on_any_element()
{
    QFETCH(QByteArray, element);
    SXlsxFixture fixture;
    fixture.cell_formats = "<xf numFmtId=\"0\"/><xf numFmtId=\"0\"/>";
    fixture.sheet_data = element.repeated(200000);
    const QByteArray bytes = fixture.bytes();
    QVERIFY(!bytes.isEmpty());
    // The styles part's local header, up to the archive's directory.
    const qint64 styles = bytes.indexOf("xl/styles.xml") - 30;
    const qint64 directory = bytes.indexOf("PK\x01\x02");
    QVERIFY(styles > 0 && directory > styles);

    // Read whole while it is wanted: a sheet without values.
    QFutureInterface<bool> wanted;
    wanted.reportStarted();
    CQvSheetReader::SSheet sheet;
    QString reason;
    CQvSheetReader::EFailure failure = CQvSheetReader::EFailure::Workbook;
    {
        CGivingUpDevice device(bytes, 0, 0, &wanted);
        QVERIFY2(CQvSheetReader::read_xlsx(&device, &sheet, &reason, &failure, &wanted), qPrintable(reason));
        QVERIFY(sheet.cells.isEmpty());
    }

    QFutureInterface<bool> given_up;
    given_up.reportStarted();
    CGivingUpDevice device(bytes, styles, directory, &given_up);
    QVERIFY(!CQvSheetReader::read_xlsx(&device, &sheet, &reason, &failure, &given_up));
    QVERIFY(given_up.isCanceled());
    QCOMPARE(failure, CQvSheetReader::EFailure::Stopped);
}

void TestDataFileReader::a_text_read_given_up_mid_way_ends_soon_data()
{
    // Text files that take the reader a tenth of a second or more, each a
    // good table or one the reader refuses only at its end: `head`, then
    // `times` times `piece`, then `tail`.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<int>("times");
    QTest::addColumn<QByteArray>("tail");
    const QByteArray value("1.00000000000000000000000005");
    QByteArray line = "0:" + value;
    for (int i = 1; i < 2000; ++i)
        line += ' ' + value;
    line += '\n';
    const int digits = 80 << 20;
    QTest::newRow("1,500 lines of 2,000 values") << QByteArray() << line << 1500 << QByteArray();
    QTest::newRow("one value of 80 million digits") << QByteArray("0:0.") << QByteArray("0") << digits
                                                     << QByteArray("1\n");
    QTest::newRow("an x of 80 million digits") << QByteArray("1") << QByteArray("0") << digits
                                                << QByteArray(":1\n");
    QTest::newRow("one line of more values than an import takes")
        << QByteArray("0:") << value + ' ' << int(SQvImportLimits::max_cells) + 16 << QByteArray("\n");
}

// A text read given up (its window closed) while the reader is in the midst
// of a file ends soon after, without a table and without a message, as the
// reader promises: it looked at the stop flag only every 4,096 lines, so a
// file of fewer, longer lines, or one long line or number, was read on to
// its end (seconds, while closing the window waited for it) and handed its
// table on.
void TestDataFileReader::a_text_read_given_up_mid_way_ends_soon()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, piece);
    QFETCH(int, times);
    QFETCH(QByteArray, tail);
    // Made in place: a copy of a text this large costs more than its read.
    QByteArray text(head.size() + piece.size() * times + tail.size(), Qt::Uninitialized);
    char *at = std::copy(head.cbegin(), head.cend(), text.data());
    for (int i = 0; i < times; ++i)
        at = std::copy(piece.cbegin(), piece.cend(), at);
    std::copy(tail.cbegin(), tail.cend(), at);
    using clock = std::chrono::steady_clock;
    // The stop comes a little after the read began, to find the reader in
    // the midst of the text; a read that ended before it proves nothing and
    // is made again with the stop sooner, down to right at its start (where
    // the reader at fault had looked at the flag: it still handed its table
    // on when the stop came a moment later).
    for (int trial = 0; trial < 8; ++trial) {
        QFutureInterface<bool> stop;
        stop.reportStarted();
        std::promise<void> began;
        clock::time_point ended;
        std::future<SQvImportOutcome> reading = std::async(std::launch::async, [&] {
            began.set_value();
            SQvImportOutcome outcome = CQvDataFileReader::read_txt_data(text, QStringLiteral("bytes"), &stop);
            ended = clock::now();
            return outcome;
        });
        QVERIFY(began.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        std::this_thread::sleep_for(std::chrono::milliseconds(16 >> trial));
        const clock::time_point given_up = clock::now();
        stop.cancel();
        // The read ends whether it heeds the stop or not: a bound well
        // beyond the slowest read keeps a fault from holding the run.
        QVERIFY(reading.wait_for(std::chrono::minutes(2)) == std::future_status::ready);
        const SQvImportOutcome outcome = reading.get();
        if (ended < given_up)
            continue;
        QVERIFY2(!outcome.ok, qPrintable(outcome.message.left(70)));
        QCOMPARE(outcome.message, QString());
        QCOMPARE(outcome.result.row_count, 0);
        // A look at the flag every few megabytes takes milliseconds; the
        // bound leaves a loaded machine room to spare.
        const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(ended - given_up).count();
        QVERIFY2(ms < 2000, qPrintable(QStringLiteral("ended %1 ms after it was given up").arg(ms)));
        return;
    }
    QFAIL("every read ended before it was given up");
}

void TestDataFileReader::xls_records_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("cells");
    using X = SXlsFixture;
    auto rk_int = [](qint32 v) { return (static_cast<quint32>(v) << 2) | 2; };

    QTest::newRow("numbers, RK and MULRK")
        << X::file(X::number(0, 0, 1) + X::rk(0, 1, rk_int(2)) + X::rk(0, 2, (350u << 2) | 3)
                   + X::mulrk(1, 0, {rk_int(-4), rk_int(8), 0x3FE00000u}))
        << QList<QStringList>{{"1", "2", "3.5"}, {"-4", "8", "0.5"}};
    QTest::newRow("shared strings across CONTINUE records")
        << X::file(X::labelsst(0, 0, 2) + X::labelsst(0, 1, 0) + X::number(1, 0, 3) + X::labelsst(1, 1, 2),
                   X::sst({QStringLiteral("12.5"), QStringLiteral("unused"), QStringLiteral("-1234567.0625")}, 12))
        << QList<QStringList>{{"-1234567.0625", "12.5"}, {"3", "-1234567.0625"}};
    QTest::newRow("labels of one- and two-byte characters")
        << X::file(X::label(0, 0, QStringLiteral("7.25"))
                   + X::record(0x0204, X::cell(0, 1) + X::text(QStringLiteral("-8"), false)))
        << QList<QStringList>{{"7.25", "-8"}};
    QTest::newRow("formulas with number and text results")
        << X::file(X::formula(0, 0, 6.25) + X::formula(0, 1, 0, 0) + X::string(QStringLiteral("42")))
        << QList<QStringList>{{"6.25", "42"}};
    QTest::newRow("used range from the sheet's dimensions")
        << X::file(X::dimensions(0, 1, 0, 2) + X::number(0, 0, 1) + X::number(0, 1, 2))
        << QList<QStringList>{{"1", "2"}};
    QTest::newRow("embedded chart skipped")
        << X::file(X::number(0, 0, 1) + X::bof(0x0020) + X::number(5, 5, 9) + X::eof() + X::number(0, 1, 2))
        << QList<QStringList>{{"1", "2"}};
    QTest::newRow("later value at one position")
        << X::file(X::number(0, 0, 1) + X::number(0, 0, 2)) << QList<QStringList>{{"2"}};
    QTest::newRow("BIFF5 book") << X::compound_file(
        X::workbook(X::number(0, 0, 1) + X::record(0x0204, X::cell(0, 1) + X::u16(2) + "-3"), QByteArray(),
                    QByteArray(), true),
        QStringLiteral("Book")) << QList<QStringList>{{"1", "-3"}};
    QByteArray many;
    QList<QStringList> many_cells;
    for (int r = 0; r < 300; ++r) {
        many += X::number(static_cast<quint16>(r), 0, r) + X::number(static_cast<quint16>(r), 1, r * 0.5);
        many_cells.append({QString::number(r), QString::number(r * 0.5)});
    }
    QTest::newRow("stream outside the mini stream") << X::file(many) << many_cells;
    // Only the part of the table that covers the file is read.
    QByteArray huge_fat = X::file(many);
    huge_fat.replace(44, 4, X::u32(0xFFFFFFF0));
    QTest::newRow("allocation table said larger than the file") << huge_fat << many_cells;
}

// Cell records of every kind the reader takes, in the compound file's
// regular sectors and in its mini stream.
void TestDataFileReader::xls_records()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, cells);
    const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_data(bytes, QStringLiteral("case.xls"));
    QCOMPARE(outcome.message, QStringLiteral("Open file successfly: case.xls"));
    QCOMPARE(outcome.result.cells, cells);
    QCOMPARE(outcome.result.lines.size(), cells.first().size() - 1);
}

void TestDataFileReader::xls_damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    using X = SXlsFixture;
    const QByteArray cells = X::number(0, 0, 1) + X::number(0, 1, 2);

    QTest::newRow("boolean cell") << X::file(X::number(0, 0, 1) + X::boolerr(0, 1, 1, false))
                                  << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:1");
    QTest::newRow("error cell") << X::file(X::boolerr(0, 0, 0x07, true))
                                << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:0");
    QTest::newRow("formula with boolean result")
        << X::file(X::formula(0, 0, 0, 1, 1)) << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:0");
    QTest::newRow("dimensions wider than the cells") << X::file(X::dimensions(0, 1, 0, 3) + cells)
                                                     << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:2");

    QTest::newRow("password protected") << X::file(cells, QByteArray(), X::record(0x002F, QByteArray(6, '\0')))
                                        << no_workbook;
    QByteArray cut = X::workbook(cells);
    cut.chop(4);  // the worksheet's EOF
    QTest::newRow("worksheet without its end") << X::compound_file(cut) << no_content;
    QTest::newRow("shared string beyond the table")
        << X::file(X::labelsst(0, 0, 3), X::sst({QStringLiteral("1")})) << no_content;
    QTest::newRow("shared string without a table") << X::file(X::labelsst(0, 0, 0)) << no_content;
    QTest::newRow("number record cut short") << X::file(X::record(0x0203, X::cell(0, 0) + X::u32(0))) << no_content;
    QTest::newRow("text longer than its record")
        << X::file(X::record(0x0204, X::cell(0, 0) + X::u16(50) + '\1' + "1")) << no_content;
    QByteArray far_sheet = X::workbook(cells);
    far_sheet.replace(far_sheet.indexOf(QByteArray("\x85\x00", 2)) + 4, 4, X::u32(0x7FFFFFF0));
    QTest::newRow("sheet beyond the stream") << X::compound_file(far_sheet) << no_first_sheet;
    QTest::newRow("old workbook version")
        << X::compound_file(X::record(0x0809, X::u16(0x0400) + X::u16(5)) + X::eof()) << no_workbook;
    QTest::newRow("no workbook stream") << X::compound_file(X::workbook(cells), QStringLiteral("Other")) << no_workbook;

    QByteArray many;
    for (int r = 0; r < 300; ++r)
        many += X::number(static_cast<quint16>(r), 0, r);
    const QByteArray large = X::file(many);
    QTest::newRow("file cut inside its stream") << large.left(large.size() - 1000) << no_workbook;
    QByteArray looped = large;
    looped.replace(512 + 4 * 3, 4, X::u32(2));  // sector 3 leads back to sector 2
    QTest::newRow("sector chain in a loop") << looped << no_workbook;
    QByteArray far_directory = large;
    far_directory.replace(48, 4, X::u32(100000));
    QTest::newRow("directory beyond the file") << far_directory << no_workbook;
    QTest::newRow("header only") << large.left(512) << no_workbook;
}

// Damaged workbooks end with a message, never with more than the file holds.
void TestDataFileReader::xls_damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_data(bytes, QStringLiteral("case.xls"));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.level, 2);
    QCOMPARE(outcome.result.row_count, 0);
}

void TestDataFileReader::xlsx_hostile_parts_data()
{
    QTest::addColumn<QByteArray>("sheet_data");
    QTest::addColumn<QStringList>("shared_strings");
    QTest::addColumn<QByteArray>("tamper_from");  // stored bytes to change in the file; empty: none
    QTest::addColumn<QByteArray>("tamper_to");
    QTest::addColumn<QString>("message");  // empty: read, with one row "1", "2"
    const QByteArray row = R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)";

    QTest::newRow("plain") << row << QStringList() << QByteArray() << QByteArray() << QString();
    QTest::newRow("later value at one position")
        << QByteArray(R"(<row r="1"><c r="A1"><v>7</v></c><c r="B1"><v>2</v></c><c r="A1"><v>1</v></c></row>)")
        << QStringList() << QByteArray() << QByteArray() << QString();
    QTest::newRow("stored value changed")
        << row << QStringList() << QByteArray("<v>2</v>") << QByteArray("<v>3</v>") << no_content;
    const QString longest(SQvImportLimits::max_cell_text, QLatin1Char('x'));
    QTest::newRow("longest cell text") << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")
                                       << QStringList{longest} << QByteArray() << QByteArray()
                                       << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:0");
    QTest::newRow("shared string beyond the cell limit")
        << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)") << QStringList{longest + "x"} << QByteArray()
        << QByteArray() << no_content;
    QTest::newRow("inline text beyond the cell limit") << QByteArray(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)")
                                                              + longest.toLatin1() + "<r/></t><t>xx</t></is></c></row>"
                                                       << QStringList() << QByteArray() << QByteArray() << no_content;
    QTest::newRow("value beyond the cell limit")
        << QByteArray(R"(<row r="1"><c r="A1"><v>)") + QByteArray(SQvImportLimits::max_cell_text + 1, '1')
               + "</v></c></row>"
        << QStringList() << QByteArray() << QByteArray() << no_content;
    QTest::newRow("run between tags beyond the limit")
        << QByteArray(R"(<row r="1"><c r="A1"><v>1)") + QByteArray(SQvImportLimits::max_xml_run + 1, ' ')
               + "</v></c></row>"
        << QStringList() << QByteArray() << QByteArray() << no_content;
    QTest::newRow("shared string index beyond the table")
        << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>1</v></c></row>)") << QStringList{QStringLiteral("1")}
        << QByteArray() << QByteArray() << no_content;
}

// Parts whose bytes were changed, or that hold more than a cell can, fail
// the file; the limits themselves still read.
void TestDataFileReader::xlsx_hostile_parts()
{
    QFETCH(QByteArray, sheet_data);
    QFETCH(QStringList, shared_strings);
    QFETCH(QByteArray, tamper_from);
    QFETCH(QByteArray, tamper_to);
    QFETCH(QString, message);

    SXlsxFixture fixture;
    fixture.sheet_data = sheet_data;
    fixture.shared_strings = shared_strings;
    fixture.stored = true;
    const QString path = m_dir.filePath(QStringLiteral("hostile.xlsx"));
    QFile::remove(path);
    QVERIFY(fixture.write(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    if (!tamper_from.isEmpty()) {
        const int at = bytes.indexOf(tamper_from);
        QVERIFY(at >= 0);
        bytes.replace(at, tamper_from.size(), tamper_to);
    }

    const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_data(bytes, QStringLiteral("case.xlsx"));
    if (message.isEmpty()) {
        QCOMPARE(outcome.message, QStringLiteral("Open file successfly: case.xlsx"));
        QCOMPARE(outcome.result.cells, (QList<QStringList>{{"1", "2"}}));
    } else {
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.message, message);
    }
}

void TestDataFileReader::hostile_files_data()
{
    QTest::addColumn<QString>("path");
    const QDir hostile(qv_test_data_dir() + QStringLiteral("/hostile"));
    for (const QString &name : hostile.entryList(QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << hostile.filePath(name);
}

// Workbooks that once crashed, hung or exhausted the program: refused, from
// the file and from its bytes alike.
void TestDataFileReader::hostile_files()
{
    QFETCH(QString, path);
    const SQvImportOutcome from_file = CQvDataFileReader::read_sheet_file(path);
    QVERIFY(!from_file.ok);
    // (A worksheet that unpacks past the bound of bytes is too large.)
    const QString too_large =
        QStringLiteral("The data file %1 is too large: an import reads at most 256 MB of its table.").arg(path);
    QVERIFY2((QStringList{no_workbook, no_first_sheet, no_content, too_large}).contains(from_file.message),
             qPrintable(from_file.message));
    const QString message = from_file.message;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const SQvImportOutcome from_bytes = CQvDataFileReader::read_sheet_data(file.readAll(), path);
    QVERIFY(!from_bytes.ok);
    QCOMPARE(from_bytes.message, message);
}

void TestDataFileReader::date_cells_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");  // of cell B1
    QTest::addColumn<QString>("message");

    const QString refused = QStringLiteral("The data format is abnormal. LINE:0, COLUMN:1");
    const QString read = QStringLiteral("Open file successfly: case");
    // Cell formats: 0 general, 1 a built-in date, 2 the workbook's own
    // date format, 3 two decimals, 4 percent, 5 a time of day, 6 a number
    // format with quoted text and a colour, 7 date and time.
    SXlsxFixture x;
    x.number_formats = R"(<numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/>)"
                       R"(<numFmt numFmtId="165" formatCode="[Red]0.00&quot; mm/s&quot;"/>)";
    x.cell_formats = R"(<xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="2"/>)"
                     R"(<xf numFmtId="10"/><xf numFmtId="20"/><xf numFmtId="165"/><xf numFmtId="22"/>)";
    const auto xlsx = [&x](int style, const QByteArray &value) {
        SXlsxFixture f = x;
        f.sheet_data = R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" s=")" + QByteArray::number(style) + "\"><v>"
                       + value + "</v></c></row>";
        return f.bytes();
    };
    QTest::newRow("xlsx built-in date") << xlsx(1, "45293") << "2024-01-02" << refused;
    QTest::newRow("xlsx own date format") << xlsx(2, "45293") << "2024-01-02" << refused;
    QTest::newRow("xlsx time of day") << xlsx(5, "0.5") << "12:00:00" << refused;
    QTest::newRow("xlsx date and time") << xlsx(7, "45293.75") << "2024-01-02 18:00:00" << refused;
    QTest::newRow("xlsx general") << xlsx(0, "45293") << "45293" << read;
    QTest::newRow("xlsx two decimals") << xlsx(3, "2.5") << "2.5" << read;
    QTest::newRow("xlsx percent") << xlsx(4, "0.25") << "0.25" << read;
    QTest::newRow("xlsx quoted text and colour") << xlsx(6, "2.5") << "2.5" << read;
    SXlsxFixture from1904 = x;
    from1904.date1904 = true;
    from1904.sheet_data = R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" s="1"><v>43831</v></c></row>)";
    QTest::newRow("xlsx dates from 1904") << from1904.bytes() << "2024-01-02" << refused;

    using X = SXlsFixture;
    // Cell formats 0 to 15 general, 16 a built-in date, 17 the workbook's
    // own format 164, 18 its own format 165.
    QByteArray formats = X::record(0x041E, X::u16(164) + X::text(QStringLiteral("dd/mm/yyyy")))
                         + X::record(0x041E, X::u16(165) + X::text(QStringLiteral("#,##0.000")));
    for (int i = 0; i < 19; ++i) {
        const quint16 format = i == 16 ? 14 : i == 17 ? 164 : i == 18 ? 165 : 0;
        formats += X::record(0x00E0, X::u16(0) + X::u16(format) + QByteArray(16, '\0'));
    }
    const auto xls = [&formats](quint16 xf, const QByteArray &second) {
        return X::file(
            X::number(0, 0, 1)
                + (second.isEmpty() ? X::record(0x0203, X::u16(0) + X::u16(1) + X::u16(xf) + X::f64(45293)) : second),
            QByteArray(), formats);
    };
    QTest::newRow("xls built-in date") << xls(16, QByteArray()) << "2024-01-02" << refused;
    QTest::newRow("xls own date format") << xls(17, QByteArray()) << "2024-01-02" << refused;
    QTest::newRow("xls own number format") << xls(18, QByteArray()) << "45293" << read;
    QTest::newRow("xls general") << xls(15, QByteArray()) << "45293" << read;
    // 45293 as an RK integer, in a cell of the date format.
    QTest::newRow("xls RK date") << xls(
        0, X::record(0x027E, X::u16(0) + X::u16(1) + X::u16(16) + X::u32((45293u << 2) | 2)))
                                 << "2024-01-02" << refused;
    QTest::newRow("xls dates from 1904") << X::file(
        X::number(0, 0, 1) + X::record(0x0203, X::u16(0) + X::u16(1) + X::u16(16) + X::f64(43831)), QByteArray(),
        X::record(0x0022, X::u16(1)) + formats)
                                         << "2024-01-02" << refused;
}

// A number shown as a date reads as that date, which is no plain number:
// the import refuses it with its row and column instead of taking 45293.
void TestDataFileReader::date_cells()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, message);

    CQvSheetReader::SSheet sheet;
    QString reason;
    QVERIFY2(CQvSheetReader::read_first_sheet_bytes(bytes, &sheet, &reason), qPrintable(reason));
    QCOMPARE(sheet.cells.size(), 2);
    QCOMPARE(sheet.cells.at(1).text, text);
    const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_data(bytes, QStringLiteral("case"));
    QCOMPARE(outcome.message, message);
}

void TestDataFileReader::numbers_too_small_to_tell_from_zero_data()
{
    QTest::addColumn<QString>("kind");  // "txt", "xlsx" or "xls"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("cells");  // of the first row

    // 5e-331 in the plain form a text file takes, and its neighbours.
    const QByteArray tiny = "0." + QByteArray(330, '0') + "5";
    const QByteArray subnormal = "0." + QByteArray(320, '0') + "5";
    QTest::newRow("text file, y") << "txt" << QByteArray("1:" + tiny + " -" + tiny + "\n2:3 4\n")
                                  << QStringList{"1", "0", "0"};
    QTest::newRow("text file, x") << "txt" << QByteArray(tiny + ":2\n") << QStringList{"0", "2"};
    // Still a double, though below the normal range: it keeps its value.
    QTest::newRow("text file, subnormal")
        << "txt" << QByteArray("1:" + subnormal + "\n") << QStringList{"1", general_exact_text(5e-321)};
    QTest::newRow("xlsx number in exponent form")
        << "xlsx"
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>5E-331</v></c>"
                      "<c r=\"C1\"><v>-1e-400</v></c></row>")
        << QStringList{"1", "0", "0"};
    QTest::newRow("xlsx number written as text")
        << "xlsx"
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>" + tiny
                      + "</t></is></c></row>")
        << QStringList{"1", QString::fromLatin1(tiny)};
    QTest::newRow("xls text cell") << "xls"
                                   << SXlsFixture::file(SXlsFixture::number(0, 0, 1)
                                                        + SXlsFixture::label(0, 1, QString::fromLatin1(tiny)))
                                   << QStringList{"1", QString::fromLatin1(tiny)};
}

// A number too small to tell from 0 reads as 0 wherever a table comes
// from, instead of stopping the import as a number out of range.
void TestDataFileReader::numbers_too_small_to_tell_from_zero()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, cells);

    SQvImportOutcome outcome;
    if (kind == QLatin1String("txt")) {
        outcome = CQvDataFileReader::read_txt_data(content, QStringLiteral("case"));
    } else if (kind == QLatin1String("xls")) {
        outcome = CQvDataFileReader::read_sheet_data(content, QStringLiteral("case"));
    } else {
        SXlsxFixture fixture;
        fixture.sheet_data = content;
        const QString path = m_dir.filePath(QStringLiteral("tiny.xlsx"));
        QFile::remove(path);
        QVERIFY(fixture.write(path));
        outcome = CQvDataFileReader::read_sheet_file(path);
    }
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QCOMPARE(outcome.result.row_texts(0), cells);
    for (int c = 0; c < cells.size(); ++c) {
        const double value = outcome.result.cell_value(0, c);
        const double expected = cells.at(c).size() > 300 ? 0.0 : cells.at(c).toDouble();
        QCOMPARE(value, expected);
    }
    for (const QList<QPointF> &line : outcome.result.lines) {
        QCOMPARE(line.first().x(), outcome.result.cell_value(0, 0));
        QVERIFY(std::isfinite(line.first().y()));
    }
}

void TestDataFileReader::numbers_of_thousands_of_digits_read_as_their_value_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    // Halfway between 1 and the next double: it reads as 1 (the even one),
    // and above it, by however little and however far out, as the next.
    const QByteArray halfway("1.00000000000000011102230246251565404236316680908203125");
    const double next = std::nextafter(1.0, 2.0);
    const QByteArray zeros(2000, '0');
    QTest::newRow("halfway, then zeros") << halfway + zeros << true << 1.0;
    QTest::newRow("halfway, zeros, then a 1") << halfway + zeros + "1" << true << next;
    // The 1 just after the first 800 significant digits.
    QTest::newRow("halfway, then a 1 as the 801st digit")
        << QByteArray(300, '0') + halfway + QByteArray(800 - (halfway.size() - 1), '0') + "1" << true << next;
    QTest::newRow("negative, above halfway") << "-" + halfway + zeros + "1" << true << -next;
    QTest::newRow("zeros before the digits") << zeros + "1.5" << true << 1.5;
    QTest::newRow("300 integer digits, 2000 decimals")
        << "1" + QByteArray(300, '0') + "." + QByteArray(2000, '9') << true << 1e300;
    QTest::newRow("subnormal, then zeros") << "0." + QByteArray(320, '0') + "5" + zeros << true << 5e-321;
    QTest::newRow("too small to tell from 0") << "0." + zeros + "5" << true << 0.0;
    QTest::newRow("zeros only") << "0." + zeros << true << 0.0;
    QTest::newRow("beyond the doubles") << "1" + zeros << false << 0.0;
    QTest::newRow("beyond the doubles, with decimals") << "9" + zeros + "." + zeros << false << 0.0;
}

// A number of more digits than a double tells apart reads as the nearest
// double, as X and as Y, however long: the digits beyond those that tell
// only count by whether one is not 0; one beyond the doubles refuses its
// line.
void TestDataFileReader::numbers_of_thousands_of_digits_read_as_their_value()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const SQvImportOutcome as_y = CQvDataFileReader::read_txt_data("2:" + number + "\n", QStringLiteral("y"));
    const SQvImportOutcome as_x = CQvDataFileReader::read_txt_data(number + ":2\n", QStringLiteral("x"));
    QCOMPARE(as_y.ok, ok);
    QCOMPARE(as_x.ok, ok);
    if (!ok) {
        QCOMPARE(as_y.message, QStringLiteral("The data format is abnormal. LINE:0"));
        QCOMPARE(as_x.message, QStringLiteral("The data format is abnormal. LINE:0"));
        return;
    }
    // To the last bit (QCOMPARE of doubles lets the last digits go), and
    // with its sign.
    const auto exact = [value](double read) {
        return std::memcmp(&read, &value, sizeof value) == 0
                   ? QString()
                   : QStringLiteral("read %1, not %2").arg(read, 0, 'g', 17).arg(value, 0, 'g', 17);
    };
    QCOMPARE(exact(as_y.result.lines.at(0).at(0).y()), QString());
    QCOMPARE(exact(as_x.result.lines.at(0).at(0).x()), QString());
}

QTEST_GUILESS_MAIN(TestDataFileReader)
#include "test_data_file_reader.moc"
