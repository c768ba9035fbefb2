#include <QAbstractButton>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableView>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "datafit/data_input.h"
#include "datafit/data_table_model.h"

using Lines = QList<QList<QPointF>>;
Q_DECLARE_METATYPE(Lines)

namespace {

// Answers the next header menu: picks the entry with this text, or closes
// the menu when the text is empty. The entries offered are kept in *offered.
// The menu is looked for until it shows; one that never shows, or that the
// answer cannot close, ends the wait after a few seconds so that the test
// fails instead of hanging. Check answered() after the call that opens the
// menu.
class CMenuAnswer
{
public:
    // `meanwhile` runs while the menu is up, before the entry is picked.
    explicit CMenuAnswer(const QString &entry, QStringList *offered = nullptr,
                         std::function<void()> meanwhile = std::function<void()>())
        : m_entry(entry), m_offered(offered), m_meanwhile(std::move(meanwhile))
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    bool answered() const { return m_answered; }

private:
    void poll()
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            if (m_clock.elapsed() > 5000) {
                m_timer.stop();
                // Whatever menu is up without being the active popup goes.
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (qobject_cast<QMenu *>(widget) != nullptr && widget->isVisible()) {
                        widget->close();
                    }
                }
            }
            return;
        }
        m_timer.stop();
        m_answered = true;
        if (m_meanwhile) {
            m_meanwhile();
        }
        QAction *pick = nullptr;
        for (QAction *action : menu->actions()) {
            if (m_offered != nullptr) {
                *m_offered << action->text();
            }
            if (action->text() == m_entry) {
                pick = action;
            }
        }
        if (pick == nullptr) {
            menu->close();
            return;
        }
        menu->setActiveAction(pick);
        QTest::keyClick(menu, Qt::Key_Return);
    }

    QString m_entry;
    QStringList *m_offered = nullptr;
    std::function<void()> m_meanwhile;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_answered = false;
};

}  // namespace

// The data page: lines from the table, header menus, calculated columns.
class TestDataInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cell_edit_rebuilds_lines_data();
    void cell_edit_rebuilds_lines();
    void text_typed_in_the_view_is_kept();
    void row_delete_after_added_row_keeps_the_right_points();
    void row_menu_refuses_deleting_the_only_row();
    void table_changed_under_a_menu_drops_its_choice();
    void edits_keep_full_values_of_other_cells();
    void column_add_renumbers_headers();
    void column_delete_and_refusals_data();
    void column_delete_and_refusals();
    void calculated_column_rows_data();
    void calculated_column_rows();
    void calculated_values_sit_beside_their_points_data();
    void calculated_values_sit_beside_their_points();
    void calculated_values_keep_full_precision();
    void reverse_calculation_replaces_the_other_kind();
    void calculated_columns_limit_the_header_menu();
    void clear_removes_calculated_columns();
    void clear_calac_column_keeps_header();
    void clear_calac_column_of_another_number_stays();
    void typed_unit_is_added_once();
    void reverse_click_signals();
    void wait_box_shows_without_button_and_unblocks();
    void destroying_the_page_with_a_focused_unit_box();

private:
    void set_cell(int row, int column, const QString &text);
    // Writes calculated values as the main page hands them over, and waits
    // until their lines are read for the chart.
    void add_calculated(int line, const QList<QPointF> &points, QPair<qint32, qint32> range);
    // What the view shows in a cell, and whether it shows anything.
    QString cell(int row, int column) const;
    bool has_cell(int row, int column) const;
    QStringList headers() const;
    Lines last_formula_data() const;

    CQvDataInput *m_page = nullptr;
    QTableView *m_table = nullptr;
    CQvDataTableModel *m_model = nullptr;
    QSignalSpy *m_formula_spy = nullptr;
    QSignalSpy *m_log_spy = nullptr;
    // The unread cells last sent, each "line:before:row:X" or "...:Y".
    QStringList m_unread;
};

