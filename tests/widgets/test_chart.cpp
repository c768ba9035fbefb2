// The line chart: colours, home range and reset rules, wheel zoom, panning,
// read-out and its label format check, cross-hair, plot_values, statistics
// and the drawing reduction of large series.

#include "widgets/chart.h"
#include "widgets/dialog_seam.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace QtCharts;

namespace {

SQvChartAxisCfg axis_cfg(double min, double max, const QString &format = QStringLiteral("%.1f"), bool limit = false)
{
    return SQvChartAxisCfg{limit, min, max, format, QStringLiteral("T"), false, 0, true};
}

struct SFlags
{
    bool live_mode = false;
    bool horizontal_pan = false;
    bool ctrl_horizontal_zoom = false;
    bool zoom_gated = false;
    bool statistics = true;
    bool wheel_zoom = true;
};

// A shown chart of 400x300 pixels, x and y from 0 to 100 unless given.
std::unique_ptr<CQvChart> make_chart(const SFlags &f = SFlags(), const QStringList &names = {"a", "b"},
                                     const SQvChartAxisCfg &x = axis_cfg(0, 100),
                                     const SQvChartAxisCfg &y = axis_cfg(0, 100))
{
    auto chart = std::make_unique<CQvChart>(nullptr, QStringLiteral("test"), names, f.live_mode, f.horizontal_pan,
                                            f.ctrl_horizontal_zoom, f.zoom_gated, x, y, f.statistics, f.wheel_zoom);
    chart->resize(400, 300);
    chart->show();
    QCoreApplication::processEvents();
    return chart;
}

QPoint plot_centre(const CQvChart &chart)
{
    return chart.chart()->plotArea().center().toPoint();
}

void wheel(CQvChart &chart, int delta, QPoint pos = QPoint(-1, -1), Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    if (pos.x() < 0)
        pos = plot_centre(chart);
    QWheelEvent event(QPointF(pos), QPointF(chart.mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton, keys,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart.viewport(), &event);
}

void send_mouse(CQvChart &chart, QEvent::Type type, Qt::MouseButton button, const QPoint &pos)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(chart.viewport(), &event);
}

void right_click(CQvChart &chart)
{
    send_mouse(chart, QEvent::MouseButtonPress, Qt::RightButton, plot_centre(chart));
    send_mouse(chart, QEvent::MouseButtonRelease, Qt::RightButton, plot_centre(chart));
}

// Left button down at start, moved by step, released there.
void drag(CQvChart &chart, const QPoint &start, const QPoint &step, bool release = true)
{
    send_mouse(chart, QEvent::MouseButtonPress, Qt::LeftButton, start);
    send_mouse(chart, QEvent::MouseMove, Qt::LeftButton, start + step);
    if (release)
        send_mouse(chart, QEvent::MouseButtonRelease, Qt::LeftButton, start + step);
}

void press_ctrl(CQvChart &chart, bool down)
{
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::sendEvent(&chart, &event);
}

QPair<double, double> range_of(const QValueAxis *axis)
{
    return {axis->min(), axis->max()};
}

bool near(double a, double b, double tolerance = 1e-6)
{
    return std::fabs(a - b) <= tolerance;
}

QVector<QPointF> line(std::initializer_list<double> ys, double x0 = 0)
{
    QVector<QPointF> points;
    double x = x0;
    for (const double y : ys)
        points.append(QPointF(x++, y));
    return points;
}

// Answers message boxes and remembers what was asked.
struct SDialogRecorder
{
    QList<CQvDialogSeam::SRequest> requests;
    SDialogRecorder()
    {
        CQvDialogSeam::set_handler([this](const CQvDialogSeam::SRequest &r) {
            requests.append(r);
            return QVariant(int(QMessageBox::Ok));
        });
    }
    ~SDialogRecorder() { CQvDialogSeam::set_handler({}); }
};

}  // namespace

Q_DECLARE_METATYPE(QVector<QPointF>)

class TestChart : public QObject
{
    Q_OBJECT

private slots:
    void series_colours_and_pens();
    void pen_errors();
    void set_series_names_rebuilds();
    void home_range_data();
    void home_range();
    void reset_rules_data();
    void reset_rules();
    void reset_without_points_uses_records();
    void reset_restores_horizontal_zoom();
    void wheel_zoom_data();
    void wheel_zoom();
    void wheel_needs_cursor_inside();
    void ctrl_wheel_follows_the_wheel_s_keys_data();
    void ctrl_wheel_follows_the_wheel_s_keys();
    void the_wheel_zooms_as_far_as_it_turns_data();
    void the_wheel_zooms_as_far_as_it_turns();
    void every_tick_of_a_range_is_finite_data();
    void every_tick_of_a_range_is_finite();
    void maximized_box();
    void pan();
    void label_format_check_data();
    void label_format_check();
    void read_out();
    void crosshair();
    void plot_values_data();
    void plot_values();
    void statistics_per_series();
    void paused_chart_keeps_everything();
    void reduce_per_column_data();
    void reduce_per_column();
    void large_series_drawn_reduced();
    void reduce_per_pixel_data();
    void reduce_per_pixel();
    void rebuild_points();
    void the_wheel_after_a_drag_past_the_32_bit_values_zooms_at_the_cursor_data();
    void the_wheel_after_a_drag_past_the_32_bit_values_zooms_at_the_cursor();
    void drags_and_the_wheel_keep_within_the_same_bounds_data();
    void drags_and_the_wheel_keep_within_the_same_bounds();
    void a_line_far_out_of_view_is_drawn_where_its_values_put_it_data();
    void a_line_far_out_of_view_is_drawn_where_its_values_put_it();
    void a_flat_line_goes_home_within_its_record_s_limits_data();
    void a_flat_line_goes_home_within_its_record_s_limits();
    void the_wheel_out_over_a_flat_line_stops_at_the_32_bit_values_data();
    void the_wheel_out_over_a_flat_line_stops_at_the_32_bit_values();
    void home_holds_every_value_of_a_span_a_double_holds_data();
    void home_holds_every_value_of_a_span_a_double_holds();
    void the_read_out_names_no_infinite_value_data();
    void the_read_out_names_no_infinite_value();
    void the_wheel_out_never_narrows_an_axis_data();
    void the_wheel_out_never_narrows_an_axis();
    void a_drag_past_the_plot_moves_the_axis_its_way_data();
    void a_drag_past_the_plot_moves_the_axis_its_way();
};

void TestChart::series_colours_and_pens()
{
    QStringList names;
    for (int i = 0; i < 9; ++i)
        names << QStringLiteral("s%1").arg(i);
    auto chart = make_chart(SFlags(), names);
    const QStringList colours = {"red", "blue", "green", "black", "purple", "orange", "magenta", "saddlebrown", "red"};
    QCOMPARE(chart->series_count(), 9);
    const QList<QLineSeries *> series = chart->series_list();
    QCOMPARE(series.size(), 9);
    for (int i = 0; i < 9; ++i) {
        const QPen pen = series.at(i)->pen();
        QCOMPARE(series.at(i)->name(), names.at(i));
        QCOMPARE(pen.color(), QColor(colours.at(i)));
        QCOMPARE(pen.widthF(), 2.0);
        QCOMPARE(pen.capStyle(), Qt::SquareCap);
        QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
        QCOMPARE(series.at(i)->attachedAxes().size(), 2);
    }
    QVERIFY(!chart->chart()->legend()->isVisible());
    QCOMPARE(chart->chart()->title(), QStringLiteral("test"));
    chart->set_title(QStringLiteral("renamed"));
    QCOMPARE(chart->title(), QStringLiteral("renamed"));
    QCOMPARE(chart->chart()->title(), QStringLiteral("renamed"));
}

void TestChart::pen_errors()
{
    auto chart = make_chart();
    const QPen pen(Qt::cyan, 3);
    chart->set_pen(1, pen);
    QCOMPARE(chart->series_list().at(1)->pen().color(), QColor(Qt::cyan));

    for (const int index : {-1, 2}) {
        QTest::ignoreMessage(QtDebugMsg, "input para index out of bounds");
        chart->set_pen(index, QPen(Qt::yellow));
    }
    QCOMPARE(chart->series_list().at(0)->pen().color(), QColor("red"));

    QTest::ignoreMessage(QtDebugMsg, "input para pen_lst count should equal series_list count");
    chart->set_pens({QPen(Qt::yellow)});
    QCOMPARE(chart->series_list().at(0)->pen().color(), QColor("red"));
    chart->set_pens({QPen(Qt::yellow), QPen(Qt::darkGreen)});
    QCOMPARE(chart->series_list().at(0)->pen().color(), QColor(Qt::yellow));
    QCOMPARE(chart->series_list().at(1)->pen().color(), QColor(Qt::darkGreen));
}

