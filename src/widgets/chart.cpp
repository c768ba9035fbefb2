#include "widgets/chart.h"

#include "widgets/dialog_seam.h"

#include <QDebug>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace QtCharts;

namespace {

const char *const k_series_colors[] = {"red", "blue", "green", "black", "purple", "orange", "magenta", "saddlebrown"};
constexpr int k_series_color_count = 8;

const QString k_zoom_text = QStringLiteral("zoom");

// Differences of doubles, their shares of a view's span and squares of
// pixels counted at any such share: long double holds them all where its
// exponent reaches far beyond that of double (x86-64, 64-bit ARM).
using wide = long double;
static_assert(std::numeric_limits<wide>::max_exponent >= 8 * std::numeric_limits<double>::max_exponent,
              "the chart works out far places in a type whose range is far wider than double's");

// Far more points than pixel columns: below this many points per column the
// line series gets every point.
constexpr int k_reduce_points_per_column = 8;

// A zoom keeps the value under the cursor within this part of a pixel, in
// at most this many shifts of the range.
constexpr double k_value_at_slack = 0.25;
constexpr int k_value_at_passes = 4;

QFont title_font()
{
    return QFont(QStringLiteral("Normal"), 9, QFont::DemiBold);
}

QFont labels_font()
{
    return QFont(QStringLiteral("Normal"), 7, QFont::DemiBold);
}

QPen line_pen(const QColor &color, qreal width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QPen series_pen(int index)
{
    return line_pen(QColor(QLatin1String(k_series_colors[index % k_series_color_count])), 2.0);
}

QVector<QVector<QPointF>> to_vectors(const QList<QList<QPointF>> &lists)
{
    QVector<QVector<QPointF>> out;
    out.reserve(lists.size());
    for (const QList<QPointF> &list : lists)
        out.append(list.toVector());
    return out;
}

// Statistics of the y values of a non-empty point list, the same sums as
// extreme_of, mean_of and deviation_of take, without copying the values.
struct SSummary
{
    double minimum;
    double maximum;
    double mean;
    double deviation;
};

SSummary summarize(const QVector<QPointF> &points)
{
    SSummary s{points.first().y(), points.first().y(), 0, 0};
    double sum = 0;
    for (const QPointF &p : points) {
        const double y = p.y();
        if (y < s.minimum)
            s.minimum = y;
        if (y > s.maximum)
            s.maximum = y;
        sum += y;
    }
    s.mean = sum / points.size();
    double squares = 0;
    for (const QPointF &p : points)
        squares += (p.y() - s.mean) * (p.y() - s.mean);
    s.deviation = std::sqrt(squares / points.size());
    return s;
}

// Skips one printf conversion's flags, width, precision and an optional 'l';
// returns the conversion character's index.
int skip_conversion_prefix(const QString &format, int i)
{
    const int n = format.size();
    while (i < n && QStringLiteral("-+ #0'").contains(format.at(i)))
        ++i;
    // Width and precision in ASCII digits: printf reads no others.
    const auto digit = [&format](int at) { return format.at(at) >= QLatin1Char('0') && format.at(at) <= QLatin1Char('9'); };
    while (i < n && digit(i))
        ++i;
    if (i < n && format.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && digit(i))
            ++i;
    }
    if (i < n && format.at(i) == QLatin1Char('l'))
        ++i;
    return i;
}

}  // namespace

double extreme_of(const QVector<double> &values, bool want_max)
{
    double best = values.first();
    for (const double v : values) {
        if (want_max ? v > best : v < best)
            best = v;
    }
    return best;
}

double mean_of(const QVector<double> &values)
{
    double sum = 0;
    for (const double v : values)
        sum += v;
    return sum / values.size();
}

double variance_of(const QVector<double> &values)
{
    if (values.isEmpty())
        return 0;
    const double mean = mean_of(values);
    double sum = 0;
    for (const double v : values)
        sum += (v - mean) * (v - mean);
    return sum / values.size();
}

double deviation_of(const QVector<double> &values)
{
    return std::sqrt(variance_of(values));
}

bool fuzzy_equal(double a, double b)
{
    return std::fabs(a - b) < 0.00001;
}