void TestDataInput::init()
{
    qRegisterMetaType<Lines>("QList<QList<QPointF> >");
    qRegisterMetaType<EQvLogType>("EQvLogType");
    m_page = new CQvDataInput();
    m_table = m_page->findChild<QTableView *>(QStringLiteral("tableWidget_data"));
    QVERIFY(m_table != nullptr);
    m_model = qobject_cast<CQvDataTableModel *>(m_table->model());
    QVERIFY(m_model != nullptr);
    m_formula_spy = new QSignalSpy(m_page, &CQvDataInput::sig_set_formula_data);
    m_log_spy = new QSignalSpy(m_page, &CQvDataInput::sig_print_log);
    m_unread.clear();
    connect(m_page, &CQvDataInput::sig_set_unread_cells, m_page, [this](const QList<SQvUnreadCell> &cells) {
        m_unread.clear();
        for (const SQvUnreadCell &cell : cells) {
            m_unread << QStringLiteral("%1:%2:%3:%4")
                            .arg(cell.line)
                            .arg(cell.before)
                            .arg(cell.row)
                            .arg(cell.x_cell ? QStringLiteral("X") : QStringLiteral("Y"));
        }
    });
}

void TestDataInput::cleanup()
{
    // Some tests delete the page themselves.
    delete m_formula_spy;
    delete m_log_spy;
    delete m_page;
}

// As the view's editor writes a typed text.
void TestDataInput::set_cell(int row, int column, const QString &text)
{
    QVERIFY(m_model->setData(m_model->index(row, column), text, Qt::EditRole));
}

void TestDataInput::add_calculated(int line, const QList<QPointF> &points, QPair<qint32, qint32> range)
{
    m_page->slot_add_calac_table_data(line, points, range);
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->chart_pending(), 30000);
}

QString TestDataInput::cell(int row, int column) const
{
    return m_model->data(m_model->index(row, column)).toString();
}

bool TestDataInput::has_cell(int row, int column) const
{
    return m_model->data(m_model->index(row, column)).isValid();
}

QStringList TestDataInput::headers() const
{
    QStringList texts;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        texts << m_model->headerData(c, Qt::Horizontal).toString();
    }
    return texts;
}

Lines TestDataInput::last_formula_data() const
{
    return m_formula_spy->isEmpty() ? Lines() : m_formula_spy->last().at(0).value<Lines>();
}

void TestDataInput::cell_edit_rebuilds_lines_data()
{
    QTest::addColumn<QStringList>("rows");  // "X|Y0|Y1", empty parts are empty cells
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QStringList>("unread");  // "line:index of the next point:row:X or Y"

    QTest::newRow("full rows") << QStringList{"1|2|3", "2|4|6"} << Lines{{{1, 2}, {2, 4}}, {{1, 3}, {2, 6}}}
                               << QStringList();
    QTest::newRow("empty Y cell") << QStringList{"1|2|3", "2||6"} << Lines{{{1, 2}}, {{1, 3}, {2, 6}}} << QStringList();
    QTest::newRow("empty X cell") << QStringList{"|2|3", "2|4|6"} << Lines{{{2, 4}}, {{2, 6}}} << QStringList();
    // A text that is no number is no point (not 0): the row is left out of
    // its line and named as an unread cell.
    QTest::newRow("text that is no number")
        << QStringList{"1|1|1", "2|abc|1", "3|3|3"} << Lines{{{1, 1}, {3, 3}}, {{1, 1}, {2, 1}, {3, 3}}}
        << QStringList{"0:1:1:Y"};
    QTest::newRow("decimal comma and a unit")
        << QStringList{"1|4,82|5.61 mm", "2|2|2"} << Lines{{{2, 2}}, {{2, 2}}} << QStringList{"0:0:0:Y", "1:0:0:Y"};
    QTest::newRow("X that is no number") << QStringList{"1|1|1", "x|2|", "3|3|3"}
                                         << Lines{{{1, 1}, {3, 3}}, {{1, 1}, {3, 3}}} << QStringList{"0:1:1:X"};
    // Numbers that are not finite are no numbers either.
    QTest::newRow("nan and inf") << QStringList{"2|nan|inf", "3|-inf|NaN"} << Lines{{}, {}}
                                 << QStringList{"0:0:0:Y", "1:0:0:Y", "0:0:1:Y", "1:0:1:Y"};
    // Too small to tell from 0: 0, as in a file.
    QTest::newRow("too small to tell from 0")
        << QStringList{"5e-331|1E-400|2", "2|0." + QString(330, QLatin1Char('0')) + "5|-5e-331"}
        << Lines{{{0, 0}, {2, 0}}, {{0, 2}, {2, 0}}} << QStringList();
    QTest::newRow("beyond the double range")
        << QStringList{"1e309|5|-1e400", "4|1" + QString(400, QLatin1Char('0')) + "|1"} << Lines{{}, {{4, 1}}}
        << QStringList{"0:0:0:X", "1:0:0:X", "0:0:1:Y"};
}