void TestChart::set_series_names_rebuilds()
{
    auto chart = make_chart();
    chart->set_points(QVector<QVector<QPointF>>{line({1, 2}), line({3})});
    chart->set_series_names({"x", "y", "z"});
    QCOMPARE(chart->series_count(), 3);
    QCOMPARE(chart->chart()->series().size(), 3);
    QCOMPARE(chart->series_list().at(2)->pen().color(), QColor("green"));
    QVERIFY(chart->series_points(0).isEmpty());
    QCOMPARE(chart->series_list().at(0)->count(), 0);
}

void TestChart::home_range_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<bool>("limit");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("flat line pads by 5") << line({3, 3, 3}) << false << -2.0 << 8.0;
    QTest::newRow("span 250, margin truncated") << line({0, 250}) << false << -12.0 << 262.0;
    QTest::newRow("span 50, margin kept") << line({0, 50}) << false << -2.5 << 52.5;
    QTest::newRow("limited to the record") << line({-50, 300}) << true << 0.0 << 100.0;
    QTest::newRow("limit inside the record") << line({10, 20}) << true << 9.5 << 20.5;
}

void TestChart::home_range()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(bool, limit);
    QFETCH(double, low);
    QFETCH(double, high);
    auto chart = make_chart(SFlags(), {"a"}, axis_cfg(0, 100), axis_cfg(0, 100, "%.1f", limit));
    chart->set_points(QVector<QVector<QPointF>>{points});
    // The axes move only on a reset.
    QCOMPARE(range_of(chart->y_axis()), qMakePair(0.0, 100.0));
    right_click(*chart);
    QVERIFY(near(chart->y_axis()->min(), low));
    QVERIFY(near(chart->y_axis()->max(), high));
}

void TestChart::reset_rules_data()
{
    QTest::addColumn<bool>("live_mode");
    QTest::addColumn<bool>("zoom_gated");
    QTest::addColumn<bool>("zoomed");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("reset");
    QTest::newRow("plain, not zoomed") << false << false << false << false << true;
    QTest::newRow("gated, not zoomed") << false << true << false << false << false;
    QTest::newRow("gated, zoomed") << false << true << true << false << true;
    QTest::newRow("live, not zoomed") << true << false << false << false << false;
    QTest::newRow("live, zoomed") << true << false << true << false << true;
    QTest::newRow("live, zoomed, paused") << true << false << true << true << false;
    QTest::newRow("live and gated, zoomed") << true << true << true << false << true;
}

void TestChart::reset_rules()
{
    QFETCH(bool, live_mode);
    QFETCH(bool, zoom_gated);
    QFETCH(bool, zoomed);
    QFETCH(bool, paused);
    QFETCH(bool, reset);
    SFlags flags;
    flags.live_mode = live_mode;
    flags.zoom_gated = zoom_gated;
    auto chart = make_chart(flags);
    chart->set_points(QVector<QVector<QPointF>>{line({10, 30})});
    chart->set_zoomed(zoomed);
    chart->set_paused(paused);
    QSignalSpy spy(chart.get(), &CQvChart::m_value_changed);
    right_click(*chart);
    QCOMPARE(spy.size(), reset ? 1 : 0);
    if (reset) {
        const auto *record = spy.at(0).at(0).value<SQvControlSignal *>();
        QCOMPARE(record->value, 0u);
        QCOMPARE(record->text, QStringLiteral("zoom"));
        QVERIFY(near(chart->y_axis()->min(), 9.0));
        QVERIFY(!chart->is_zoomed());
    } else {
        QCOMPARE(range_of(chart->y_axis()), qMakePair(0.0, 100.0));
        QCOMPARE(chart->is_zoomed(), zoomed);
    }
}

void TestChart::reset_without_points_uses_records()
{
    auto chart = make_chart(SFlags(), {"a"}, axis_cfg(-100, 0), axis_cfg(0, 100));
    chart->x_axis()->setRange(-50, -10);
    chart->y_axis()->setRange(20, 30);
    right_click(*chart);
    QCOMPARE(range_of(chart->x_axis()), qMakePair(-100.0, 0.0));
    QCOMPARE(range_of(chart->y_axis()), qMakePair(0.0, 100.0));

    chart->set_x_axis(axis_cfg(5, 15));
    chart->set_y_axis(axis_cfg(-1, 1));
    chart->x_axis()->setRange(0, 1);
    right_click(*chart);
    QCOMPARE(range_of(chart->x_axis()), qMakePair(5.0, 15.0));
    QCOMPARE(range_of(chart->y_axis()), qMakePair(-1.0, 1.0));
}

void TestChart::reset_restores_horizontal_zoom()
{
    SFlags flags;
    flags.ctrl_horizontal_zoom = true;
    auto chart = make_chart(flags);
    chart->set_points(QVector<QVector<QPointF>>{line({10, 30})});
    chart->set_mouse_inside(true);
    wheel(*chart, 120, QPoint(-1, -1), Qt::ControlModifier);
    const auto zoomed_x = range_of(chart->x_axis());
    QVERIFY(zoomed_x.second - zoomed_x.first < 80);
    QCOMPARE(range_of(chart->y_axis()), qMakePair(0.0, 100.0));
    right_click(*chart);
    QCOMPARE(range_of(chart->x_axis()), qMakePair(0.0, 100.0));
    QVERIFY(near(chart->y_axis()->min(), 9.0));
    QVERIFY(near(chart->y_axis()->max(), 31.0));

    // The horizontal home range follows set_x_axis, also after new points.
    chart->set_x_axis(axis_cfg(-5, 5));
    chart->set_points(QVector<QVector<QPointF>>{line({1, 2}, -5)});
    chart->x_axis()->setRange(-1, 1);
    right_click(*chart);
    QCOMPARE(range_of(chart->x_axis()), qMakePair(-5.0, 5.0));
}

void TestChart::wheel_zoom_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("ctrl_zoom");
    QTest::addColumn<bool>("limit");
    QTest::addColumn<double>("y_low");
    QTest::addColumn<double>("y_high");
    QTest::addColumn<double>("x_low");
    QTest::addColumn<double>("x_high");
    QTest::newRow("in") << 120 << false << false << false << 50 - 50 * 2 / 3.0 << 50 + 50 * 2 / 3.0 << 0.0 << 100.0;
    QTest::newRow("out") << -120 << false << false << false << -25.0 << 125.0 << 0.0 << 100.0;
    QTest::newRow("out, limited to the record") << -120 << false << false << true << 0.0 << 100.0 << 0.0 << 100.0;
    QTest::newRow("ctrl without horizontal zoom")
        << 120 << true << false << false << 50 - 50 * 2 / 3.0 << 50 + 50 * 2 / 3.0 << 0.0 << 100.0;
    QTest::newRow("ctrl, horizontal") << -120 << true << true << false << 0.0 << 100.0 << -25.0 << 125.0;
}

void TestChart::wheel_zoom()
{
    QFETCH(int, delta);
    QFETCH(bool, ctrl);
    QFETCH(bool, ctrl_zoom);
    QFETCH(bool, limit);
    QFETCH(double, y_low);
    QFETCH(double, y_high);
    QFETCH(double, x_low);
    QFETCH(double, x_high);
    SFlags flags;
    flags.ctrl_horizontal_zoom = ctrl_zoom;
    auto chart = make_chart(flags, {"a"}, axis_cfg(0, 100), axis_cfg(0, 100, "%.1f", limit));
    chart->set_mouse_inside(true);
    QSignalSpy spy(chart.get(), &CQvChart::m_value_changed);
    wheel(*chart, delta, QPoint(-1, -1), ctrl ? Qt::ControlModifier : Qt::NoModifier);
    // The centre is the value under the cursor, within a pixel of 50.
    const double tolerance = 100.0 / chart->chart()->plotArea().height() * 1.5;
    QVERIFY2(near(chart->y_axis()->min(), y_low, tolerance), qPrintable(QString::number(chart->y_axis()->min())));
    QVERIFY2(near(chart->y_axis()->max(), y_high, tolerance), qPrintable(QString::number(chart->y_axis()->max())));
    QVERIFY(near(chart->x_axis()->min(), x_low, tolerance));
    QVERIFY(near(chart->x_axis()->max(), x_high, tolerance));
    QVERIFY(chart->is_zoomed());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<SQvControlSignal *>()->value, 1u);
}

