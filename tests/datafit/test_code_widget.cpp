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
};

void TestCodeWidget::initTestCase()
{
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
    pane->setPlainText(QStringLiteral("old text"));
    QSignalSpy log_spy(&page, &CQvCodeWidget::sig_print_log);
    page.m_formula_lst = formulas;
    page.m_bounds = bounds;
    page.slot_gen_code(0);

    QCOMPARE(log_spy.count(), 1);
    QCOMPARE(log_spy.at(0).at(0).toString(), message);
    QCOMPARE(static_cast<int>(log_spy.at(0).at(1).value<EQvLogType>()), level);
    const QString text = pane->toPlainText();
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

QTEST_MAIN(TestCodeWidget)
#include "test_code_widget.moc"