void TestDataInput::cell_edit_rebuilds_lines()
{
    QFETCH(QStringList, rows);
    QFETCH(Lines, lines);
    QFETCH(QStringList, unread);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows.at(r).split(QLatin1Char('|'));
        for (int c = 0; c < cells.size(); ++c) {
            if (!cells.at(c).isEmpty()) {
                set_cell(r, c, cells.at(c));
            }
        }
    }
    QCOMPARE(last_formula_data(), lines);
    QCOMPARE(m_unread, unread);
}

// Typed through the view's own editor, a text stays as typed and the lines
// take the number it spells.
void TestDataInput::text_typed_in_the_view_is_kept()
{
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    const auto type = [this](int row, int column, const QString &text) {
        // Making the cell current opens its editor (every edit trigger is on).
        const QModelIndex index = m_model->index(row, column);
        m_table->setCurrentIndex(index);
        QPointer<QLineEdit> editor;  // the open one over the cell
        for (QLineEdit *open : m_table->viewport()->findChildren<QLineEdit *>()) {
            if (open->isVisible() && open->geometry().contains(m_table->visualRect(index).center()))
                editor = open;
        }
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Committed and closed (and deleted, later).
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull() || !editor->isVisible(), 5000);
    };
    type(0, 0, QStringLiteral("2.50"));
    type(0, 1, QStringLiteral("1e3"));
    QCOMPARE(cell(0, 0), QStringLiteral("2.50"));
    QCOMPARE(cell(0, 1), QStringLiteral("1e3"));
    QCOMPARE(last_formula_data(), (Lines{{{2.5, 1000}}, {}}));
}

void TestDataInput::row_delete_after_added_row_keeps_the_right_points()
{
    for (int r = 0; r < 4; ++r) {
        set_cell(r, 0, QString::number(r));
        set_cell(r, 1, QString::number(10 * r));
    }
    set_cell(1, 2, QStringLiteral("7"));  // Y1 only on row 1: a partial line

    {
        CMenuAnswer answer(QStringLiteral("Add"));
        m_page->slot_insert_row(1);
        QVERIFY(answer.answered());
    }
    QCOMPARE(m_model->rowCount(), 17);

    // Row 3 now holds the point (2, 20).
    {
        CMenuAnswer answer(QStringLiteral("Del"));
        m_page->slot_insert_row(3);
        QVERIFY(answer.answered());
    }
    QCOMPARE(last_formula_data(), (Lines{{{0, 0}, {1, 10}, {3, 30}}, {{1, 7}}}));

    // Deleting the row of the only Y1 point empties Y1, whatever its index.
    {
        CMenuAnswer answer(QStringLiteral("Del"));
        m_page->slot_insert_row(2);
        QVERIFY(answer.answered());
    }
    QCOMPARE(last_formula_data(), (Lines{{{0, 0}, {3, 30}}, {}}));
}

// A header menu runs the event loop while it is up: what changes the table
// meanwhile (an import handed over, calculated values) makes the entry
// chosen on the table as it was worthless, and nothing is done.
void TestDataInput::table_changed_under_a_menu_drops_its_choice()
{
    for (int r = 0; r < 4; ++r) {
        set_cell(r, 0, QString::number(r));
        set_cell(r, 1, QString::number(2 * r));
    }
    const int rows = m_model->rowCount();
    {
        CMenuAnswer answer(QStringLiteral("Del"), nullptr,
                           [this] { m_model->set_number(0, 2, 5.0, CQvDataTableModel::EKind::General6); });
        m_page->slot_insert_row(1);
        QVERIFY(answer.answered());
    }
    QCOMPARE(m_model->rowCount(), rows);
    QCOMPARE(cell(1, 0), QStringLiteral("1"));
    {
        CMenuAnswer answer(QStringLiteral("Add"), nullptr,
                           [this] { m_model->set_number(0, 2, 6.0, CQvDataTableModel::EKind::General6); });
        m_page->slot_insert_column(1);
        QVERIFY(answer.answered());
    }
    QCOMPARE(headers(), (QStringList{"X", "Y0", "Y1"}));
}

