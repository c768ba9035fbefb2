#ifndef QV_WIDGETS_CHART_H
#define QV_WIDGETS_CHART_H

#include "widgets/control_signal.h"

#include <QList>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtCharts/QChartView>

#include <limits>

class QGraphicsLineItem;

namespace QtCharts {
class QAbstractAxis;
class QChart;
class QLineSeries;
class QValueAxis;
}  // namespace QtCharts

// One chart axis as the data-fitting tool and the data pages describe it.
struct SQvChartAxisCfg
{
    // Vertical zoom and the vertical home range stay inside [min, max]
    // (only the vertical axis's record is consulted).
    bool limit_range = false;
    double min = 0;
    double max = 0;
    // printf-style tick label format ("%.1f"); the cursor read-out uses it too.
    QString label_format;
    QString title;
    bool grid_visible = false;
    qint32 minor_ticks = 0;
    bool labels_visible = true;
};

// Statistics helpers over a list of values.
// Largest (want_max) or smallest value of a non-empty list.
double extreme_of(const QVector<double> &values, bool want_max);
// Sum divided by count.
double mean_of(const QVector<double> &values);
// Population variance (divided by n); 0 for an empty list.
double variance_of(const QVector<double> &values);
// Square root of variance_of.
double deviation_of(const QVector<double> &values);
// a and b differ by less than 0.00001.
bool fuzzy_equal(double a, double b);

// The least span of an axis around values from lo to hi that the chart
// draws: a few dozen steps of the doubles at the values' size (1e-14 of
// it), and near 0 the least normal double; the series draw such spans
// shifted and scaled on axes of their own.
double drawable_span(double lo, double hi);
// Values from lo to hi that spread over less than a thousandth of the
// least drawable span: an axis cannot tell them apart (a flat line).
bool is_flat(double lo, double hi);
// The range an axis takes to show the values from lo to hi: finite (ends
// beyond the largest doubles stand at them, or a little short where a tick
// there would round to infinity; a span no double holds keeps its middle
// part), that range itself where the chart can draw it, else
// the least drawable span around the values, or for a flat line a tenth
// of its size to either side (5 gives 4.5 .. 5.5; 0 gives -1 .. 1). Holds
// lo and hi where a finite axis can.
void drawable_range(double lo, double hi, double *min, double *max);
// The most ticks, from 2 up to `ticks`, whose values min + i * (max - min)
// / (ticks - 1) the chart's labels can name: each of them is finite (two
// are on every range drawable_range gives).
int finite_tick_count(double min, double max, int ticks);

// The label format as the read-out may fill it with one double: exactly one
// floating-point conversion (flags, width, precision, at most an 'l'
// modifier), any number of "%%"; anything else gives "%g".
QString checked_label_format(const QString &format);

// Drawing reduction of a line: consecutive points that fall into the same
// pixel column of [x_min, x_max] split into `columns` columns keep only the
// lowest and the highest of them, in their original order; the line drawn
// through them covers the same pixels of that column. Points left or right
// of the range form one column each; points with a NaN coordinate are kept
// as they are.
QVector<QPointF> reduce_points_per_column(const QVector<QPointF> &points, double x_min, double x_max, int columns);

// Drawing reduction of a line shown with point markers: as
// reduce_points_per_column, and within each run of one pixel column of
// [x_min, x_max] (split into `columns`) also the first point of every pixel
// row of [y_min, y_max] (split into `rows`) that the run reaches, and the
// run's first and last point, so that markers cover the same pixels and the
// line keeps its course from column to column. Points outside the y range
// count as one row below and one above it; without rows (rows 0 or an empty
// range) every point of a run is in one row.
QVector<QPointF> reduce_points_per_pixel(const QVector<QPointF> &points, double x_min, double x_max, int columns,
                                         double y_min, double y_max, int rows);

// The program's line chart: one horizontal and one vertical value axis, one
// line series per named series, wheel zoom, panning, a home range worked
// out from the data, a cursor read-out, cross-hair lines and per-series
// statistics.
//
// Series data are replaced in one call per series. Where a series has far
// more points than the plot has pixel columns, the line series holds a
// reduction of the data for drawing (per pixel column, and with point
// markers on per pixel); series_points() and the statistics always use
// every point.
class CQvChart : public QtCharts::QChartView
{
    Q_OBJECT

public:
    CQvChart(QWidget *parent, const QString &name, const QStringList &series_names, bool live_mode, bool horizontal_pan,
             bool ctrl_horizontal_zoom, bool zoom_gated, const SQvChartAxisCfg &x_cfg, const SQvChartAxisCfg &y_cfg,
             bool statistics_enabled, bool wheel_zoom_enabled);
    ~CQvChart() override;

