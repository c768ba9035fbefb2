/*
 * Drives a live fitting page through clicks, typed texts and direct slot calls, and checks what
 * arrives in the formula widget's lists, the line combo box, the code page and the log signal. Qt
 * Test calls init() and cleanup() around each test function and each data row, so every run starts
 * on a new page with one point range. Widget names count ranges from 1 while the lists count from
 * 0: edit_x1_2 belongs to index 1. A picked point takes two steps, first mark() on an edit, then
 * slot_set_point() with the edit the page reports as focused. The tests that generate a formula
 * wait for it to finish before they read any text.
 */
#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QtTest>

#include "datafit/code_widget.h"
#include "datafit/fitting_widget.h"
#include "datafit/formula_widget.h"
#include "widgets/line_edit.h"

using Ranges = QList<QPair<qint32, qint32>>;
// Makes the list type known to QVariant, from which code_configuration() reads a recorded signal
// argument back with value<Ranges>(). The alias is needed here because the comma inside the QPair
// type would split the macro's argument.
Q_DECLARE_METATYPE(Ranges)

// The fitting page: point ranges, typed and picked points, the line choice
// and the relay to the code page.
class TestFittingWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void range_buttons_show_their_pictures();
    void ranges_are_added_and_removed();
    void typed_values_set_the_table_data();
    void typed_values_set_the_table();
    void degree_spin_boxes_set_degrees();
    void picked_point_fills_the_marked_edit_and_its_partner_data();
    void picked_point_fills_the_marked_edit_and_its_partner();
    void picked_value_survives_a_commit_of_its_text();
    void line_count_keeps_or_resets_the_index();
    void line_names_follow_reverse_at_the_next_count();
    void many_lines_data();
    void many_lines();
    void picked_line_data();
    void picked_line();
    void code_configuration_data();
    void code_configuration();
    void generation_reaches_the_code_page();
    void bounds_are_the_lowest_and_highest_value_fitted_data();
    void bounds_are_the_lowest_and_highest_value_fitted();

private:
    // Gives null when the page has no edit of that name; ranges_are_added_and_removed() relies on
    // this to see that a range is gone.
    CQvLineEdit *edit(const QString &name) const;
    QStringList logs() const;
    QStringList combo_items() const;
    // Presses the mouse on a point edit, which gives it the focus mark.
    void mark(const QString &name);

    // Made without a parent, so cleanup() must delete it. The formula widget and the combo box are
    // reached through it and are fetched anew in init().
    CQvFittingWidget *m_page = nullptr;
    CQvFormulaWidget *m_formula = nullptr;
    QComboBox *m_combo = nullptr;
    QSignalSpy *m_log_spy = nullptr;
};

void TestFittingWidget::initTestCase()
{
    // QSignalSpy can record only arguments whose types the meta-type system knows. Qt Test runs
    // this once, before the first init() makes a spy.
    qRegisterMetaType<EQvLogType>("EQvLogType");
}

void TestFittingWidget::init()
{
    m_page = new CQvFittingWidget();
    m_formula = m_page->get_formula_widget();
    m_combo = m_page->findChild<QComboBox *>(QStringLiteral("combo_line_name"));
    QVERIFY(m_formula && m_combo);
    // Attached after the page is built, so anything logged during construction is not in the list.
    m_log_spy = new QSignalSpy(m_page, &CQvFittingWidget::sig_print_log);
}

void TestFittingWidget::cleanup()
{
    delete m_log_spy;
    delete m_page;
}

CQvLineEdit *TestFittingWidget::edit(const QString &name) const
{
    return m_page->findChild<CQvLineEdit *>(name);
}

QStringList TestFittingWidget::logs() const
{
    QStringList texts;
    for (const QList<QVariant> &call : *m_log_spy) {
        // Only the first argument, the message text, is compared; the tests do not check the log
        // type.
        texts << call.at(0).toString();
    }
    return texts;
}

QStringList TestFittingWidget::combo_items() const
{
    QStringList items;
    for (int i = 0; i < m_combo->count(); ++i) {
        items << m_combo->itemText(i);
    }
    return items;
}

void TestFittingWidget::mark(const QString &name)
{
    CQvLineEdit *target = edit(name);
    QVERIFY(target != nullptr);
    QTest::mouseClick(target, Qt::LeftButton);
    // Callers hand get_focused_edit() straight to slot_set_point(), so the mark is checked here
    // first. The page is not shown in these tests, hence the question goes to the page's own mark
    // and not to Qt's keyboard focus.
    QCOMPARE(m_page->get_focused_edit(), target);
}