namespace {

constexpr double k_largest = std::numeric_limits<double>::max();
// The largest span an axis takes, and where its top end stands when its
// top tick would not be finite at the largest double: short of it by more
// than the rounding of a tick's value, min + i * (max - min) / (ticks - 1).
constexpr double k_outermost = k_largest - k_largest / (1ULL << 40);

// A value well apart from v (not within the chart's 1e-12 of it, nor of
// v's distance from 0 when added to 1), below it where the doubles leave
// room, else nearer 0; never above 0 (above_apart mirrors it).
double below_apart(double v)
{
    const double step = std::max(std::fabs(v), 1.0);
    return v - step >= -k_largest ? v - step : v / 2;
}

double above_apart(double v)
{
    return -below_apart(-v);
}

// The chart takes `wanted` for an axis end that stands at `old`: it keeps
// an end within 1e-12 of the old one, compared as given and, for ends at
// 0, each added to 1.
bool takes_end(double old, double wanted)
{
    return old == wanted || (!qFuzzyCompare(old, wanted) && !qFuzzyCompare(1 + old, 1 + wanted));
}

// Sets axis to min .. max so that the plot draws on these very ends: a
// range whose ends the chart would take as unchanged goes through one apart
// from both first.
void set_axis_range(QValueAxis *axis, double min, double max)
{
    if (axis->min() == min && axis->max() == max)
        return;
    if (!takes_end(axis->min(), min) || !takes_end(axis->max(), max))
        axis->setRange(below_apart(min), above_apart(max));
    axis->setRange(min, max);
}

// How a series draws over min .. max: the values themselves where the
// chart's own compare (it counts ends within 1e-12 of their size as one
// and draws nothing on a span of 1e-12 or less) leaves the span room, else
// the values less an offset near them (a double of few digits, so that the
// difference keeps theirs) in units scaled by a power of two to about the
// span. A drawing once taken is kept while it draws the span within a
// millionth to a million units and its ends within a million spans of 0.
constexpr double k_least_units = 1.0 / (1 << 20);
constexpr double k_most_units = 1 << 20;

// The values a series draws where they are lie within a box of about a
// million spans to either side of the axis (within the doubles); a line
// beyond it runs along its edges (drawn_within), out of view but where its
// values put it in view. A box is kept while it reaches a span past either
// end of the axis and spans no more than four million of its spans: so
// the chart's place of every value drawn, (value - min) * pixels / span,
// stays finite, and far from the plot what its edges hold.
constexpr double k_box_spans = 1 << 20;

bool draws_apart(double lo, double hi)
{
    const double units = hi - lo;
    return std::isfinite(units) && units >= k_least_units && std::max(std::fabs(lo), std::fabs(hi)) <= k_most_units * units;
}

bool box_holds(double low, double high, double min, double max)
{
    const double span = max - min;
    return low <= std::max(min - span, -k_largest) && std::min(max + span, k_largest) <= high &&
           high / 2 - low / 2 <= 2 * k_box_spans * span;
}

// The drawing draws min .. max apart and its box within finite units.
bool draws_within(const CQvChart::SDrawing &drawing, double min, double max)
{
    const auto units = [&drawing](double v) { return std::ldexp(v - drawing.offset, drawing.scale); };
    return draws_apart(units(min), units(max)) && std::isfinite(units(drawing.high) - units(drawing.low));
}

CQvChart::SDrawing drawing_of(double min, double max, const CQvChart::SDrawing &kept)
{
    const double span = max - min;
    if (!(span > 0) || !std::isfinite(span))
        return {};
    CQvChart::SDrawing drawing = kept;
    if (!box_holds(kept.low, kept.high, min, max)) {
        drawing.low = std::max(min - k_box_spans * span, -k_largest);
        drawing.high = std::min(max + k_box_spans * span, k_largest);
    }
    drawing.offset = 0;
    drawing.scale = 0;
    if (draws_within(drawing, min, max))
        return drawing;
    if (kept.offset != 0 || kept.scale != 0) {
        drawing.offset = kept.offset;
        drawing.scale = kept.scale;
        if (draws_within(drawing, min, max) &&
            std::ldexp(max - kept.offset, kept.scale) - std::ldexp(min - kept.offset, kept.scale) <= k_most_units)
            return drawing;
    }
    const int exponent = std::ilogb(span);
    drawing.offset = 0;
    drawing.scale = -exponent;
    if (std::max(std::fabs(min), std::fabs(max)) > k_most_units * span) {
        const double centre = min / 2 + max / 2;
        drawing.offset = std::ldexp(std::round(std::ldexp(centre, -exponent)), exponent);
    }
    return drawing;
}

// A point moved to the nearest place of the box (a NaN coordinate stays).
QPointF moved_into(const QPointF &p, const CQvChart::SDrawing &x, const CQvChart::SDrawing &y)
{
    return QPointF(std::min(std::max(p.x(), x.low), x.high), std::min(std::max(p.y(), y.low), y.high));
}

bool outside(const QPointF &p, const CQvChart::SDrawing &x, const CQvChart::SDrawing &y)
{
    return p.x() < x.low || p.x() > x.high || p.y() < y.low || p.y() > y.high;
}

// The places, in their order from p to q, where the segment crosses the
// lines of the box's edges, moved into the box. Worked out in long double,
// whose range holds every difference of doubles and every share of one in
// another (a crossing a million spans of a view of 1e-300 from 0 lies at a
// share near 1e-594 of a segment to 1e300).
void add_crossings(const QPointF &p, const QPointF &q, const CQvChart::SDrawing &x, const CQvChart::SDrawing &y,
                   QVector<QPointF> *out)
{
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(q.x()) || !std::isfinite(q.y()))
        return;
    const auto at = [](wide from, wide to, wide t) { return static_cast<double>(from + t * (to - from)); };
    QPair<wide, QPointF> cuts[4];
    int count = 0;
    const auto cut = [&](bool vertical, double line) {
        const double from = vertical ? p.x() : p.y();
        const double to = vertical ? q.x() : q.y();
        if (!((from < line && to > line) || (from > line && to < line)))
            return;
        const wide t = std::min<wide>(1, std::max<wide>(0, (wide(line) - from) / (wide(to) - from)));
        const QPointF place = vertical ? QPointF(line, at(p.y(), q.y(), t)) : QPointF(at(p.x(), q.x(), t), line);
        int i = count++;
        for (; i > 0 && cuts[i - 1].first > t; --i)
            cuts[i] = cuts[i - 1];
        cuts[i] = {t, place};
    };
    cut(true, x.low);
    cut(true, x.high);
    cut(false, y.low);
    cut(false, y.high);
    for (int i = 0; i < count; ++i)
        out->append(moved_into(cuts[i].second, x, y));
}

// The line through points as drawn within the box of the drawings x and y:
// the line itself inside the box, beyond it the nearest places of the box
// (each point, and each place where a segment crosses a line of the box's
// edges, moved to the box). Between two such places the line drawn is
// what its part between them becomes when every place of it is moved to
// the box: it runs along the box's edges, never through the box.
QVector<QPointF> drawn_within(const QVector<QPointF> &points, const CQvChart::SDrawing &x,
                              const CQvChart::SDrawing &y)
{
    const auto beyond = [&x, &y](const QPointF &p) { return outside(p, x, y); };
    if (std::none_of(points.begin(), points.end(), beyond))
        return points;
    QVector<QPointF> out;
    out.reserve(points.size() + 16);
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &p = points.at(i);
        if (i > 0 && (beyond(p) || beyond(points.at(i - 1))))
            add_crossings(points.at(i - 1), p, x, y, &out);
        out.append(moved_into(p, x, y));
    }
    return out;
}

}  // namespace

double drawable_span(double lo, double hi)
{
    // The series draw on axes of their own, shifted and scaled to the span
    // (drawing_of): a span is drawn down to a few dozen steps of the doubles
    // at the values' size, and to the least normal double near 0.
    constexpr double k_least_span = std::numeric_limits<double>::min();
    constexpr double k_least_part = 1.25e-12;
    return std::max(k_least_span, k_least_part * std::max(std::fabs(lo), std::fabs(hi)));
}

bool is_flat(double lo, double hi)
{
    return hi - lo <= drawable_span(lo, hi) / 1000;
}

void drawable_range(double lo, double hi, double *min, double *max)
{
    if (std::isnan(lo))
        lo = std::isnan(hi) ? 0 : hi;
    if (std::isnan(hi))
        hi = lo;
    if (lo > hi)
        std::swap(lo, hi);
    lo = std::max(lo, -k_largest);
    hi = std::min(hi, k_largest);
    if (!std::isfinite(hi - lo)) {
        const double centre = lo / 2 + hi / 2;
        lo = centre - k_outermost / 2;
        hi = centre + k_outermost / 2;
    }
    *min = lo;
    *max = hi;
    if (hi - lo < drawable_span(lo, hi)) {
        const double centre = lo / 2 + hi / 2;
        const auto widen = [&](double half) {
            *min = std::min(lo, std::max(centre - half, -k_largest));
            *max = std::max(hi, std::min(centre + half, k_largest));
            return *max - *min >= drawable_span(*min, *max);
        };
        if (!widen(is_flat(lo, hi) ? std::fabs(centre) / 10 : drawable_span(lo, hi)))
            widen(1);
    }
    // At the largest double the top tick, min + (max - min), rounds past it
    // where the span rounds up in its last digit (spans beyond 2^1023): the
    // range moves down, span and all, until its ticks are finite.
    if (!std::isfinite(*min + (*max - *min))) {
        *min -= *max - k_outermost;
        *max = k_outermost;
    }
}

