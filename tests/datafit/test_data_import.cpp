#include <QMessageBox>
#include <QScrollBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QThreadPool>
#include <QLineEdit>
#include <QWindow>
#include <QtTest>

#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafit/data_input.h"
#include "datafit/data_table_model.h"
#include "datafit/fit/data_file_reader.h"
#include "fit/xlsx_fixture.h"
#include "widgets/dialog_seam.h"
#include "support/test_paths.h"

using Lines = QList<QList<QPointF>>;
Q_DECLARE_METATYPE(Lines)

namespace {

// What the page signalled, in the order it reached the GUI thread. Signals
// that the import task sends from its pool thread arrive queued, like they
// reach the main page.
struct SRecord
{
    QStringList events;  // "box:1", "log:<level>:<text>", "line:<n>", "chart", "calac", "formula", "callout"
    Lines chart;
    Lines formula;
    // The table's size and last cell text when the chart got its lines.
    int rows_at_chart = -1;
    QString last_cell_at_chart;
};

}  // namespace

// File Import through the data page: the dialog, both routes, the table and
// lines that a read file leaves, failures that leave everything as it was,
// and one import at a time.
class TestDataImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cancelled_dialog_starts_nothing();
    void import_replaces_table_data();
    void import_replaces_table();
    void every_import_tells_its_stages();
    void the_wait_box_is_a_frameless_tip_above_the_window();
    void failed_import_changes_nothing_data();
    void failed_import_changes_nothing();
    void empty_file_closes_box_silently();
    void imported_cells_keep_full_values();
    void large_table_is_complete_before_the_chart();
    void import_button_disabled_while_running();
    void import_drops_lines_read_for_the_chart();
    void chart_lines_follow_a_change_while_read();
    void reader_exception_ends_import();
    void columns_fit_their_texts();

private:
    QString write_file(const QString &name, const QByteArray &content);
    QString xlsx_path();
    void answer_dialog(const QString &path);
    void click_import();
    void wait_for_end();
    void fill_user_table();
    QStringList headers() const;
    QList<QStringList> cells() const;
    // What the view shows in a cell; as the view's editor writes a text.
    QString cell(int row, int column) const;
    void edit_cell(int row, int column, const QString &text);

    QTemporaryDir m_dir;
    CQvDataInput *m_page = nullptr;
    QTableView *m_table = nullptr;
    CQvDataTableModel *m_model = nullptr;
    QPushButton *m_import = nullptr;
    QObject *m_context = nullptr;
    SRecord m_rec;
    QList<CQvDialogSeam::SRequest> m_requests;
};

void TestDataImport::init()
{
    m_page = new CQvDataInput();
    m_table = m_page->findChild<QTableView *>(QStringLiteral("tableWidget_data"));
    m_import = m_page->findChild<QPushButton *>(QStringLiteral("pbtn_file_import"));
    QVERIFY(m_table && m_import);
    m_model = qobject_cast<CQvDataTableModel *>(m_table->model());
    QVERIFY(m_model != nullptr);
    m_rec = SRecord();
    m_requests.clear();

    // A context object in the GUI thread: cross-thread signals are queued to it.
    m_context = new QObject();
    SRecord *rec = &m_rec;
    CQvDataTableModel *table = m_model;
    connect(m_page, &CQvDataInput::sig_show_box, m_context,
            [rec](bool show) { rec->events << QStringLiteral("box:%1").arg(show); });
    connect(m_page, &CQvDataInput::sig_print_log, m_context, [rec](const QString &text, EQvLogType type) {
        rec->events << QStringLiteral("log:%1:%2").arg(static_cast<int>(type)).arg(text);
    });
    connect(m_page, &CQvDataInput::sig_set_line, m_context,
            [rec](int count) { rec->events << QStringLiteral("line:%1").arg(count); });
    connect(m_page, &CQvDataInput::sig_update_chart, m_context, [rec, table](const Lines &lines) {
        rec->events << QStringLiteral("chart");
        rec->chart = lines;
        rec->rows_at_chart = table->rowCount();
        rec->last_cell_at_chart = table->text(table->rowCount() - 1, table->columnCount() - 1);
    });
    connect(m_page, &CQvDataInput::sig_update_calac_chart, m_context, [rec](const Lines &lines) {
        rec->events << QStringLiteral("calac");
        rec->chart = lines;
    });
    connect(m_page, &CQvDataInput::sig_set_formula_data, m_context, [rec](const Lines &lines) {
        rec->events << QStringLiteral("formula");
        rec->formula = lines;
    });
    connect(m_page, &CQvDataInput::sig_clear_callout, m_context, [rec] { rec->events << QStringLiteral("callout"); });
}