void TestFittingWidget::range_buttons_show_their_pictures()
{
    for (const char *name : {"pbtn_add", "pbtn_reduce"}) {
        const auto *button = m_page->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button != nullptr);
        // An icon whose picture cannot be loaded is still a QIcon object but yields a null pixmap,
        // so asking for a 16 by 16 pixmap tests the picture itself.
        QVERIFY2(!button->icon().pixmap(16, 16).isNull(), name);
        QVERIFY(button->text().isEmpty());
    }
}

void TestFittingWidget::ranges_are_added_and_removed()
{
    auto *add = m_page->findChild<QPushButton *>(QStringLiteral("pbtn_add"));
    auto *reduce = m_page->findChild<QPushButton *>(QStringLiteral("pbtn_reduce"));
    QSignalSpy callout_spy(m_page, &CQvFittingWidget::sig_reduce_callout);
    // One range is there from the start, so three clicks make ranges 2, 3 and 4 and each list ends
    // with four entries.
    for (int i = 0; i < 3; ++i) {
        add->click();
    }
    QCOMPARE(m_formula->m_x1_lst.size(), 4);
    QCOMPARE(m_formula->m_y2_selected_lst.size(), 4);
    QCOMPARE(m_formula->m_degree_lst.size(), 4);
    QCOMPARE(edit(QStringLiteral("edit_y2_4"))->text(), QStringLiteral("0"));
    QVERIFY(m_page->findChild<QSpinBox *>(QStringLiteral("spin_degree4")) != nullptr);
    QCOMPARE(logs(), (QStringList{"Added point range 2 successfuly.", "Added point range 3 successfuly.",
                                  "Added point range 4 successfuly."}));

    // A removed range's marked edit is no longer offered.
    mark(QStringLiteral("edit_x2_4"));
    m_log_spy->clear();
    // Four clicks meet four ranges: the first three remove 4, 3 and 2 in that order, the last one
    // is refused with a message. The refused click must not emit sig_reduce_callout, so the spy
    // holds three calls, and their argument is the number of the removed range counted from 1.
    for (int i = 0; i < 4; ++i) {
        reduce->click();
    }
    QCOMPARE(logs(), (QStringList{"Reduced point range 4 successfuly.", "Reduced point range 3 successfuly.",
                                  "Reduced point range 2 successfuly.",
                                  "The point range must be greater than or equal to 1."}));
    QCOMPARE(callout_spy.count(), 3);
    QCOMPARE(callout_spy.at(0).at(0).toInt(), 4);
    QCOMPARE(callout_spy.at(2).at(0).toInt(), 2);
    QCOMPARE(m_formula->m_x1_lst.size(), 1);
    QCOMPARE(m_formula->m_y2_selected_lst.size(), 1);
    // No event loop runs between the clicks and this lookup, so the edits must leave the page's
    // object tree at once. One that stayed a child while waiting for deleteLater() would still be
    // found.
    QVERIFY(edit(QStringLiteral("edit_x1_2")) == nullptr);
    QVERIFY(m_page->get_focused_edit() == nullptr);
    // Counts the spin boxes by type inside the container, which also catches a leftover one under
    // another name.
    QCOMPARE(m_page->findChild<QWidget *>(QStringLiteral("widget_interval"))->findChildren<QSpinBox *>().size(), 1);

    // Adding again reuses the grid row.
    add->click();
    QVERIFY(edit(QStringLiteral("edit_x1_2")) != nullptr);
    QCOMPARE(m_formula->m_x1_lst.size(), 2);
}

void TestFittingWidget::typed_values_set_the_table_data()
{
    QTest::addColumn<int>("ranges");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("X2 of range 1") << 1 << "edit_x2_1"
                                   << "2.5" << 2.5;
    QTest::newRow("Y1 of range 3") << 3 << "edit_y1_3"
                                   << "-7.25" << -7.25;
    QTest::newRow("no number counts as 0") << 2 << "edit_x1_2"
                                           << "abc" << 0.0;
}