int finite_tick_count(double min, double max, int ticks)
{
    // Each tick's value as the axis computes it for its label.
    const auto finite = [min, max](int count) {
        for (int i = 0; i < count; ++i) {
            if (!std::isfinite(min + (i * (max - min) / (count - 1))))
                return false;
        }
        return true;
    };
    while (ticks > 2 && !finite(ticks))
        --ticks;
    return ticks;
}

namespace {

// The format of the cursor read-out on an axis: its label format, with as
// many digits as name a value to a tenth of the step between two of its
// ticks (labels need only tell the ticks apart, so a narrow window's two
// ticks may leave too few to name the value under the cursor).
QString read_out_format(const QString &label_format, const QValueAxis *axis)
{
    static const QRegularExpression precision(QStringLiteral("^([^%]*%[-+ #0]*\\d*)\\.(\\d+)([fFeE])([^%]*)$"));
    const QRegularExpressionMatch match = precision.match(label_format);
    if (!match.hasMatch() || axis == nullptr || axis->tickCount() < 2)
        return label_format;
    const double min = axis->min();
    const double max = axis->max();
    const double tenth = (max - min) / (axis->tickCount() - 1) / 10;
    if (!std::isfinite(tenth) || !(tenth > 0))
        return label_format;
    const bool fixed = match.captured(3).compare(QLatin1String("f"), Qt::CaseInsensitive) == 0;
    // Fixed: decimals down to the tenth; exponent: digits after the first
    // from the largest value's size down to the tenth.
    const double largest = std::max(std::fabs(min), std::fabs(max));
    const double wanted = fixed ? -std::floor(std::log10(tenth))
                                : std::floor(std::log10(largest)) - std::floor(std::log10(tenth));
    const int digits = std::max(match.captured(2).toInt(), int(std::min(fixed ? 1074.0 : 17.0, std::max(0.0, wanted))));
    return match.captured(1) + QLatin1Char('.') + QString::number(digits) + match.captured(3) + match.captured(4);
}

}  // namespace

QString checked_label_format(const QString &format)
{
    static const QString fallback = QStringLiteral("%g");
    int conversions = 0;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        if (format.at(i) != QLatin1Char('%'))
            continue;
        if (i + 1 < n && format.at(i + 1) == QLatin1Char('%')) {
            ++i;
            continue;
        }
        i = skip_conversion_prefix(format, i + 1);
        if (i >= n || !QStringLiteral("eEfFgGaA").contains(format.at(i)))
            return fallback;
        ++conversions;
    }
    return conversions == 1 ? format : fallback;
}

namespace {

// The pixel cell of a value on an axis split into `cells` from `low` to
// `high` (scale = cells / (high - low)): -1 below the range, `cells` above.
qint64 pixel_cell(double v, double low, double high, double scale, int cells)
{
    if (v < low)
        return -1;
    if (v > high)
        return cells;
    return std::min<qint64>(static_cast<qint64>((v - low) * scale), cells - 1);
}

}  // namespace

QVector<QPointF> reduce_points_per_column(const QVector<QPointF> &points, double x_min, double x_max, int columns)
{
    if (columns <= 0 || !(x_max > x_min))
        return points;
    const double scale = columns / (x_max - x_min);
    auto column_of = [&](double x) { return pixel_cell(x, x_min, x_max, scale, columns); };

    QVector<QPointF> out;
    out.reserve(std::min(points.size(), 2 * (columns + 2) + 16));
    bool open = false;  // a run of points in one column is open
    int low = 0;
    int high = 0;
    double low_y = 0;
    double high_y = 0;
    qint64 column = 0;
    auto flush = [&]() {
        if (!open)
            return;
        out.append(points.at(std::min(low, high)));
        if (low != high)
            out.append(points.at(std::max(low, high)));
        open = false;
    };

    for (int i = 0; i < points.size(); ++i) {
        const QPointF &p = points.at(i);
        if (std::isnan(p.x()) || std::isnan(p.y())) {
            flush();
            out.append(p);
            continue;
        }
        const qint64 c = column_of(p.x());
        if (!open || c != column) {
            flush();
            open = true;
            low = high = i;
            low_y = high_y = p.y();
            column = c;
            continue;
        }
        if (p.y() < low_y) {
            low = i;
            low_y = p.y();
        }
        if (p.y() > high_y) {
            high = i;
            high_y = p.y();
        }
    }
    flush();
    return out;
}

QVector<QPointF> reduce_points_per_pixel(const QVector<QPointF> &points, double x_min, double x_max, int columns,
                                         double y_min, double y_max, int rows)
{
    if (columns <= 0 || !(x_max > x_min))
        return points;
    const bool by_rows = rows > 0 && y_max > y_min;
    const double x_scale = columns / (x_max - x_min);
    const double y_scale = by_rows ? rows / (y_max - y_min) : 0;
    auto column_of = [&](double x) { return pixel_cell(x, x_min, x_max, x_scale, columns); };
    // Rows -1 and `rows` hold what lies below and above the range; without
    // rows every point is in row -1.
    auto row_of = [&](double y) -> int {
        return by_rows ? static_cast<int>(pixel_cell(y, y_min, y_max, y_scale, rows)) : -1;
    };

    QVector<QPointF> out;
    // The run that saw a row last, per row (offset by one for row -1).
    std::vector<int> row_seen_in(static_cast<size_t>(by_rows ? rows + 2 : 1), -1);
    std::vector<int> kept;
    int run = 0;
    int start = 0;
    int low = 0;
    int high = 0;
    qint64 column = 0;
    bool open = false;
    auto flush = [&](int end) {
        if (!open)
            return;
        kept.push_back(start);
        kept.push_back(end - 1);
        kept.push_back(low);
        kept.push_back(high);
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        for (const int i : kept)
            out.append(points.at(i));
        kept.clear();
        open = false;
        ++run;
    };

    for (int i = 0; i < points.size(); ++i) {
        const QPointF &p = points.at(i);
        if (std::isnan(p.x()) || std::isnan(p.y())) {
            flush(i);
            out.append(p);
            continue;
        }
        const qint64 c = column_of(p.x());
        if (!open || c != column) {
            flush(i);
            open = true;
            start = low = high = i;
            column = c;
        } else {
            if (p.y() < points.at(low).y())
                low = i;
            if (p.y() > points.at(high).y())
                high = i;
        }
        int &seen = row_seen_in[static_cast<size_t>(row_of(p.y()) + 1)];
        if (seen != run) {
            seen = run;
            if (i != start)
                kept.push_back(i);
        }
    }
    flush(points.size());
    return out;
}

CQvChart::CQvChart(QWidget *parent, const QString &name, const QStringList &series_names, bool live_mode,
                   bool horizontal_pan, bool ctrl_horizontal_zoom, bool zoom_gated, const SQvChartAxisCfg &x_cfg,
                   const SQvChartAxisCfg &y_cfg, bool statistics_enabled, bool wheel_zoom_enabled)
    : QChartView(parent)
{
    // The base view starts with a chart of its own; ours replaces it.
    QChart *initial = QChartView::chart();
    store(name, series_names, live_mode, horizontal_pan, ctrl_horizontal_zoom, zoom_gated, x_cfg, y_cfg,
          statistics_enabled, wheel_zoom_enabled);
    build();
    delete initial;
}