void TestDataImport::cleanup()
{
    CQvDialogSeam::set_handler(CQvDialogSeam::Handler());
    delete m_page;
    delete m_context;
}

QString TestDataImport::write_file(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

QString TestDataImport::xlsx_path()
{
    SXlsxFixture fixture;
    fixture.sheet_data = SXlsxFixture::number_rows({{1, 2, 3}, {2, 4, 6}, {3.5, 7, 10.5}});
    fixture.dimension = QStringLiteral("A1:C3");
    const QString path = m_dir.filePath(QStringLiteral("table.xlsx"));
    QFile::remove(path);
    return fixture.write(path) ? path : QString();
}

void TestDataImport::answer_dialog(const QString &path)
{
    auto *requests = &m_requests;
    CQvDialogSeam::set_handler([requests, path](const CQvDialogSeam::SRequest &request) {
        requests->append(request);
        return QVariant(path);
    });
}

void TestDataImport::click_import()
{
    QTest::mouseClick(m_import, Qt::LeftButton);
}

void TestDataImport::wait_for_end()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_rec.events.contains(QStringLiteral("box:0")), 30000);
    QTRY_VERIFY(m_import->isEnabled());
}

// A table the user typed: X, Y0, Y1 over two rows.
void TestDataImport::fill_user_table()
{
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            edit_cell(r, c, QString::number(10 * (r + 1) + c));
        }
    }
}

QStringList TestDataImport::headers() const
{
    QStringList texts;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        texts << m_model->headerData(c, Qt::Horizontal).toString();
    }
    return texts;
}

QList<QStringList> TestDataImport::cells() const
{
    QList<QStringList> rows;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            row << cell(r, c);
        }
        rows << row;
    }
    return rows;
}

QString TestDataImport::cell(int row, int column) const
{
    return m_model->data(m_model->index(row, column)).toString();
}

void TestDataImport::edit_cell(int row, int column, const QString &text)
{
    QVERIFY(m_model->setData(m_model->index(row, column), text, Qt::EditRole));
}

void TestDataImport::cancelled_dialog_starts_nothing()
{
    answer_dialog(QString());
    click_import();
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.first().kind, CQvDialogSeam::EKind::OpenFile);
    QCOMPARE(m_requests.first().title, QStringLiteral("Select file:"));
    QCOMPARE(m_requests.first().dir, QString());
    QCOMPARE(m_requests.first().filter, QStringLiteral("Excel file(*.xls *.xlsx);;Txt file(*.txt)"));
    // No import task ran, and nothing of one was posted here.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_rec.events, QStringList{QStringLiteral("log:1:The file path is empty.")});
    QVERIFY(m_import->isEnabled());
}