void TestFittingWidget::typed_values_set_the_table()
{
    QFETCH(int, ranges);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(double, value);
    for (int i = 1; i < ranges; ++i) {
        m_page->on_pbtn_add_clicked();
    }
    if (name.startsWith(QStringLiteral("edit_x1"))) {
        // The only X1 row expects 0 for "abc". Without the 99 that result could not be told from
        // an entry that had started at 0 and was never written.
        m_formula->m_x1_lst[ranges - 1] = 99;  // must be overwritten
    }
    CQvLineEdit *target = edit(name);
    target->setText(text);
    // setText() does not emit editingFinished, so the signal is emitted by hand in place of the
    // Enter key or a loss of focus.
    emit target->editingFinished();

    const int k = ranges - 1;
    // Takes the coordinate out of the name: "edit_y1_3" gives "y1", and the ranges column supplies
    // the index, 3 - 1 = 2.
    const QString which = name.mid(5, 2);
    const QList<double> &values = which == "x1"   ? m_formula->m_x1_lst
                                  : which == "y1" ? m_formula->m_y1_lst
                                  : which == "x2" ? m_formula->m_x2_lst
                                                  : m_formula->m_y2_lst;
    const QList<bool> &flags = which == "x1"   ? m_formula->m_x1_selected_lst
                               : which == "y1" ? m_formula->m_y1_selected_lst
                               : which == "x2" ? m_formula->m_x2_selected_lst
                                               : m_formula->m_y2_selected_lst;
    QCOMPARE(values.at(k), value);
    // The flag is expected for the "abc" row too: a committed text marks the value as chosen even
    // when it counts as 0.
    QVERIFY(flags.at(k));
}

void TestFittingWidget::degree_spin_boxes_set_degrees()
{
    m_page->on_pbtn_add_clicked();
    m_page->on_pbtn_add_clicked();
    // Range 3 is set before range 1 and range 2 is left alone, so the expected {2, 1, 4} shows
    // that each spin box writes its own entry and that an untouched range keeps degree 1.
    m_page->findChild<QSpinBox *>(QStringLiteral("spin_degree3"))->setValue(4);
    m_page->findChild<QSpinBox *>(QStringLiteral("spin_degree1"))->setValue(2);
    QCOMPARE(m_formula->m_degree_lst, (QList<quint8>{2, 1, 4}));
}

// The partner is the other coordinate of the same end point. All rows pick (1.25, 3), so an X edit
// must show 1.25 and a Y edit 3, whichever of the two was marked.
void TestFittingWidget::picked_point_fills_the_marked_edit_and_its_partner_data()
{
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("marked_text");
    QTest::addColumn<QString>("partner_text");
    QTest::addColumn<bool>("first_endpoint");

    QTest::newRow("X1") << "edit_x1_2"
                        << "edit_y1_2"
                        << "1.25"
                        << "3" << true;
    QTest::newRow("Y1") << "edit_y1_2"
                        << "edit_x1_2"
                        << "3"
                        << "1.25" << true;
    QTest::newRow("X2") << "edit_x2_2"
                        << "edit_y2_2"
                        << "1.25"
                        << "3" << false;
    QTest::newRow("Y2") << "edit_y2_2"
                        << "edit_x2_2"
                        << "3"
                        << "1.25" << false;
}

void TestFittingWidget::picked_point_fills_the_marked_edit_and_its_partner()
{
    QFETCH(QString, marked);
    QFETCH(QString, partner);
    QFETCH(QString, marked_text);
    QFETCH(QString, partner_text);
    QFETCH(bool, first_endpoint);

    // Works on the second range, index 1 in the lists, so that a pick written to the first range
    // by mistake would show.
    m_page->on_pbtn_add_clicked();
    mark(marked);
    m_page->slot_set_point(QPointF(1.25, 3), m_page->get_focused_edit());
    QCOMPARE(edit(marked)->text(), marked_text);
    QCOMPARE(edit(partner)->text(), partner_text);
    if (first_endpoint) {
        QCOMPARE(m_formula->m_x1_lst.at(1), 1.25);
        QCOMPARE(m_formula->m_y1_lst.at(1), 3.0);
        QVERIFY(m_formula->m_x1_selected_lst.at(1) && m_formula->m_y1_selected_lst.at(1));
        QVERIFY(!m_formula->m_x2_selected_lst.at(1));
    } else {
        QCOMPARE(m_formula->m_x2_lst.at(1), 1.25);
        QCOMPARE(m_formula->m_y2_lst.at(1), 3.0);
        QVERIFY(m_formula->m_x2_selected_lst.at(1) && m_formula->m_y2_selected_lst.at(1));
        QVERIFY(!m_formula->m_x1_selected_lst.at(1));
    }
    // A pick uses up the mark; the next point needs another click on an edit, as
    // generation_reaches_the_code_page() does.
    QVERIFY(m_page->get_focused_edit() == nullptr);
    // Range 1 is untouched.
    QVERIFY(!m_formula->m_x1_selected_lst.at(0));
}