void TestChart::ctrl_wheel_follows_the_wheel_s_keys_data()
{
    // Ctrl pressed on the chart (a key event it receives), and held with
    // the wheel; the axis the wheel zooms.
    QTest::addColumn<bool>("key_pressed");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("horizontal");
    QTest::newRow("held with the wheel, the focus elsewhere") << false << true << true;
    QTest::newRow("pressed on the chart, released elsewhere") << true << false << false;
    QTest::newRow("pressed on the chart and held") << true << true << true;
}

// Ctrl+wheel zooms the horizontal axis by the keys held with the wheel
// itself: it zoomed whichever axis the chart's own key events last named
// (y with the focus in another widget; x for every wheel after a Ctrl
// released away from the chart).
void TestChart::ctrl_wheel_follows_the_wheel_s_keys()
{
    QFETCH(bool, key_pressed);
    QFETCH(bool, held);
    QFETCH(bool, horizontal);
    SFlags flags;
    flags.ctrl_horizontal_zoom = true;
    auto chart = make_chart(flags, {"a"});
    chart->set_mouse_inside(true);
    if (key_pressed)
        press_ctrl(*chart, true);
    wheel(*chart, 120, QPoint(-1, -1), held ? Qt::ControlModifier : Qt::NoModifier);
    const auto home = qMakePair(0.0, 100.0);
    QCOMPARE(range_of(chart->x_axis()) != home, horizontal);
    QCOMPARE(range_of(chart->y_axis()) != home, !horizontal);
}

void TestChart::the_wheel_zooms_as_far_as_it_turns_data()
{
    // The turn each wheel event carries (120 a notch, in when positive),
    // its scroll phase, how many such events come, with Ctrl or not; the
    // part of its span each axis is left with.
    QTest::addColumn<int>("turn");
    QTest::addColumn<Qt::ScrollPhase>("phase");
    QTest::addColumn<int>("events");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<double>("x_part");
    QTest::addColumn<double>("y_part");
    QTest::newRow("one notch in") << 120 << Qt::NoScrollPhase << 1 << false << 1.0 << 2 / 3.0;
    QTest::newRow("no turn: a touchpad gesture begins") << 0 << Qt::ScrollBegin << 1 << false << 1.0 << 1.0;
    QTest::newRow("no turn: a touchpad gesture ends") << 0 << Qt::ScrollEnd << 1 << false << 1.0 << 1.0;
    QTest::newRow("no turn, with Ctrl") << 0 << Qt::ScrollEnd << 1 << true << 1.0 << 1.0;
    QTest::newRow("an eighth of a notch in, eight times") << 15 << Qt::ScrollUpdate << 8 << false << 1.0 << 2 / 3.0;
    QTest::newRow("an eighth of a notch out with Ctrl, eight times")
        << -15 << Qt::ScrollUpdate << 8 << true << 1.5 << 1.0;
}

// A wheel event zooms by the turn it carries: one without a turn (a
// touchpad's gesture begins and ends with one) zoomed out by half as much
// again, and a high-resolution wheel or a touchpad, which sends a notch in
// many small turns, zoomed a whole notch for each.
void TestChart::the_wheel_zooms_as_far_as_it_turns()
{
    QFETCH(int, turn);
    QFETCH(Qt::ScrollPhase, phase);
    QFETCH(int, events);
    QFETCH(bool, ctrl);
    QFETCH(double, x_part);
    QFETCH(double, y_part);
    SFlags flags;
    flags.ctrl_horizontal_zoom = true;
    auto chart = make_chart(flags, {"a"});
    chart->set_mouse_inside(true);
    const QPoint centre = plot_centre(*chart);
    for (int i = 0; i < events; ++i) {
        QWheelEvent event(QPointF(centre), QPointF(chart->mapToGlobal(centre)), QPoint(0, turn), QPoint(0, turn),
                          Qt::NoButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(chart->viewport(), &event);
    }
    const double x_span = chart->x_axis()->max() - chart->x_axis()->min();
    const double y_span = chart->y_axis()->max() - chart->y_axis()->min();
    QVERIFY2(near(x_span, 100 * x_part, 2) && near(y_span, 100 * y_part, 2),
             qPrintable(QStringLiteral("x span %1, y span %2 of 100").arg(x_span).arg(y_span)));
}

void TestChart::every_tick_of_a_range_is_finite_data()
{
    // The range asked for the y axis of five ticks.
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    const double largest = std::numeric_limits<double>::max();
    QTest::newRow("up to the largest double, a span beyond 2^1023") << 7.5350396226338968e307 << largest;
    QTest::newRow("down to the lowest double") << -largest << -7.5350396226338968e307;
    QTest::newRow("from the lowest to the largest double") << -largest << largest;
    QTest::newRow("up to the largest double, a span below 2^1023") << 1e308 << largest;
}

// Whatever range is asked, the axis takes one whose ends, span and every
// tick value, min + i * (max - min) / (ticks - 1) as the labels take it,
// are finite. At the largest double the top tick of a span beyond 2^1023
// rounded to infinity (a label "inf", the other one 309 digits).
void TestChart::every_tick_of_a_range_is_finite()
{
    QFETCH(double, lo);
    QFETCH(double, hi);
    auto chart = make_chart();
    QValueAxis *axis = chart->y_axis();
    axis->setTickCount(5);
    chart->show_range(axis, lo, hi);
    const double min = axis->min();
    const double max = axis->max();
    const int ticks = axis->tickCount();
    QStringList faults;
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(max - min) || !(max > min) || ticks < 2)
        faults << QStringLiteral("range");
    for (int i = 0; i < ticks; ++i) {
        if (!std::isfinite(min + (i * (max - min) / (ticks - 1))))
            faults << QStringLiteral("tick %1").arg(i);
    }
    // The range keeps the asked one, or all but a part of its span that no
    // pixel shows.
    if (std::isfinite(hi - lo) && (min > lo + (hi - lo) * 1e-9 || max < hi - (hi - lo) * 1e-9))
        faults << QStringLiteral("not the asked range");
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 .. %2, %3 ticks: %4")
                                              .arg(min, 0, 'g', 17)
                                              .arg(max, 0, 'g', 17)
                                              .arg(ticks)
                                              .arg(faults.join(QStringLiteral(", ")))));
}

void TestChart::wheel_needs_cursor_inside()
{
    auto chart = make_chart();
    QSignalSpy spy(chart.get(), &CQvChart::m_value_changed);
    wheel(*chart, 120);
    QCOMPARE(spy.size(), 0);
    QCOMPARE(range_of(chart->y_axis()), qMakePair(0.0, 100.0));

    // reinit forgets that the cursor was inside.
    chart->set_mouse_inside(true);
    chart->reinit(QStringLiteral("again"), {"a"}, false, false, false, false, axis_cfg(0, 100), axis_cfg(0, 100), true,
                  true);
    QCoreApplication::processEvents();
    QSignalSpy again(chart.get(), &CQvChart::m_value_changed);
    wheel(*chart, 120);
    QCOMPARE(again.size(), 0);
    QCOMPARE(range_of(chart->y_axis()), qMakePair(0.0, 100.0));
    QCOMPARE(chart->title(), QStringLiteral("again"));

    // A zoom-in narrower than the tolerance leaves the range but still counts.
    chart->y_axis()->setRange(50, 50.000012);
    chart->set_mouse_inside(true);
    chart->set_signal_enabled(false);
    wheel(*chart, 120);
    QCOMPARE(again.size(), 0);
    QVERIFY(chart->is_zoomed());
    QCOMPARE(range_of(chart->y_axis()), qMakePair(50.0, 50.000012));
}

void TestChart::maximized_box()
{
    SDialogRecorder dialogs;
    auto chart = make_chart(SFlags(), {"a"}, axis_cfg(0, 100), axis_cfg(-2e9, 2e9));
    chart->set_mouse_inside(true);
    wheel(*chart, -120);
    QCOMPARE(range_of(chart->y_axis()), qMakePair(-2147483648.0, 2147483647.0));
    QCOMPARE(dialogs.requests.size(), 1);
    QCOMPARE(dialogs.requests.at(0).kind, CQvDialogSeam::EKind::Information);
    QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("Tips"));
    QCOMPARE(dialogs.requests.at(0).text, QStringLiteral("The chart has been maximized."));
}