void TestDataImport::import_replaces_table_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<QStringList>>("cells");
    QTest::addColumn<Lines>("lines");

    const QString text = write_file(QStringLiteral("three.txt"), "1:2 3\n2:4 6\n3:6 9\n");
    QTest::newRow("text file") << text << QList<QStringList>{{"1", "2", "3"}, {"2", "4", "6"}, {"3", "6", "9"}}
                               << Lines{{{1, 2}, {2, 4}, {3, 6}}, {{1, 3}, {2, 6}, {3, 9}}};
    QTest::newRow("text file, CRLF, one Y")
        << write_file(QStringLiteral("crlf.txt"), "-1.5:2\r\n0.25:-4\r\n")
        << QList<QStringList>{{"-1.5", "2"}, {"0.25", "-4"}} << Lines{{{-1.5, 2}, {0.25, -4}}};
    const QList<QStringList> sheet_cells{{"1", "2", "3"}, {"2", "4", "6"}, {"3.5", "7", "10.5"}};
    const Lines sheet_lines{{{1, 2}, {2, 4}, {3.5, 7}}, {{1, 3}, {2, 6}, {3.5, 10.5}}};
    QTest::newRow("xlsx") << xlsx_path() << sheet_cells << sheet_lines;
    QTest::newRow("xls") << qv_test_data_dir() + QStringLiteral("/table.xls") << sheet_cells << sheet_lines;
}

