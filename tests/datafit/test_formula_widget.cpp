#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QThreadPool>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "datafit/fit/calc_points.h"
#include "datafit/fit/exact_decimal.h"
#include "datafit/fit/polyfit_algo.h"
#include "datafit/formula_widget.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "datafit/fit/far_fit_fixture.h"

using Lines = QList<QList<QPointF>>;
using Ranges = QList<QPair<qint32, qint32>>;
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(Ranges)
Q_DECLARE_METATYPE(QList<SQvPointRows>)

// The formula page: endpoint checks, point selection, formula lines and the
// signals for the code page and the chart.
class TestFormulaWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void two_ranges_give_two_formulas();
    void range_selection_data();
    void range_selection();
    void missing_picks_are_warned();
    void failures_stop_the_generation_data();
    void failures_stop_the_generation();
    void no_ranges_still_reach_the_code_page();
    void fit_without_finite_coefficients_fails();
    void reverse_fits_x_from_y();
    void formula_far_from_zero_gives_the_fit_back();
    void formula_texts_give_the_fit_back_at_every_degree_data();
    void formula_texts_give_the_fit_back_at_every_degree();
    void end_points_are_the_values_the_table_holds();
    void point_held_by_several_rows_is_told_data();
    void point_held_by_several_rows_is_told();
    void generate_works_away_from_the_window();
    void new_data_stop_a_generation_data();
    void new_data_stop_a_generation();

private:
    // Clicks Generate and waits until the generation has ended.
    void generate();
    // Sets range i to the given endpoints and degree, both endpoints picked.
    void set_range(int i, QPointF first, QPointF last, quint8 degree);
    QStringList pane_lines() const;
    QStringList logs() const;

    CQvFormulaWidget *m_page = nullptr;
    QSignalSpy *m_log_spy = nullptr;
    QSignalSpy *m_cfg_spy = nullptr;
    QSignalSpy *m_code_spy = nullptr;
    QSignalSpy *m_clear_spy = nullptr;
    QSignalSpy *m_tip_spy = nullptr;
    Lines m_lines;  // the lines the page was handed
};

void TestFormulaWidget::initTestCase()
{
    qRegisterMetaType<Ranges>("QList<QPair<qint32,qint32> >");
    qRegisterMetaType<EQvLogType>("EQvLogType");
}

void TestFormulaWidget::init()
{
    m_page = new CQvFormulaWidget();
    m_log_spy = new QSignalSpy(m_page, &CQvFormulaWidget::sig_print_log);
    m_cfg_spy = new QSignalSpy(m_page, &CQvFormulaWidget::sig_update_code_cfg);
    m_code_spy = new QSignalSpy(m_page, &CQvFormulaWidget::sig_gen_code);
    m_clear_spy = new QSignalSpy(m_page, &CQvFormulaWidget::sig_clear_code);
    m_tip_spy = new QSignalSpy(m_page, &CQvFormulaWidget::sig_show_chart_tooltip);
    // Line 0: y = 2x + 1 on x = 0..4; line 1: y = x^2 on x = 0..4.
    Lines lines{{}, {}};
    for (int x = 0; x <= 4; ++x) {
        lines[0] << QPointF(x, 2 * x + 1);
        lines[1] << QPointF(x, x * x);
    }
    m_lines = lines;
    m_page->slot_set_formula_data(m_lines);
}

void TestFormulaWidget::cleanup()
{
    delete m_log_spy;
    delete m_cfg_spy;
    delete m_code_spy;
    delete m_clear_spy;
    delete m_tip_spy;
    delete m_page;
}

void TestFormulaWidget::set_range(int i, QPointF first, QPointF last, quint8 degree)
{
    while (m_page->m_x1_lst.size() <= i) {
        m_page->append_point_range();
    }
    m_page->m_degree_lst[i] = degree;
    m_page->m_x1_lst[i] = first.x();
    m_page->m_y1_lst[i] = first.y();
    m_page->m_x2_lst[i] = last.x();
    m_page->m_y2_lst[i] = last.y();
    m_page->m_x1_selected_lst[i] = true;
    m_page->m_y1_selected_lst[i] = true;
    m_page->m_x2_selected_lst[i] = true;
    m_page->m_y2_selected_lst[i] = true;
}

