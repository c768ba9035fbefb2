/*
 * Drives the code page directly: a test fills its formula, bounds and reverse fields, calls
 * slot_gen_code with a line number, then reads the text pane and the logged message. The fields
 * must be set before the call, and the signal spy attached before it too, or the message is
 * missed. Where the log is checked, one generation must log exactly one message, whether it
 * refuses, succeeds or warns.
 */
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

#include "datafit/code_widget.h"

// The code page: refusals and the generated pane text.
class TestCodeWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void generation_data();
    void generation();
    void clear_empties_the_pane();
    void a_function_that_misses_the_data_is_a_warning_data();
    void a_function_that_misses_the_data_is_a_warning();
};

void TestCodeWidget::initTestCase()
{
    // QSignalSpy keeps arguments as QVariant, so the enum is registered before a spy is made and
    // can be read back with value<EQvLogType>().
    qRegisterMetaType<EQvLogType>("EQvLogType");
}

void TestCodeWidget::generation_data()
{
    QTest::addColumn<QStringList>("formulas");
    QTest::addColumn<QList<QPointF>>("bounds");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("pane_lines");

    QTest::newRow("no formula") << QStringList() << QList<QPointF>{{1, 2}} << "Please generate a formula." << 1 << 0;
    QTest::newRow("no bounds") << QStringList{"1 * x"} << QList<QPointF>() << "Please generate a formula." << 1 << 0;
    QTest::newRow("counts differ") << QStringList{"1 * x", "2 * x", "3 * x"} << QList<QPointF>{{0, 1}, {1, 2}}
                                   << "The number of formulas and ranges is not equal." << 2 << 0;
    // Ten lines: the signature, the declaration, three for each of the two ranges, the return and
    // the closing brace.
    QTest::newRow("two ranges") << QStringList{"0.5 * x^2", "3 * x"} << QList<QPointF>{{5, 1}, {5, 9}}
                                << "Generated code successfuly." << 0 << 10;
}

void TestCodeWidget::generation()
{
    QFETCH(QStringList, formulas);
    QFETCH(QList<QPointF>, bounds);
    QFETCH(QString, message);
    QFETCH(int, level);
    QFETCH(int, pane_lines);

    CQvCodeWidget page;
    auto *pane = page.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
    // Text left from before shows that a refusal empties the pane: the refused rows expect 0
    // lines, which this text would break.
    pane->setPlainText(QStringLiteral("old text"));
    QSignalSpy log_spy(&page, &CQvCodeWidget::sig_print_log);
    page.m_formula_lst = formulas;
    page.m_bounds = bounds;
    page.slot_gen_code(0);

    QCOMPARE(log_spy.count(), 1);
    QCOMPARE(log_spy.at(0).at(0).toString(), message);
    QCOMPARE(static_cast<int>(log_spy.at(0).at(1).value<EQvLogType>()), level);
    const QString text = pane->toPlainText();
    // Splitting an empty string still yields one empty element, so an empty pane is counted as 0
    // separately.
    QCOMPARE(text.isEmpty() ? 0 : text.split(QLatin1Char('\n')).size(), pane_lines);
    QCOMPARE(page.has_code_text(), pane_lines > 0);
    if (pane_lines > 0) {
        QCOMPARE(text.split(QLatin1Char('\n')).at(3), QStringLiteral("\t\ty0 = 0.5 * pow(x0, 2);"));
    }
}

void TestCodeWidget::clear_empties_the_pane()
{
    CQvCodeWidget page;
    page.m_reverse = true;
    page.m_formula_lst = QStringList{"0.25 * y^3"};
    page.m_bounds = {{7.5, 2}};
    page.slot_gen_code(1);
    QVERIFY(page.has_code_text());
    QVERIFY(page.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))
                ->toPlainText()
                .contains(QStringLiteral("\t\tx1 = 0.25 * pow(y1, 3);")));
    page.slot_clear_code();
    QVERIFY(!page.has_code_text());
}

void TestCodeWidget::a_function_that_misses_the_data_is_a_warning_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("beyond_data");  // of range 2
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("level");

    // The far range is marked exceeded in this row as well, yet success is logged: only
    // beyond_data turns the message into a warning.
    QTest::newRow("within the data's digits") << false << false << "Generated code successfuly." << 0;
    QTest::newRow("beyond them") << false << true
                                 << "Generated code, but in float arithmetic it misses the fitted values by up to "
                                    "1.23e+03 (range 2, at x3 = 1000019.5), more than the data's digits."
                                 << 1;
    // Reverse changes just the variable named in the message, from x3 to y3; the 3 is the line
    // number passed to slot_gen_code.
    QTest::newRow("beyond them, reverse") << true << true
                                          << "Generated code, but in float arithmetic it misses the fitted values by "
                                             "up to 1.23e+03 (range 2, at y3 = 1000019.5), more than the data's digits."
                                          << 1;
}

// A C function that misses its formula by more than the data's last digit
// is logged as a warning that says by how much and where, and not as a
// success.
void TestCodeWidget::a_function_that_misses_the_data_is_a_warning()
{
    QFETCH(bool, reverse);
    QFETCH(bool, beyond_data);
    QFETCH(QString, message);
    QFETCH(int, level);

    CQvCodeWidget page;
    QSignalSpy log_spy(&page, &CQvCodeWidget::sig_print_log);
    page.m_reverse = reverse;
    page.m_formula_lst = QStringList{reverse ? "2 * y" : "2 * x", reverse ? "3 * y^5" : "3 * x^5"};
    page.m_bounds = {{0, 1}, {1000000, 1000020}};
    SQvFloatReach within;
    within.deviation = 0.5;
    within.at = 1;
    SQvFloatReach far;
    far.exceeded = true;
    far.beyond_data = beyond_data;
    far.deviation = 1234.5;
    far.at = 1000019.5;
    // Entries go in the order of the formulas and bounds, and the message counts from 1, so the
    // second entry is reported as range 2. Its deviation 1234.5 is shown with three significant
    // digits as 1.23e+03, while the position 1000019.5 is shown in full.
    page.m_float_reach = {within, far};
    page.slot_gen_code(3);

    QCOMPARE(log_spy.count(), 1);
    QCOMPARE(log_spy.at(0).at(0).toString(), message);
    QCOMPARE(static_cast<int>(log_spy.at(0).at(1).value<EQvLogType>()), level);
    // A warning does not withhold the code: the pane is filled as after a success.
    QVERIFY(page.has_code_text());
}

QTEST_MAIN(TestCodeWidget)
#include "test_code_widget.moc"