// A read file replaces the whole table (calculated columns too) and hands
// its lines on in this order: callouts cleared, box shown, success logged,
// line count, chart lines, formula data, and the box closing last.
void TestDataImport::import_replaces_table()
{
    QFETCH(QString, path);
    QFETCH(QList<QStringList>, cells);
    QFETCH(Lines, lines);
    QVERIFY(!path.isEmpty());

    fill_user_table();
    m_page->slot_add_calac_table_data(0, {QPointF(10, 1)}, qMakePair(0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->chart_pending(), 30000);
    QCOMPARE(headers(), (QStringList{"X", "Y0", "Calac_Y0", "Y1", "Calac_Y1"}));
    m_rec.events.clear();

    answer_dialog(path);
    click_import();
    wait_for_end();

    const int columns = cells.first().size();
    QStringList expected_headers{QStringLiteral("X")};
    for (int c = 1; c < columns; ++c) {
        expected_headers << QStringLiteral("Y%1").arg(c - 1);
    }
    QCOMPARE(headers(), expected_headers);
    QCOMPARE(this->cells(), cells);
    QCOMPARE(m_rec.chart, lines);
    QCOMPARE(m_rec.formula, lines);
    QCOMPARE(m_rec.rows_at_chart, cells.size());
    QCOMPARE(m_rec.events,
             (QStringList{QStringLiteral("callout"), QStringLiteral("box:1"),
                          QStringLiteral("log:0:Open file successfly: %0").arg(QFileInfo(path).absoluteFilePath()),
                          QStringLiteral("line:%1").arg(columns - 1), QStringLiteral("chart"),
                          QStringLiteral("formula"), QStringLiteral("box:0")}));
    auto *box = m_page->findChild<QMessageBox *>();
    QCOMPARE(box->text(), QStringLiteral("Processing data, please wait..."));
    QVERIFY(!box->isVisible());

    // The table reports user edits again: the rebuild reads the new table.
    m_rec.events.clear();
    edit_cell(0, 1, QStringLiteral("5"));
    QVERIFY(m_rec.events.contains(QStringLiteral("formula")));
    QCOMPARE(m_rec.formula.first().first().y(), 5.0);
}

// Every import's wait box opens saying the file is read, and says the data
// are processed once the read table is taken over: from the second import
// on it said "Processing data" while the file was still read.
void TestDataImport::every_import_tells_its_stages()
{
    const QString path = write_file(QStringLiteral("rows.txt"), "1:2\n2:4\n");
    auto *box = m_page->findChild<QMessageBox *>();
    QVERIFY(box != nullptr);
    QStringList said;
    connect(m_page, &CQvDataInput::sig_show_box, m_context, [&said, box](bool show) {
        if (show)
            said << box->text();
    });
    connect(m_model, &QAbstractItemModel::modelReset, m_context, [&said, box]() { said << box->text(); });
    answer_dialog(path);
    for (int i = 0; i < 2; ++i) {
        m_rec.events.clear();
        click_import();
        wait_for_end();
    }
    const QString opening = QStringLiteral("Opening file, please wait...");
    const QString processing = QStringLiteral("Processing data, please wait...");
    QCOMPARE(said, (QStringList{opening, processing, opening, processing}));
}

// While a file is read the wait box is a tip without a frame above the
// window, as it always was: the window manager gives it no title bar, and
// no buttons to minimise (which took the whole window off the screen),
// maximise or close it; it stays above the window, takes no focus and
// blocks nothing. A message box given a modality takes the flags of an
// ordinary dialog again, which once made it a framed dialog like any other.
void TestDataImport::the_wait_box_is_a_frameless_tip_above_the_window()
{
    const QString path = write_file(QStringLiteral("rows.txt"), "1:2\n2:4\n");
    auto *box = m_page->findChild<QMessageBox *>();
    QVERIFY(box != nullptr);
    bool shown = false;
    Qt::WindowFlags flags;
    Qt::WindowModality modality = Qt::ApplicationModal;
    connect(m_page, &CQvDataInput::sig_show_box, m_context, [&](bool show) {
        if (!show || !box->isVisible() || box->windowHandle() == nullptr)
            return;
        shown = true;
        flags = box->windowHandle()->flags();  // what the window system is asked for
        modality = box->windowHandle()->modality();
    });
    answer_dialog(path);
    click_import();
    wait_for_end();
    QVERIFY(shown);
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    for (const Qt::WindowType flag :
         {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus}) {
        QVERIFY2(flags.testFlag(flag), qPrintable(QStringLiteral("flags 0x%1 lack 0x%2")
                                                      .arg(static_cast<int>(flags), 0, 16)
                                                      .arg(static_cast<int>(flag), 0, 16)));
    }
    QCOMPARE(modality, Qt::NonModal);
}

void TestDataImport::failed_import_changes_nothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");  // %0 stands for the path

    QTest::newRow("Y count differs") << write_file(QStringLiteral("ycount.txt"), "1:2 3\n2:4 6 8\n3:6 9\n")
                                     << QStringLiteral("The data length of 'Y' does not match. LINE:1");
    QTest::newRow("first line not a record")
        << write_file(QStringLiteral("bad.txt"), "x:1\n") << QStringLiteral("The data format is abnormal. LINE:0");
    QTest::newRow("empty line inside") << write_file(QStringLiteral("gap.txt"), "1:2\n\n3:4\n")
                                       << QStringLiteral("The data format is abnormal. LINE:1");
    QTest::newRow("missing text file") << m_dir.filePath(QStringLiteral("absent.txt"))
                                       << QStringLiteral("Open the file %0 error");
    // A named pipe: its open waited for a writer that never came, which
    // left the wait box up and File Import disabled for good, and a close
    // of the window waited for the read for ever.
    for (const QString &name : {QStringLiteral("pipe.txt"), QStringLiteral("pipe.xlsx")}) {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QTest::newRow(qPrintable(QStringLiteral("named pipe ") + name)) << path
                                                                      << QStringLiteral("Open the file %0 error");
    }
    // Upper-case TXT takes the spreadsheet route, where text is no workbook.
    QTest::newRow("upper-case TXT") << write_file(QStringLiteral("upper.TXT"), "1:2 3\n")
                                    << QStringLiteral("Failed to get active workbook");
    QTest::newRow("truncated xlsx") << write_file(QStringLiteral("cut.xlsx"), QByteArray("PK\x03\x04", 4))
                                    << QStringLiteral("Failed to get active workbook");
    QTest::newRow("xls header row") << qv_test_data_dir() + QStringLiteral("/header.xls")
                                    << QStringLiteral("The data format is abnormal. LINE:0, COLUMN:0");
    QTest::newRow("xls empty cell") << qv_test_data_dir() + QStringLiteral("/gap.xls")
                                    << QStringLiteral("The data format is abnormal. LINE:1, COLUMN:1");
    // Damaged and crafted workbooks that once crashed, hung or exhausted the
    // program.
    const QDir hostile(qv_test_data_dir() + QStringLiteral("/hostile"));
    for (const QString &name : hostile.entryList(QDir::Files, QDir::Name)) {
        // Which of the spreadsheet failures each gives is the reader's test.
        const QString message = CQvDataFileReader::read_sheet_file(hostile.filePath(name)).message;
        QTest::newRow(qPrintable(name)) << hostile.filePath(name) << message;
    }
}