void TestFittingWidget::picked_value_survives_a_commit_of_its_text()
{
    mark(QStringLiteral("edit_x1_1"));
    // Both values need more than six significant digits. Shown in six they would read "1.23457"
    // and "2e+06", and committing those texts would overwrite the picked numbers with 1.23457 and
    // 2000000.
    m_page->slot_set_point(QPointF(1.23456789, 2000000.5), m_page->get_focused_edit());
    CQvLineEdit *x1 = edit(QStringLiteral("edit_x1_1"));
    CQvLineEdit *y1 = edit(QStringLiteral("edit_y1_1"));
    // The edits show texts that read back as the picked point.
    QCOMPARE(x1->text(), QStringLiteral("1.23456789"));
    QCOMPARE(y1->text(), QStringLiteral("2000000.5"));
    emit x1->editingFinished();  // the edit loses the focus
    emit y1->editingFinished();
    QCOMPARE(m_formula->m_x1_lst.at(0), 1.23456789);
    QCOMPARE(m_formula->m_y1_lst.at(0), 2000000.5);

    // The counterpart: a text that really differs does replace the picked value.
    x1->setText(QStringLiteral("1.5"));
    emit x1->editingFinished();
    QCOMPARE(m_formula->m_x1_lst.at(0), 1.5);
}

void TestFittingWidget::line_count_keeps_or_resets_the_index()
{
    m_page->slot_set_line(3);
    m_combo->setCurrentIndex(2);
    QCOMPARE(m_formula->m_line, 2);
    QCOMPARE(logs().last(), QStringLiteral("Selected Line_Y2."));
    m_log_spy->clear();

    // Index 2 still exists among four lines, so the choice stays. With two lines only 0 and 1 are
    // left, so the choice falls back to 0, in the combo box and in the formula widget alike.
    m_page->slot_set_line(4);
    QCOMPARE(m_combo->currentIndex(), 2);
    m_page->slot_set_line(2);
    QCOMPARE(combo_items(), (QStringList{"Y0", "Y1"}));
    QCOMPARE(m_combo->currentIndex(), 0);
    QCOMPARE(m_formula->m_line, 0);
    // The fall back to index 0 must not be logged as a selection.
    QVERIFY(logs().isEmpty());
}

void TestFittingWidget::line_names_follow_reverse_at_the_next_count()
{
    m_page->slot_set_line(2);
    m_page->slot_update_formula_code_flag(true);
    QVERIFY(m_formula->m_reverse);
    QVERIFY(m_page->get_code_widget()->m_reverse);
    // The flag reaches both widgets at once, but the names in the combo box change only when
    // slot_set_line() fills it again, even with the same count.
    QCOMPARE(combo_items(), (QStringList{"Y0", "Y1"}));
    m_page->slot_set_line(2);
    QCOMPARE(combo_items(), (QStringList{"X0", "X1"}));
}

void TestFittingWidget::many_lines_data()
{
    // The counts lie around the limits of small integers: a signed 8-bit index ends at 127 and an
    // unsigned one at 255, while 300 lines need index 299.
    QTest::addColumn<int>("count");
    QTest::newRow("127") << 127;
    QTest::newRow("128") << 128;
    QTest::newRow("129") << 129;
    QTest::newRow("300") << 300;
}

void TestFittingWidget::many_lines()
{
    QFETCH(int, count);
    m_page->slot_set_line(count);
    QCOMPARE(m_combo->count(), count);
    QCOMPARE(m_combo->itemText(count - 1), QStringLiteral("Y%1").arg(count - 1));
    m_combo->setCurrentIndex(count - 1);
    QCOMPARE(m_formula->m_line, count - 1);
    // No first point is marked as picked on this page, so the line follows the pick. With 300
    // lines the index goes from 299 to 298.
    m_page->select_point_line(count - 2);
    QCOMPARE(m_combo->currentIndex(), count - 2);
    QCOMPARE(m_formula->m_line, count - 2);
}