void TestDataInput::row_menu_refuses_deleting_the_only_row()
{
    m_model->set_row_count(1);
    set_cell(0, 0, QStringLiteral("1"));
    set_cell(0, 1, QStringLiteral("2"));
    {
        CMenuAnswer answer(QStringLiteral("Del"));
        m_page->slot_insert_row(0);
        QVERIFY(answer.answered());
    }
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(m_log_spy->last().at(0).toString(),
             QStringLiteral("The data table only has one row, please do not delete it."));
    QCOMPARE(last_formula_data(), (Lines{{{1, 2}}, {}}));

    const int signals_before = m_formula_spy->count();
    {
        CMenuAnswer answer{QString()};  // dismissed
        m_page->slot_insert_row(0);
        QVERIFY(answer.answered());
    }
    QCOMPARE(m_formula_spy->count(), signals_before);
}

void TestDataInput::edits_keep_full_values_of_other_cells()
{
    const int rebuilds = m_formula_spy->count();
    m_page->set_number_cell(0, 0, QStringLiteral("1.234568"), 1.23456789);
    m_page->set_number_cell(0, 1, QStringLiteral("1234567.123457"), 1234567.1234567);
    QCOMPARE(m_formula_spy->count(), rebuilds);  // the program's writes rebuild nothing
    QCOMPARE(cell(0, 0), QStringLiteral("1.234568"));
    set_cell(1, 0, QStringLiteral("2"));
    set_cell(1, 1, QStringLiteral("5"));
    QCOMPARE(last_formula_data().at(0), (QList<QPointF>{{1.23456789, 1234567.1234567}, {2, 5}}));
    QCOMPARE(last_formula_data().at(0).at(0).x(), 1.23456789);  // exactly, not fuzzily

    // Once the user types into the cell, its text counts.
    set_cell(0, 0, QStringLiteral("1.5"));
    QCOMPARE(last_formula_data().at(0).at(0).x(), 1.5);
    QCOMPARE(last_formula_data().at(0).at(0).y(), 1234567.1234567);
}

void TestDataInput::column_add_renumbers_headers()
{
    set_cell(0, 0, QStringLiteral("1"));
    set_cell(0, 1, QStringLiteral("2"));
    set_cell(0, 2, QStringLiteral("3"));
    QSignalSpy line_spy(m_page, &CQvDataInput::sig_set_line);
    {
        CMenuAnswer answer(QStringLiteral("Add"));
        m_page->slot_insert_column(1);
        QVERIFY(answer.answered());
    }
    QCOMPARE(headers(), (QStringList{"X", "Y0", "Y1", "Y2"}));
    QCOMPARE(line_spy.count(), 1);
    QCOMPARE(line_spy.last().at(0).toInt(), 3);
    QCOMPARE(last_formula_data(), (Lines{{}, {{1, 2}}, {{1, 3}}}));
    // The next edit reads the same lines from the table.
    set_cell(0, 1, QStringLiteral("9"));
    QCOMPARE(last_formula_data(), (Lines{{{1, 9}}, {{1, 2}}, {{1, 3}}}));
}

void TestDataInput::column_delete_and_refusals_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("headers");

    QTest::newRow("delete Y0 of three") << 4 << 1 << QString() << QStringList{"X", "Y0", "Y1"};
    QTest::newRow("last Y column") << 2 << 1 << "The data table only has one 'Y' column, please do not delete it."
                                   << QStringList{"X", "Y0"};
    QTest::newRow("X column") << 3 << 0 << "This 'X' column cannot be increased or decreased."
                              << QStringList{"X", "Y0", "Y1"};
}

void TestDataInput::column_delete_and_refusals()
{
    QFETCH(int, columns);
    QFETCH(int, clicked);
    QFETCH(QString, message);
    QFETCH(QStringList, headers);

    m_model->set_column_count(columns);
    QStringList labels{QStringLiteral("X")};
    for (int c = 1; c < columns; ++c) {
        labels << QStringLiteral("Y%1").arg(c - 1);
    }
    m_model->set_header_labels(labels);
    for (int c = 0; c < columns; ++c) {
        set_cell(0, c, QString::number(c + 1));
    }
    // No menu opens for the X column.
    CMenuAnswer answer(QStringLiteral("Del"));
    m_page->slot_insert_column(clicked);
    QCOMPARE(answer.answered(), clicked != 0);
    QCOMPARE(this->headers(), headers);
    if (message.isEmpty()) {
        QCOMPARE(last_formula_data(), (Lines{{{1, 3}}, {{1, 4}}}));
    } else {
        QCOMPARE(m_log_spy->last().at(0).toString(), message);
    }
}