void TestChart::pan()
{
    for (const bool horizontal : {false, true}) {
        SFlags flags;
        flags.horizontal_pan = horizontal;
        auto chart = make_chart(flags);
        drag(*chart, plot_centre(*chart), QPoint(-30, 40));
        // Dragging down moves the visible range up; dragging left moves it right.
        QVERIFY(chart->y_axis()->min() > 1);
        if (horizontal)
            QVERIFY(chart->x_axis()->min() > 1);
        else
            QCOMPARE(range_of(chart->x_axis()), qMakePair(0.0, 100.0));
    }

    // Gated and not zoomed: no panning.
    SFlags gated;
    gated.zoom_gated = true;
    auto chart = make_chart(gated);
    drag(*chart, plot_centre(*chart), QPoint(0, 40), false);
    QCOMPARE(range_of(chart->y_axis()), qMakePair(0.0, 100.0));
    QVERIFY(chart->toolTip().isEmpty());
}

void TestChart::label_format_check_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("kept");
    QTest::newRow("%.1f") << "%.1f" << true;
    QTest::newRow("%g") << "%g" << true;
    QTest::newRow("flags, width, precision") << "%-+08.3e" << true;
    QTest::newRow("%lf") << "%lf" << true;
    QTest::newRow("%A") << "%A" << true;
    QTest::newRow("text and %%") << "%.2f %% of full scale" << true;
    QTest::newRow("%s") << "%s" << false;
    QTest::newRow("%n") << "%n" << false;
    QTest::newRow("%d") << "%d" << false;
    QTest::newRow("%Lf") << "%Lf" << false;
    QTest::newRow("%*f") << "%*f" << false;
    QTest::newRow("two conversions") << "%.1f..%.1f" << false;
    QTest::newRow("float then %s") << "%f%s" << false;
    QTest::newRow("no conversion") << "volts" << false;
    QTest::newRow("only %%") << "100%%" << false;
    QTest::newRow("trailing %") << "%.1f%" << false;
    QTest::newRow("empty") << "" << false;
    // Widths and precisions are ASCII digits: the chart's printf reads a
    // full-width or Arabic-Indic digit as a character of the text.
    QTest::newRow("full-width precision") << QString::fromUtf8("%.\uFF11f") << false;
    QTest::newRow("Arabic-Indic width") << QString::fromUtf8("%\u0665f") << false;
    QTest::newRow("superscript precision") << QString::fromUtf8("%.\u00B2f") << false;
}

void TestChart::label_format_check()
{
    QFETCH(QString, format);
    QFETCH(bool, kept);
    QCOMPARE(checked_label_format(format), kept ? format : QStringLiteral("%g"));
}

void TestChart::read_out()
{
    auto chart = make_chart(SFlags(), {"a"}, axis_cfg(0, 100, "%.0f mV"), axis_cfg(0, 100, "%s"));
    const QPoint centre = plot_centre(*chart);
    QMouseEvent move(QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart->viewport(), &move);
    // "%s" falls back to "%g".
    QVERIFY2(QRegularExpression(QStringLiteral("^X = 50 mV, Y = [0-9.]+$")).match(chart->toolTip()).hasMatch(),
             qPrintable(chart->toolTip()));

    SFlags gated;
    gated.zoom_gated = true;
    chart = make_chart(gated);
    chart->setToolTip(QStringLiteral("old"));
    QCoreApplication::sendEvent(chart->viewport(), &move);
    QCOMPARE(chart->toolTip(), QString());
    chart->set_zoomed(true);
    QCoreApplication::sendEvent(chart->viewport(), &move);
    QVERIFY(chart->toolTip().startsWith(QStringLiteral("X = ")));
}

void TestChart::crosshair()
{
    auto chart = make_chart();
    chart->crosshair_enabled = true;
    QList<QGraphicsLineItem *> lines;
    for (QGraphicsItem *item : chart->scene()->items()) {
        auto *l = dynamic_cast<QGraphicsLineItem *>(item);
        if (l && !l->parentItem())
            lines << l;
    }
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0)->pen().color(), QColor("red"));

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart.get(), &enter);
    QVERIFY(lines.at(0)->isVisible() && lines.at(1)->isVisible());
    QMouseEvent move(QEvent::MouseMove, QPoint(120, 80), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart->viewport(), &move);
    QList<QLineF> drawn = {lines.at(0)->line(), lines.at(1)->line()};
    QVERIFY(drawn.contains(QLineF(120, 0, 120, chart->height())));
    QVERIFY(drawn.contains(QLineF(0, 80, chart->width(), 80)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chart.get(), &leave);
    QVERIFY(!lines.at(0)->isVisible() && !lines.at(1)->isVisible());
}

void TestChart::plot_values_data()
{
    QTest::addColumn<double>("x_min");
    QTest::addColumn<double>("x_max");
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("first_x");
    QTest::addColumn<double>("last_x");
    QTest::newRow("150 values on 0..100") << 0.0 << 100.0 << 150 << 100 << 99.0 << 0.0;
    QTest::newRow("0..10.5 gives 11 positions") << 0.0 << 10.5 << 20 << 11 << 10.0 << 0.0;
    QTest::newRow("fewer values than positions") << 0.0 << 100.0 << 5 << 5 << 99.0 << 95.0;
    QTest::newRow("negative range") << -100.0 << 0.0 << 300 << 100 << -1.0 << -100.0;
    QTest::newRow("minimum truncated toward zero") << -2.7 << 3.0 << 10 << 5 << 2.0 << -2.0;
    QTest::newRow("empty range") << 5.0 << 5.0 << 10 << 0 << 0.0 << 0.0;
}

void TestChart::plot_values()
{
    QFETCH(double, x_min);
    QFETCH(double, x_max);
    QFETCH(int, values);
    QFETCH(int, points);
    QFETCH(double, first_x);
    QFETCH(double, last_x);
    auto chart = make_chart(SFlags(), {"a", "b"}, axis_cfg(x_min, x_max));
    QList<double> list;
    for (int i = 0; i < values; ++i)
        list << i * 10.0;
    chart->plot_values({list, {}, {7.0}});
    const QVector<QPointF> drawn = chart->series_points(0);
    QCOMPARE(drawn.size(), points);
    QCOMPARE(chart->series_list().at(0)->count(), points);
    QVERIFY(chart->series_points(1).isEmpty());
    if (points == 0)
        return;
    // Newest value at the largest position, older ones leftward.
    QCOMPARE(drawn.first(), QPointF(first_x, (values - 1) * 10.0));
    QCOMPARE(drawn.last(), QPointF(last_x, (values - points) * 10.0));
    QCOMPARE(chart->stat_values().first(), (values - 1) * 10.0);
}

void TestChart::statistics_per_series()
{
    auto chart = make_chart(SFlags(), {"a", "b", "c"});
    const QVector<double> ys = {4, -2, 9, 1};
    chart->set_points(QVector<QVector<QPointF>>{{}, line({4, -2, 9, 1}), line({5}), line({99})});
    // One entry for each series with points; the fourth list has no series.
    QCOMPARE(chart->stat_values(), QList<double>({4, 5}));
    QCOMPARE(chart->stat_minimums(), QList<double>({-2, 5}));
    QCOMPARE(chart->stat_maximums(), QList<double>({9, 5}));
    QCOMPARE(chart->stat_averages(), QList<double>({3, 5}));
    const double variance = ((1.0 * 1) + (5.0 * 5) + (6.0 * 6) + (2.0 * 2)) / 4;
    QCOMPARE(chart->stat_deviations().size(), 2);
    QVERIFY(near(chart->stat_deviations().at(0), std::sqrt(variance), 1e-12));
    QCOMPARE(chart->stat_deviations().at(1), 0.0);

    QCOMPARE(extreme_of(ys, true), 9.0);
    QCOMPARE(extreme_of(ys, false), -2.0);
    QCOMPARE(mean_of(ys), 3.0);
    QVERIFY(near(variance_of(ys), variance, 1e-12));
    QCOMPARE(variance_of({}), 0.0);
    QVERIFY(fuzzy_equal(1.0, 1.000009));
    QVERIFY(!fuzzy_equal(1.0, 1.00001));

    // Statistics off: the lists stay as they were.
    chart->set_statistics_enabled(false);
    chart->set_points(QVector<QVector<QPointF>>{line({100})});
    QCOMPARE(chart->stat_values(), QList<double>({4, 5}));
}

void TestChart::paused_chart_keeps_everything()
{
    auto chart = make_chart();
    chart->set_points(QList<QList<QPointF>>{{QPointF(0, 1), QPointF(1, 2)}});
    chart->set_paused(true);
    chart->set_points(QList<QList<QPointF>>{{QPointF(0, 50)}});
    chart->plot_values({{1, 2, 3}});
    QCOMPARE(chart->series_list().at(0)->count(), 2);
    QCOMPARE(chart->stat_values(), QList<double>({1}));
    chart->set_paused(false);
    chart->set_points(QList<QList<QPointF>>{{QPointF(0, 50)}});
    QCOMPARE(chart->stat_values(), QList<double>({50}));
}