void TestFormulaWidget::generate()
{
    m_page->on_pbtn_gen_formula_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->is_generating(), 60000);
}

QStringList TestFormulaWidget::pane_lines() const
{
    const QString text = m_page->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList TestFormulaWidget::logs() const
{
    QStringList texts;
    for (const QList<QVariant> &call : *m_log_spy) {
        texts << call.at(0).toString();
    }
    return texts;
}

void TestFormulaWidget::two_ranges_give_two_formulas()
{
    m_page->m_line = 1;
    set_range(0, {0, 0}, {2, 4}, 2);
    set_range(1, {4, 16}, {2, 4}, 1);
    generate();

    // The line through (2, 4), (3, 9), (4, 16) is written with the digits
    // that give its values back to 1e-9 of their span.
    QCOMPARE(pane_lines(), (QStringList{"(0<=x<=2): y = 1 * x^2", "(2<=x<=4): y = 6 * x-8.33333333"}));
    QCOMPARE(m_page->m_formula_lst, (QStringList{"1 * x^2", "6 * x-8.33333333"}));
    QVERIFY(m_page->has_formula_text());
    QCOMPARE(m_tip_spy->count(), 4);
    QStringList names;
    for (const QList<QVariant> &call : *m_tip_spy) {
        names << call.at(0).toString();
    }
    QCOMPARE(names, (QStringList{"1-1", "1-2", "2-1", "2-2"}));
    QCOMPARE(m_tip_spy->at(2).at(1).toString(), QStringLiteral("2-1: (4, 16)"));
    QCOMPARE(m_tip_spy->at(2).at(2).toPointF(), QPointF(4, 16));
    QCOMPARE(m_cfg_spy->count(), 1);
    QCOMPARE(m_cfg_spy->at(0).at(0).value<Ranges>(), (Ranges{{0, 2}, {2, 4}}));
    QCOMPARE(m_code_spy->count(), 1);
    QCOMPARE(m_code_spy->at(0).at(0).toInt(), 1);
    QCOMPARE(logs().count(QStringLiteral("Generated formula successfuly.")), 2);

    m_page->clear_formula_text();
    QVERIFY(!m_page->has_formula_text());
}

void TestFormulaWidget::range_selection_data()
{
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("last");
    QTest::addColumn<int>("degree");
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<QString>("line");

    QTest::newRow("forward") << QPointF(1, 3) << QPointF(3, 7) << 1 << Ranges{{1, 3}} << "(1<=x<=3): y = 2 * x + 1";
    QTest::newRow("picked in reverse order")
        << QPointF(3, 7) << QPointF(1, 3) << 1 << Ranges{{1, 3}} << "(1<=x<=3): y = 2 * x + 1";
    QTest::newRow("one point") << QPointF(2, 5) << QPointF(2, 5) << 3 << Ranges{{2, 2}} << "(2<=x<=2): y = 5";
    QTest::newRow("values beside a point") << QPointF(1 + 1e-14, 3) << QPointF(3, 7) << 1 << Ranges() << "";
}

void TestFormulaWidget::range_selection()
{
    QFETCH(QPointF, first);
    QFETCH(QPointF, last);
    QFETCH(int, degree);
    QFETCH(Ranges, ranges);
    QFETCH(QString, line);
    set_range(0, first, last, static_cast<quint8>(degree));
    generate();
    if (ranges.isEmpty()) {
        // Values that are no point of the line select nothing.
        QVERIFY(logs().contains(QStringLiteral("Select data error")));
        QCOMPARE(m_cfg_spy->count(), 0);
        return;
    }
    QCOMPARE(m_cfg_spy->count(), 1);
    QCOMPARE(m_cfg_spy->at(0).at(0).value<Ranges>(), ranges);
    QCOMPARE(pane_lines(), QStringList{line});
}

void TestFormulaWidget::missing_picks_are_warned()
{
    set_range(0, {0, 1}, {1, 3}, 1);
    set_range(1, {1, 3}, {2, 5}, 1);
    m_page->m_y1_selected_lst[1] = false;
    m_page->m_x2_selected_lst[0] = false;
    generate();
    QCOMPARE(logs(), (QStringList{"Point range 2-X1 and Y1 has no selected data.",
                                  "Point range 1-X2 and Y2 has no selected data."}));
    QCOMPARE(m_log_spy->at(0).at(1).value<EQvLogType>(), EQvLogType::Warning);
    QVERIFY(pane_lines().isEmpty());
    QCOMPARE(m_cfg_spy->count(), 0);
    QCOMPARE(m_code_spy->count(), 0);
}

void TestFormulaWidget::failures_stop_the_generation_data()
{
    QTest::addColumn<bool>("no_data");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no data lines") << true << 0 << "The original data list is empty.";
    QTest::newRow("endpoint not on the line") << false << 0 << "Select data error";
    QTest::newRow("line index beyond the data") << false << 5 << "Select data error";
}

void TestFormulaWidget::failures_stop_the_generation()
{
    QFETCH(bool, no_data);
    QFETCH(int, line);
    QFETCH(QString, reason);
    if (no_data) {
        m_page->slot_set_formula_data(Lines());
    }
    m_page->m_line = line;
    set_range(0, {0, 1}, {2, 5}, 1);    // fits on line 0
    set_range(1, {0, 1}, {2.5, 6}, 1);  // (2.5, 6) is no point of the line
    generate();
    QVERIFY(logs().contains(reason));
    QCOMPARE(logs().last(), QStringLiteral("Failed to generate formula"));
    QCOMPARE(m_clear_spy->count(), 1);
    QCOMPARE(m_cfg_spy->count(), 0);
    QCOMPARE(m_code_spy->count(), 0);
    // Lines written before the failing range stay.
    QCOMPARE(pane_lines().size(), (no_data || line != 0) ? 0 : 1);
}

void TestFormulaWidget::no_ranges_still_reach_the_code_page()
{
    m_page->remove_last_point_range();
    generate();
    QVERIFY(pane_lines().isEmpty());
    QCOMPARE(m_cfg_spy->count(), 1);
    QVERIFY(m_cfg_spy->at(0).at(0).value<Ranges>().isEmpty());
    QCOMPARE(m_code_spy->count(), 1);
}

// Points whose fit has coefficients beyond the double range (x^3 of the
// points below 1e-308) fit to no numbers: the page reports a failure,
// never a formula with "inf" or "nan" in it.
void TestFormulaWidget::fit_without_finite_coefficients_fails()
{
    m_page->slot_set_formula_data(Lines{{{1e-103, 1}, {2e-103, 2}, {3e-103, 5}, {4e-103, 7}}});
    set_range(0, {1e-103, 1}, {4e-103, 7}, 3);
    generate();
    QVERIFY(!logs().contains(QStringLiteral("Generated formula successfuly.")));
    QVERIFY(logs().contains(QStringLiteral("Input data is error.")));
    QCOMPARE(logs().last(), QStringLiteral("Failed to generate formula"));
    QVERIFY(pane_lines().isEmpty());
    QVERIFY(m_page->m_formula_lst.isEmpty());
    QCOMPARE(m_clear_spy->count(), 1);
    QCOMPARE(m_code_spy->count(), 0);
}

void TestFormulaWidget::reverse_fits_x_from_y()
{
    m_page->m_reverse = true;
    set_range(0, {1, 3}, {4, 9}, 1);  // x = 0.5 * y - 0.5 on line 0
    generate();
    QCOMPARE(pane_lines(), QStringList{"(3<=y<=9): x = 0.5 * y-0.5"});
}

// Measured values at x = 1234560 .. 1234580, y from 0 to 10, a line over
// the first five steps and a parabola after them: the formula's text, as
// the calculated column computes it (2 decimals), gives the fit. Written
// with 6 digits it read "0.503143 * x-621160" and was off by 0.23 to 0.52.
void TestFormulaWidget::formula_far_from_zero_gives_the_fit_back()
{
    QList<QPointF> line;
    for (int i = 0; i <= 20; ++i) {
        const double y = i <= 5 ? 0.502 * i + 0.01 * (i % 2) : 2.51 + 0.25 * (i - 5) + 0.0055 * (i - 5) * (i - 5);
        line << QPointF(1234560 + i, std::round(y * 100) / 100);
    }
    m_page->slot_set_formula_data({line});
    set_range(0, line.at(0), line.at(5), 1);
    set_range(1, line.at(5), line.at(20), 2);
    generate();
    QCOMPARE(m_page->m_formula_lst.size(), 2);

    const QList<QPair<int, int>> ranges{{0, 5}, {5, 20}};
    for (int r = 0; r < 2; ++r) {
        QList<double> x;
        QList<double> y;
        for (int i = ranges.at(r).first; i <= ranges.at(r).second; ++i) {
            x << line.at(i).x();
            y << line.at(i).y();
        }
        CQvPolyfitAlgo fit;
        double coefficients[8] = {};
        QString error;
        QVERIFY(fit.polyfit(x, y, coefficients, static_cast<qint8>(r + 2), error));
        const QList<QPointF> calculated = calc_formula_points(m_page->m_formula_lst.at(r), x, false);
        for (int i = 0; i < x.size(); ++i) {
            const long double fitted = fit.fitted().value(x.at(i));
            QVERIFY2(std::fabs(calculated.at(i).y() - static_cast<double>(fitted)) <= 0.0051,
                     qPrintable(QStringLiteral("%1 at %2: %3, fit %4")
                                    .arg(m_page->m_formula_lst.at(r))
                                    .arg(x.at(i), 0, 'f', 0)
                                    .arg(calculated.at(i).y())
                                    .arg(static_cast<double>(fitted))));
        }
    }
}

void TestFormulaWidget::formula_texts_give_the_fit_back_at_every_degree_data()
{
    add_far_fit_rows(true);
}

// The formula as written, its coefficients read exactly and the powers
// taken exactly, gives the exact least-squares fit (computed offline) to a
// billionth of the span of the values at every point, as the guide says,
// far from 0 and near it. The coefficients expanded in long double missed
// it by 1.8e5 at degree 5 near x = 1e6, though written with 20 digits.
void TestFormulaWidget::formula_texts_give_the_fit_back_at_every_degree()
{
    QFETCH(int, set);
    QFETCH(bool, reverse);
    const SFarFitSet data = far_fit_sets().at(set);
    const QList<double> x = data.xs();
    QList<QPointF> line;
    for (int i = 0; i < x.size(); ++i)
        line << (reverse ? QPointF(data.y.at(i), x.at(i)) : QPointF(x.at(i), data.y.at(i)));
    m_page->m_reverse = reverse;
    m_page->slot_set_formula_data({line});
    set_range(0, line.first(), line.last(), static_cast<quint8>(data.degree));
    generate();
    QCOMPARE(m_page->m_formula_lst.size(), 1);
    const QString formula = m_page->m_formula_lst.first();
    for (const QString &log : logs())
        QVERIFY2(!log.startsWith(QLatin1String("The formula of range")), qPrintable(log));

    // The terms: a sign (none for a first positive one), the coefficient
    // and the power of the variable.
    CQvExactDecimal coefficients[8];
    static const QRegularExpression term(QStringLiteral("([+-]?)\\s*([0-9.]+)( \\* [xy](\\^(\\d))?)?"));
    QRegularExpressionMatchIterator terms = term.globalMatch(formula);
    while (terms.hasNext()) {
        const QRegularExpressionMatch match = terms.next();
        const int power = match.captured(3).isEmpty() ? 0 : match.captured(5).isEmpty() ? 1 : match.captured(5).toInt();
        QVERIFY(power <= data.degree);
        coefficients[power] = CQvExactDecimal::from_text(match.captured(1) + match.captured(2));
    }
    const auto [least, most] = std::minmax_element(data.y.cbegin(), data.y.cend());
    const long double tolerance = 1e-9L * (*most - *least);
    for (int i = 0; i < x.size(); ++i) {
        CQvExactDecimal written;
        CQvExactDecimal power(1.0L);
        for (int k = 0; k <= data.degree; ++k) {
            written = written + coefficients[k] * power;
            power = power * CQvExactDecimal(x.at(i));
        }
        const long double miss = std::fabs((written - CQvExactDecimal(data.fitted.at(i))).to_long_double());
        QVERIFY2(miss <= tolerance, qPrintable(QStringLiteral("%1 at %2: off by %3")
                                                   .arg(formula)
                                                   .arg(x.at(i), 0, 'g', 17)
                                                   .arg(static_cast<double>(miss))));
    }
}

// Millisecond time stamps one apart are two points, as the table holds
// them: the range starts at the point picked (they once compared equal, and
// the fit started at the second).
void TestFormulaWidget::end_points_are_the_values_the_table_holds()
{
    const double t = 1.7e12;
    m_page->slot_set_formula_data(Lines{{{t, 5}, {t + 1, 5}, {t + 2, 7}, {t + 3, 9}}});
    set_range(0, {t, 5}, {t + 3, 9}, 1);
    generate();
    QCOMPARE(m_cfg_spy->count(), 1);
    QCOMPARE(m_cfg_spy->at(0).at(0).value<Ranges>(), (Ranges{{0, 3}}));
    for (const QString &log : logs())
        QVERIFY2(!log.contains(QLatin1String("is at rows")), qPrintable(log));
}

void TestFormulaWidget::point_held_by_several_rows_is_told_data()
{
    QTest::addColumn<QList<SQvPointRows>>("rows");
    QTest::addColumn<QString>("told");
    QTest::newRow("a whole table") << QList<SQvPointRows>()
                                   << "Point range 1-X1 and Y1 (0, 1) is at rows 1 and 9 of the line; "
                                      "fitted rows 5 to 9.";
    // Two rows without values before the sweep down.
    SQvPointRows gap;
    gap.append(0, 0);
    gap.append(5, 7);
    QTest::newRow("rows left out") << QList<SQvPointRows>{gap}
                                   << "Point range 1-X1 and Y1 (0, 1) is at rows 1 and 11 of the line; "
                                      "fitted rows 5 to 11.";
}

// A sweep up along y = 2x + 1 that comes back down to its start holds the
// start twice. The range from the start to the top is taken from the last
// (0, 1), the sweep down, as ever; the log says so.
void TestFormulaWidget::point_held_by_several_rows_is_told()
{
    QFETCH(QList<SQvPointRows>, rows);
    QFETCH(QString, told);
    QList<QPointF> sweep;
    for (int x = 0; x <= 4; ++x)
        sweep << QPointF(x, 2 * x + 1);
    sweep << QPointF(3, 7.5) << QPointF(2, 5.5) << QPointF(1, 3.5) << QPointF(0, 1);
    m_page->slot_set_point_rows(rows);
    m_page->slot_set_formula_data({sweep});
    set_range(0, {0, 1}, {4, 9}, 1);
    generate();
    QCOMPARE(m_cfg_spy->count(), 1);
    QCOMPARE(m_cfg_spy->at(0).at(0).value<Ranges>(), (Ranges{{4, 8}}));
    const int at = logs().indexOf(told);
    QVERIFY2(at >= 0, qPrintable(logs().join(QLatin1Char('\n'))));
    QCOMPARE(m_log_spy->at(at).at(1).value<EQvLogType>(), EQvLogType::Warning);
    QCOMPARE(logs().count(QStringLiteral("Generated formula successfuly.")), 1);
    QVERIFY(at < logs().indexOf(QStringLiteral("Generated formula successfuly.")));
}

// Generate fits on the pool: the click returns at once, the button is
// disabled and the progress shows until the formulas are written, and a
// second click meanwhile is refused.
void TestFormulaWidget::generate_works_away_from_the_window()
{
    set_range(0, {0, 1}, {4, 9}, 1);
    auto *button = m_page->findChild<QPushButton *>(QStringLiteral("pbtn_gen_formula"));
    auto *progress = m_page->findChild<QProgressBar *>(QStringLiteral("progress_generate"));
    QVERIFY(button != nullptr && progress != nullptr);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    QVERIFY(!progress->isVisible());
    button->click();
    QVERIFY(m_page->is_generating());
    QVERIFY(!button->isEnabled());
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->format(), QStringLiteral("Fitting range 1 of 1"));
    QCOMPARE(m_cfg_spy->count(), 0);
    m_page->on_pbtn_gen_formula_clicked();
    QCOMPARE(logs(), QStringList{QStringLiteral("Generating formula, please wait.")});

    QTRY_VERIFY_WITH_TIMEOUT(!m_page->is_generating(), 60000);
    QCOMPARE(m_cfg_spy->count(), 1);
    QCOMPARE(pane_lines(), QStringList{"(0<=x<=4): y = 2 * x + 1"});
    QVERIFY(button->isEnabled());
    QVERIFY(!progress->isVisible());

    // Work the generation goes on with elsewhere holds Generate too.
    m_page->show_follow_up(QStringLiteral("Calculating values: %p%"), 1, 4);
    QVERIFY(m_page->is_generating());
    QVERIFY(!button->isEnabled());
    QCOMPARE(progress->text(), QStringLiteral("Calculating values: 25%"));
    m_page->end_follow_up();
    QVERIFY(button->isEnabled());
    QVERIFY(!progress->isVisible());
}