    // Stores the arguments like the constructor and builds axes, chart,
    // series and cross-hair again; the new chart replaces (and deletes) the
    // shown one. Always true.
    bool reinit(const QString &name, const QStringList &series_names, bool live_mode, bool horizontal_pan,
                bool ctrl_horizontal_zoom, bool zoom_gated, const SQvChartAxisCfg &x_cfg, const SQvChartAxisCfg &y_cfg,
                bool statistics_enabled, bool wheel_zoom_enabled);

    void set_title(const QString &name);
    QString title() const;

    QtCharts::QChart *chart() const;
    QtCharts::QValueAxis *x_axis() const;
    QtCharts::QValueAxis *y_axis() const;
    void add_axis(QtCharts::QAbstractAxis *axis, Qt::Alignment alignment);
    QList<QtCharts::QLineSeries *> series_list() const;
    int series_count() const;

    // Apply the record to the axis (fonts, range, label format, title,
    // minor ticks, label visibility; not the grid) and make its range (as
    // drawable_range gives it) the axis's home range.
    void set_x_axis(const SQvChartAxisCfg &cfg);
    void set_y_axis(const SQvChartAxisCfg &cfg);

    void set_series_names(const QStringList &names);
    void set_pen(int index, const QPen &pen);
    void set_pens(const QList<QPen> &pens);
    void set_points_visible(bool visible);

    // List i becomes the points of series i (nothing while paused).
    void set_points(const QList<QList<QPointF>> &point_lists);
    void set_points(const QVector<QVector<QPointF>> &point_lists);
    // Value list i becomes the curve of series i over the x range, the
    // newest (last) value at the largest x position.
    void plot_values(const QList<QList<double>> &value_lists);
    // Replaces points, re-adds the series and sets both axes to span the
    // points.
    void rebuild_points(const QList<QList<QPointF>> &point_lists);

    // Every point last given to series index (also where it is drawn
    // reduced); empty for an index without a series.
    QVector<QPointF> series_points(int index) const;

    QList<double> stat_values() const;
    QList<double> stat_minimums() const;
    QList<double> stat_maximums() const;
    QList<double> stat_averages() const;
    QList<double> stat_deviations() const;

    bool is_zoomed() const;
    void set_zoomed(bool zoomed);
    bool is_paused() const;
    void set_paused(bool paused);
    bool is_signal_enabled() const;
    void set_signal_enabled(bool enabled);
    bool is_statistics_enabled() const;
    void set_statistics_enabled(bool enabled);
    bool is_refresh_enabled() const;
    void set_refresh_enabled(bool enabled);
    bool is_live_mode() const;
    void set_mouse_inside(bool inside);
    // Set while the cursor is over the chart (enter and leave events).
    bool is_mouse_inside() const;
    void set_wheel_zoom_enabled(bool enabled);

    // Every range either axis takes goes through here (records, home, wheel,
    // Ctrl+wheel, drag, and ranges set on the axis from outside): the axis
    // shows drawable_range(lo, hi), with no more ticks than
    // finite_tick_count leaves, and the plot draws its points on the very
    // ends its labels name. The chart takes an end within 1e-12 of the old
    // one as unchanged (and an axis keeps such an end while the plot moves
    // to the new one): such a range goes through one apart from both first.
    void show_range(QtCharts::QValueAxis *axis, double lo, double hi);

    // The chart position where a value is drawn, and the value of a point
    // as a series reports it (QXYSeries::clicked). The series draw on
    // hidden axes of their own that follow the shown ones: in units scaled
    // by a power of two where a span is too small for the chart's own
    // compare (it draws nothing on a span of 1e-12 or less), less an offset
    // near the values where they lie far from 0 for their span. Values far
    // out of view (beyond a box of about a million spans around the axes)
    // are drawn at the box's nearest place, a line to them along the box.
    QPointF position_of(const QPointF &value) const;
    QPointF value_of_drawn(const QPointF &drawn) const;
    // The square of the distance on the screen, in pixels, from chart
    // position at to where value lies in the shown ranges, however far out
    // of view (position_of stops at the drawing box), for picking the point
    // nearest a click; infinite for a value with a NaN. Finite for every
    // finite value: long double holds it.
    long double squared_distance(const QPointF &at, const QPointF &value) const;

    // How the series draw a value on an axis: ldexp(value - offset, scale),
    // for values from low to high; a line beyond them runs along them.
    struct SDrawing
    {
        double offset = 0;
        int scale = 0;
        double low = -std::numeric_limits<double>::max();
        double high = std::numeric_limits<double>::max();
    };