CQvChart::~CQvChart()
{
    delete m_vertical_line;
    delete m_horizontal_line;
}

bool CQvChart::reinit(const QString &name, const QStringList &series_names, bool live_mode, bool horizontal_pan,
                      bool ctrl_horizontal_zoom, bool zoom_gated, const SQvChartAxisCfg &x_cfg,
                      const SQvChartAxisCfg &y_cfg, bool statistics_enabled, bool wheel_zoom_enabled)
{
    QChart *old_chart = m_chart;
    delete m_vertical_line;
    delete m_horizontal_line;
    m_vertical_line = nullptr;
    m_horizontal_line = nullptr;
    store(name, series_names, live_mode, horizontal_pan, ctrl_horizontal_zoom, zoom_gated, x_cfg, y_cfg,
          statistics_enabled, wheel_zoom_enabled);
    build();
    delete old_chart;
    return true;
}

void CQvChart::store(const QString &name, const QStringList &series_names, bool live_mode, bool horizontal_pan,
                     bool ctrl_horizontal_zoom, bool zoom_gated, const SQvChartAxisCfg &x_cfg,
                     const SQvChartAxisCfg &y_cfg, bool statistics_enabled, bool wheel_zoom_enabled)
{
    m_name = name;
    m_series_names = series_names;
    m_live_mode = live_mode;
    m_horizontal_pan = horizontal_pan;
    m_ctrl_horizontal_zoom = ctrl_horizontal_zoom;
    m_zoom_gated = zoom_gated;
    m_x_cfg = x_cfg;
    m_y_cfg = y_cfg;
    m_statistics_enabled = statistics_enabled;
    m_wheel_zoom_enabled = wheel_zoom_enabled;

    m_x_home_min = m_x_home_max = m_y_home_min = m_y_home_max = 0;
    m_dragging = false;
    m_passing = false;
    m_zoomed = false;
    m_paused = false;
    m_mouse_inside = false;
    crosshair_enabled = false;
    m_refresh_enabled = true;
    m_signal_enabled = true;
    m_series.clear();
    m_points.clear();
    m_reduced.clear();
}

void CQvChart::build()
{
    m_x_drawing = SDrawing();
    m_y_drawing = SDrawing();
    m_x_drawing_axis = new QValueAxis;
    m_y_drawing_axis = new QValueAxis;
    m_x_axis = new QValueAxis;
    apply_axis_cfg(m_x_axis, m_x_cfg);
    m_x_home_min = m_x_axis->min();
    m_x_home_max = m_x_axis->max();
    m_y_axis = new QValueAxis;
    apply_axis_cfg(m_y_axis, m_y_cfg);
    m_y_home_min = m_y_axis->min();
    m_y_home_max = m_y_axis->max();

    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->addAxis(m_x_axis, Qt::AlignBottom);
    m_chart->addAxis(m_y_axis, Qt::AlignLeft);
    for (QValueAxis *drawing : {m_x_drawing_axis, m_y_drawing_axis}) {
        m_chart->addAxis(drawing, drawing == m_x_drawing_axis ? Qt::AlignBottom : Qt::AlignLeft);
        drawing->setVisible(false);
    }
    set_title(m_name);
    m_x_axis->setGridLineVisible(m_x_cfg.grid_visible);
    m_y_axis->setGridLineVisible(m_y_cfg.grid_visible);
    m_chart->setContentsMargins(0, 0, 0, 0);
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    m_chart->setBackgroundRoundness(0);
    setBackgroundBrush(QBrush(Qt::transparent, Qt::SolidPattern));

    create_series();

    const QPen cross_pen = line_pen(QColor(QStringLiteral("red")), 1.0);
    m_vertical_line = new QGraphicsLineItem;
    m_vertical_line->setPen(cross_pen);
    m_horizontal_line = new QGraphicsLineItem;
    m_horizontal_line->setPen(cross_pen);
    scene()->addItem(m_vertical_line);
    scene()->addItem(m_horizontal_line);

    setChart(m_chart);
    connect(m_chart, &QChart::plotAreaChanged, this, &CQvChart::redraw_reduced);
    watch_axes();
    setAttribute(Qt::WA_MouseTracking, false);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(200);
    setRenderHint(QPainter::Antialiasing);
    setStyleSheet(QStringLiteral("CQvChart {background-color: transparent;}"));
}

void CQvChart::create_series()
{
    for (int i = 0; i < m_series_names.size(); ++i) {
        auto *series = new QLineSeries;
        series->setName(m_series_names.at(i));
        series->setPen(series_pen(i));
        series->setPointsVisible(m_points_visible);
        m_series.append(series);
        m_chart->addSeries(series);
        series->attachAxis(m_x_drawing_axis);
        series->attachAxis(m_y_drawing_axis);
    }
    m_points = QVector<QVector<QPointF>>(m_series.size());
    m_reduced = QVector<bool>(m_series.size(), false);
}

void CQvChart::apply_axis_cfg(QValueAxis *axis, const SQvChartAxisCfg &cfg)
{
    axis->setTitleFont(title_font());
    axis->setLabelsFont(labels_font());
    show_range(axis, cfg.min, cfg.max);
    axis->setLabelFormat(cfg.label_format);
    axis->setTitleText(cfg.title);
    axis->setMinorTickCount(cfg.minor_ticks);
    axis->setLabelsVisible(cfg.labels_visible);
}

void CQvChart::watch_axes()
{
    for (QValueAxis *axis : {m_x_axis, m_y_axis}) {
        if (axis)
            connect(axis, &QValueAxis::rangeChanged, this,
                    [this, axis](qreal min, qreal max) { keep_drawable(axis, min, max); });
    }
    if (m_x_axis)
        connect(m_x_axis, &QValueAxis::rangeChanged, this, &CQvChart::redraw_reduced, Qt::UniqueConnection);
    // With point markers the drawing keeps a point per pixel row as well.
    if (m_y_axis)
        connect(m_y_axis, &QValueAxis::rangeChanged, this, &CQvChart::redraw_reduced_rows, Qt::UniqueConnection);
}

void CQvChart::set_title(const QString &name)
{
    m_name = name;
    if (!m_chart)
        return;
    m_chart->setTitleFont(title_font());
    m_chart->setTitle(name);
}

QString CQvChart::title() const
{
    return m_name;
}

QChart *CQvChart::chart() const
{
    return m_chart;
}

QValueAxis *CQvChart::x_axis() const
{
    return m_x_axis;
}

QValueAxis *CQvChart::y_axis() const
{
    return m_y_axis;
}

void CQvChart::add_axis(QAbstractAxis *axis, Qt::Alignment alignment)
{
    m_chart->addAxis(axis, alignment);
}