// A file that is not read leaves table, lines and chart as they were; the
// box closes and the page takes edits and imports again.
void TestDataImport::failed_import_changes_nothing()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QVERIFY(!path.isEmpty());
    // Whatever the outcome, a read left waiting in a pipe's open ends before
    // the page goes: a writer comes and leaves.
    struct SUnblock
    {
        QByteArray path;
        ~SUnblock()
        {
            struct stat status = {};
            if (::stat(path.constData(), &status) != 0 || !S_ISFIFO(status.st_mode))
                return;
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    } unblock{QFile::encodeName(path)};

    fill_user_table();
    const QList<QStringList> before = cells();
    m_rec.events.clear();

    answer_dialog(path);
    click_import();
    wait_for_end();

    const QString absolute = QFileInfo(path).absoluteFilePath();
    QCOMPARE(m_rec.events, (QStringList{QStringLiteral("callout"), QStringLiteral("box:1"),
                                        QStringLiteral("log:2:") + message.replace(QLatin1String("%0"), absolute),
                                        QStringLiteral("box:0")}));
    QCOMPARE(cells(), before);
    QCOMPARE(headers(), (QStringList{"X", "Y0", "Y1"}));

    edit_cell(0, 1, QStringLiteral("7"));
    QCOMPARE(m_rec.formula.first().first(), QPointF(10, 7));
}

void TestDataImport::empty_file_closes_box_silently()
{
    answer_dialog(write_file(QStringLiteral("empty.txt"), QByteArray()));
    click_import();
    wait_for_end();
    QCOMPARE(m_rec.events, (QStringList{QStringLiteral("callout"), QStringLiteral("box:1"), QStringLiteral("box:0")}));
    QCOMPARE(m_model->rowCount(), 16);
}

// Cells show six significant digits where those read back as the value
// held, else the digits that do (1234567 and 1234568 once both showed
// "1.23457e+06"); the editor opens on that text, so that a corrected digit
// is all that changes.
void TestDataImport::imported_cells_keep_full_values()
{
    answer_dialog(
        write_file(QStringLiteral("precise.txt"), "0.1234567891:1234567.25 2\n2:3 4\n1234567:1234568 2.50\n"));
    click_import();
    wait_for_end();
    QCOMPARE(cell(0, 0), QStringLiteral("0.1234567891"));
    QCOMPARE(cell(0, 1), QStringLiteral("1234567.25"));
    QCOMPARE(cell(2, 0), QStringLiteral("1234567"));
    QCOMPARE(cell(2, 1), QStringLiteral("1234568"));
    QCOMPARE(cell(2, 2), QStringLiteral("2.5"));  // ordinary data keep their short text
    QCOMPARE(m_model->number(0, 0), 0.1234567891);
    QCOMPARE(m_model->number(0, 1), 1234567.25);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            QCOMPARE(cell(r, c).toDouble(), m_model->number(r, c));
    }
    // Its own text typed again keeps the full value.
    edit_cell(0, 1, QStringLiteral("1234567.25"));
    QCOMPARE(m_model->number(0, 1), 1234567.25);

    // The editor opens on the cell's text; one digit corrected is the only change.
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    const QModelIndex index = m_model->index(2, 1);
    m_table->setCurrentIndex(index);
    m_table->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(m_table->indexWidget(index));
    if (editor == nullptr)
        editor = m_table->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("1234568"));
    editor->setText(QStringLiteral("1234569"));
    m_table->itemDelegate()->setModelData(editor, m_model, index);
    QCOMPARE(m_model->number(2, 1), 1234569.0);

    // An edit elsewhere rebuilds the lines with the full values.
    edit_cell(1, 2, QStringLiteral("5"));
    QCOMPARE(m_rec.formula, (Lines{{{0.1234567891, 1234567.25}, {2, 3}, {1234567, 1234569}},
                                   {{0.1234567891, 2}, {2, 5}, {1234567, 2.5}}}));
}