// The line moves freely while range 1 has no picked first point, whichever range is marked. After
// that, a pick for range 1 moves the line and warns about the other points, whereas a pick for
// another range on a different line leaves the line as it is and warns about that point.
void TestFittingWidget::picked_line_data()
{
    QTest::addColumn<bool>("first_picked");
    QTest::addColumn<double>("first_x1");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("warning");

    QTest::newRow("first point of all") << false << 0.0 << "edit_x1_2" << 2 << 2 << "";
    QTest::newRow("same line") << true << 5.0 << "edit_x2_2" << 0 << 0 << "";
    QTest::newRow("range 1 follows the line")
        << true << 5.0 << "edit_y2_1" << 1 << 1 << "Please check if the remaining points belong to the line Y1";
    QTest::newRow("other range keeps the line")
        << true << 5.0 << "edit_x1_2" << 1 << 0 << "Please check if the selected point belongs to line Y0";
    // A first point picked at x = 0 is a first point all the same (a value
    // of 0 once counted as none picked, and the line changed unwarned).
    QTest::newRow("first point picked at 0")
        << true << 0.0 << "edit_x1_2" << 1 << 0 << "Please check if the selected point belongs to line Y0";
}

void TestFittingWidget::picked_line()
{
    QFETCH(bool, first_picked);
    QFETCH(double, first_x1);
    QFETCH(QString, marked);
    QFETCH(int, picked);
    QFETCH(int, current);
    QFETCH(QString, warning);

    m_page->slot_set_line(3);
    m_page->on_pbtn_add_clicked();
    m_formula->m_x1_lst[0] = first_x1;
    // The flags are set directly, apart from the value, so a row can have a first point picked at
    // exactly 0 as well as none picked at all.
    m_formula->m_x1_selected_lst[0] = m_formula->m_y1_selected_lst[0] = first_picked;
    mark(marked);
    // Drops whatever the setup logged, so the comparison below sees only the messages of
    // select_point_line().
    m_log_spy->clear();
    m_page->select_point_line(picked);
    QCOMPARE(m_combo->currentIndex(), current);
    QCOMPARE(m_formula->m_line, current);
    QStringList expected;
    if (!warning.isEmpty()) {
        expected << warning;
    }
    expected << QStringLiteral("Selected Line_Y%1.").arg(current);
    QCOMPARE(logs(), expected);
}

void TestFittingWidget::code_configuration_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QList<QPointF>>("bounds");
    // Each QPointF is a pair of lower and upper bound for one range, not a point on the line. From
    // x1 = {1, 5} and x2 = {4, 9} come (1, 4) and (5, 9); with reverse the y lists are paired in
    // the same way.
    QTest::newRow("x bounds") << false << QList<QPointF>{{1, 4}, {5, 9}};
    QTest::newRow("y bounds with reverse") << true << QList<QPointF>{{10, 40}, {50, 90}};
}

void TestFittingWidget::code_configuration()
{
    QFETCH(bool, reverse);
    QFETCH(QList<QPointF>, bounds);
    m_page->on_pbtn_add_clicked();
    m_page->slot_set_line(2);
    m_combo->setCurrentIndex(1);
    m_page->slot_update_formula_code_flag(reverse);
    // Each list gets two entries, in step with the two ranges on the page.
    m_formula->m_x1_lst = {1, 5};
    m_formula->m_x2_lst = {4, 9};
    m_formula->m_y1_lst = {10, 50};
    m_formula->m_y2_lst = {40, 90};
    m_formula->m_formula_lst = QStringList{"1 * x", "2 * x"};

    QSignalSpy calc_spy(m_page, &CQvFittingWidget::sig_update_calc_cfg);
    const Ranges ranges{{0, 3}, {4, 8}};
    m_page->slot_update_code_cfg(ranges);
    CQvCodeWidget *code = m_page->get_code_widget();
    QCOMPARE(code->m_bounds, bounds);
    QCOMPARE(code->m_formula_lst, m_formula->m_formula_lst);
    QCOMPARE(calc_spy.count(), 1);
    // The signal carries the index of the chosen line, 1, and then the ranges exactly as they were
    // passed in.
    QCOMPARE(calc_spy.at(0).at(0).toInt(), 1);
    QCOMPARE(calc_spy.at(0).at(1).value<Ranges>(), ranges);
}