QList<QLineSeries *> CQvChart::series_list() const
{
    return m_series;
}

int CQvChart::series_count() const
{
    return m_series_names.size();
}

void CQvChart::set_x_axis(const SQvChartAxisCfg &cfg)
{
    if (!m_x_axis)
        return;
    apply_axis_cfg(m_x_axis, cfg);
    m_x_home_min = m_x_axis->min();
    m_x_home_max = m_x_axis->max();
}

void CQvChart::set_y_axis(const SQvChartAxisCfg &cfg)
{
    if (!m_y_axis)
        return;
    apply_axis_cfg(m_y_axis, cfg);
    m_y_home_min = m_y_axis->min();
    m_y_home_max = m_y_axis->max();
}

void CQvChart::set_series_names(const QStringList &names)
{
    m_series_names = names;
    for (QLineSeries *series : qAsConst(m_series)) {
        m_chart->removeSeries(series);
        delete series;
    }
    m_series.clear();
    create_series();
}

void CQvChart::set_pen(int index, const QPen &pen)
{
    m_last_pen = pen;
    if (index < 0 || index >= series_count() || index >= m_series.size()) {
        qDebug() << "input para index out of bounds";
        return;
    }
    m_series.at(index)->setPen(pen);
}

void CQvChart::set_pens(const QList<QPen> &pens)
{
    m_pens = pens;
    if (pens.size() != m_series.size()) {
        qDebug() << "input para pen_lst count should equal series_list count";
        return;
    }
    for (int i = 0; i < pens.size(); ++i)
        m_series.at(i)->setPen(pens.at(i));
}

void CQvChart::set_points_visible(bool visible)
{
    m_points_visible = visible;
    for (QLineSeries *series : qAsConst(m_series))
        series->setPointsVisible(visible);
    // Markers change what a reduced drawing must keep.
    redraw_reduced();
}

void CQvChart::set_points(const QList<QList<QPointF>> &point_lists)
{
    if (m_paused)
        return;
    set_points(to_vectors(point_lists));
}

void CQvChart::set_points(const QVector<QVector<QPointF>> &point_lists)
{
    if (m_paused)
        return;
    const QVector<QVector<QPointF>> lists = point_lists.mid(0, m_series.size());
    replace_points(lists);
    update_extents(lists);
    if (m_statistics_enabled)
        compute_statistics(lists);
}

void CQvChart::plot_values(const QList<QList<double>> &value_lists)
{
    if (m_paused)
        return;
    // Whole x positions from the record's minimum (truncated toward zero)
    // while below its maximum; the largest position takes the newest value.
    const double start = std::trunc(m_x_cfg.min);
    double positions = 0;
    if (std::isfinite(start) && std::isfinite(m_x_cfg.max) && m_x_cfg.max > start)
        positions = std::ceil(m_x_cfg.max - start);
    const double largest = start + positions - 1;

    QVector<QVector<QPointF>> lists;
    const int count = std::min<int>(value_lists.size(), m_series.size());
    lists.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QList<double> &values = value_lists.at(i);
        const int n = values.size();
        const int drawn = static_cast<int>(std::min<double>(n, positions));
        QVector<QPointF> points;
        points.reserve(drawn);
        for (int j = 0; j < drawn; ++j)
            points.append(QPointF(largest - j, values.at(n - 1 - j)));
        lists.append(points);
    }
    replace_points(lists);
    update_extents(lists);
    if (m_statistics_enabled)
        compute_statistics(lists);
}

void CQvChart::rebuild_points(const QList<QList<QPointF>> &point_lists)
{
    if (m_zoomed || !m_refresh_enabled || m_paused)
        return;
    const QVector<QVector<QPointF>> lists = to_vectors(point_lists).mid(0, m_series.size());
    replace_points(lists);
    for (int i = 0; i < lists.size(); ++i) {
        m_chart->removeSeries(m_series.at(i));
        m_chart->addSeries(m_series.at(i));
    }
    recreate_axes();
    if (m_statistics_enabled)
        compute_statistics(lists);
}

QVector<QPointF> CQvChart::series_points(int index) const
{
    return index >= 0 && index < m_points.size() ? m_points.at(index) : QVector<QPointF>();
}

void CQvChart::replace_points(const QVector<QVector<QPointF>> &point_lists)
{
    for (int i = 0; i < point_lists.size() && i < m_series.size(); ++i) {
        m_points[i] = point_lists.at(i);
        draw_series(i);
    }
}

int CQvChart::pixel_columns() const
{
    if (!m_chart)
        return 0;
    const double width = m_chart->plotArea().width() * devicePixelRatioF();
    return width >= 1 ? static_cast<int>(std::ceil(width)) : 0;
}

int CQvChart::pixel_rows() const
{
    if (!m_chart)
        return 0;
    const double height = m_chart->plotArea().height() * devicePixelRatioF();
    return height >= 1 ? static_cast<int>(std::ceil(height)) : 0;
}

void CQvChart::draw_series(int index)
{
    const QVector<QPointF> &points = m_points.at(index);
    const int columns = pixel_columns();
    const bool reduce = m_x_axis && columns > 0 && points.size() > k_reduce_points_per_column * columns;
    QVector<QPointF> shown;
    if (!reduce)
        shown = points;
    else if (!m_points_visible)
        shown = reduce_points_per_column(points, m_x_axis->min(), m_x_axis->max(), columns);
    else if (m_y_axis)
        shown = reduce_points_per_pixel(points, m_x_axis->min(), m_x_axis->max(), columns, m_y_axis->min(),
                                        m_y_axis->max(), pixel_rows());
    else
        shown = reduce_points_per_pixel(points, m_x_axis->min(), m_x_axis->max(), columns, 0, 0, 0);
    shown = drawn_within(shown, m_x_drawing, m_y_drawing);
    if (m_x_drawing.scale != 0 || m_y_drawing.scale != 0 || m_x_drawing.offset != 0 || m_y_drawing.offset != 0) {
        for (QPointF &point : shown)
            point = drawn(point);
    }
    m_series.at(index)->replace(shown);
    m_reduced[index] = reduce;
}

void CQvChart::redraw_reduced_rows()
{
    if (m_points_visible)
        redraw_reduced();
}

void CQvChart::redraw_reduced()
{
    // Columns or the visible x range changed: only series that are or may
    // become reduced need new drawing data (not for a range an axis only
    // passes through).
    if (m_passing)
        return;
    const int columns = pixel_columns();
    for (int i = 0; i < m_series.size(); ++i) {
        if (m_reduced.at(i) || (columns > 0 && m_points.at(i).size() > k_reduce_points_per_column * columns))
            draw_series(i);
    }
}

