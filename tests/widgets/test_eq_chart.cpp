// Equaliser chart: the frequency grid, what the chart builds, band and
// total curves, drag limits and drag reports, voltage mode, frequency
// labels, the hover callout and rebuilding.

#include "widgets/callout.h"
#include "widgets/eq_chart.h"
#include "widgets/tool_button.h"

#include <QCursor>
#include <QAction>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QSignalSpy>
#include <QtCharts/QChart>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace QtCharts;

namespace {

// 10^3 falls just short of 1000: the grid's frequency nearest 1 kHz.
constexpr int kKilo = 1002;

// Default band names of a chart. Several tests take their expected counts from its size, so a
// fourth name here changes how many buttons and series they look for.
const QStringList kBands{QStringLiteral("EQ1"), QStringLiteral("EQ2"), QStringLiteral("EQ3")};

// Default values give the normal mode with phase curves and three labels that are valid
// frequencies. A test changes just the fields it is about and hands the result to make_chart().
struct SChartSetup
{
    bool voltage_mode = false;
    // Fourth field of the left axis configuration. In normal mode a false value also means that no
    // phase series are built, as the rows of build_data() show.
    bool left_flag = true;
    bool right_flag = true;
    QStringList labels{QStringLiteral("100"), QStringLiteral("1000"), QStringLiteral("10000")};
    QStringList bands = kBands;
};

// Gives back a chart that is already on screen, or null when the window was not exposed in time.
// Callers therefore check the pointer with QVERIFY before they use it.
std::unique_ptr<CQvEqChart> make_chart(const SChartSetup &setup = SChartSetup())
{
    const SQvEqAxisCfg frequency{20, 22000, QStringLiteral("f"), false};
    // The left axis depends on the mode: 0 to 20 for volts, -180 to 180 for phase. Frequency and
    // right axis have the same ranges in both modes.
    const SQvEqAxisCfg left = setup.voltage_mode ? SQvEqAxisCfg{0, 20, QStringLiteral("v"), setup.left_flag}
                                                 : SQvEqAxisCfg{-180, 180, QStringLiteral("p"), setup.left_flag};
    const SQvEqAxisCfg right{-30, 30, QStringLiteral("g"), setup.right_flag};
    auto chart = std::make_unique<CQvEqChart>(setup.bands, frequency, left, right, QStringLiteral("eq"), setup.labels,
                                              setup.voltage_mode, true);
    // The fixed size matters to the tests: the cursor rectangle is expected to end at (599, 399),
    // and (900, -40) has to be outside the view.
    chart->resize(600, 400);
    chart->show();
    if (!QTest::qWaitForWindowExposed(chart.get())) {
        return nullptr;
    }
    // Handles events still queued after the exposure, such as layout requests, before a test maps
    // values to pixels. Positions taken ahead of a late layout would not match the ones the chart
    // uses afterwards.
    QCoreApplication::processEvents();
    return chart;
}

// Expected curve value, taken from calc_eq_response() itself, so that chart points can be compared
// closely and not with a rough tolerance. The gain is a separate argument because voltage mode
// needs the same band with its gain as stored and with the sign turned. The frequency is an int,
// as in the grid.
double response_gain(const SQvEqBand &band, int f, double gain, bool divide = false, double divisor = 4.0)
{
    double out[2] = {0, 0};
    calc_eq_response(f, quint32(band.type), band.frequency, gain, band.q, band.slope, out, band.use_q, divide, divisor,
                     48000);
    return out[0];
}

// Maps through the total gain series, so the y value is read on that series' axis. Phase values
// need the total phase series instead, which is why callout_text_and_quadrant() does its own
// mapping.
QPointF chart_position(const CQvEqChart &chart, const QPointF &value)
{
    return chart.chart()->mapToPosition(value, chart.total_gain_series());
}

// The vector is a copy, so a result kept from before a change can be compared with the curve after
// it.
QVector<QPointF> points_of(QSplineSeries *series)
{
    return series->pointsVector();
}

// A DSP coefficient table: row 0 the divisors, rows 13-27 three sections
// per channel (a peak of +6 dB at 1 kHz and two flat ones).
QList<SQvEqCoefRow> coefficient_table(double divisor = 4.0)
{
    QList<SQvEqCoefRow> table;
    // Creates rows 0 to 27, all zero; the rows not filled below stay that way. Taking off the last
    // row leaves 27, which voltage_curves_need_references_and_table() uses as a table that is too
    // short.
    for (int r = 0; r < 28; ++r) {
        table.append(SQvEqCoefRow{QStringLiteral("row %1").arg(r), {0.0, 0.0}});
    }
    table[0].values = {divisor, divisor};
    double a[3];
    double b[3];
    // The design values are fixed and do not follow the divisor argument, so
    // coefficient_table(2.0) differs from the default table in row 0 only.
    dsp_peak(6, 1000, 0.707, 12000, a, b);
    // Order of a section's five rows: b0, b1, b2, a1, a2. a[0] has no row. Both channels get the
    // same numbers, so a change of channel alone does not change the filter.
    const double peak[5] = {b[0], b[1], b[2], a[1], a[2]};
    for (int k = 0; k < 5; ++k) {
        table[13 + k].values = {peak[k], peak[k]};
    }
    // Sections 1 and 2 start at rows 13 + 5 = 18 and 13 + 10 = 23. Only their b0 is set to 1; with
    // the other four rows at zero the output equals the input.
    for (int section = 1; section < 3; ++section) {
        table[13 + 5 * section].values = {1.0, 1.0};
    }
    return table;
}

}  // namespace

// Qt Test runs each private slot as a test and calls a slot with the same name plus _data first to
// get its rows. There are no data members: each test builds its own chart, so the tests do not
// depend on their order.
class TestEqChart : public QObject
{
    Q_OBJECT

private slots:
    void frequency_grid_data();
    void frequency_grid();
    void build_data();
    void build();
    void set_band_shows_point_and_curves();
    void unknown_type_keeps_type_6();
    void band_at_zero_hertz_leaves_its_point();
    void disabled_band_is_hidden_and_left_out_of_totals();
    void all_pass_phases_add_up_to_zero();
    void update_band_follows_a_drag();
    void drag_area_data();
    void drag_area();
    void drag_reports_and_cursor_confinement();
    void voltage_mode_reports_and_curves();
    void voltage_curves_need_references_and_table();
    void channel_outside_the_lists_keeps_the_curves();
    void zero_divisor_gives_flat_curves();
    void labels_after_first_set_bands_visible();
    void visibility_switches();
    void gain_offset_moves_first_group_only();
    void extra_bands();
    void set_band_curves_draws_given_points();
    void callout_text_and_quadrant_data();
    void callout_text_and_quadrant();
    void context_menu_signals_pass_through();
    void init_chart_again_replaces_everything();
    void empty_view_builds_nothing();
};