void TestChart::reduce_per_column_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QVector<QPointF>>("expected");
    // x 0..10 in 2 columns: [0, 5) and [5, 10].
    QTest::newRow("min and max in order") << QVector<QPointF>{{0, 5}, {1, 9}, {2, 1}, {3, 4}, {5, 0}, {6, 3}, {10, 8}}
                                          << 2 << QVector<QPointF>{{1, 9}, {2, 1}, {5, 0}, {10, 8}};
    QTest::newRow("one point per column stays")
        << QVector<QPointF>{{0, 1}, {6, 2}} << 2 << QVector<QPointF>{{0, 1}, {6, 2}};
    QTest::newRow("outside the range: one column each side")
        << QVector<QPointF>{{-3, 1}, {-2, 7}, {-1, 2}, {4, 4}, {11, 0}, {12, 6}, {13, 3}} << 2
        << QVector<QPointF>{{-3, 1}, {-2, 7}, {4, 4}, {11, 0}, {12, 6}};
    QTest::newRow("runs, not columns: back and forth") << QVector<QPointF>{{1, 1}, {2, 2}, {7, 3}, {3, 4}, {4, 5}} << 2
                                                       << QVector<QPointF>{{1, 1}, {2, 2}, {7, 3}, {3, 4}, {4, 5}};
    QTest::newRow("NaN kept and splits runs") << QVector<QPointF>{{0, 1}, {1, 2}, {2, qQNaN()}, {3, 3}, {4, 0}} << 2
                                              << QVector<QPointF>{{0, 1}, {1, 2}, {2, qQNaN()}, {3, 3}, {4, 0}};
    QTest::newRow("no columns: unchanged")
        << QVector<QPointF>{{0, 1}, {1, 2}, {2, 3}} << 0 << QVector<QPointF>{{0, 1}, {1, 2}, {2, 3}};
}

void TestChart::reduce_per_column()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, columns);
    QFETCH(QVector<QPointF>, expected);
    const QVector<QPointF> got = reduce_points_per_column(points, 0, 10, columns);
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got.at(i).x(), expected.at(i).x());
        QVERIFY(got.at(i).y() == expected.at(i).y() || (std::isnan(got.at(i).y()) && std::isnan(expected.at(i).y())));
    }
}

void TestChart::large_series_drawn_reduced()
{
    auto chart = make_chart(SFlags(), {"a"}, axis_cfg(0, 1000));
    const int n = 200000;
    QVector<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points.append(QPointF(i * 1000.0 / n, std::sin(i * 0.01) * 40 + (i % 7)));
    chart->set_points(QVector<QVector<QPointF>>{points});
    QLineSeries *series = chart->series_list().first();
    const int columns = static_cast<int>(std::ceil(chart->chart()->plotArea().width()));
    QVERIFY(columns > 100);
    QVERIFY2(series->count() <= 2 * (columns + 2), qPrintable(QString::number(series->count())));
    // Read-back and statistics see every point.
    QCOMPARE(chart->series_points(0), points);
    double lo = points.first().y();
    double hi = lo;
    for (const QPointF &p : points) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    QCOMPARE(chart->stat_minimums().first(), lo);
    QCOMPARE(chart->stat_maximums().first(), hi);
    // What is drawn keeps each column's extremes, so the drawn extremes match.
    double drawn_lo = hi;
    double drawn_hi = lo;
    for (const QPointF &p : series->pointsVector()) {
        drawn_lo = std::min(drawn_lo, p.y());
        drawn_hi = std::max(drawn_hi, p.y());
    }
    QCOMPARE(drawn_lo, lo);
    QCOMPARE(drawn_hi, hi);

    // Zooming into x 0..10 draws that range from the full data again, with
    // the extremes of each column of the new range.
    chart->x_axis()->setRange(0, 10);
    double range_lo = hi;
    double range_hi = lo;
    int range_points = 0;
    for (const QPointF &p : points) {
        if (p.x() > 10)
            break;
        range_lo = std::min(range_lo, p.y());
        range_hi = std::max(range_hi, p.y());
        ++range_points;
    }
    int inside = 0;
    drawn_lo = hi;
    drawn_hi = lo;
    for (const QPointF &p : series->pointsVector()) {
        if (p.x() < 0 || p.x() > 10)
            continue;
        ++inside;
        drawn_lo = std::min(drawn_lo, p.y());
        drawn_hi = std::max(drawn_hi, p.y());
    }
    QVERIFY(inside > 2 * columns / 3 && inside < range_points);
    QCOMPARE(drawn_lo, range_lo);
    QCOMPARE(drawn_hi, range_hi);

    // With point markers on, every pixel of the plot that holds a marker
    // still holds one, from far fewer points.
    chart->set_points_visible(true);
    QVERIFY(series->pointsVisible());
    QVERIFY2(series->count() < n / 10, qPrintable(QString::number(series->count())));
    const QRectF area = chart->chart()->plotArea();
    const double x_min = chart->x_axis()->min();
    const double x_max = chart->x_axis()->max();
    const double y_min = chart->y_axis()->min();
    const double y_max = chart->y_axis()->max();
    const int rows = static_cast<int>(std::ceil(area.height()));
    const int plot_columns = static_cast<int>(std::ceil(area.width()));
    const auto pixels = [&](const QVector<QPointF> &list) {
        QSet<QPair<int, int>> cells;
        for (const QPointF &p : list) {
            if (p.x() < x_min || p.x() > x_max || p.y() < y_min || p.y() > y_max)
                continue;
            cells.insert(qMakePair(std::min(plot_columns - 1, int((p.x() - x_min) * plot_columns / (x_max - x_min))),
                                   std::min(rows - 1, int((p.y() - y_min) * rows / (y_max - y_min)))));
        }
        return cells;
    };
    QCOMPARE(pixels(series->pointsVector()), pixels(points));
}

void TestChart::reduce_per_pixel_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVector<QPointF>>("expected");
    // x 0..10 in 2 columns, y 0..10 in 2 rows: [0, 5) and [5, 10].
    QTest::newRow("first of each row, extremes, first and last")
        << QVector<QPointF>{{0, 1}, {1, 2}, {2, 7}, {3, 1.5}, {4, 8}, {4.5, 6}, {6, 1}} << 2
        << QVector<QPointF>{{0, 1}, {2, 7}, {4, 8}, {4.5, 6}, {6, 1}};
    QTest::newRow("below and above the range: a row each")
        << QVector<QPointF>{{0, -5}, {1, -6}, {2, -7}, {3, 20}, {4, 30}, {4.5, 25}} << 2
        << QVector<QPointF>{{0, -5}, {2, -7}, {3, 20}, {4, 30}, {4.5, 25}};
    QTest::newRow("no rows: extremes, first and last") << QVector<QPointF>{{0, 5}, {1, 9}, {2, 1}, {3, 4}, {4, 3}} << 0
                                                       << QVector<QPointF>{{0, 5}, {1, 9}, {2, 1}, {4, 3}};
    QTest::newRow("NaN kept and splits runs")
        << QVector<QPointF>{{0, 1}, {1, 2}, {2, qQNaN()}, {3, 3}, {4, 3.5}, {4.5, 4}} << 2
        << QVector<QPointF>{{0, 1}, {1, 2}, {2, qQNaN()}, {3, 3}, {4.5, 4}};
}

void TestChart::reduce_per_pixel()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, rows);
    QFETCH(QVector<QPointF>, expected);
    const QVector<QPointF> got = reduce_points_per_pixel(points, 0, 10, 2, 0, 10, rows);
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got.at(i).x(), expected.at(i).x());
        QVERIFY(got.at(i).y() == expected.at(i).y() || (std::isnan(got.at(i).y()) && std::isnan(expected.at(i).y())));
    }
}

void TestChart::rebuild_points()
{
    auto chart = make_chart(SFlags(), {"a", "b"}, axis_cfg(0, 100, "%.2f"), axis_cfg(0, 100, "%.3f"));
    chart->rebuild_points({{QPointF(0, 1), QPointF(5, 30)}, {QPointF(1, 2)}});
    QCOMPARE(chart->series_list().at(0)->count(), 2);
    QCOMPARE(chart->chart()->series().size(), 2);
    QVERIFY(chart->x_axis() && chart->y_axis());
    QCOMPARE(chart->x_axis()->labelFormat(), QStringLiteral("%.2f"));
    QCOMPARE(chart->y_axis()->labelFormat(), QStringLiteral("%.3f"));
    QCOMPARE(chart->chart()->axes(Qt::Horizontal).first(), chart->x_axis());
    QCOMPARE(chart->stat_maximums(), QList<double>({30, 2}));
    // The axis members keep working after the axes were re-created.
    chart->set_x_axis(axis_cfg(-5, 5));
    QCOMPARE(range_of(chart->x_axis()), qMakePair(-5.0, 5.0));

    chart->set_zoomed(true);
    chart->rebuild_points({{QPointF(0, 9)}});
    QCOMPARE(chart->series_list().at(0)->count(), 2);
    chart->set_zoomed(false);
    chart->set_refresh_enabled(false);
    chart->rebuild_points({{QPointF(0, 9)}});
    QCOMPARE(chart->series_list().at(0)->count(), 2);
}