// A table whose rows are shown over several passes of the event loop
// reaches the chart only once every row is shown.
void TestDataImport::large_table_is_complete_before_the_chart()
{
    const int count = 150000;
    QByteArray content;
    for (int i = 0; i < count; ++i) {
        content += QByteArray::number(i) + ':' + QByteArray::number(i * 2) + ' ' + QByteArray::number(i * 3) + '\n';
    }
    answer_dialog(write_file(QStringLiteral("large.txt"), content));
    click_import();
    wait_for_end();
    QCOMPARE(m_rec.rows_at_chart, count);
    QCOMPARE(m_rec.last_cell_at_chart, QString::number((count - 1) * 3));
    QCOMPARE(m_rec.chart.size(), 2);
    QCOMPARE(m_rec.chart.at(1).size(), count);
    QCOMPARE(m_rec.events.last(), QStringLiteral("box:0"));
}

// From the click until its box closes an import has the button to itself:
// a second click asks for no file.
void TestDataImport::import_button_disabled_while_running()
{
    answer_dialog(write_file(QStringLiteral("one.txt"), "1:2\n"));
    click_import();
    QVERIFY(!m_import->isEnabled());
    click_import();
    QCOMPARE(m_requests.size(), 1);
    wait_for_end();
    QCOMPARE(m_rec.events.count(QStringLiteral("box:1")), 1);

    m_rec.events.clear();
    click_import();
    QCOMPARE(m_requests.size(), 2);
    wait_for_end();
    QCOMPARE(m_rec.events.count(QStringLiteral("chart")), 1);
}

namespace {

// A table of `rows` rows X = r, Y0 = 2r, and the calculated points (r, 2r + 1).
QList<QPointF> fill_large_table(CQvDataInput *page, CQvDataTableModel *model, int rows)
{
    model->set_row_count(0);
    model->set_column_count(2);
    model->set_row_count(rows);
    QList<QPointF> calculated;
    for (int r = 0; r < rows; ++r) {
        page->set_number_cell(r, 0, QString::number(r), r);
        page->set_number_cell(r, 1, QString::number(2 * r), 2 * r);
        calculated << QPointF(r, 2 * r + 1);
    }
    page->on_tableWidget_data_cellChanged(0, 0);
    return calculated;
}

}  // namespace

// A calculated column is written at once and its lines are read for the
// chart on the pool; an import handed over meanwhile replaces the table, and
// the lines read of the table it replaced never reach the chart.
void TestDataImport::import_drops_lines_read_for_the_chart()
{
    const int rows = 100000;
    const QList<QPointF> calculated = fill_large_table(m_page, m_model, rows);

    // The import's table is handed over (queued) before the column is written.
    QVERIFY(m_page->import_txt_file(write_file(QStringLiteral("small.txt"), "1:2\n2:3\n")));
    m_page->slot_add_calac_table_data(0, calculated, qMakePair(0, rows - 1));
    QVERIFY(m_page->chart_pending());
    QCOMPARE(cell(rows - 1, 2), QString::number(2 * rows - 1));

    wait_for_end();
    QVERIFY(!m_page->chart_pending());
    QCOMPARE(headers(), (QStringList{"X", "Y0"}));
    QCOMPARE(cells(), (QList<QStringList>{{"1", "2"}, {"2", "3"}}));
    QCOMPARE(m_rec.formula, (Lines{{{1, 2}, {2, 3}}}));
    QCOMPARE(m_rec.chart, (Lines{{{1, 2}, {2, 3}}}));
    QVERIFY(!m_rec.events.contains(QStringLiteral("calac")));
}