void TestEqChart::frequency_grid_data()
{
    QTest::addColumn<bool>("voltage_mode");
    QTest::addColumn<int>("count");
    // The repeated values belong to the grid: entries are whole numbers, so close steps at the low
    // end give the same one. Removing duplicates would change the counts and shift the indexes
    // shared by grid and curves.
    QTest::addColumn<QVector<int>>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("normal") << false << 305 << QVector<int>{20, 20, 20, 21} << 21929;
    QTest::newRow("voltage") << true << 213 << QVector<int>{29, 30, 31, 32, 32} << 3954;
}

// Checks the static grid first and then a chart in the same mode, because the other tests look up
// a curve point by its index in the grid. That works only while curves have one point for each
// grid entry, in the same order.
void TestEqChart::frequency_grid()
{
    QFETCH(bool, voltage_mode);
    QFETCH(int, count);
    QFETCH(QVector<int>, first);
    QFETCH(int, last);
    const QVector<int> grid = CQvEqChart::frequency_grid(voltage_mode);
    QCOMPARE(grid.size(), count);
    QCOMPARE(grid.mid(0, first.size()), first);
    QCOMPARE(grid.last(), last);
    if (voltage_mode) {
        QCOMPARE(CQvEqChart::voltage_grid(), grid);
    }

    SChartSetup setup;
    setup.voltage_mode = voltage_mode;
    auto chart = make_chart(setup);
    QVERIFY(chart);
    // No band has been set yet: the total curve already covers the whole grid after construction.
    QCOMPARE(points_of(chart->total_gain_series()).size(), count);
    QCOMPARE(points_of(chart->total_gain_series()).first().x(), double(grid.first()));
}

// Phase curves need normal mode and the left flag together, so the voltage row expects none
// although its flag is true. The title of the right axis depends on the mode here, since
// right_flag is true in all three rows.
void TestEqChart::build_data()
{
    QTest::addColumn<bool>("voltage_mode");
    QTest::addColumn<bool>("left_flag");
    QTest::addColumn<bool>("phase_curves");
    QTest::addColumn<QString>("left_title");
    QTest::addColumn<QString>("right_title");
    QTest::newRow("phase shown") << false << true << true << QStringLiteral("Phase (\u00B0)") << "Gain (dB)";
    QTest::newRow("no phase") << false << false << false << QString() << "Gain (dB)";
    QTest::newRow("voltage") << true << true << false << "Voltage (V)" << QString();
}

// Looks at the chart as constructed, before a band is set: points and curves exist, but stay
// hidden until set_band() gives a band its record.
void TestEqChart::build()
{
    QFETCH(bool, voltage_mode);
    QFETCH(bool, left_flag);
    QFETCH(bool, phase_curves);
    QFETCH(QString, left_title);
    QFETCH(QString, right_title);

    SChartSetup setup;
    setup.voltage_mode = voltage_mode;
    setup.left_flag = left_flag;
    auto chart = make_chart(setup);
    QVERIFY(chart);
    QCOMPARE(chart->band_names(), kBands);
    QCOMPARE(chart->name(), QStringLiteral("eq"));
    // Counts the buttons among the view's children, which also shows that there is one point per
    // band and no spare one.
    QCOMPARE(chart->findChildren<CQvToolButton *>().size(), kBands.size());
    for (const QString &name : kBands) {
        const SQvEqBandItems items = chart->band_items(name);
        QVERIFY(items.point != nullptr);
        QVERIFY(!items.point->isVisible());
        QVERIFY(!items.gain->isVisible());
        QCOMPARE(items.phase != nullptr, phase_curves);
        QCOMPARE(items.gain->pen().color(), QColor(161, 161, 161));
    }
    QCOMPARE(chart->total_phase_series() != nullptr, phase_curves);
    // In voltage mode the total gain starts hidden and the voltage curve is shown in its place.
    // Tests that want the total there call set_total_visible(true).
    QCOMPARE(chart->total_gain_series()->isVisible(), !voltage_mode);
    QCOMPARE(chart->voltage_series() != nullptr, voltage_mode);
    QCOMPARE(chart->limited_voltage_series() != nullptr, voltage_mode);
    if (voltage_mode) {
        QVERIFY(chart->voltage_series()->isVisible());
        QCOMPARE(chart->voltage_series()->pen().color(), QColor(246, 166, 37));
    }

    const QList<QAbstractAxis *> bottom = chart->chart()->axes(Qt::Horizontal);
    QCOMPARE(bottom.size(), 2);
    // The log axis has to be the first of the two horizontal axes, as it is picked by position and
    // then checked by the cast.
    auto *frequency = qobject_cast<QLogValueAxis *>(chart->chart()->axes(Qt::Horizontal).first());
    QVERIFY(frequency != nullptr);
    QCOMPARE(frequency->titleText(), QStringLiteral("Frequency (Hz)"));
    QCOMPARE(frequency->minorTickCount(), 8);
    // The axis does not write its own numbers; the frequency texts are separate items, covered by
    // labels_after_first_set_bands_visible().
    QVERIFY(!frequency->labelsVisible());
    // The left axis is taken as the first vertical axis and the right one as the last, so the
    // order in which they are added to the chart counts.
    auto *left = qobject_cast<QValueAxis *>(chart->chart()->axes(Qt::Vertical).first());
    auto *right = qobject_cast<QValueAxis *>(chart->chart()->axes(Qt::Vertical).last());
    QCOMPARE(left->titleText(), left_title);
    QCOMPARE(left->labelsVisible(), left_flag);
    QCOMPARE(left->labelFormat(), voltage_mode ? QStringLiteral("%.2f") : QStringLiteral("%d"));
    QCOMPARE(right->titleText(), right_title);
    // The range is applied in voltage mode as well, where this axis has no title.
    QCOMPARE(right->min(), -30.0);
    QVERIFY(!chart->chart()->legend()->isVisible());
    QVERIFY(chart->isEnabled());
}