void TestChart::the_wheel_after_a_drag_past_the_32_bit_values_zooms_at_the_cursor_data()
{
    // The values drawn (within the 32-bit values), how far the plot is
    // dragged (pixels down, each drag), how many drags, then the wheel's
    // turn (in when positive).
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("drags");
    QTest::addColumn<int>("turn");
    const QVector<QPointF> high = line({0, 1.9e9});
    const QVector<QPointF> low = line({-1.9e9, 0});
    QTest::newRow("up to 1.9e9, dragged down across the top, wheel out") << high << 100 << 2 << -120;
    QTest::newRow("up to 1.9e9, dragged down past the top, wheel out") << high << 100 << 6 << -120;
    QTest::newRow("up to 1.9e9, dragged down past the top, wheel in") << high << 100 << 6 << 120;
    QTest::newRow("from -1.9e9, dragged up past the bottom, wheel out") << low << -100 << 6 << -120;
    QTest::newRow("from -1.9e9, dragged up past the bottom, wheel in") << low << -100 << 6 << 120;
}

// A drag moves the vertical range wherever the engineer takes it, and the
// wheel then zooms that range around the value under the cursor: a wheel
// out never narrows it, a wheel in narrows it, and neither moves the value
// under the cursor out of it. Dragged past the 32-bit values (values up to
// 1.9e9), a wheel out narrowed the range to a sliver below 2147483647 or
// did nothing, and a wheel in did nothing.
void TestChart::the_wheel_after_a_drag_past_the_32_bit_values_zooms_at_the_cursor()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, step);
    QFETCH(int, drags);
    QFETCH(int, turn);
    SDialogRecorder dialogs;
    auto chart = make_chart(SFlags(), {"a"});
    chart->set_points(QVector<QVector<QPointF>>{points});
    right_click(*chart);
    const QPoint centre = plot_centre(*chart);
    for (int i = 0; i < drags; ++i)
        drag(*chart, centre, QPoint(0, step));
    chart->set_mouse_inside(true);
    const QValueAxis *y = chart->y_axis();
    const double min = y->min();
    const double max = y->max();
    const QRectF plot = chart->chart()->plotArea();
    const double under = max - (centre.y() - plot.top()) / plot.height() * (max - min);
    wheel(*chart, turn, centre);
    const QString ranges = QStringLiteral("%1 .. %2 -> %3 .. %4")
                               .arg(min, 0, 'g', 12)
                               .arg(max, 0, 'g', 12)
                               .arg(y->min(), 0, 'g', 12)
                               .arg(y->max(), 0, 'g', 12);
    QVERIFY2(y->min() <= under && under <= y->max(), qPrintable(ranges));
    if (turn < 0)
        QVERIFY2(y->max() - y->min() > max - min, qPrintable(ranges));
    else
        QVERIFY2(y->max() - y->min() < max - min, qPrintable(ranges));
}

void TestChart::drags_and_the_wheel_keep_within_the_same_bounds_data()
{
    // The y record (from, to, its range limited), the values drawn, what
    // the engineer does over the plot's centre ("down", "up": a drag of
    // 100 pixels; "out", "in": a wheel notch), and the bounds that every
    // range the chart takes keeps within.
    QTest::addColumn<QVector<double>>("record");
    QTest::addColumn<bool>("limit");
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    constexpr double int_lowest = std::numeric_limits<qint32>::min();
    constexpr double int_highest = std::numeric_limits<qint32>::max();
    const QStringList far_down{"down", "down", "down", "down", "down", "down", "out", "in", "out"};
    const QStringList far_up{"up", "up", "up", "up", "up", "up", "out", "in", "out"};
    QTest::newRow("values up to 1.9e9, dragged down past the 32-bit values")
        << QVector<double>{0, 100} << false << line({0, 1.9e9}) << far_down << int_lowest << int_highest;
    QTest::newRow("values from -1.9e9, dragged up past the 32-bit values")
        << QVector<double>{0, 100} << false << line({-1.9e9, 0}) << far_up << int_lowest << int_highest;
    QTest::newRow("a limited range, dragged down past its top")
        << QVector<double>{0, 100} << true << line({10, 50}) << far_down << 0.0 << 100.0;
    QTest::newRow("a limited range, dragged up past its bottom")
        << QVector<double>{0, 100} << true << line({50, 90}) << far_up << 0.0 << 100.0;
    // The record's range stays shown while the values give a home range
    // within the 32-bit values: the wheel never narrows it to them.
    QTest::newRow("a record beyond the 32-bit values, values within them")
        << QVector<double>{0, 5e9} << false << line({0, 100}) << QStringList{"out", "down", "up", "up", "up", "out"}
        << int_lowest << 5e9;
}

// Every zoom and pan of the vertical axis keeps its range within one set of
// bounds: the 32-bit values while the home range lies within them, the
// record's limits where it limits the range, or as far beyond them as the
// range already was. A wheel out never narrows the range, a wheel in
// narrows it, and the value under the cursor stays in view. A drag went
// past the bounds the wheel keeps to (and the wheel then narrowed the range
// to them, or did nothing); the wheel narrowed a record's range beyond the
// 32-bit values to them.
void TestChart::drags_and_the_wheel_keep_within_the_same_bounds()
{
    QFETCH(QVector<double>, record);
    QFETCH(bool, limit);
    QFETCH(QVector<QPointF>, points);
    QFETCH(QStringList, actions);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    SDialogRecorder dialogs;
    auto chart = make_chart(SFlags(), {"a"}, axis_cfg(0, 100), axis_cfg(record.at(0), record.at(1), "%.1f", limit));
    chart->set_points(QVector<QVector<QPointF>>{points});
    if (record.at(1) <= 100)
        right_click(*chart);
    chart->set_mouse_inside(true);
    const QPoint centre = plot_centre(*chart);
    const QValueAxis *y = chart->y_axis();
    for (const QString &action : qAsConst(actions)) {
        const double min = y->min();
        const double max = y->max();
        const QRectF plot = chart->chart()->plotArea();
        const double under = max - (centre.y() - plot.top()) / plot.height() * (max - min);
        if (action == QLatin1String("down") || action == QLatin1String("up"))
            drag(*chart, centre, QPoint(0, action == QLatin1String("down") ? 100 : -100));
        else
            wheel(*chart, action == QLatin1String("in") ? 120 : -120, centre);
        const QString step = QStringLiteral("%1: %2 .. %3 -> %4 .. %5")
                                 .arg(action)
                                 .arg(min, 0, 'g', 12)
                                 .arg(max, 0, 'g', 12)
                                 .arg(y->min(), 0, 'g', 12)
                                 .arg(y->max(), 0, 'g', 12);
        QVERIFY2(lowest <= y->min() && y->max() <= highest, qPrintable(step));
        if (action == QLatin1String("out") || action == QLatin1String("in")) {
            QVERIFY2(y->min() <= under && under <= y->max(), qPrintable(step));
            if (action == QLatin1String("out"))
                QVERIFY2(y->max() - y->min() >= max - min, qPrintable(step));
            else
                QVERIFY2(y->max() - y->min() < max - min, qPrintable(step));
        }
    }
}