void TestDataInput::calculated_column_rows_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("last_row");
    QTest::newRow("as many points as rows") << 5 << 7;
    QTest::newRow("fewer points") << 3 << 5;
}

void TestDataInput::calculated_column_rows()
{
    QFETCH(int, points);
    QFETCH(int, last_row);
    for (int r = 0; r < 10; ++r) {
        set_cell(r, 0, QString::number(r));
        set_cell(r, 1, QString::number(r * 2));
        set_cell(r, 2, QString::number(r * 3));
    }
    QList<QPointF> calculated;
    for (int i = 0; i < points; ++i) {
        calculated << QPointF(3 + i, 2.5 * (3 + i));
    }
    QSignalSpy chart_spy(m_page, &CQvDataInput::sig_update_calac_chart);
    add_calculated(1, calculated, qMakePair(3, 7));
    QCOMPARE(headers(), (QStringList{"X", "Y0", "Calac_Y0", "Y1", "Calac_Y1"}));
    for (int r = 0; r < 10; ++r) {
        QCOMPARE(has_cell(r, 4), r >= 3 && r <= last_row);
        if (has_cell(r, 4)) {
            QCOMPARE(cell(r, 4), QString::number(2.5 * r));
        }
        QVERIFY(!has_cell(r, 2));
    }
    QCOMPARE(chart_spy.count(), 1);
    const Lines chart = chart_spy.last().at(0).value<Lines>();
    QCOMPARE(chart.size(), 4);
    QCOMPARE(chart.at(3).size(), last_row - 2);
    QCOMPARE(chart.at(3).first(), QPointF(3, 7.5));
    // The data lines stay as they were.
    QCOMPARE(last_formula_data().size(), 2);
    QCOMPARE(last_formula_data().at(1).size(), 10);
}

void TestDataInput::calculated_values_sit_beside_their_points_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QList<QStringList>>("rows");  // X, Y0, Y1
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<QPointF>>("points");  // of the range
    QTest::addColumn<int>("first");              // point index in the line
    QTest::addColumn<QStringList>("column");     // the calculated column, row by row

    // y = 2x + 1; row 3 has no X, so the line's points 2 to 4 are rows 2, 4, 5.
    const QList<QStringList> gap{{"0", "1", "0"}, {"1", "3", "0"}, {"2", "5", "0"},
                                 {"", "", ""},    {"4", "9", "0"}, {"5", "11", "0"}};
    QTest::newRow("row without X") << false << gap << 0 << QList<QPointF>{{2, 5}, {4, 9}, {5, 11}} << 2
                                   << QStringList{"", "", "5", "", "9", "11"};
    QTest::newRow("row without X, reverse")
        << true << gap << 0 << QList<QPointF>{{2, 5}, {4, 9}, {5, 11}} << 2 << QStringList{"", "", "2", "", "4", "5"};
    // Y1 starts at row 2: its points 0 to 2 are rows 2 to 4.
    const QList<QStringList> lower{{"0", "1", ""}, {"1", "3", ""}, {"2", "5", "5"}, {"3", "7", "7"}, {"4", "9", "9"}};
    QTest::newRow("Y column starting lower")
        << false << lower << 1 << QList<QPointF>{{2, 5}, {3, 7}, {4, 9}} << 0 << QStringList{"", "", "5", "7", "9"};
    QTest::newRow("Y column starting lower, reverse")
        << true << lower << 1 << QList<QPointF>{{2, 5}, {3, 7}, {4, 9}} << 0 << QStringList{"", "", "2", "3", "4"};
}

// Each calculated value goes beside the point it was computed from, also
// where the line skips rows without values.
void TestDataInput::calculated_values_sit_beside_their_points()
{
    QFETCH(bool, reverse);
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, line);
    QFETCH(QList<QPointF>, points);
    QFETCH(int, first);
    QFETCH(QStringList, column);

    m_model->set_row_count(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!rows.at(r).at(c).isEmpty())
                set_cell(r, c, rows.at(r).at(c));
        }
    }
    m_page->findChild<QCheckBox *>(QStringLiteral("checkBox_reverse"))->setChecked(reverse);
    QSignalSpy chart_spy(m_page, &CQvDataInput::sig_update_calac_chart);
    add_calculated(line, points, qMakePair(first, first + static_cast<int>(points.size()) - 1));

    const int calculated = 2 * line + 2;
    QStringList texts;
    for (int r = 0; r < rows.size(); ++r)
        texts << cell(r, calculated);
    QCOMPARE(texts, column);
    // The chart's calculated line holds the points handed over.
    QCOMPARE(chart_spy.last().at(0).value<Lines>().at(calculated - 1), points);
}