void TestEqChart::set_band_shows_point_and_curves()
{
    auto chart = make_chart();
    QVERIFY(chart);
    // The extra half hertz separates two things: the record and the point's x keep 1002.5, while
    // the response is worked out at 1002.
    chart->set_band(QStringLiteral("EQ1"), true, kKilo + 0.5, 6, QStringLiteral("Peak"), 0.707, 12, false);
    const SQvEqBand band = chart->band(QStringLiteral("EQ1"));
    QCOMPARE(band.type, 2);
    QCOMPARE(band.frequency, kKilo + 0.5);
    const SQvEqBandItems items = chart->band_items(QStringLiteral("EQ1"));
    QVERIFY(items.point->isVisible());
    QVERIFY(items.gain->isVisible());
    QVERIFY(!items.phase->isVisible());  // phase curves are off by default

    // The point's centre sits on the response at the truncated frequency.
    const QPointF at = chart_position(*chart, QPointF(kKilo + 0.5, response_gain(band, kKilo, 6)));
    // The point is a 20 pixel button, so 10 is taken off to put its centre on the curve. The
    // fraction is cut, not rounded: a centre at x = 300.7 gives a left edge of 290.
    QCOMPARE(items.point->pos(), QPoint(int(at.x() - 10), int(at.y() - 10)));

    const QVector<int> grid = CQvEqChart::frequency_grid(false);
    const QVector<QPointF> gain = points_of(items.gain);
    const QVector<QPointF> phase = points_of(items.phase);
    // Both curves get their points even though the phase curve is hidden at this time.
    QCOMPARE(gain.size(), grid.size());
    QCOMPARE(phase.size(), grid.size());
    const int i = grid.indexOf(kKilo);
    // indexOf() gives -1 for a frequency that is not in the grid, and at(-1) below would be out of
    // range. The check stops the test before that.
    QVERIFY(i > 0);
    QCOMPARE(gain.at(i), QPointF(kKilo, response_gain(band, kKilo, 6)));
    // The grid entry is half a hertz below the band frequency, so the curve is very near its 6 dB
    // top there but need not hit it exactly.
    QVERIFY(std::fabs(gain.at(i).y() - 6.0) < 0.01);
    // The totals of one band are its curve.
    QCOMPARE(points_of(chart->total_gain_series()).at(i).y(), gain.at(i).y());

    // A name that is not a band changes nothing.
    chart->set_band(QStringLiteral("nope"), true, 100, 3, QStringLiteral("Peak"), 1, 12, false);
    // Asking for an unknown name gives a disabled record, so callers need no separate check for
    // whether the name exists.
    QCOMPARE(chart->band(QStringLiteral("nope")).enabled, false);
}

void TestEqChart::unknown_type_keeps_type_6()
{
    auto chart = make_chart();
    QVERIFY(chart);
    // The band is enabled and has a gain of 6, so a flat curve below cannot come from a band that
    // is off or from a gain of zero.
    chart->set_band(QStringLiteral("EQ2"), true, 500, 6, QStringLiteral("Notch"), 1, 12, false);
    QCOMPARE(chart->band(QStringLiteral("EQ2")).type, 6);
    // No design for it: a neutral, flat curve.
    for (const QPointF &p : points_of(chart->band_items(QStringLiteral("EQ2")).gain)) {
        QCOMPARE(p.y(), 0.0);
    }
}

void TestEqChart::band_at_zero_hertz_leaves_its_point()
{
    auto chart = make_chart();
    QVERIFY(chart);
    CQvToolButton *point = chart->band_items(QStringLiteral("EQ1")).point;
    // A position picked by hand, so that a point moved by set_band() would be noticed at once.
    point->move(33, 44);
    // A log axis has no place for 0 Hz: the point stays where it was.
    chart->set_band(QStringLiteral("EQ1"), true, 0, 6, QStringLiteral("Peak"), 1, 12, false);
    QCOMPARE(point->pos(), QPoint(33, 44));
    // Showing the point does not depend on placing it: the band is enabled, so its point appears
    // even without a position on the axis.
    QVERIFY(point->isVisible());
    // Limits and band frequency at 0 Hz have no position either. Nothing is checked afterwards;
    // the test only needs the call to return.
    chart->set_band_drag_area(QStringLiteral("EQ1"), 0, 10, 0, -10, true, 0, 6, QStringLiteral("Peak"), 1, 12, false);
}