void TestFittingWidget::generation_reaches_the_code_page()
{
    m_formula->slot_set_formula_data({{{0, 1}, {1, 3}, {2, 5}}});
    // The first end point is marked by its X edit and the second by its Y edit; either coordinate
    // is enough, since a pick fills both.
    mark(QStringLiteral("edit_x1_1"));
    m_page->slot_set_point(QPointF(0, 1), m_page->get_focused_edit());
    mark(QStringLiteral("edit_y2_1"));
    m_page->slot_set_point(QPointF(2, 5), m_page->get_focused_edit());
    QSignalSpy calc_spy(m_page, &CQvFittingWidget::sig_update_calc_cfg);
    m_formula->on_pbtn_gen_formula_clicked();
    // Generation goes on after the click returns. The macro keeps the event loop running until it
    // ends, for 60 seconds at most; a plain check would stop the test too early.
    QTRY_VERIFY_WITH_TIMEOUT(!m_formula->is_generating(), 60000);
    QVERIFY(m_page->get_code_widget()->has_code_text());
    // Nothing waits any further here, so the code text and this one signal must have arrived by
    // the time is_generating() turns false.
    QCOMPARE(calc_spy.count(), 1);
    QCOMPARE(m_page->get_code_widget()->m_bounds, (QList<QPointF>{{0, 2}}));

    m_page->slot_clear_formula_code();
    QVERIFY(!m_page->get_code_widget()->has_code_text());
    QVERIFY(!m_formula->has_formula_text());
}

void TestFittingWidget::bounds_are_the_lowest_and_highest_value_fitted_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QList<QPointF>>("line");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("test");

    // From (2, 1) to (8, 4) the range holds the point (9, 3).
    const QList<QPointF> x_out_of_order{{0, 0}, {2, 1}, {9, 3}, {5, 2}, {8, 4}, {10, 5}};
    // The fitted points are those at positions 1 to 4, with x values 2, 9, 5 and 8. The bounds are
    // therefore 2 and 9, although the second picked end point has x = 8.
    QTest::newRow("x not monotonic") << false << x_out_of_order << "(2<=x<=9): y = "
                                     << "\tif (x0 >= 2.0f && x0 <= 9.0f) {";
    const QList<QPointF> y_out_of_order{{0, 0}, {1, 2}, {3, 9}, {2, 5}, {4, 8}, {5, 10}};
    // The same values on the other axis: y runs 2, 9, 5, 8, and with reverse the formula gives x
    // as a function of y.
    QTest::newRow("y not monotonic, reverse") << true << y_out_of_order << "(2<=y<=9): x = "
                                              << "\tif (y0 >= 2.0f && y0 <= 9.0f) {";
    // With x in rising order, 2, 5, 8, the bounds are the two picked end points themselves.
    QTest::newRow("monotonic") << false << QList<QPointF>{{0, 0}, {2, 1}, {5, 2}, {8, 4}, {10, 5}} << "(2<=x<=8): y = "
                               << "\tif (x0 >= 2.0f && x0 <= 8.0f) {";
}

// The formula's label and the C function's test cover every point the fit
// used, not only the two picked end points: the C function gives the
// fitted value at 9 too.
void TestFittingWidget::bounds_are_the_lowest_and_highest_value_fitted()
{
    QFETCH(bool, reverse);
    QFETCH(QList<QPointF>, line);
    QFETCH(QString, prefix);
    QFETCH(QString, test);

    m_page->slot_update_formula_code_flag(reverse);
    m_formula->slot_set_formula_data({line});
    mark(QStringLiteral("edit_x1_1"));
    // Picks the second point here and the last but one below, which leaves the outer points
    // outside the range. Bounds taken from the whole line would read 0 and 10 and fail.
    m_page->slot_set_point(line.at(1), m_page->get_focused_edit());
    mark(QStringLiteral("edit_x2_1"));
    m_page->slot_set_point(line.at(line.size() - 2), m_page->get_focused_edit());
    m_formula->on_pbtn_gen_formula_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(!m_formula->is_generating(), 60000);

    // The formula and the code widget both have a child named plainTextEdit, so each search starts
    // at its own widget and not at the page.
    const QString formula = m_formula->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->toPlainText();
    QVERIFY2(formula.startsWith(prefix), qPrintable(formula));
    const QString code =
        m_page->get_code_widget()->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->toPlainText();
    // Compares whole lines, so the leading tab and the closing brace must match and a longer
    // condition would not pass.
    QVERIFY2(code.split(QLatin1Char('\n')).contains(test), qPrintable(code));
}

// Creates the QApplication that widgets need before any of them is built, then runs the private
// slots. The .moc include after it is needed because the Q_OBJECT class is declared in a source
// file.
QTEST_MAIN(TestFittingWidget)
#include "test_fitting_widget.moc"