void TestFormulaWidget::new_data_stop_a_generation_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("other lines") << "lines";
    QTest::newRow("panes cleared") << "clear";
    QTest::newRow("another line chosen") << "line";
}

// What changes while the fits are made stops them: their formulas would be
// those of data no longer shown. The same lines handed on again do not.
void TestFormulaWidget::new_data_stop_a_generation()
{
    QFETCH(QString, change);
    set_range(0, {0, 1}, {4, 9}, 1);
    m_page->on_pbtn_gen_formula_clicked();
    QVERIFY(m_page->is_generating());
    const QSignalSpy &spy = *m_log_spy;
    // The lines as they were, handed on again.
    m_page->slot_set_formula_data(m_lines);
    QVERIFY(m_page->is_generating());
    if (change == QLatin1String("lines")) {
        m_page->slot_set_formula_data(Lines{{{0, 1}, {4, 9}}});
    } else if (change == QLatin1String("clear")) {
        m_page->clear_formula_text();
    } else {
        m_page->m_line = 1;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->is_generating(), 60000);
    // Let the fits that were under way end: nothing of them arrives.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_cfg_spy->count(), 0);
    QVERIFY(pane_lines().isEmpty());
    QCOMPARE(m_clear_spy->count(), 1);
    const QString reason = change == QLatin1String("line")
                               ? QStringLiteral("Generating formula stopped: the selected line changed.")
                               : QStringLiteral("Generating formula stopped: the data changed.");
    QCOMPARE(logs(), QStringList{reason});
    QCOMPARE(spy.at(0).at(1).value<EQvLogType>(), EQvLogType::Warning);
}

QTEST_MAIN(TestFormulaWidget)
#include "test_formula_widget.moc"