void TestEqChart::disabled_band_is_hidden_and_left_out_of_totals()
{
    auto chart = make_chart();
    QVERIFY(chart);
    chart->set_band(QStringLiteral("EQ1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    // Totals with EQ1 alone, kept to compare with the curve after EQ2 has come and gone.
    const QVector<QPointF> one_band = points_of(chart->total_gain_series());
    chart->set_band(QStringLiteral("EQ2"), true, 3000, -9, QStringLiteral("Peak"), 1, 12, false);
    QVERIFY(points_of(chart->total_gain_series()) != one_band);

    // Same values as before with only the enabled argument changed, so a difference in the totals
    // can come from nothing but the switch.
    chart->set_band(QStringLiteral("EQ2"), false, 3000, -9, QStringLiteral("Peak"), 1, 12, false);
    const SQvEqBandItems items = chart->band_items(QStringLiteral("EQ2"));
    QVERIFY(!items.point->isVisible());
    QVERIFY(!items.gain->isVisible());
    // Compares the whole curve: nothing of EQ2 may remain in the totals after it is switched off.
    QCOMPARE(points_of(chart->total_gain_series()), one_band);
}

void TestEqChart::all_pass_phases_add_up_to_zero()
{
    auto chart = make_chart();
    QVERIFY(chart);
    // Phase curves are hidden until this switch is set, and the visibility checks below rely on
    // it.
    chart->set_phase_visible(true);
    const QVector<int> grid = CQvEqChart::frequency_grid(false);
    const int i = grid.indexOf(kKilo);
    // The band frequency is itself a grid entry, so index i reads the curve exactly where an
    // all-pass of this kind turns the phase by half a circle.
    chart->set_band(QStringLiteral("EQ1"), true, kKilo, 0, QStringLiteral("AllPass"), 0.707, 12, false);
    chart->set_band(QStringLiteral("EQ2"), true, kKilo, 0, QStringLiteral("AllPass"), 0.707, 12, false);
    for (const QString &name : {QStringLiteral("EQ1"), QStringLiteral("EQ2")}) {
        const SQvEqBandItems items = chart->band_items(name);
        QVERIFY(items.phase->isVisible());
        // 180 and -180 degrees are the same angle and rounding decides which one appears. The
        // inner fabs accepts both, the outer one measures the distance from 180.
        QVERIFY(std::fabs(std::fabs(points_of(items.phase).at(i).y()) - 180.0) < 0.5);
    }
    QVERIFY(chart->total_phase_series()->isVisible());
    // Two half turns make 360 degrees, which has to be wrapped to 0. A plain sum would show 360,
    // outside the axis range of -180 to 180.
    QVERIFY(std::fabs(points_of(chart->total_phase_series()).at(i).y()) < 0.5);
    // The total phase always lies in (-180, 180].
    for (const QPointF &p : points_of(chart->total_phase_series())) {
        // One end of the range is open so that each angle has a single value: a sum of -180 has to
        // appear as 180.
        QVERIFY(p.y() > -180.0 && p.y() <= 180.0);
    }
}

void TestEqChart::update_band_follows_a_drag()
{
    auto chart = make_chart();
    QVERIFY(chart);
    const SQvEqBandItems items = chart->band_items(QStringLiteral("EQ1"));

    // A hidden point: nothing is stored or drawn, the totals are redone.
    chart->update_band(QStringLiteral("EQ1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    QCOMPARE(chart->band(QStringLiteral("EQ1")).enabled, false);
    // The curve had no points before the call, so an empty curve shows that update_band() skipped
    // the drawing.
    QVERIFY(points_of(items.gain).isEmpty());

    chart->set_band(QStringLiteral("EQ1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    const QPoint before = items.point->pos();
    // Frequency, gain and type all change in one call, so the checks below cover the record, the
    // point, the band curve and the totals together.
    chart->update_band(QStringLiteral("EQ1"), true, 4000, -6, QStringLiteral("LowShelf"), 1, 12, false);
    const SQvEqBand band = chart->band(QStringLiteral("EQ1"));
    QCOMPARE(band.frequency, 4000.0);
    QCOMPARE(band.type, 4);
    QVERIFY(items.point->pos() != before);
    const QPointF at = chart_position(*chart, QPointF(4000, response_gain(band, 4000, -6)));
    QCOMPARE(items.point->pos(), QPoint(int(at.x() - 10), int(at.y() - 10)));
    // The first grid entry is 20 Hz. A low shelf acts on the low end, so this point shows the new
    // filter clearly, where a peak at 4000 Hz would be close to 0 dB.
    QCOMPARE(points_of(items.gain).first().y(), response_gain(band, 20, -6));
    QCOMPARE(points_of(chart->total_gain_series()).first().y(), response_gain(band, 20, -6));
}

// The second column tells whether the type allows vertical movement. The pass types have none:
// their point can move along the frequency axis only.
void TestEqChart::drag_area_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("one_point_high");
    QTest::newRow("HighPass") << "HighPass" << true;
    QTest::newRow("LowPass") << "LowPass" << true;
    QTest::newRow("Peak") << "Peak" << false;
}

// Puts the point outside its area by hand and then sends a move event, as the limits are applied
// while the event is handled and not by move() itself.
void TestEqChart::drag_area()
{
    QFETCH(QString, type);
    QFETCH(bool, one_point_high);
    auto chart = make_chart();
    QVERIFY(chart);
    chart->set_band(QStringLiteral("EQ1"), true, 1000, 0, type, 0.707, 24, false);
    // The four numbers are two corners in chart values: 20 Hz and 24 dB at the top left, 20000 Hz
    // and -24 dB at the bottom right.
    chart->set_band_drag_area(QStringLiteral("EQ1"), 20, 24, 20000, -24, true, 1000, 0, type, 0.707, 24, false);
    CQvToolButton *point = chart->band_items(QStringLiteral("EQ1")).point;

    // Pushed far down and right, a left-button move brings the point back
    // to its limits.
    point->move(chart->width() + 50, chart->height() + 50);
    // A move event has no button of its own, hence NoButton; the held left button is given in the
    // second argument, the state of all buttons.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(point, &move);
    const QPointF right_bottom = chart_position(*chart, QPointF(20000, -24));
    // The limit is the right edge of the button, 10 pixels beyond its centre, and 20 is its width.
    // A limit at x = 500.7 gives int(510.7) - 20 = 490, so the centre ends at 500.
    QCOMPARE(point->x(), int(right_bottom.x() + 10) - 20);
    if (one_point_high) {
        // Only the frequency can be dragged: the bottom limit is the
        // curve's level at the band frequency.
        const double level = std::trunc(response_gain(chart->band(QStringLiteral("EQ1")), 1000, 0));
        // The level is cut to a whole number towards zero, so -3.7 becomes -3, and the expected
        // limit has to be cut the same way.
        const QPointF at = chart_position(*chart, QPointF(20000, level));
        QCOMPARE(point->y(), int(at.y() + 10) - 20);
        point->move(point->x(), 0);
        QApplication::sendEvent(point, &move);
        // The upper limit meets the lower one. For y = 212.6 the bottom gives int(222.6) - 20 =
        // 202 and the top int(202.6) = 202, which leaves no height to drag in. The 20 Hz has no
        // effect on y.
        QCOMPARE(point->y(), int(chart_position(*chart, QPointF(20, level)).y() - 10));
    } else {
        QCOMPARE(point->y(), int(right_bottom.y() + 10) - 20);
    }
}

// Follows one drag from press to release: the press names the band and confines the cursor, moves
// report chart values, and the release ends the confinement.
void TestEqChart::drag_reports_and_cursor_confinement()
{
    auto chart = make_chart();
    QVERIFY(chart);
    chart->set_band(QStringLiteral("EQ1"), true, 1000, 3, QStringLiteral("Peak"), 1, 12, false);
    chart->set_band_drag_area(QStringLiteral("EQ1"), 20, 30, 22000, -30, true, 1000, 3, QStringLiteral("Peak"), 1, 12,
                              false);
    CQvToolButton *point = chart->band_items(QStringLiteral("EQ1")).point;
    QSignalSpy apertures(chart.get(), &CQvEqChart::m_aperture_name);
    QSignalSpy coordinates(chart.get(), &CQvEqChart::m_current_coordinates);

    // (10, 10) is the centre of the button. The press has to come first, because it is what sets
    // the confinement checked next.
    QTest::mousePress(point, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(apertures.count(), 1);
    QCOMPARE(apertures.at(0).at(0).toString(), QStringLiteral("EQ1"));
    QVERIFY(chart->cursor_clip().is_confined());
    // A QRect made from two corners includes both, so the last pixel of a view of 600 by 400 is
    // (599, 399). The rectangle is in global coordinates, like the cursor position.
    QCOMPARE(chart->cursor_clip().rect(),
             QRect(chart->mapToGlobal(QPoint(0, 0)), chart->mapToGlobal(QPoint(599, 399))));

    QMouseEvent move(QEvent::MouseMove, QPointF(14, 6), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(point, &move);
    QCOMPARE(coordinates.count(), 1);
    // Worked out after the event has been handled, from the place where the button then is. The
    // local position is mapped to the view first and then to chart values on the axes of the total
    // gain series.
    const QPointF expected =
        chart->chart()->mapToValue(QPointF(point->mapToParent(QPoint(14, 6))), chart->total_gain_series());
    QCOMPARE(coordinates.at(0).at(0).toString(), QStringLiteral("EQ1"));
    QCOMPARE(coordinates.at(0).at(1).toDouble(), expected.x());
    QCOMPARE(coordinates.at(0).at(2).toDouble(), expected.y());

    // A cursor that left the view is put back onto its edge. Only on the
    // offscreen platform: elsewhere the test would move the desk's cursor.
    const bool own_cursor = QGuiApplication::platformName() == QLatin1String("offscreen");
    const QPoint outside = chart->mapToGlobal(QPoint(900, -40));
    if (own_cursor) {
        QCursor::setPos(outside);
        // Makes sure that the platform really moved the cursor; without that the next check would
        // prove nothing.
        QCOMPARE(QCursor::pos(), outside);
        QApplication::sendEvent(point, &move);
        // Each coordinate is limited on its own: x goes from 900 to 599 and y from -40 to 0, which
        // gives the top right corner.
        QCOMPARE(QCursor::pos(), chart->mapToGlobal(QPoint(599, 0)));
        // A move that pulls the cursor back is still reported, so the band goes on following the
        // drag at the edge.
        QCOMPARE(coordinates.count(), 2);
    }

    QTest::mouseRelease(point, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(!chart->cursor_clip().is_confined());
    if (own_cursor) {
        // Released: the cursor goes where it likes.
        QCursor::setPos(outside);
        // The same event as before, now without confinement: the move handler alone must not touch
        // the cursor.
        QApplication::sendEvent(point, &move);
        QCOMPARE(QCursor::pos(), outside);
    }
}

void TestEqChart::voltage_mode_reports_and_curves()
{
    SChartSetup setup;
    setup.voltage_mode = true;
    auto chart = make_chart(setup);
    QVERIFY(chart);
    // Rate, voltage limit, references, divisors and table, in this order. References and divisors
    // have one entry per channel, and the table has a value for each of the two channels in every
    // row.
    chart->set_voltage_data(48000, 10.0, {1.0, 2.0}, {4.0, 4.0}, coefficient_table());
    chart->set_channel(0);
    chart->set_total_visible(true);

    const QVector<int> grid = CQvEqChart::frequency_grid(true);
    const int i = 150;
    // Taking the band frequency from the grid puts the centre of the peak exactly on point i of
    // the curves.
    const int f0 = grid.at(i);
    chart->set_band(QStringLiteral("EQ1"), true, f0, -12, QStringLiteral("Peak"), 1, 12, false);
    chart->set_band(QStringLiteral("EQ2"), true, 300, 0, QStringLiteral("HighPass"), 0.707, 12, false);
    const SQvEqBand peak = chart->band(QStringLiteral("EQ1"));
    const SQvEqBand high_pass = chart->band(QStringLiteral("EQ2"));

    // Band curves in volts: 10 * 10^(x/20), the pass types with the gain
    // turned round.
    const QVector<QPointF> peak_curve = points_of(chart->band_items(QStringLiteral("EQ1")).gain);
    // With a response of -12 dB at the centre the curve reads 10 * 10^(-0.6), about 2.51 V. The
    // gain goes in as stored here, unlike in the totals.
    QCOMPARE(peak_curve.at(i).y(), 10 * std::pow(10.0, response_gain(peak, f0, -12, true) / 20));
    const QVector<QPointF> pass_curve = points_of(chart->band_items(QStringLiteral("EQ2")).gain);
    // The minus sign belongs to the pass type: a response of -6 dB is drawn as 10 * 10^0.3, about
    // 20 V, and not as about 5 V.
    QCOMPARE(pass_curve.at(0).y(), 10 * std::pow(10.0, -response_gain(high_pass, grid.at(0), 0, true) / 20));

    // The totals take the band gains negated.
    const double total = response_gain(peak, f0, 12, true) + response_gain(high_pass, f0, 0, true);
    // The stored gain of -12 enters the sum as +12; the high pass has gain 0, so its sign does not
    // matter. The small tolerance leaves room for rounding in the sum.
    QVERIFY(std::fabs(points_of(chart->total_gain_series()).at(i).y() - total) < 1e-9);

    QCOMPARE(points_of(chart->voltage_series()).size(), 213);
    const QVector<QPointF> limited = points_of(chart->limited_voltage_series());
    QCOMPARE(limited.size(), grid.size());
    // A curve lying flat on the limit would pass the upper bound check too. At least one point
    // clearly under 10 shows that a real response is drawn.
    bool below_limit = false;
    for (const QPointF &p : limited) {
        QVERIFY(p.y() <= 10.0);
        below_limit = below_limit || p.y() < 9.99;
    }
    QVERIFY(below_limit);
    // The new limit has to reach the curve through this call alone; no other update follows before
    // the points are read.
    chart->set_voltage_limit(3.0);
    for (const QPointF &p : points_of(chart->limited_voltage_series())) {
        QVERIFY(p.y() <= 3.0);
    }

    // Drag reports give the value negated.
    CQvToolButton *point = chart->band_items(QStringLiteral("EQ1")).point;
    QSignalSpy coordinates(chart.get(), &CQvEqChart::m_current_coordinates);
    QTest::mousePress(point, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The limits are set after the press and before the move, so the move below is handled with
    // this area in force.
    chart->set_band_drag_area(QStringLiteral("EQ1"), 20, 30, 22000, -30, true, 1000, -12, QStringLiteral("Peak"), 1, 12,
                              false);
    QApplication::sendEvent(point, &move);
    QTest::mouseRelease(point, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // One report for press, move and release together: only the move gives coordinates.
    QCOMPARE(coordinates.count(), 1);
    const QPointF value =
        chart->chart()->mapToValue(QPointF(point->mapToParent(QPoint(10, 10))), chart->total_gain_series());
    // Only the vertical value is turned: a point at 5 on the axis is reported as -5. This matches
    // the totals, which also take the gain with the opposite sign.
    QCOMPARE(coordinates.at(0).at(2).toDouble(), -value.y());
}

void TestEqChart::voltage_curves_need_references_and_table()
{
    SChartSetup setup;
    setup.voltage_mode = true;
    auto chart = make_chart(setup);
    QVERIFY(chart);
    QList<SQvEqCoefRow> short_table = coefficient_table();
    short_table.removeLast();

    // One reference stands against two divisors, and the curve stays empty. Once
    // set_reference_values() supplies the second one, both curves are drawn without a further
    // update call.
    chart->set_voltage_data(48000, 10.0, {1.0}, {4.0, 4.0}, coefficient_table());
    chart->update_voltage_curve();
    QVERIFY(points_of(chart->voltage_series()).isEmpty());
    chart->set_reference_values({1.0, 2.0});
    QCOMPARE(points_of(chart->voltage_series()).size(), 213);
    QCOMPARE(points_of(chart->limited_voltage_series()).size(), 213);

    // Without a full table the voltage curve keeps its points and the
    // limited curve empties.
    chart->set_coefficient_table(short_table);
    QCOMPARE(points_of(chart->voltage_series()).size(), 213);
    chart->update_total_curves();
    // The limited curve is cleared and does not keep old points, unlike the voltage curve checked
    // just before.
    QVERIFY(points_of(chart->limited_voltage_series()).isEmpty());

    // The table's first row gives the divisors.
    chart->set_coefficient_table(coefficient_table(2.0));
    // Row 0 replaces the divisors given to set_voltage_data(), which were 4 for both channels.
    QCOMPARE(chart->divisors(), (QList<double>{2.0, 2.0}));
    // An empty table has no divisor row: the divisors stay.
    chart->set_coefficient_table({});
    QCOMPARE(chart->divisors(), (QList<double>{2.0, 2.0}));
}

void TestEqChart::channel_outside_the_lists_keeps_the_curves()
{
    SChartSetup setup;
    setup.voltage_mode = true;
    auto chart = make_chart(setup);
    QVERIFY(chart);
    chart->set_voltage_data(48000, 10.0, {1.0, 2.0}, {4.0, 4.0}, coefficient_table());
    // Channel 1 is the last valid one for lists of two entries. The curves drawn for it are the
    // ones the invalid channels below have to leave alone.
    chart->set_channel(1);
    chart->set_band(QStringLiteral("EQ1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    const QVector<QPointF> voltage = points_of(chart->voltage_series());
    const QVector<QPointF> total = points_of(chart->total_gain_series());
    const QVector<QPointF> band = points_of(chart->band_items(QStringLiteral("EQ1")).gain);
    // If the voltage curve were empty, the comparison in the loop would hold without proving
    // anything.
    QVERIFY(!voltage.isEmpty());

    // One channel just past the end of the lists and one below zero, since a signed index can miss
    // a list on both sides.
    for (const qint32 channel : {2, -1}) {
        chart->set_channel(channel);
        // Frequency and gain differ from the first call, so with a valid channel this would redraw
        // the band and change the totals.
        chart->set_band(QStringLiteral("EQ1"), true, 2000, 3, QStringLiteral("Peak"), 1, 12, false);
        chart->set_total_visible(true);
        QCOMPARE(points_of(chart->voltage_series()), voltage);
        QCOMPARE(points_of(chart->total_gain_series()), total);
        QCOMPARE(points_of(chart->band_items(QStringLiteral("EQ1")).gain), band);
    }
    // References that do not reach the channel leave the curves too.
    chart->set_channel(1);
    // Three divisors but only two references: channel 2 fits one list and not the other. The check
    // that follows counts the points, it does not compare their values.
    chart->set_voltage_data(48000, 10.0, {1.0, 2.0}, {4.0, 4.0, 4.0}, coefficient_table());
    chart->set_channel(2);
    QCOMPARE(points_of(chart->voltage_series()).size(), 213);
}

void TestEqChart::zero_divisor_gives_flat_curves()
{
    SChartSetup setup;
    setup.voltage_mode = true;
    auto chart = make_chart(setup);
    QVERIFY(chart);
    // The first divisor is zero and the empty table has no row to replace it. A division by it
    // would give infinite or undefined numbers.
    chart->set_voltage_data(48000, 10.0, {1.0, 2.0}, {0.0, 4.0}, {});
    chart->set_gain_offset(2);
    chart->set_total_visible(true);
    chart->set_band(QStringLiteral("EQ1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    for (const QPointF &p : points_of(chart->total_gain_series())) {
        // The flat response is 0 dB and the gain offset of 2 is still added, so each point reads
        // exactly 2.
        QCOMPARE(p.y(), 2.0);
    }
}

void TestEqChart::labels_after_first_set_bands_visible()
{
    SChartSetup setup;
    // The last text is no number on purpose: it has to give an item as well, but one that is not
    // shown.
    setup.labels = QStringList{QStringLiteral("100"), QStringLiteral("1000"), QStringLiteral("abc")};
    auto chart = make_chart(setup);
    QVERIFY(chart);
    // Counts the simple text items directly below the chart. The chart may have some of its own,
    // so the tests compare with the count taken before. QGraphicsItem is not a QObject, hence
    // dynamic_cast.
    const auto text_items = [&chart] {
        int count = 0;
        for (QGraphicsItem *item : chart->chart()->childItems()) {
            count += dynamic_cast<QGraphicsSimpleTextItem *>(item) != nullptr ? 1 : 0;
        }
        return count;
    };
    const int before = text_items();
    QVERIFY(chart->label_items().isEmpty());

    chart->set_bands_visible(true);
    const QList<QGraphicsSimpleTextItem *> labels = chart->label_items();
    QCOMPARE(labels.size(), 3);
    QCOMPARE(text_items(), before + 3);
    QCOMPARE(labels.at(0)->text(), QStringLiteral("100"));
    QCOMPARE(labels.at(0)->font().pointSize(), 7);
    // The labels sit below the plot by 1.5 % of the right axis' range: 60 * 0.015 = 0.9, so y is
    // -30.9.
    const double y = -30 - 0.015 * 60;
    const QPointF at = chart_position(*chart, QPointF(1000, y));
    // Half the text width is taken off, which centres the label under its frequency.
    QCOMPARE(labels.at(1)->pos(), QPointF(at.x() - labels.at(1)->boundingRect().width() / 2, at.y()));
    QVERIFY(labels.at(1)->isVisible());
    // A text that is no positive number has no place on a log axis.
    QVERIFY(!labels.at(2)->isVisible());

    // Later calls move the same items.
    chart->set_bands_visible(false);
    // The list holds pointers, so equality means the very same items and not new ones with equal
    // texts. It also shows that hiding the bands keeps the labels.
    QCOMPARE(chart->label_items(), labels);
    QCOMPARE(text_items(), before + 3);
}

void TestEqChart::visibility_switches()
{
    auto chart = make_chart();
    QVERIFY(chart);
    chart->set_band(QStringLiteral("EQ1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    // EQ2 has a record but is disabled, and EQ3 has none. The switches below must not bring either
    // of them on screen.
    chart->set_band(QStringLiteral("EQ2"), false, 2000, 6, QStringLiteral("Peak"), 1, 12, false);
    const SQvEqBandItems one = chart->band_items(QStringLiteral("EQ1"));
    const SQvEqBandItems two = chart->band_items(QStringLiteral("EQ2"));

    chart->set_phase_visible(true);
    QVERIFY(one.phase->isVisible());
    // The phase switch applies to enabled bands only.
    QVERIFY(!two.phase->isVisible());
    QVERIFY(chart->total_phase_series()->isVisible());

    chart->set_bands_visible(false);
    QVERIFY(!one.point->isVisible());
    QVERIFY(!one.gain->isVisible());
    QVERIFY(!one.phase->isVisible());
    // Hiding the bands did not change their records or the phase switch, so EQ1 returns with its
    // phase curve while EQ2 stays hidden.
    chart->set_bands_visible(true);
    QVERIFY(one.point->isVisible());
    QVERIFY(one.phase->isVisible());
    QVERIFY(!two.point->isVisible());
    // A band without a record gets a disabled one.
    QCOMPARE(chart->band(QStringLiteral("EQ3")).enabled, false);

    chart->set_total_visible(false);
    QVERIFY(!chart->total_gain_series()->isVisible());
    QVERIFY(!chart->total_phase_series()->isVisible());
    chart->set_total_visible(true);
    QVERIFY(chart->total_gain_series()->isVisible());
    QVERIFY(chart->total_phase_series()->isVisible());

    // Disabling the chart hides the total gain too, although set_total_visible(true) was the last
    // word on it.
    chart->set_chart_enabled(false);
    QVERIFY(!chart->isEnabled());
    QVERIFY(!chart->total_gain_series()->isVisible());
    chart->set_chart_enabled(true);
    QVERIFY(chart->isEnabled());

    // Acts on the buttons alone: a point can be locked against the mouse while its band stays in
    // use.
    chart->set_bands_enabled(false);
    QVERIFY(!one.point->isEnabled());
    chart->set_bands_enabled(true);
    QVERIFY(one.point->isEnabled());

    chart->set_band_highlight(QStringLiteral("EQ1"), true);
    // grab() paints the button into an image, so the check sees the drawn colour. (10, 10) is the
    // middle of the 20 pixel button.
    QCOMPARE(one.point->grab().toImage().pixelColor(10, 10), QColor(141, 141, 141));
}

void TestEqChart::gain_offset_moves_first_group_only()
{
    auto chart = make_chart();
    QVERIFY(chart);
    chart->add_extra_bands({QStringLiteral("X1")});
    chart->set_band(QStringLiteral("EQ1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    // Same settings as EQ1 in the other group, so the offset is the only thing that can make the
    // two curves differ.
    chart->set_extra_band(QStringLiteral("X1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    const QVector<QPointF> before = points_of(chart->band_items(QStringLiteral("EQ1")).gain);
    const QVector<QPointF> extra_before = points_of(chart->extra_band_items(QStringLiteral("X1")).gain);
    const QPoint point_before = chart->band_items(QStringLiteral("EQ1")).point->pos();

    chart->set_gain_offset(-5);
    QCOMPARE(chart->gain_offset(), -5.0);
    const QVector<QPointF> after = points_of(chart->band_items(QStringLiteral("EQ1")).gain);
    for (int i = 0; i < after.size(); i += 50) {
        QCOMPARE(after.at(i).y(), before.at(i).y() - 5);
    }
    // With one band the total is its curve moved by -5. A total at -10 would mean that the offset
    // was added to the band and again to the sum.
    QCOMPARE(points_of(chart->total_gain_series()).at(0).y(), before.at(0).y() - 5);
    // Pixel rows count downwards, so a lower gain gives a larger y.
    QVERIFY(chart->band_items(QStringLiteral("EQ1")).point->y() > point_before.y());
    QCOMPARE(points_of(chart->extra_band_items(QStringLiteral("X1")).gain), extra_before);
}

void TestEqChart::extra_bands()
{
    auto chart = make_chart();
    QVERIFY(chart);
    chart->add_extra_bands({QStringLiteral("X1"), QStringLiteral("X2")});
    // X1 exists already and must be left out: the count stays at three bands plus two extra ones.
    chart->add_extra_bands({QStringLiteral("X1")});
    QCOMPARE(chart->findChildren<CQvToolButton *>().size(), kBands.size() + 2);

    const QVector<QPointF> totals = points_of(chart->total_gain_series());
    chart->set_extra_band(QStringLiteral("X1"), true, kKilo, 6, QStringLiteral("Peak"), 1, 12, false);
    const SQvEqBandItems items = chart->extra_band_items(QStringLiteral("X1"));
    QVERIFY(items.point->isVisible());
    QVERIFY(std::fabs(points_of(items.gain).at(CQvEqChart::frequency_grid(false).indexOf(kKilo)).y() - 6) < 0.01);
    // The second group is not part of the totals.
    QCOMPARE(points_of(chart->total_gain_series()), totals);

    chart->update_extra_band(QStringLiteral("X1"), true, 2000, 3, QStringLiteral("Peak"), 1, 12, false);
    QCOMPARE(chart->extra_band(QStringLiteral("X1")).frequency, 2000.0);
    const QPointF at =
        chart_position(*chart, QPointF(2000, response_gain(chart->extra_band(QStringLiteral("X1")), 2000, 3)));
    QCOMPARE(items.point->pos(), QPoint(int(at.x() - 10), int(at.y() - 10)));

    // A drag of an extra point is reported once, even after the second add.
    QSignalSpy coordinates(chart.get(), &CQvEqChart::m_current_coordinates);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // Limits far outside the view keep the point from being held back, so this test does not
    // depend on its drag area.
    items.point->set_drag_limits(-1000, -1000, 5000, 5000);
    QApplication::sendEvent(items.point, &move);
    // A second connection made by the repeated add would give two reports for one move.
    QCOMPARE(coordinates.count(), 1);
    QCOMPARE(coordinates.at(0).at(0).toString(), QStringLiteral("X1"));
}

void TestEqChart::set_band_curves_draws_given_points()
{
    auto chart = make_chart();
    QVERIFY(chart);
    bool show = true;
    // The result tells whether the name is a band of the chart; with an unknown one nothing is
    // drawn.
    QVERIFY(!chart->set_band_curves(QStringLiteral("nope"), show, {}, {}, QPen(), QPen()));

    const QList<QPointF> phase{{100, 10}, {1000, 20}};
    const QList<QPointF> gain{{100, 1}, {1000, 2}};
    const QPen phase_pen(Qt::red);
    const QPen gain_pen(Qt::blue);
    QVERIFY(chart->set_band_curves(QStringLiteral("EQ1"), show, phase, gain, phase_pen, gain_pen));
    const SQvEqBandItems items = chart->band_items(QStringLiteral("EQ1"));
    // The points are taken over as given: two of them, not the 305 of the grid, and no band
    // settings are involved.
    QCOMPARE(items.gain->points(), gain);
    QCOMPARE(items.phase->points(), phase);
    QCOMPARE(items.gain->pen().color(), QColor(Qt::blue));
    QVERIFY(items.gain->isVisible());
    // The show argument does not override the phase switch, which is still off here.
    QVERIFY(!items.phase->isVisible());

    show = false;
    QVERIFY(chart->set_band_curves(QStringLiteral("EQ1"), show, phase, gain, phase_pen, gain_pen));
    QVERIFY(!items.gain->isVisible());
    QVERIFY(!items.point->isVisible());
}

void TestEqChart::callout_text_and_quadrant_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QPointF>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("quadrant");  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right

    // The spaces in the texts are compared too: two after Hz for gain and one for phase. Gain
    // values are marked Y2, phase values Y.
    QTest::newRow("gain, bottom right") << "total gain" << QPointF(10000, -20) << "X: 10000Hz  \nY2: -20.00dB " << 3;
    QTest::newRow("gain, top left") << "total gain" << QPointF(50, 20) << "X: 50Hz  \nY2: 20.00dB " << 0;
    // The value has three decimals to show the rounding to two: 25.257 becomes 25.26.
    QTest::newRow("band gain, top right") << "band gain" << QPointF(8000, 25.257) << "X: 8000Hz  \nY2: 25.26dB " << 1;
    QTest::newRow("phase, bottom left") << "total phase" << QPointF(40, -150)
                                        << QStringLiteral("X: 40Hz \nY: -150.00\u00B0 ") << 2;
    QTest::newRow("band phase") << "band phase" << QPointF(40, 150) << QStringLiteral("X: 40Hz \nY: 150.00\u00B0 ")
                                << 0;
}

void TestEqChart::callout_text_and_quadrant()
{
    QFETCH(QString, series);
    QFETCH(QPointF, value);
    QFETCH(QString, text);
    QFETCH(int, quadrant);

    auto chart = make_chart();
    QVERIFY(chart);
    QSplineSeries *sender = nullptr;
    // Series the expected position is mapped through. A band curve is placed by the total curve of
    // its own kind, so gain and phase are each read on their own axis.
    QSplineSeries *placing = chart->total_gain_series();
    if (series == QLatin1String("total gain")) {
        sender = chart->total_gain_series();
    } else if (series == QLatin1String("band gain")) {
        sender = chart->band_items(QStringLiteral("EQ1")).gain;
    } else if (series == QLatin1String("total phase")) {
        sender = chart->total_phase_series();
        placing = sender;
    } else {
        sender = chart->band_items(QStringLiteral("EQ2")).phase;
        placing = chart->total_phase_series();
    }
    // The callout is made by the first hover and does not exist before it.
    QVERIFY(chart->callout() == nullptr);
    // The signal is sent directly, so no real pointer has to hit a thin curve.
    emit sender->hovered(value, true);
    CQvCallout *callout = chart->callout();
    QVERIFY(callout != nullptr);
    QCOMPARE(callout->text(), text);
    QCOMPARE(callout->colour(), sender->pen().color());
    QCOMPARE(callout->zValue(), 11.0);
    QVERIFY(callout->isVisible());

    const QPointF at = chart->chart()->mapToPosition(value, placing);
    const int px = int(at.x());
    const int py = int(at.y());
    const int w = int(callout->rect().width());
    const int h = int(callout->rect().height());
    // The box is placed 15 pixels from the point on the side towards the middle, which keeps it
    // inside the view. On the right half its width w is taken off too: px = 500 and w = 80 put the
    // left edge at 405.
    const QPoint expected[4] = {QPoint(px + 15, py + 15), QPoint(px - 15 - w, py + 15), QPoint(px + 15, py - 15 - h),
                                QPoint(px - 15 - w, py - 15 - h)};
    QCOMPARE(callout->pos(), QPointF(expected[quadrant]));

    // Leaving the curve hides the callout but does not delete it, so the pointer can still be used
    // for the last check.
    emit sender->hovered(value, false);
    QVERIFY(!callout->isVisible());
}

void TestEqChart::context_menu_signals_pass_through()
{
    auto chart = make_chart();
    QVERIFY(chart);
    QSignalSpy requests(chart.get(), &CQvEqChart::m_get_context_menu);
    QSignalSpy chosen(chart.get(), &CQvEqChart::m_context_menu_action);
    QSignalSpy enters(chart.get(), &CQvEqChart::m_mouse_enter);
    chart->set_band_menu(QStringLiteral("EQ2"), {QStringLiteral("Peak")});
    CQvToolButton *point = chart->band_items(QStringLiteral("EQ2")).point;
    // Sent by hand instead of a right click. The chart has to pass the request on with the band
    // name added, since a receiver cannot tell the points apart otherwise.
    emit point->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toString(), QStringLiteral("EQ2"));
    auto *menu = point->findChild<QMenu *>();
    // The request has opened the menu as a child of the button. It is closed here and the action
    // is triggered directly, so no mouse input is needed.
    menu->hide();
    menu->actions().last()->trigger();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0), (QList<QVariant>{QStringLiteral("EQ2"), QStringLiteral("Peak")}));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(point, &enter);
    QCOMPARE(enters.count(), 1);
}

void TestEqChart::init_chart_again_replaces_everything()
{
    auto chart = make_chart();
    QVERIFY(chart);
    // From here to the hover each kind of state is set once: band record, extra band, labels,
    // offset and callout. init_chart() has to clear them all.
    chart->set_band(QStringLiteral("EQ1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    chart->add_extra_bands({QStringLiteral("X1")});
    chart->set_bands_visible(true);
    chart->set_gain_offset(3);
    emit chart->total_gain_series()->hovered(QPointF(1000, 0), true);
    // A QPointer becomes null when its object is deleted. No events are handled before the checks,
    // so the old chart and points have to be gone by the time init_chart() returns.
    QPointer<QChart> old_chart = chart->chart();
    QPointer<CQvToolButton> old_point = chart->band_items(QStringLiteral("EQ1")).point;

    const SQvEqAxisCfg frequency{20, 22000, QString(), false};
    const SQvEqAxisCfg left{-180, 180, QString(), false};
    const SQvEqAxisCfg right{-20, 20, QString(), true};
    chart->init_chart({QStringLiteral("B1"), QStringLiteral("B2")}, frequency, left, right, QStringLiteral("again"),
                      {QStringLiteral("1000")}, false, false);
    QVERIFY(old_chart.isNull());
    QVERIFY(old_point.isNull());
    // The two new points only: the old bands and the extra point X1 are gone from the view as
    // well.
    QCOMPARE(chart->findChildren<CQvToolButton *>().size(), 2);
    QCOMPARE(chart->band_names(), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    QCOMPARE(chart->gain_offset(), 0.0);
    QVERIFY(chart->callout() == nullptr);
    QVERIFY(chart->label_items().isEmpty());
    QCOMPARE(chart->band(QStringLiteral("EQ1")).enabled, false);
    QCOMPARE(chart->chart()->series().size(), 3);  // two band gains and the total gain
    // Shows that the rebuilt chart can be used and is not merely free of old parts.
    chart->set_band(QStringLiteral("B1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    QCoreApplication::processEvents();
    QVERIFY(chart->band_items(QStringLiteral("B1")).point->isVisible());
}

// A default constructed view has no chart and no series. The calls in the middle have to return
// without effect, and init_chart() must still work afterwards.
void TestEqChart::empty_view_builds_nothing()
{
    CQvEqChart chart;
    QVERIFY(chart.total_gain_series() == nullptr);
    chart.set_band(QStringLiteral("EQ1"), true, 1000, 6, QStringLiteral("Peak"), 1, 12, false);
    chart.set_bands_visible(true);
    chart.update_total_curves();
    chart.set_channel(0);
    chart.add_extra_bands({QStringLiteral("X1")});
    QVERIFY(chart.band_names().isEmpty());

    chart.init_chart(kBands, SQvEqAxisCfg{20, 22000, QString(), false}, SQvEqAxisCfg{-180, 180, QString(), true},
                     SQvEqAxisCfg{-30, 30, QString(), true}, QStringLiteral("late"), {}, false, true);
    QVERIFY(chart.total_gain_series() != nullptr);
    // Two series for each band, gain and phase, plus the two totals: 2 * 3 + 2 = 8. The phase
    // series are there because the left axis flag is true in normal mode.
    QCOMPARE(chart.chart()->series().size(), 2 * kBands.size() + 2);
}

// Supplies main() with a QApplication, which widgets need, and runs the slots of the class. The
// moc output is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestEqChart)
#include "test_eq_chart.moc"