void TestDataInput::calculated_values_keep_full_precision()
{
    set_cell(0, 0, QStringLiteral("1"));
    set_cell(0, 1, QStringLiteral("2"));
    add_calculated(0, {QPointF(1, 0.00000012345)}, qMakePair(0, 0));
    // The cell shows what it holds (six decimals once showed "0").
    QCOMPARE(cell(0, 2), QStringLiteral("1.2345e-07"));
    QCOMPARE(m_model->number(0, 2), 0.00000012345);
}

void TestDataInput::reverse_calculation_replaces_the_other_kind()
{
    set_cell(0, 0, QStringLiteral("1"));
    set_cell(0, 1, QStringLiteral("2"));
    add_calculated(0, {QPointF(1, 2.1)}, qMakePair(0, 0));
    QCOMPARE(headers(), (QStringList{"X", "Y0", "Calac_Y0", "Y1", "Calac_Y1"}));

    m_page->findChild<QCheckBox *>(QStringLiteral("checkBox_reverse"))->setChecked(true);
    QSignalSpy chart_spy(m_page, &CQvDataInput::sig_update_calac_chart);
    add_calculated(0, {QPointF(0.9, 2)}, qMakePair(0, 0));
    QCOMPARE(headers(), (QStringList{"X", "Y0", "Calac_X0", "Y1", "Calac_X1"}));
    QCOMPARE(cell(0, 2), QStringLiteral("0.9"));
    // A reversed calculated point is (calculated X, Y).
    QCOMPARE(chart_spy.last().at(0).value<Lines>().at(1), (QList<QPointF>{{0.9, 2}}));
}

void TestDataInput::calculated_columns_limit_the_header_menu()
{
    set_cell(0, 0, QStringLiteral("1"));
    set_cell(0, 1, QStringLiteral("2"));
    add_calculated(0, {QPointF(1, 2.1)}, qMakePair(0, 0));
    QSignalSpy line_spy(m_page, &CQvDataInput::sig_set_line);

    m_page->slot_insert_column(1);  // a data column: no menu
    QCOMPARE(m_log_spy->last().at(0).toString(),
             QStringLiteral("The table contains calculation data, please clear it first."));
    QCOMPARE(line_spy.count(), 1);

    QStringList offered;
    {
        CMenuAnswer answer(QStringLiteral("Del"), &offered);
        m_page->slot_insert_column(4);
        QVERIFY(answer.answered());
    }
    QCOMPARE(offered, QStringList{"Del"});
    QCOMPARE(headers(), (QStringList{"X", "Y0", "Calac_Y0", "Y1"}));
    QCOMPARE(line_spy.count(), 2);
    QCOMPARE(line_spy.last().at(0).toInt(), 2);
}

void TestDataInput::clear_removes_calculated_columns()
{
    set_cell(0, 0, QStringLiteral("1"));
    set_cell(0, 1, QStringLiteral("2"));
    add_calculated(0, {QPointF(1, 2.1)}, qMakePair(0, 0));
    QSignalSpy callout_spy(m_page, &CQvDataInput::sig_clear_callout);
    QSignalSpy code_spy(m_page, &CQvDataInput::sig_clear_formula_code);
    m_page->findChild<QPushButton *>(QStringLiteral("pbtn_clear"))->click();
    QCOMPARE(headers(), (QStringList{"X", "Y0", "Y1"}));
    QCOMPARE(m_model->rowCount(), 16);
    QVERIFY(!has_cell(0, 0));
    QCOMPARE(last_formula_data(), Lines());
    QCOMPARE(callout_spy.count(), 1);
    QCOMPARE(code_spy.count(), 1);
    QCOMPARE(m_log_spy->last().at(0).toString(), QStringLiteral("Cleared table data successfuly."));
}

void TestDataInput::clear_calac_column_keeps_header()
{
    for (int c = 0; c < 3; ++c) {
        set_cell(0, c, QString::number(c + 1));
    }
    add_calculated(0, {QPointF(1, 5)}, qMakePair(0, 0));
    add_calculated(1, {QPointF(1, 6)}, qMakePair(0, 0));
    m_page->clear_calac_column(1);
    QCOMPARE(headers(), (QStringList{"X", "Y0", "Calac_Y0", "Y1", "Calac_Y1"}));
    QVERIFY(!has_cell(0, 4));
    QCOMPARE(cell(0, 2), QStringLiteral("5"));
}