void TestChart::a_line_far_out_of_view_is_drawn_where_its_values_put_it_data()
{
    // The line's points, the ranges shown (x from, to, y from, to), and the
    // part of it in view, from one value to another (none: nothing of it
    // is in view).
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<QVector<double>>("view");
    QTest::addColumn<QVector<QPointF>>("in_view");
    const QVector<double> around_0{-1, 1, -1, 1};
    QTest::newRow("from the middle to both largest doubles")
        << QVector<QPointF>{{0, 0}, {1e308, 1e308}} << around_0 << QVector<QPointF>{{0, 0}, {1, 1}};
    QTest::newRow("through the view, from the least doubles to the largest")
        << QVector<QPointF>{{0, -1e308}, {0.5, 1e308}} << around_0 << QVector<QPointF>{{0.25, -1}, {0.25, 1}};
    QTest::newRow("across the view, from x -1e308 to 1e308")
        << QVector<QPointF>{{-1e308, 0.5}, {1e308, 0.5}} << around_0 << QVector<QPointF>{{-1, 0.5}, {1, 0.5}};
    QTest::newRow("from the middle of a view of 2e-10 to 1e300")
        << QVector<QPointF>{{0, 0}, {1e300, 1e300}} << QVector<double>{-1e-10, 1e-10, -1e-10, 1e-10}
        << QVector<QPointF>{{0, 0}, {1e-10, 1e-10}};
    // Its far end more than 1e323 times the view's span away: the line
    // leaves the view along its own slope, not along an axis.
    QTest::newRow("from the middle of a view of 2e-60 to 1e300")
        << QVector<QPointF>{{0, 0}, {1e300, 1e300}} << QVector<double>{-1e-60, 1e-60, -1e-60, 1e-60}
        << QVector<QPointF>{{0, 0}, {1e-60, 1e-60}};
    QTest::newRow("from the middle of a view of 2e-300 to 1e300, steeply")
        << QVector<QPointF>{{0, 0}, {1e300, 2e300}} << QVector<double>{-1e-300, 1e-300, -1e-300, 1e-300}
        << QVector<QPointF>{{0, 0}, {0.5e-300, 1e-300}};
    // Beyond the view above it, then beyond it to its right: the line
    // passes far from the view, and nothing of it is drawn there.
    QTest::newRow("round the view's corner, far from it")
        << QVector<QPointF>{{-0.5, 1e308}, {1e308, -0.5}, {1e308, -1e308}, {-0.5, -1e308}} << around_0
        << QVector<QPointF>();
}

// Where a line runs far out of view, the chart draws what its values put
// in view, and nothing else: a point whose place on the plot overflows a
// double (the span times a million pixels, or its distance from an axis's
// end) took the line to it out of the drawing.
void TestChart::a_line_far_out_of_view_is_drawn_where_its_values_put_it()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(QVector<double>, view);
    QFETCH(QVector<QPointF>, in_view);
    auto chart = make_chart(SFlags(), {"a"});
    chart->set_points(QVector<QVector<QPointF>>{points});
    chart->show_range(chart->x_axis(), view.at(0), view.at(1));
    chart->show_range(chart->y_axis(), view.at(2), view.at(3));
    QCOMPARE(range_of(chart->x_axis()), qMakePair(view.at(0), view.at(1)));
    QCOMPARE(range_of(chart->y_axis()), qMakePair(view.at(2), view.at(3)));
    const QRectF plot = chart->chart()->plotArea();
    const auto place = [&](const QPointF &v) {
        return QPointF(plot.left() + (v.x() / 2 - view.at(0) / 2) / (view.at(1) / 2 - view.at(0) / 2) * plot.width(),
                       plot.bottom() - (v.y() / 2 - view.at(2) / 2) / (view.at(3) / 2 - view.at(2) / 2) * plot.height());
    };
    const QImage image = chart->viewport()->grab().toImage();
    const auto red = [&image](const QPoint &at) {
        const QColor c = image.pixelColor(at);
        return c.red() > 150 && c.green() < 120 && c.blue() < 120;
    };
    // Along the part in view (but its ends, under the plot's edges): the
    // line within two pixels of each place.
    QStringList missing;
    const QPointF from = in_view.isEmpty() ? QPointF() : place(in_view.first());
    const QPointF to = in_view.isEmpty() ? QPointF() : place(in_view.last());
    for (int k = 1; k < 20 && !in_view.isEmpty(); ++k) {
        const QPointF at = from + (to - from) * (k / 20.0);
        bool found = false;
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                found = found || red(at.toPoint() + QPoint(dx, dy));
        if (!found)
            missing << QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y());
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not drawn at ") + missing.join(QStringLiteral(", "))));
    // Nowhere else in the plot.
    const auto distance = [&from, &to](const QPointF &p) {
        const QPointF d = to - from;
        const double length = std::hypot(d.x(), d.y());
        const double t = std::clamp(QPointF::dotProduct(p - from, d) / (length * length), 0.0, 1.0);
        return std::hypot(p.x() - from.x() - t * d.x(), p.y() - from.y() - t * d.y());
    };
    const QRect inside = plot.adjusted(3, 3, -3, -3).toRect();
    QStringList stray;
    for (int px = inside.left(); px <= inside.right(); ++px) {
        for (int py = inside.top(); py <= inside.bottom(); ++py) {
            const QPoint at(px, py);
            if (red(at) && (in_view.isEmpty() || distance(at) > 4) && stray.size() < 4)
                stray << QStringLiteral("(%1, %2)").arg(px).arg(py);
        }
    }
    QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("drawn at ") + stray.join(QStringLiteral(", "))));
}

void TestChart::a_flat_line_goes_home_within_its_record_s_limits_data()
{
    // A y record whose range is limited (from, to), and the value of every
    // point of a flat line within it.
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("value");
    QTest::newRow("3 in 0 .. 100") << 0.0 << 100.0 << 3.0;
    QTest::newRow("0 in 0 .. 100") << 0.0 << 100.0 << 0.0;
    QTest::newRow("100 in 0 .. 100") << 0.0 << 100.0 << 100.0;
    QTest::newRow("99 in 0 .. 100") << 0.0 << 100.0 << 99.0;
    QTest::newRow("255 in 0 .. 255") << 0.0 << 255.0 << 255.0;
    QTest::newRow("-100 in -100 .. 0") << -100.0 << 0.0 << -100.0;
    QTest::newRow("0.1 in 0.1 .. 1") << 0.1 << 1.0 << 0.1;
    QTest::newRow("4095 in 0 .. 4095") << 0.0 << 4095.0 << 4095.0;
}

// A right click brings the vertical axis home within the limits of a
// record that limits its range, a flat line as well: a flat line beyond
// 0.5 .. 50 took a tenth of its size either side after the limits were
// applied, so a register reading a constant 255 on a chart limited to
// 0 .. 255 went home to 229.5 .. 280.5.
void TestChart::a_flat_line_goes_home_within_its_record_s_limits()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, value);
    for (const bool live : {false, true}) {
        SFlags flags;
        flags.live_mode = live;
        auto chart = make_chart(flags, {"a"}, axis_cfg(0, 100), axis_cfg(from, to, "%.1f", true));
        if (live) {
            chart->plot_values({QList<double>{value, value, value, value}});
            chart->set_zoomed(true);
        } else {
            chart->set_points(QVector<QVector<QPointF>>{line({value, value, value, value})});
        }
        right_click(*chart);
        const QValueAxis *y = chart->y_axis();
        QVERIFY2(from <= y->min() && y->max() <= to && y->min() <= value && value <= y->max() && y->min() < y->max(),
                 qPrintable(QStringLiteral("%1: %2 .. %3")
                                .arg(live ? QStringLiteral("live") : QStringLiteral("plain"))
                                .arg(y->min(), 0, 'g', 17)
                                .arg(y->max(), 0, 'g', 17)));
    }
}

void TestChart::the_wheel_out_over_a_flat_line_stops_at_the_32_bit_values_data()
{
    // The value of a flat line within the 32-bit values.
    QTest::addColumn<double>("value");
    QTest::newRow("1e9") << 1e9;
    QTest::newRow("1.9e9") << 1.9e9;
    QTest::newRow("2e9") << 2e9;
    QTest::newRow("-2e9") << -2e9;
    QTest::newRow("2147483000") << 2147483000.0;
}

// Values within the 32-bit values (a 32-bit register's readings) keep the
// wheel within them: turned out, it stops at -2147483648 .. 2147483647 and
// says the chart is maximized. A flat line of 2e9 went home to 1.8e9 ..
// 2.2e9, past the 32-bit values, and the wheel then zoomed out without
// bound and never said so.
void TestChart::the_wheel_out_over_a_flat_line_stops_at_the_32_bit_values()
{
    QFETCH(double, value);
    SDialogRecorder dialogs;
    auto chart = make_chart(SFlags(), {"a"});
    chart->set_points(QVector<QVector<QPointF>>{line({value, value, value, value})});
    right_click(*chart);
    chart->set_mouse_inside(true);
    const QValueAxis *y = chart->y_axis();
    for (int i = 0; i < 200 && range_of(y) != qMakePair(-2147483648.0, 2147483647.0); ++i)
        wheel(*chart, -120);
    QVERIFY2(range_of(y) == qMakePair(-2147483648.0, 2147483647.0) && !dialogs.requests.isEmpty(),
             qPrintable(QStringLiteral("%1 .. %2, %3 boxes")
                            .arg(y->min(), 0, 'g', 17)
                            .arg(y->max(), 0, 'g', 17)
                            .arg(dialogs.requests.size())));
}