// The lines of a calculated column are read from the table as it stood; a
// change meanwhile has them read again, so that the chart gets the table as
// it is.
void TestDataImport::chart_lines_follow_a_change_while_read()
{
    const int rows = 100000;
    const QList<QPointF> calculated = fill_large_table(m_page, m_model, rows);
    m_rec.events.clear();
    m_page->slot_add_calac_table_data(0, calculated, qMakePair(0, rows - 1));
    QVERIFY(m_page->chart_pending());
    m_model->set_number(rows - 1, 2, 7.5, CQvDataTableModel::EKind::Fixed6);

    QTRY_VERIFY_WITH_TIMEOUT(!m_page->chart_pending(), 30000);
    QCOMPARE(m_rec.events, (QStringList{"calac", "formula"}));
    QCOMPARE(m_rec.chart.size(), 2);
    QCOMPARE(m_rec.chart.at(1).size(), rows);
    QCOMPARE(m_rec.chart.at(1).constLast(), QPointF(rows - 1, 7.5));
    QCOMPARE(m_rec.chart.at(1).constFirst(), QPointF(0, 1));
}

// Whatever a reader throws, memory running out included, ends the import
// like a file that cannot be read: the box closes, the page stays as it was
// and imports again.
void TestDataImport::reader_exception_ends_import()
{
    fill_user_table();
    const QList<QStringList> before = cells();
    m_rec.events.clear();
    const QString path = m_dir.filePath(QStringLiteral("any.xlsx"));
    QFuture<bool> task = QtConcurrent::run([page = m_page, path] {
        return page->run_import(
            path, [](const QString &, const QFutureInterfaceBase *) -> SQvImportOutcome { throw std::bad_alloc(); });
    });
    QTRY_VERIFY_WITH_TIMEOUT(task.isFinished(), 30000);
    QVERIFY(!task.result());
    QTRY_VERIFY_WITH_TIMEOUT(m_rec.events.contains(QStringLiteral("box:0")), 30000);
    QCOMPARE(m_rec.events,
             (QStringList{QStringLiteral("box:1"), QStringLiteral("log:2:Open the file %0 error").arg(path),
                          QStringLiteral("box:0")}));
    QCOMPARE(cells(), before);

    answer_dialog(write_file(QStringLiteral("after.txt"), "1:2\n"));
    click_import();
    wait_for_end();
    QCOMPARE(cells(), (QList<QStringList>{{"1", "2"}}));
}

// After an import the columns in view are as wide as their texts (they
// once read "1...." for 1.23456e+06); columns scrolled into view later get
// their width then. A calculated column fits its texts too.
void TestDataImport::columns_fit_their_texts()
{
    QByteArray content;
    for (int r = 0; r < 40; ++r) {
        content += QByteArray::number(1234567 + r) + ".25:";
        for (int c = 0; c < 12; ++c)
            content += (c ? " " : "") + QByteArray::number(-0.000123456 * (r + c + 1), 'f', 9);
        content += '\n';
    }
    answer_dialog(write_file(QStringLiteral("long.txt"), content));
    m_page->resize(420, 400);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    click_import();
    wait_for_end();

    const auto fits = [this](int column) {
        const QFontMetrics metrics = m_table->fontMetrics();
        for (int r = 0; r < m_model->rowCount(); ++r) {
            if (m_table->columnWidth(column) < metrics.horizontalAdvance(cell(r, column)))
                return false;
        }
        return true;
    };
    QCOMPARE(cell(0, 0), QStringLiteral("1234567.25"));
    QVERIFY(fits(0));
    QVERIFY(fits(1));
    const int last = m_model->columnCount() - 1;
    m_table->horizontalScrollBar()->setValue(m_table->horizontalScrollBar()->maximum());
    QVERIFY(fits(last));

    m_page->slot_add_calac_table_data(0, {QPointF(1234567.25, -2469134.123456)}, qMakePair(0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->chart_pending(), 30000);
    m_table->horizontalScrollBar()->setValue(0);
    QCOMPARE(m_model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Calac_Y0"));
    QVERIFY(fits(2));
}

QTEST_MAIN(TestDataImport)
#include "test_data_import.moc"