    // Red cross-hair lines follow the cursor while true; false after
    // construction and reinit.
    bool crosshair_enabled = false;

signals:
    void m_value_changed(SQvControlSignal *signal);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void store(const QString &name, const QStringList &series_names, bool live_mode, bool horizontal_pan,
               bool ctrl_horizontal_zoom, bool zoom_gated, const SQvChartAxisCfg &x_cfg, const SQvChartAxisCfg &y_cfg,
               bool statistics_enabled, bool wheel_zoom_enabled);
    void build();
    void create_series();
    void apply_axis_cfg(QtCharts::QValueAxis *axis, const SQvChartAxisCfg &cfg);
    void watch_axes();
    void replace_points(const QVector<QVector<QPointF>> &point_lists);
    void update_extents(const QVector<QVector<QPointF>> &point_lists);
    void update_home_range();
    void compute_statistics(const QVector<QVector<QPointF>> &point_lists);
    void recreate_axes();
    void reset_zoom();
    void emit_zoom(quint32 value);
    QPointF value_at(const QPointF &view_pos) const;
    // Zoom around the value under the view position `at`.
    void zoom_horizontal(const QPointF &at, double factor);
    void zoom_vertical(const QPointF &at, double factor);
    // The ends within which every zoom and pan of axis keeps its range: the
    // doubles; on the vertical axis the 32-bit values (unless its home range
    // lies beyond them) and the limits of a y record that limits its range;
    // widened to the axis's present range where that lies beyond them.
    QPair<double, double> range_bounds(const QtCharts::QValueAxis *axis) const;
    bool y_home_beyond_32_bits() const;
    // Zooms axis by factor around c, the value under the view position
    // `at`, its ends kept within range_bounds, never to a span under the
    // smallest zoom span of its home span nor to one no double holds;
    // returns the ends asked for. c stays under `at` (keep_value_at).
    QPair<double, double> zoom_axis(QtCharts::QValueAxis *axis, double c, const QPointF &at, double factor,
                                    double home_span);
    // The labels of a new range (the chart's, or those its users set when
    // it changes) may move the plot's edges: where c no longer lies under
    // the view position `at` over the plot, the range shifts once to bring
    // it back, within range_bounds.
    void keep_value_at(QtCharts::QValueAxis *axis, double c, const QPointF &at);
    // Moves axis by `share` of its span, its ends kept within range_bounds.
    void pan_axis(QtCharts::QValueAxis *axis, double share);
    // A range the axis took from outside: made drawable where it is not, or
    // taken again where the axis kept an old end.
    void keep_drawable(QtCharts::QValueAxis *axis, double min, double max);
    // Sets the hidden axis the series draw on to the range of the shown
    // axis, in its scale; new scales redraw the series.
    void follow_range(QtCharts::QValueAxis *axis);
    QPointF drawn(const QPointF &value) const;
    void show_read_out(const QPointF &view_pos);
    // Hands series index its data for drawing: every point, or the
    // per-column reduction where that draws the same with far fewer points.
    void draw_series(int index);
    void redraw_reduced();
    void redraw_reduced_rows();
    int pixel_columns() const;
    int pixel_rows() const;

    QtCharts::QChart *m_chart = nullptr;
    QtCharts::QValueAxis *m_x_axis = nullptr;
    QtCharts::QValueAxis *m_y_axis = nullptr;
    // The hidden axes the series draw on, and how they draw.
    QtCharts::QValueAxis *m_x_drawing_axis = nullptr;
    QtCharts::QValueAxis *m_y_drawing_axis = nullptr;
    SDrawing m_x_drawing;
    SDrawing m_y_drawing;
    QList<QtCharts::QLineSeries *> m_series;
    QVector<QVector<QPointF>> m_points;  // every point, per series
    QVector<bool> m_reduced;             // series drawn from a reduction
    QPen m_last_pen;
    QList<QPen> m_pens;
    QStringList m_series_names;
    SQvChartAxisCfg m_x_cfg;
    SQvChartAxisCfg m_y_cfg;
    QString m_name;
    bool m_statistics_enabled = false;
    bool m_live_mode = false;
    bool m_horizontal_pan = false;
    bool m_mouse_inside = false;
    bool m_wheel_zoom_enabled = false;
    bool m_points_visible = false;
    QGraphicsLineItem *m_vertical_line = nullptr;
    QGraphicsLineItem *m_horizontal_line = nullptr;
    qint32 m_last_x = 0;
    qint32 m_last_y = 0;
    bool m_dragging = false;
    bool m_passing = false;  // an axis goes through a range on its way to another
    double m_x_home_min = 0;
    double m_x_home_max = 0;
    double m_y_home_min = 0;
    double m_y_home_max = 0;
    bool m_zoomed = false;
    bool m_refresh_enabled = true;
    bool m_paused = false;
    SQvControlSignal m_signal;
    bool m_signal_enabled = true;
    bool m_ctrl_horizontal_zoom = false;
    bool m_zoom_gated = false;
    QList<double> m_stat_values;
    QList<double> m_stat_minimums;
    QList<double> m_stat_maximums;
    QList<double> m_stat_averages;
    QList<double> m_stat_deviations;
    QList<double> m_extent_minimums;
    QList<double> m_extent_maximums;
    QList<int> m_extent_series;  // series index of each extent entry
};

#endif