void TestChart::home_holds_every_value_of_a_span_a_double_holds_data()
{
    // The lowest and the highest value of a line.
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    const double largest = std::numeric_limits<double>::max();
    QTest::newRow("0 .. 1.78e308") << 0.0 << 1.78e308;
    QTest::newRow("-1.78e308 .. 0") << -1.78e308 << 0.0;
    QTest::newRow("1e306 .. the largest double") << 1e306 << largest;
    QTest::newRow("-1e306 .. 1.76e308") << -1e306 << 1.76e308;
    QTest::newRow("1e307 .. the largest double") << 1e307 << largest;
    QTest::newRow("-9e307 .. 8.9e307") << -9e307 << 8.9e307;
    // Spans past 2^1023 that end at or within 2^-40 of the largest double:
    // home ended at 1.7976931348606807e308, the top value above the axis.
    QTest::newRow("3.2494494462565208e307 .. the largest double") << 3.2494494462565208e307 << largest;
    QTest::newRow("8.0362239153728646e306 .. the largest double") << 8.0362239153728646e306 << largest;
    QTest::newRow("7.614479269163631e307 .. 1.7976931348623109e308") << 7.614479269163631e307
                                                                     << 1.7976931348623109e308;
    // Spans no double holds: the axis keeps their middle part.
    QTest::newRow("-1e307 .. 1.7e308") << -1e307 << 1.7e308;
    QTest::newRow("-1.7e308 .. 1e307") << -1.7e308 << 1e307;
    QTest::newRow("-1e308 .. the largest double") << -1e308 << largest;
}

// A right click brings the vertical axis home over every value of the
// lines where a finite axis can hold them all, and over their middle part
// where none can: the room of a twentieth of the span, cut at the largest
// double on one side only or infinite, moved the home range off the
// values (0 .. 1.78e308 went home to -4.45e306 .. 1.753e308, its highest
// points out of view; -1e307 .. 1.7e308 to -8.99e307 .. 8.99e307, the
// middle of the doubles, not of the values).
void TestChart::home_holds_every_value_of_a_span_a_double_holds()
{
    QFETCH(double, low);
    QFETCH(double, high);
    auto chart = make_chart(SFlags(), {"a"});
    chart->set_points(QVector<QVector<QPointF>>{line({low, low / 2 + high / 2, high})});
    right_click(*chart);
    const QValueAxis *y = chart->y_axis();
    const QString range = QStringLiteral("%1 .. %2").arg(y->min(), 0, 'g', 17).arg(y->max(), 0, 'g', 17);
    if (std::isfinite(high - low)) {
        QVERIFY2(y->min() <= low && high <= y->max(), qPrintable(range));
    } else {
        const double middle = low / 2 + high / 2;
        QVERIFY2(std::fabs((y->min() / 2 + y->max() / 2) - middle) <= 0.01 * (high / 2 - low / 2), qPrintable(range));
    }
}

void TestChart::the_read_out_names_no_infinite_value_data()
{
    // The ends of both axes, and where the cursor stands in the view: its
    // corners, beyond the plot.
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QString>("corner");
    QTest::newRow("1e308 .. 1.7e308, top right") << 1e308 << 1.7e308 << "top right";
    QTest::newRow("-1.7e308 .. -1e308, bottom left") << -1.7e308 << -1e308 << "bottom left";
    QTest::newRow("0 .. 1.7e308, top right") << 0.0 << 1.7e308 << "top right";
}

// Wherever the cursor stands over the chart, the read-out names finite
// values: beside a plot whose axes end near the largest doubles it read
// "X = inf, Y = inf" (the value at the cursor taken as the axis's end plus
// its share of the span, past the doubles).
void TestChart::the_read_out_names_no_infinite_value()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QString, corner);
    auto chart = make_chart(SFlags(), {"a"}, axis_cfg(low, high, "%.3e"), axis_cfg(low, high, "%.3e"));
    const QPoint at = corner == QLatin1String("top right") ? QPoint(chart->viewport()->width() - 1, 0)
                                                           : QPoint(0, chart->viewport()->height() - 1);
    QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart->viewport(), &move);
    const QString read_out = chart->toolTip();
    QVERIFY2(!read_out.contains(QLatin1String("inf")) && !read_out.contains(QLatin1String("nan")),
             qPrintable(read_out));
}

void TestChart::the_wheel_out_never_narrows_an_axis_data()
{
    // Where the cursor stands when the wheel turns out over an axis already
    // at its bounds (the 32-bit values): in the plot, or beside it over the
    // labels of the horizontal axis.
    QTest::addColumn<QString>("place");
    QTest::newRow("in the plot") << "plot";
    QTest::newRow("below the plot") << "below";
}

// A turn of the wheel out leaves an axis at least as wide as it was: with
// the vertical axis at the 32-bit values and the cursor below the plot (a
// value under the lowest of them), a turn out raised the lower end and
// narrowed the axis, and each further turn out narrowed it again.
void TestChart::the_wheel_out_never_narrows_an_axis()
{
    QFETCH(QString, place);
    SDialogRecorder dialogs;
    auto chart = make_chart(SFlags(), {"a"});
    chart->set_points(QVector<QVector<QPointF>>{line({0, 50, 100})});
    right_click(*chart);
    chart->set_mouse_inside(true);
    const QValueAxis *y = chart->y_axis();
    for (int i = 0; i < 200 && range_of(y) != qMakePair(-2147483648.0, 2147483647.0); ++i)
        wheel(*chart, -120);
    QCOMPARE(range_of(y), qMakePair(-2147483648.0, 2147483647.0));
    const QRectF plot = chart->chart()->plotArea();
    const QPoint at = place == QLatin1String("plot") ? plot_centre(*chart)
                                                     : QPoint(int(plot.center().x()), int(plot.bottom()) + 12);
    for (int turn = 0; turn < 3; ++turn) {
        wheel(*chart, -120, at);
        QVERIFY2(y->max() - y->min() >= 4294967295.0,
                 qPrintable(QStringLiteral("turn %1: %2 .. %3").arg(turn + 1).arg(y->min(), 0, 'f', 0).arg(y->max(), 0, 'f', 0)));
    }
}

void TestChart::a_drag_past_the_plot_moves_the_axis_its_way_data()
{
    // The first drag (in plot heights) brings the vertical axis to one end
    // of the doubles; the second, longer than the plot is high, moves it back.
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::newRow("to the top, then down past the plot") << 0.8 << -1.3;
    QTest::newRow("to the bottom, then up past the plot") << -0.8 << 1.3;
}

// A drag moves the range the way the mouse went and keeps its span, however
// far the mouse moved between two of its events: with the values at both
// ends of the doubles and the axis at the top of them (1.6e296 .. the
// largest double), a move down longer than the plot's height took the room
// left below as -inf (the lowest double less the axis's low end), and the
// axis went to 1.6179e308 .. 1.798e308, a tenth of its span at the top,
// with "Attempting to set invalid range for value axis: [ nan - ... ]".
void TestChart::a_drag_past_the_plot_moves_the_axis_its_way()
{
    QFETCH(double, first);
    QFETCH(double, second);
    const double largest = std::numeric_limits<double>::max();
    auto chart = make_chart(SFlags(), {"a"});
    chart->set_points(QVector<QVector<QPointF>>{line({largest, -largest, 0})});
    right_click(*chart);
    const QValueAxis *y = chart->y_axis();
    const double height = chart->chart()->plotArea().height();
    const QPoint centre = plot_centre(*chart);
    drag(*chart, centre, QPoint(0, int(first * height)));
    const QPair<double, double> before = range_of(y);
    QVERIFY2(first > 0 ? before.second == largest : before.first == -largest,
             qPrintable(QStringLiteral("%1 .. %2").arg(before.first, 0, 'g', 17).arg(before.second, 0, 'g', 17)));
    drag(*chart, centre, QPoint(0, int(second * height)));
    const QString range = QStringLiteral("%1 .. %2 after %3 .. %4")
                              .arg(y->min(), 0, 'g', 17)
                              .arg(y->max(), 0, 'g', 17)
                              .arg(before.first, 0, 'g', 17)
                              .arg(before.second, 0, 'g', 17);
    QVERIFY2(second < 0 ? y->max() < before.second : y->min() > before.first, qPrintable(range));
    QVERIFY2(y->max() - y->min() == before.second - before.first, qPrintable(range));
}

QTEST_MAIN(TestChart)
#include "test_chart.moc"