void CQvChart::update_extents(const QVector<QVector<QPointF>> &point_lists)
{
    m_extent_minimums.clear();
    m_extent_maximums.clear();
    m_extent_series.clear();
    for (int i = 0; i < point_lists.size() && i < m_series.size(); ++i) {
        const QVector<QPointF> &points = point_lists.at(i);
        if (points.isEmpty())
            continue;
        double lo = points.first().y();
        double hi = lo;
        for (const QPointF &p : points) {
            if (p.y() < lo)
                lo = p.y();
            if (p.y() > hi)
                hi = p.y();
        }
        m_extent_minimums.append(lo);
        m_extent_maximums.append(hi);
        m_extent_series.append(i);
    }
    update_home_range();
}

void CQvChart::update_home_range()
{
    bool any = false;
    double lo = 0;
    double hi = 0;
    for (int k = 0; k < m_extent_series.size(); ++k) {
        const int index = m_extent_series.at(k);
        if (index >= m_series.size() || !m_series.at(index)->isVisible())
            continue;
        if (!any || m_extent_minimums.at(k) < lo)
            lo = m_extent_minimums.at(k);
        if (!any || m_extent_maximums.at(k) > hi)
            hi = m_extent_maximums.at(k);
        any = true;
    }
    if (!any)
        return;
    // Only a flat line gets room around it; values however close together
    // keep an axis of their own size. That room is 5 either side of 0 or of
    // values within ten times of it (0.5 .. 50); smaller or larger values
    // would vanish in it or it in them, and take a tenth of their size
    // either side, as drawable_range gives a flat line an axis is set to.
    // The room comes before the record's limits, which it stays within, and
    // values within the 32-bit values keep it within them as well: the wheel
    // stops there for them (range_bounds).
    double pad = 0;
    if (is_flat(lo, hi)) {
        constexpr double k_flat_pad = 5.0;
        const double size = std::max(std::fabs(lo), std::fabs(hi));
        pad = size == 0 || (size >= k_flat_pad / 10 && size <= k_flat_pad * 10) ? k_flat_pad : size / 10;
    }
    // The margin is cut to the room a finite axis leaves beside the values
    // (worked out in halves, which do not overflow), and to the room left
    // above the highest value and below the lowest, so that the home range
    // holds them all; a span no double holds gets none, and its axis keeps
    // the middle of the values, as any range set to them does.
    const double span = hi - lo;
    double margin = 0;
    if (std::isfinite(span)) {
        margin = span > 100 ? std::trunc(span * 0.05) : span * 0.05;
        const double room = std::min({k_outermost / 2 - (hi / 2 - lo / 2), k_outermost - hi, lo + k_outermost});
        margin = std::max(0.0, std::min(margin, room));
    }
    double home_min = lo - margin - pad;
    double home_max = hi + margin + pad;
    constexpr double k_lowest_32 = std::numeric_limits<qint32>::min();
    constexpr double k_highest_32 = std::numeric_limits<qint32>::max();
    if (lo >= k_lowest_32 && hi <= k_highest_32) {
        home_min = std::min(lo - margin, std::max(home_min, k_lowest_32));
        home_max = std::max(hi + margin, std::min(home_max, k_highest_32));
    }
    if (m_y_cfg.limit_range) {
        if (home_min < m_y_cfg.min)
            home_min = m_y_cfg.min;
        if (home_max > m_y_cfg.max)
            home_max = m_y_cfg.max;
    }
    drawable_range(home_min, home_max, &m_y_home_min, &m_y_home_max);
    // The horizontal home range stays the one of the record or of the last
    // set_x_axis (the callers set it from their data), so that a reset also
    // undoes a horizontal zoom.
}

void CQvChart::compute_statistics(const QVector<QVector<QPointF>> &point_lists)
{
    m_stat_values.clear();
    m_stat_minimums.clear();
    m_stat_maximums.clear();
    m_stat_averages.clear();
    m_stat_deviations.clear();
    for (int i = 0; i < point_lists.size() && i < m_series.size(); ++i) {
        const QVector<QPointF> &points = point_lists.at(i);
        if (points.isEmpty())
            continue;
        const SSummary s = summarize(points);
        m_stat_values.append(points.first().y());
        m_stat_minimums.append(s.minimum);
        m_stat_maximums.append(s.maximum);
        m_stat_averages.append(s.mean);
        m_stat_deviations.append(s.deviation);
    }
}

void CQvChart::recreate_axes()
{
    // Re-added series draw on the hidden axes again; the shown axes span
    // their points.
    bool any = false;
    QRectF extent;
    for (int i = 0; i < m_series.size(); ++i) {
        QLineSeries *series = m_series.at(i);
        if (!series->attachedAxes().contains(m_x_drawing_axis))
            series->attachAxis(m_x_drawing_axis);
        if (!series->attachedAxes().contains(m_y_drawing_axis))
            series->attachAxis(m_y_drawing_axis);
        for (const QPointF &p : m_points.at(i)) {
            if (!any)
                extent = QRectF(p, p);
            extent.setLeft(std::min(extent.left(), p.x()));
            extent.setRight(std::max(extent.right(), p.x()));
            extent.setTop(std::min(extent.top(), p.y()));
            extent.setBottom(std::max(extent.bottom(), p.y()));
            any = true;
        }
    }
    if (any) {
        show_range(m_x_axis, extent.left(), extent.right());
        show_range(m_y_axis, extent.top(), extent.bottom());
    }
    redraw_reduced();
}

QList<double> CQvChart::stat_values() const
{
    return m_stat_values;
}

QList<double> CQvChart::stat_minimums() const
{
    return m_stat_minimums;
}

QList<double> CQvChart::stat_maximums() const
{
    return m_stat_maximums;
}

QList<double> CQvChart::stat_averages() const
{
    return m_stat_averages;
}

QList<double> CQvChart::stat_deviations() const
{
    return m_stat_deviations;
}

bool CQvChart::is_zoomed() const
{
    return m_zoomed;
}

void CQvChart::set_zoomed(bool zoomed)
{
    m_zoomed = zoomed;
}

bool CQvChart::is_paused() const
{
    return m_paused;
}

void CQvChart::set_paused(bool paused)
{
    m_paused = paused;
}

bool CQvChart::is_signal_enabled() const
{
    return m_signal_enabled;
}

void CQvChart::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

bool CQvChart::is_statistics_enabled() const
{
    return m_statistics_enabled;
}

void CQvChart::set_statistics_enabled(bool enabled)
{
    m_statistics_enabled = enabled;
}

bool CQvChart::is_refresh_enabled() const
{
    return m_refresh_enabled;
}

void CQvChart::set_refresh_enabled(bool enabled)
{
    m_refresh_enabled = enabled;
}

bool CQvChart::is_live_mode() const
{
    return m_live_mode;
}

bool CQvChart::is_mouse_inside() const
{
    return m_mouse_inside;
}

void CQvChart::set_mouse_inside(bool inside)
{
    m_mouse_inside = inside;
}

void CQvChart::set_wheel_zoom_enabled(bool enabled)
{
    m_wheel_zoom_enabled = enabled;
}

void CQvChart::emit_zoom(quint32 value)
{
    m_signal.value = value;
    m_signal.text = k_zoom_text;
    if (m_signal_enabled)
        emit m_value_changed(&m_signal);
}