// The calculated column of a line is the one of its number, not one whose
// number holds its digits: with that of line 1 deleted, clearing line 1
// left the values of line 10 (Calac_Y10) empty.
void TestDataInput::clear_calac_column_of_another_number_stays()
{
    m_model->set_column_count(12);
    for (int c = 0; c < 12; ++c) {
        set_cell(0, c, QString::number(c + 1));
    }
    add_calculated(10, {QPointF(1, 7)}, qMakePair(0, 0));
    const int line_10 = headers().indexOf(QStringLiteral("Calac_Y10"));
    QVERIFY(line_10 > 0);
    QCOMPARE(cell(0, line_10), QStringLiteral("7"));
    QStringList headers_before = headers();
    QVector<int> kept;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (headers_before.at(c) != QLatin1String("Calac_Y1"))
            kept << c;
    }
    m_model->relayout_columns(kept);

    m_page->clear_calac_column(1);
    QCOMPARE(cell(0, headers().indexOf(QStringLiteral("Calac_Y10"))), QStringLiteral("7"));
}

void TestDataInput::typed_unit_is_added_once()
{
    auto *combo = m_page->findChild<QComboBox *>(QStringLiteral("combo_v_unit"));
    auto *edit = m_page->findChild<QLineEdit *>(QStringLiteral("edit_v_unit"));
    QVERIFY(combo && edit);
    QCOMPARE(combo->count(), 2);
    QSignalSpy title_spy(m_page, &CQvDataInput::sig_change_x_title);
    edit->setText(QStringLiteral("V"));
    QCOMPARE(title_spy.last().at(0).toString(), QStringLiteral("V"));
    emit edit->editingFinished();
    emit edit->editingFinished();
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QStringLiteral("V"));
    QCOMPARE(m_page->get_v_unit(), QStringLiteral("V"));
}

void TestDataInput::reverse_click_signals()
{
    QSignalSpy flag_spy(m_page, &CQvDataInput::sig_update_formula_code_flag);
    QSignalSpy code_spy(m_page, &CQvDataInput::sig_clear_formula_code);
    m_page->findChild<QCheckBox *>(QStringLiteral("checkBox_reverse"))->click();
    QVERIFY(m_page->is_reverse());
    QCOMPARE(m_log_spy->last().at(0).toString(), QStringLiteral("Checked Reverse."));
    QCOMPARE(flag_spy.last().at(0).toBool(), true);
    QCOMPARE(code_spy.count(), 1);
}

void TestDataInput::wait_box_shows_without_button_and_unblocks()
{
    auto *box = m_page->findChild<QMessageBox *>();
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), QStringLiteral("Opening file, please wait..."));
    emit m_page->sig_show_box(true);
    QVERIFY(box->isVisible());
    QAbstractButton *ok = box->button(QMessageBox::Ok);
    QVERIFY(ok == nullptr || ok->isHidden());
    emit m_page->sig_show_box(false);
    QVERIFY(!box->isVisible());
    // Edits rebuild the lines.
    set_cell(0, 0, QStringLiteral("1"));
    set_cell(0, 1, QStringLiteral("2"));
    QCOMPARE(last_formula_data(), (Lines{{{1, 2}}, {}}));
}

// Closing the window takes the focus from a unit box being typed in, which
// then finishes its editing while the page is being destroyed: the page must
// not take that as a unit to add.
void TestDataInput::destroying_the_page_with_a_focused_unit_box()
{
    delete m_formula_spy;
    m_formula_spy = nullptr;
    delete m_log_spy;
    m_log_spy = nullptr;
    auto *edit = m_page->findChild<QLineEdit *>(QStringLiteral("edit_target_unit"));
    QVERIFY(edit != nullptr);
    m_page->show();
    QApplication::setActiveWindow(m_page);
    QVERIFY(QTest::qWaitForWindowActive(m_page));
    edit->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 5000);
    edit->setText(QStringLiteral("nm"));

    QSignalSpy title_spy(m_page, &CQvDataInput::sig_change_y_title);
    delete m_page;
    m_page = nullptr;
    QCOMPARE(title_spy.count(), 0);
}

QTEST_MAIN(TestDataInput)
#include "test_data_input.moc"