QPointF CQvChart::value_at(const QPointF &view_pos) const
{
    // Linear value axes: the plot area spans the axis ranges.
    const QRectF plot = m_chart->plotArea();
    const QPointF pos = m_chart->mapFromScene(mapToScene(view_pos.toPoint()));
    // Beyond the plot, past the doubles, a value stands at the largest one.
    double x = m_x_axis->min();
    double y = m_y_axis->max();
    if (plot.width() > 0)
        x += (pos.x() - plot.left()) / plot.width() * (m_x_axis->max() - m_x_axis->min());
    if (plot.height() > 0)
        y -= (pos.y() - plot.top()) / plot.height() * (m_y_axis->max() - m_y_axis->min());
    return QPointF(std::clamp(x, -k_largest, k_largest), std::clamp(y, -k_largest, k_largest));
}

void CQvChart::show_range(QValueAxis *axis, double lo, double hi)
{
    double min = 0;
    double max = 0;
    drawable_range(lo, hi, &min, &max);
    m_passing = true;
    set_axis_range(axis, min, max);
    m_passing = false;
    const int ticks = finite_tick_count(min, max, axis->tickCount());
    if (ticks != axis->tickCount())
        axis->setTickCount(ticks);
    follow_range(axis);
    // What follows the range (the drawing of reduced series, the callers'
    // labels) sees it once it is taken.
    emit axis->rangeChanged(min, max);
}

void CQvChart::keep_drawable(QValueAxis *axis, double min, double max)
{
    if (m_passing)
        return;
    double lo = 0;
    double hi = 0;
    drawable_range(min, max, &lo, &hi);
    if (lo != axis->min() || hi != axis->max() || finite_tick_count(lo, hi, axis->tickCount()) != axis->tickCount())
        show_range(axis, lo, hi);
    else
        follow_range(axis);
}

void CQvChart::follow_range(QValueAxis *axis)
{
    const bool horizontal = axis == m_x_axis;
    if (!horizontal && axis != m_y_axis)
        return;
    QValueAxis *drawing = horizontal ? m_x_drawing_axis : m_y_drawing_axis;
    SDrawing &current = horizontal ? m_x_drawing : m_y_drawing;
    const SDrawing wanted = drawing_of(axis->min(), axis->max(), current);
    set_axis_range(drawing, std::ldexp(axis->min() - wanted.offset, wanted.scale),
                   std::ldexp(axis->max() - wanted.offset, wanted.scale));
    if (wanted.offset == current.offset && wanted.scale == current.scale && wanted.low == current.low &&
        wanted.high == current.high)
        return;
    current = wanted;
    for (int i = 0; i < m_series.size(); ++i)
        draw_series(i);
}

QPointF CQvChart::drawn(const QPointF &value) const
{
    const QPointF within = moved_into(value, m_x_drawing, m_y_drawing);
    return QPointF(std::ldexp(within.x() - m_x_drawing.offset, m_x_drawing.scale),
                   std::ldexp(within.y() - m_y_drawing.offset, m_y_drawing.scale));
}

QPointF CQvChart::value_of_drawn(const QPointF &drawn) const
{
    return QPointF(std::ldexp(drawn.x(), -m_x_drawing.scale) + m_x_drawing.offset,
                   std::ldexp(drawn.y(), -m_y_drawing.scale) + m_y_drawing.offset);
}

QPointF CQvChart::position_of(const QPointF &value) const
{
    if (!m_chart || m_series.isEmpty())
        return QPointF();
    return m_chart->mapToPosition(drawn(value), m_series.first());
}

long double CQvChart::squared_distance(const QPointF &at, const QPointF &value) const
{
    if (!m_chart || !m_x_axis || !m_y_axis || std::isnan(value.x()) || std::isnan(value.y()))
        return std::numeric_limits<wide>::infinity();
    const QRectF plot = m_chart->plotArea();
    const wide x_span = wide(m_x_axis->max()) - m_x_axis->min();
    const wide y_span = wide(m_y_axis->max()) - m_y_axis->min();
    const wide dx = plot.left() + (value.x() - wide(m_x_axis->min())) * plot.width() / x_span - at.x();
    const wide dy = plot.bottom() - (value.y() - wide(m_y_axis->min())) * plot.height() / y_span - at.y();
    return dx * dx + dy * dy;
}

QPair<double, double> CQvChart::range_bounds(const QValueAxis *axis) const
{
    double lowest = -k_largest;
    double highest = k_largest;
    if (axis == m_y_axis) {
        // The 32-bit values, unless the values shown lie beyond them: then
        // no 32-bit limit could hold them.
        if (!y_home_beyond_32_bits()) {
            lowest = std::numeric_limits<qint32>::min();
            highest = std::numeric_limits<qint32>::max();
        }
        if (m_y_cfg.limit_range) {
            lowest = std::max(lowest, m_y_cfg.min);
            highest = std::min(highest, m_y_cfg.max);
        }
    }
    // A range beyond them (set from outside, or shown while the home range
    // moved) goes no further beyond them, and may come back.
    return {std::min(lowest, axis->min()), std::max(highest, axis->max())};
}

bool CQvChart::y_home_beyond_32_bits() const
{
    return m_y_home_min < std::numeric_limits<qint32>::min() || m_y_home_max > std::numeric_limits<qint32>::max();
}

QPair<double, double> CQvChart::zoom_axis(QValueAxis *axis, double c, const QPointF &at, double factor,
                                          double home_span)
{
    // The ends stay on either side of the value under the cursor: beside
    // the plot, the axis's nearer end stands for it (an end beyond it would
    // move towards it on a zoom out).
    c = std::clamp(c, axis->min(), axis->max());
    const QPair<double, double> bounds = range_bounds(axis);
    const double lo = std::max(c - (c - axis->min()) * factor, bounds.first);
    const double hi = std::min(c + (axis->max() - c) * factor, bounds.second);
    // The smallest span a zoom in reaches: 0.00001, or for values closer
    // together than that the same part of their own span; never so small
    // that the axis could no longer be drawn. A zoom out stops short of a
    // span no double holds (values near the largest doubles).
    const double smallest = std::max(std::min(0.00001, home_span * 0.00001), drawable_span(lo, hi));
    if (hi - lo > smallest && std::isfinite(hi - lo)) {
        show_range(axis, lo, hi);
        keep_value_at(axis, c, at);
    }
    return {lo, hi};
}

void CQvChart::keep_value_at(QValueAxis *axis, double c, const QPointF &at)
{
    const bool horizontal = axis == m_x_axis;
    // A shifted range has labels of its own again, which may move the
    // edges once more, by less each time.
    for (int pass = 0; pass < k_value_at_passes; ++pass) {
        // The plot as the range's labels leave it.
        if (QGraphicsLayout *layout = m_chart->layout())
            layout->activate();
        const QRectF plot = m_chart->plotArea();
        const QPointF pos = m_chart->mapFromScene(mapToScene(at.toPoint()));
        const double length = horizontal ? plot.width() : plot.height();
        const double share = horizontal ? (pos.x() - plot.left()) / length : (plot.bottom() - pos.y()) / length;
        if (!(length > 0) || share < 0 || share > 1)
            return;  // the cursor beside the plot
        const double min = axis->min();
        const double max = axis->max();
        const double shift = c - (min + share * (max - min));
        if (std::abs(shift) <= k_value_at_slack * (max - min) / length)
            return;
        const QPair<double, double> bounds = range_bounds(axis);
        if (!std::isfinite(min + shift) || !std::isfinite(max + shift) || min + shift < bounds.first ||
            max + shift > bounds.second)
            return;
        show_range(axis, min + shift, max + shift);
    }
}

void CQvChart::zoom_horizontal(const QPointF &at, double factor)
{
    zoom_axis(m_x_axis, value_at(at).x(), at, factor, m_x_home_max - m_x_home_min);
}

void CQvChart::zoom_vertical(const QPointF &at, double factor)
{
    const QPair<double, double> asked =
        zoom_axis(m_y_axis, value_at(at).y(), at, factor, m_y_home_max - m_y_home_min);
    if (!y_home_beyond_32_bits() && asked.first == std::numeric_limits<qint32>::min() &&
        asked.second == std::numeric_limits<qint32>::max())
        CQvDialogSeam::information(this, QStringLiteral("Tips"), QStringLiteral("The chart has been maximized."),
                                   QMessageBox::Ok);
}

void CQvChart::pan_axis(QValueAxis *axis, double share)
{
    // The move and the room left to the bounds are worked out in halves,
    // which do not overflow however far the mouse went between two events
    // or the range lies from the far bound: the range moves the way the
    // mouse went, up to the bound, and keeps its span.
    const double min = axis->min();
    const double max = axis->max();
    const QPair<double, double> bounds = range_bounds(axis);
    const double half = share * (max / 2 - min / 2);
    const double shift = half + half;
    const auto moved = [half, shift](double v) { return std::isfinite(shift) ? v + shift : v + half + half; };
    if (half > 0) {
        if (half < bounds.second / 2 - max / 2)
            show_range(axis, moved(min), moved(max));
        else if (max < bounds.second)
            show_range(axis, bounds.second - (max - min), bounds.second);
    } else if (half < 0) {
        if (half > bounds.first / 2 - min / 2)
            show_range(axis, moved(min), moved(max));
        else if (min > bounds.first)
            show_range(axis, bounds.first, bounds.first + (max - min));
    }
}

void CQvChart::reset_zoom()
{
    m_zoomed = false;
    emit_zoom(0);
    update_home_range();
    if (m_x_axis)
        show_range(m_x_axis, m_x_home_min, m_x_home_max);
    if (m_y_axis)
        show_range(m_y_axis, m_y_home_min, m_y_home_max);
}

void CQvChart::show_read_out(const QPointF &view_pos)
{
    if (m_zoom_gated && !m_zoomed) {
        setToolTip(QString());
        return;
    }
    // The label formats come from the callers' records: only a format that
    // takes exactly one double is used to print one.
    const QString format = QStringLiteral("X = %1, Y = %2")
                               .arg(read_out_format(checked_label_format(m_x_axis->labelFormat()), m_x_axis),
                                    read_out_format(checked_label_format(m_y_axis->labelFormat()), m_y_axis));
    const QPointF value = value_at(view_pos);
    setToolTip(QString::asprintf(format.toUtf8().constData(), value.x(), value.y()));
}

void CQvChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_last_x = event->pos().x();
        m_last_y = event->pos().y();
    }
    QGraphicsView::mousePressEvent(event);
}

void CQvChart::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    if (event->button() == Qt::RightButton) {
        bool reset;
        if (m_live_mode)
            reset = m_zoomed && !m_paused;
        else if (m_zoom_gated)
            reset = m_zoomed;
        else
            reset = true;
        if (reset)
            reset_zoom();
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void CQvChart::mouseMoveEvent(QMouseEvent *event)
{
    if (m_chart && m_x_axis && m_y_axis) {
        show_read_out(event->pos());

        const bool pan = m_zoom_gated ? m_dragging && m_zoomed : m_dragging && m_wheel_zoom_enabled;
        if (pan) {
            const int dy = event->pos().y() - m_last_y;
            const int dx = m_last_x - event->pos().x();
            m_last_x = event->pos().x();
            m_last_y = event->pos().y();
            // Dragged down, the range moves up; dragged left, it moves right.
            const QRectF plot = m_chart->plotArea();
            if (m_horizontal_pan && dx != 0 && plot.width() > 0)
                pan_axis(m_x_axis, dx / plot.width());
            if (dy != 0 && plot.height() > 0)
                pan_axis(m_y_axis, dy / plot.height());
        }

        if (crosshair_enabled && m_vertical_line && m_horizontal_line) {
            const int x = event->pos().x();
            const int y = event->pos().y();
            m_vertical_line->setLine(x, 0, x, height());
            m_horizontal_line->setLine(0, y, width(), y);
        }
    }
    QGraphicsView::mouseMoveEvent(event);
}

void CQvChart::wheelEvent(QWheelEvent *event)
{
    if (m_wheel_zoom_enabled && m_mouse_inside && m_chart && m_x_axis && m_y_axis) {
        const QPoint angle = event->angleDelta();
        const int delta = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
        // As far as the wheel turned: a notch (120) in leaves two thirds of
        // the span, a part of a notch (high-resolution wheels, touchpads)
        // that part of the zoom, and an event without a turn (a touchpad
        // gesture's begin and end) none.
        if (delta == 0) {
            QGraphicsView::wheelEvent(event);
            return;
        }
        m_zoomed = true;
        emit_zoom(1);
        const double factor = std::pow(2.0 / 3.0, delta / 120.0);
        // The keys held with the wheel, wherever the focus is.
        if (event->modifiers().testFlag(Qt::ControlModifier) && m_ctrl_horizontal_zoom)
            zoom_horizontal(event->position(), factor);
        else
            zoom_vertical(event->position(), factor);
    }
    QGraphicsView::wheelEvent(event);
}

void CQvChart::enterEvent(QEvent *event)
{
    m_mouse_inside = true;
    if (crosshair_enabled && m_vertical_line && m_horizontal_line) {
        m_vertical_line->setLine(10, 0, 10, height());
        m_horizontal_line->setLine(0, 10, width(), 10);
        m_vertical_line->show();
        m_horizontal_line->show();
    }
    QGraphicsView::enterEvent(event);
}

void CQvChart::leaveEvent(QEvent *event)
{
    m_mouse_inside = false;
    if (crosshair_enabled && m_vertical_line && m_horizontal_line) {
        m_vertical_line->hide();
        m_horizontal_line->hide();
    }
    QGraphicsView::leaveEvent(event);
}
