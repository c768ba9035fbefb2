#include "datafit/k58340_main_widget.h"

#include "core/global_function.h"
#include "datafit/chart_callout.h"
#include "datafit/code_widget.h"
#include "datafit/data_input.h"
#include "datafit/fit/axis_labels.h"
#include "datafit/fit/calc_points.h"
#include "datafit/fit/formula_text.h"
#include "datafit/fitting_widget.h"
#include "datafit/formula_widget.h"
#include "datafit/pool_job.h"
#include "widgets/chart.h"
#include "widgets/line_edit.h"

#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QMetaType>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVector>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

using namespace QtCharts;

const QStringList g_chart_colors = {
    QStringLiteral("red"),        QStringLiteral("green"),
    QStringLiteral("blue"),       QStringLiteral("orange"),
    QStringLiteral("black"),      QStringLiteral("crimson"),
    QStringLiteral("lime"),       QStringLiteral("chocolate"),
    QStringLiteral("purple"),     QStringLiteral("deeppink"),
    QStringLiteral("dodgerblue"), QStringLiteral("yellowgreen"),
    QStringLiteral("limegreen"),  QStringLiteral("mediumspringgreen"),
    QStringLiteral("cyan"),       QStringLiteral("aquamarine"),
    QStringLiteral("blueviolet"), QStringLiteral("lightseagreen"),
    QStringLiteral("maroon"),     QStringLiteral("gold"),
    QStringLiteral("magenta"),
};

namespace {

// The ticks of an axis whose labels have room for them.
constexpr int k_most_ticks = 5;

// The share of its tick's part of the plot's width that a label of the
// horizontal axis may fill: labels that fill their room to the last pixel
// could be cut in the plot they make.
constexpr double k_label_room = 0.95;

// How near, in pixels, the cursor must be to a data point for a click to
// take it when a calculated line or a callout is what received the click.
constexpr double k_pick_radius = 6.0;

// Values of a range computed between two looks at whether they are still
// wanted (and two reports of the progress).
constexpr int k_calc_piece = 20000;

// The progress of a calculation of `total` values on a bar (whose range is
// an int): `done` values in steps of which there are steps(); every step
// but the last ends before the last value.
struct SCalcProgress
{
    qint64 total = 0;

    qint64 unit() const { return std::max<qint64>(1, (total + INT_MAX - 1) / INT_MAX); }
    int steps() const { return static_cast<int>((total + unit() - 1) / unit()); }
    int step(qint64 done) const
    {
        return done >= total ? steps() : std::min(static_cast<int>(done / unit()), steps() - 1);
    }
};

// The most series the chart draws. Qt's chart takes time quadratic in the
// number of its series to add and to remove them (its legend measures all
// its entries again for each one), so a table of thousands of columns
// would freeze the window for minutes and keep it from closing, and such a
// chart shows nothing readable anyway. Even, so that the calculated view
// keeps each data line with its calculated line.
constexpr int k_max_chart_series = 256;

// Qt's chart lays its plot out with a frame of 9 pixels on each side; left
// of the plot stand the y axis's title and labels with 14 pixels of
// paddings, and the left axes take at most 0.4 of the width inside the
// frame (cutting longer labels to "...", which it then hides); right of
// the plot stands the half of the last x label that reaches out of it, 1
// pixel away from the frame. A few pixels more for rounding.
constexpr double k_chart_frame = 9;
constexpr double k_y_axis_paddings = 14;
constexpr double k_left_axes_share = 0.4;
constexpr double k_right_padding = 1;
constexpr double k_chart_rounding = 3;

// The widest of some labels in a font.
double widest_label(const QFontMetricsF &metrics, const QStringList &labels)
{
    double widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    return widest;
}

const QString x_title_pattern = QStringLiteral("Chip output voltage value(%0)");
const QString y_title_pattern = QStringLiteral("Target physical quantity(%0)");

SQvChartAxisCfg axis_cfg(double min, double max, const QString &title)
{
    SQvChartAxisCfg cfg;
    cfg.limit_range = false;
    cfg.min = min;
    cfg.max = max;
    cfg.label_format = QStringLiteral("%.1f");
    cfg.title = title;
    cfg.grid_visible = true;
    cfg.minor_ticks = 0;
    cfg.labels_visible = true;
    return cfg;
}

// Lines beyond the colour table get colours of their own, spread over the
// hue circle, so that every line keeps a pen of its own (picking tells the
// lines apart by their pens).
QColor chart_color(int index)
{
    if (index < g_chart_colors.size())
        return QColor(g_chart_colors.at(index));
    return QColor::fromHsv((index * 47) % 360, 160 + (index % 4) * 20, 150 + (index % 3) * 30);
}

QPen line_pen(const QColor &color, Qt::PenStyle style, int width)
{
    QPen pen(color);
    pen.setStyle(style);
    pen.setWidth(width);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

}  // namespace

CQvK58340MainWidget::CQvK58340MainWidget(QWidget *parent, CQvGlobalFunction *global_function) : QWidget(parent)
{
    setup_form();
    m_global_function = global_function;
    reset_pens();
    init_connections();
}

CQvK58340MainWidget::~CQvK58340MainWidget()
{
    m_calculation.cancel();
    qDeleteAll(m_callouts);
    m_callouts.clear();
}

void CQvK58340MainWidget::setup_form()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CQvK58340MainWidget"));
    resize(1200, 639);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowTitle(QStringLiteral("Form"));

    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout_4"));

    m_tab_widget = new QTabWidget(this);
    m_tab_widget->setObjectName(QStringLiteral("tabWidget"));
    m_tab_widget->setTabShape(QTabWidget::Triangular);
    m_tab_widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    m_data_page = new CQvDataInput();
    m_data_page->setObjectName(QStringLiteral("tab_data"));
    m_tab_widget->addTab(m_data_page, QStringLiteral("Data"));
    m_fitting_page = new CQvFittingWidget();
    m_fitting_page->setObjectName(QStringLiteral("tab_fitting"));
    m_tab_widget->addTab(m_fitting_page, QStringLiteral("Fitting"));
    m_tab_widget->setCurrentIndex(0);

    m_chart = new CQvChart(this, QStringLiteral("Data"), {QStringLiteral("Y0"), QStringLiteral("Y1")}, false, false,
                           true, false, axis_cfg(0, 200, x_title_pattern.arg(QStringLiteral("mV"))),
                           axis_cfg(0, 200, y_title_pattern.arg(QStringLiteral("mm"))), true, true);
    m_chart->setObjectName(QStringLiteral("widget_chart"));
    m_chart->crosshair_enabled = true;

    m_layout->addWidget(m_tab_widget, 1);
    m_layout->addWidget(m_chart, 2);

    QMetaObject::connectSlotsByName(this);
}

void CQvK58340MainWidget::reset_pens()
{
    m_pens.clear();
    m_callout = nullptr;
}

void CQvK58340MainWidget::init_connections()
{
    qRegisterMetaType<QList<QList<QPointF>>>("QList<QList<QPointF>>");
    qRegisterMetaType<Qt::Orientation>("Qt::Orientation");
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<QList<QPair<qint32, qint32>>>("QList<QPair<qint32, qint32>>");
    qRegisterMetaType<CQvLineEdit *>("CQvLineEdit *");
    qRegisterMetaType<QList<QPointF>>("QList<QPointF>");

    CQvFormulaWidget *formula = m_fitting_page->get_formula_widget();
    CQvCodeWidget *code = m_fitting_page->get_code_widget();
    using Self = CQvK58340MainWidget;

    connect(m_data_page, &CQvDataInput::sig_print_log, this, &Self::slot_print_log);
    connect(m_fitting_page, &CQvFittingWidget::sig_print_log, this, &Self::slot_print_log);
    connect(formula, &CQvFormulaWidget::sig_print_log, this, &Self::slot_print_log);
    connect(code, &CQvCodeWidget::sig_print_log, this, &Self::slot_print_log);
    connect(m_data_page, &CQvDataInput::sig_update_chart, this, &Self::slot_update_chart);
    connect(m_data_page, &CQvDataInput::sig_change_x_title, this, &Self::slot_change_x_title);
    connect(m_data_page, &CQvDataInput::sig_change_y_title, this, &Self::slot_change_y_title);
    connect(m_data_page, &CQvDataInput::sig_set_unread_cells, formula, &CQvFormulaWidget::slot_set_unread_cells);
    connect(m_data_page, &CQvDataInput::sig_set_formula_data, formula, &CQvFormulaWidget::slot_set_formula_data);
    connect(m_data_page, &CQvDataInput::sig_set_line, m_fitting_page, &CQvFittingWidget::slot_set_line);
    connect(m_data_page, &CQvDataInput::sig_update_calac_chart, this, &Self::slot_update_calac_chart);
    connect(this, &Self::sig_add_calac_table_data, m_data_page, &CQvDataInput::slot_add_calac_table_data);
    connect(m_data_page, &CQvDataInput::sig_clear_callout, this, &Self::slot_clear_callout);
    connect(m_data_page, &CQvDataInput::sig_update_formula_code_flag, m_fitting_page,
            &CQvFittingWidget::slot_update_formula_code_flag);
    connect(m_data_page, &CQvDataInput::sig_clear_formula_code, m_fitting_page,
            &CQvFittingWidget::slot_clear_formula_code);
    connect(m_fitting_page, &CQvFittingWidget::sig_update_calc_cfg, this, &Self::slot_update_calc_cfg);
    connect(this, &Self::sig_set_point, m_fitting_page, &CQvFittingWidget::slot_set_point);
    connect(m_fitting_page, &CQvFittingWidget::sig_reduce_callout, this, &Self::slot_reduce_callout);
    connect(formula, &CQvFormulaWidget::sig_show_chart_tooltip, this, &Self::slot_show_chart_tooltip);
    connect(m_data_page, &CQvDataInput::sig_set_point_rows, formula, &CQvFormulaWidget::slot_set_point_rows);

    // A plot of another width leaves the labels of the horizontal axis
    // another room; another range wants labels of its own, from the first
    // one on.
    connect(m_chart->chart(), &QChart::plotAreaChanged, this, &CQvK58340MainWidget::fit_axes);
    for (QValueAxis *axis : {m_chart->x_axis(), m_chart->y_axis()}) {
        if (axis != nullptr)
            connect(axis, &QValueAxis::rangeChanged, this, &CQvK58340MainWidget::fit_axes);
    }

    // A chart made smaller (the window, or the splitter) would cut the
    // callouts at its edge: those that no longer show whole are placed
    // beside their anchors again; the others stay where they are (dragged
    // or not).
    connect(m_chart->chart(), &QGraphicsWidget::geometryChanged, this, [this]() {
        for (CQvChartCallout *callout : qAsConst(m_callouts)) {
            if (!callout->is_whole_inside())
                callout->update_geometry();
        }
    });

    // The calculation of points reads the data lines as the data page last
    // handed them to the formula page; the point edits are made wide
    // enough for their values.
    connect(m_data_page, &CQvDataInput::sig_set_formula_data, this, [this](const QList<QList<QPointF>> &lines) {
        m_data_lines = lines;
        m_fitting_page->fit_point_edits(lines);
    });
}

CQvDataInput *CQvK58340MainWidget::data_page() const
{
    return m_data_page;
}

CQvFittingWidget *CQvK58340MainWidget::fitting_page() const
{
    return m_fitting_page;
}

CQvChart *CQvK58340MainWidget::chart_view() const
{
    return m_chart;
}

QTabWidget *CQvK58340MainWidget::tab_widget() const
{
    return m_tab_widget;
}

QList<QList<QPointF>> CQvK58340MainWidget::shown_lines() const
{
    return m_shown_lines;
}

QList<QPen> CQvK58340MainWidget::pens() const
{
    return m_pens;
}

QList<CQvChartCallout *> CQvK58340MainWidget::callouts() const
{
    return m_callouts;
}

void CQvK58340MainWidget::slot_print_log(const QString &text, EQvLogType type)
{
    if (m_global_function)
        m_global_function->print_log(text, type, true);
}

void CQvK58340MainWidget::slot_change_x_title(const QString &unit)
{
    m_chart->x_axis()->setTitleText(x_title_pattern.arg(unit));
}

void CQvK58340MainWidget::slot_change_y_title(const QString &unit)
{
    m_chart->y_axis()->setTitleText(y_title_pattern.arg(unit));
}

void CQvK58340MainWidget::slot_update_chart(QList<QList<QPointF>> lines)
{
    update_chart(lines, false);
}

void CQvK58340MainWidget::slot_update_calac_chart(QList<QList<QPointF>> lines)
{
    update_chart(lines, true);
}

void CQvK58340MainWidget::remove_stale_callouts(const QList<QList<QPointF>> &lines)
{
    if (m_callouts.isEmpty())
        return;
    for (int i = m_callouts.size() - 1; i >= 0; --i) {
        // The anchor is a point of the lines when one holds its values as
        // they are: points apart in the last digit are two points.
        const QPointF anchor = m_callouts.at(i)->anchor();
        const auto holds = [&anchor](const QPointF &point) {
            return point.x() == anchor.x() && point.y() == anchor.y();
        };
        const bool present = std::any_of(lines.cbegin(), lines.cend(), [&holds](const QList<QPointF> &line) {
            return std::any_of(line.cbegin(), line.cend(), holds);
        });
        if (!present)
            delete_callout(i);
    }
}

void CQvK58340MainWidget::update_chart(const QList<QList<QPointF>> &all_lines, bool calculated_view_asked)
{
    // The table and the fit keep every line; the chart draws the first ones.
    const QList<QList<QPointF>> lines = all_lines.mid(0, k_max_chart_series);
    const int left_out = all_lines.size() - lines.size();
    if (left_out != m_lines_left_out && left_out > 0) {
        slot_print_log(
            QStringLiteral("The chart shows the first %0 of %1 lines.").arg(lines.size()).arg(all_lines.size()),
            EQvLogType::Warning);
    }
    m_lines_left_out = left_out;

    remove_stale_callouts(lines);
    m_pens.clear();
    bool calculated_view = calculated_view_asked;

    const bool reverse = m_data_page->is_reverse();
    QStringList names;
    for (int i = 0; i < lines.size(); ++i) {
        if (!calculated_view || i % 2 == 0)
            names << QStringLiteral("X_Y%0").arg(i / (calculated_view ? 2 : 1));
        else
            names << (reverse ? QStringLiteral("Calac_X%0") : QStringLiteral("Calac_Y%0")).arg(i / 2);
    }

    // The lines of an import come with the chart's copy of their points,
    // made by the import task; other lines are copied here.
    QVector<QVector<QPointF>> points;
    if (!m_data_page->take_chart_points(lines, &points)) {
        points.reserve(lines.size());
        for (const QList<QPointF> &line : lines)
            points.append(line.toVector());
    }

    // The axes run from the smallest to the largest x and y of all points
    // (the ends of both collections sorted); the chart widens them where
    // they are too close together to draw a point on (a flat line, a single
    // point).
    bool empty = true;
    double x_min = 0;
    double x_max = 0;
    double y_min = 0;
    double y_max = 0;
    for (const QVector<QPointF> &line : qAsConst(points)) {
        for (const QPointF &point : line) {
            if (empty) {
                x_min = x_max = point.x();
                y_min = y_max = point.y();
                empty = false;
                continue;
            }
            x_min = std::min(x_min, point.x());
            x_max = std::max(x_max, point.x());
            y_min = std::min(y_min, point.y());
            y_max = std::max(y_max, point.y());
        }
    }

    const QString x_title = x_title_pattern.arg(QStringLiteral("mV"));
    const QString y_title = y_title_pattern.arg(QStringLiteral("mm"));
    if (empty) {
        m_chart->set_x_axis(axis_cfg(0, 200, x_title));
        m_chart->set_y_axis(axis_cfg(0, 200, y_title));
        names = QStringList{QStringLiteral("Y0"), QStringLiteral("Y1")};
        calculated_view = false;
    } else {
        m_chart->set_x_axis(axis_cfg(x_min, x_max, x_title));
        m_chart->set_y_axis(axis_cfg(y_min, y_max, y_title));
    }
    fit_axes();

    // One pen per series, made together with the series.
    for (int i = 0; i < names.size(); ++i) {
        if (!calculated_view)
            m_pens << line_pen(chart_color(i), Qt::SolidLine, 3);
        else if (i % 2 == 0)
            m_pens << line_pen(chart_color(i / 2), Qt::SolidLine, 3);
        else
            m_pens << line_pen(chart_color(i / 2), Qt::DashLine, 1);
    }
    m_chart->set_series_names(names);
    m_chart->set_pens(m_pens);
    m_chart->resize(m_chart->width() + 1, m_chart->height() + 1);

    slot_change_x_title(m_data_page->get_v_unit());
    slot_change_y_title(m_data_page->get_target_unit());

    for (QLineSeries *series : m_chart->series_list())
        connect(series, &QXYSeries::clicked, this, &CQvK58340MainWidget::slot_select_point, Qt::UniqueConnection);

    QLegend *legend = m_chart->chart()->legend();
    legend->setMarkerShape(QLegend::MarkerShapeFromSeries);
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignBottom);

    m_chart->set_points_visible(true);
    m_chart->set_points(QVector<QVector<QPointF>>(lines.size()));
    m_shown_lines = lines;
    m_calculated_view = calculated_view;
    m_chart->set_points(points);
    // The legend fits its labels to the room it had when it last laid them
    // out; with new series and names that room is stale and the names would
    // stay shortened to "..." until the next resize.
    legend->layout()->invalidate();

    // The calculated lines of a generation are drawn (or the table was read
    // anew instead): its work is done.
    if (m_awaiting_chart && !m_data_page->chart_pending()) {
        m_awaiting_chart = false;
        end_follow_up();
    }
}

void CQvK58340MainWidget::fit_axes()
{
    // The layouts fit_x_labels makes to weigh its choices ask for no fit of
    // their own.
    if (m_fitting_x_labels)
        return;
    QValueAxis *x = m_chart->x_axis();
    // The y axis first: its labels take their part of the chart's width
    // before the x labels are weighed against the plot's.
    for (QValueAxis *axis : {m_chart->y_axis(), x}) {
        if (axis == nullptr)
            continue;
        // The chart keeps every range drawable and finite.
        const double min = axis->min();
        const double max = axis->max();
        const int most = finite_tick_count(min, max, k_most_ticks);
        if (axis == x && m_chart->chart()->plotArea().width() > 0) {
            fit_x_labels(min, max, most);
            continue;
        }
        axis->setTickCount(most);
        axis->setLabelFormat(tick_label_format(min, max, most));
    }
    keep_room_for_labels();
}

void CQvK58340MainWidget::fit_x_labels(double min, double max, int most)
{
    // The labels of the horizontal axis stand side by side, each in its
    // tick's share of the plot's width, and the chart cuts a longer one
    // short ("170000000..."): the axis has as many ticks as leave every
    // label its room. The choices from most ticks down, each first in the
    // form tick_label_format gives, then where that is too long in the
    // short exponent form ("1.0e-14", not "0.0000..."); the first whose
    // labels fit is taken, else the last.
    //
    // The plot's width follows the labels chosen (the last one reaches past
    // its right edge), and the y labels of new ranges are not laid out yet:
    // each choice is weighed against the plot of a layout made with it (and
    // with the y labels already set), never against the plot some earlier
    // range or choice left. So the choice follows from the chart's size, its
    // ranges and titles alone, whatever came before, and the layout it
    // leaves gives the same choice again: the chart settles.
    QValueAxis *x = m_chart->x_axis();
    QGraphicsLayout *layout = m_chart->chart()->layout();
    const QFontMetricsF metrics(x->labelsFont());
    const QScopedValueRollback<bool> fitting(m_fitting_x_labels, true);
    const int last = 2 * (most - 2) + 1;
    for (int choice = 0; choice <= last; ++choice) {
        const int count = most - choice / 2;
        const bool short_form = choice % 2 == 1;
        const QString form = tick_label_format(min, max, count, short_form ? 0 : k_longest_fixed_label);
        // The short form where it is no other than the first: no new choice.
        if (short_form && choice != last && form == tick_label_format(min, max, count))
            continue;
        x->setTickCount(count);
        x->setLabelFormat(form);
        if (layout != nullptr)
            layout->activate();
        const double width = m_chart->chart()->plotArea().width();
        if (widest_label(metrics, tick_labels(min, max, count, form)) <= k_label_room * width / count)
            return;
    }
}

void CQvK58340MainWidget::keep_room_for_labels()
{
    const QValueAxis *x = m_chart->x_axis();
    const QValueAxis *y = m_chart->y_axis();
    if (x == nullptr || y == nullptr)
        return;
    // The y labels as fit_axes writes them, and the x labels at its fewest
    // ticks, two, in the shorter of the forms it takes there.
    const QFontMetricsF y_metrics(y->labelsFont());
    const double y_labels =
        widest_label(y_metrics, tick_labels(y->min(), y->max(), y->tickCount(), y->labelFormat()));
    const QFontMetricsF x_metrics(x->labelsFont());
    const auto x_widest = [&](int longest_fixed) {
        return widest_label(x_metrics, tick_labels(x->min(), x->max(), 2,
                                                   tick_label_format(x->min(), x->max(), 2, longest_fixed)));
    };
    const double x_labels = std::min(x_widest(k_longest_fixed_label), x_widest(0));
    const double y_axis = QFontMetricsF(y->titleFont()).height() + k_y_axis_paddings + y_labels;
    const double plot = 2 * x_labels / k_label_room;
    const double least = std::max(2 * k_chart_frame + y_axis / k_left_axes_share,
                                  2 * k_chart_frame + y_axis + plot + x_labels / 2 + k_right_padding);
    const int chart_least = static_cast<int>(
        std::ceil(std::max(least + k_chart_rounding, m_chart->chart()->minimumWidth())));
    if (chart_least != m_chart->minimumWidth())
        m_chart->setMinimumWidth(chart_least);
}

// The values are computed on the pool from the lines that the formulas were
// fitted to; they reach the table only while the data page still holds
// those lines and reads them the same way.
void CQvK58340MainWidget::slot_update_calc_cfg(int line, QList<QPair<qint32, qint32>> ranges)
{
    const bool reverse = m_data_page->is_reverse();
    const CQvCodeWidget *code = m_fitting_page->get_code_widget();
    const QStringList formulas = code->m_formula_lst;
    const QList<QPointF> bounds = code->m_bounds;
    // The fits the formulas were written from: their values are the fit's
    // to the last digit, where the power-form texts evaluated in double
    // lose them to cancelling terms far from 0.
    const QList<SQvFittedPolynomial> fits =
        code->m_fits.size() == formulas.size() ? code->m_fits : QList<SQvFittedPolynomial>();
    const QList<QList<QPointF>> lines = m_data_lines;

    ++m_calculating;
    m_calculation.cancel();
    m_awaiting_chart = false;
    if (formulas.isEmpty() || bounds.isEmpty() || bounds.size() != formulas.size()) {
        end_follow_up();
        return;
    }
    // One part of the values per range; a range without its index pair
    // (which one generation of formulas always gives) takes no part. The
    // bar counts the values the parts hold, as the work computes them.
    const QList<QPair<qint32, qint32>> parts = ranges.mid(0, std::min(bounds.size(), ranges.size()));
    const int line_points = (line >= 0 && line < lines.size()) ? static_cast<int>(lines.at(line).size()) : 0;
    SCalcProgress progress;
    for (const QPair<qint32, qint32> &range : parts) {
        if (range.first >= 0 && range.first < line_points)
            progress.total += std::max(0, std::min(range.second, line_points - 1) - range.first + 1);
    }
    CQvFormulaWidget *formula = m_fitting_page->get_formula_widget();
    const QString progress_format = QStringLiteral("Calculating values: %p%");
    formula->show_follow_up(progress_format, 0, progress.steps());

    const quint64 calculating = m_calculating;
    auto *watcher = new QFutureWatcher<QList<QList<QPointF>>>(this);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this,
            [this, calculating, formula, progress_format, progress](int step) {
                if (calculating == m_calculating)
                    formula->show_follow_up(progress_format, step, progress.steps());
            });
    connect(watcher, &QFutureWatcherBase::finished, this, [=]() {
        watcher->deleteLater();
        if (calculating != m_calculating)
            return;  // calculated again since
        const QFuture<QList<QList<QPointF>>> future = watcher->future();
        if (future.resultCount() == 0) {
            end_follow_up();  // memory ran out on the way
            return;
        }
        apply_calculated(line, parts, lines, reverse, future.result());
    });
    m_calculation = qv_run_in_pool<QList<QList<QPointF>>>(
        [lines, line, parts, reverse, formulas, fits, progress](QFutureInterface<QList<QList<QPointF>>> &job) {
            const QList<QPointF> points = (line >= 0 && line < lines.size()) ? lines.at(line) : QList<QPointF>();
            QList<double> values;
            values.reserve(points.size());
            for (const QPointF &point : points)
                values << (reverse ? point.y() : point.x());
            // The calculated values keep the decimals of the data beside them.
            const int decimals = calc_decimals(points, reverse);
            QList<QList<QPointF>> calculated;
            qint64 done = 0;
            job.setProgressRange(0, progress.steps());
            for (int k = 0; k < formulas.size() && k < parts.size(); ++k) {
                const QPair<qint32, qint32> &range = parts.at(k);
                const QList<double> part = values.mid(range.first, range.second - range.first + 1);
                QList<QPointF> points_of_range;
                points_of_range.reserve(part.size());
                for (int first = 0; first < part.size(); first += k_calc_piece) {
                    if (job.isCanceled())
                        return QList<QList<QPointF>>();
                    const QList<double> piece = part.mid(first, k_calc_piece);
                    points_of_range += fits.isEmpty() ? calc_formula_points(formulas.at(k), piece, reverse, decimals)
                                                      : calc_fit_points(fits.at(k), piece, reverse, decimals);
                    done += piece.size();
                    job.setProgressValue(progress.step(done));
                }
                calculated << points_of_range;
            }
            return calculated;
        });
    watcher->setFuture(m_calculation);
}

void CQvK58340MainWidget::apply_calculated(int line, const QList<QPair<qint32, qint32>> &ranges,
                                           const QList<QList<QPointF>> &lines, bool reverse,
                                           const QList<QList<QPointF>> &calculated)
{
    if (!m_data_page->holds_lines(lines) || m_data_page->is_reverse() != reverse) {
        // The table was edited, replaced or is read the other way round:
        // the values belong to no row of it. Those of the line's earlier
        // formula go too: the formula shown is not theirs.
        slot_print_log(QStringLiteral("Calculating values stopped: the data changed."), EQvLogType::Warning);
        m_data_page->empty_calac_column(line);
        end_follow_up();
        return;
    }
    m_data_page->clear_calac_column(line);
    for (int k = 0; k < calculated.size() && k < ranges.size(); ++k)
        emit sig_add_calac_table_data(line, calculated.at(k), ranges.at(k));
    if (m_data_page->chart_pending()) {
        m_awaiting_chart = true;
        m_fitting_page->get_formula_widget()->show_follow_up(QStringLiteral("Drawing the calculated values"), 0, 0);
        return;
    }
    end_follow_up();
}

void CQvK58340MainWidget::end_follow_up()
{
    m_fitting_page->get_formula_widget()->end_follow_up();
}

void CQvK58340MainWidget::slot_select_point(const QPointF &point)
{
    // The series report points in the units the chart draws them in.
    auto *series = qobject_cast<QXYSeries *>(sender());
    if (series)
        select_point(series, m_chart->value_of_drawn(point));
}

void CQvK58340MainWidget::select_point(QXYSeries *series, const QPointF &point)
{
    const QPen pen = series->pen();

    if (pen.style() == Qt::DashLine) {
        // A calculated line passes through the data points of its range: a
        // data point under the cursor is what was meant.
        QXYSeries *data_series = nullptr;
        QPointF data_point;
        if (find_data_point_at(m_chart->position_of(point), &data_series, &data_point)) {
            select_point(data_series, data_point);
            return;
        }
        slot_print_log(QStringLiteral("Please do not select data for formula calculation."), EQvLogType::Warning);
        return;
    }
    if (m_fitting_page->get_focused_edit() == nullptr) {
        slot_print_log(QStringLiteral("Please move the cursor to the edit box of the point."), EQvLogType::Warning);
        return;
    }

    // The series is the line: its place among the chart's series, kept as
    // they were drawn (pens tell apart only as many lines as they have
    // colours).
    const int index = std::max(0, static_cast<int>(m_chart->series_list().indexOf(static_cast<QLineSeries *>(series))));
    m_fitting_page->select_point_line(m_calculated_view ? index / 2 : index);
    const QList<QPointF> line = m_shown_lines.value(index);
    if (line.isEmpty())
        return;

    // Distances on the screen, in pixels, to where the points lie however
    // far out of view: the clicked place lies on the line as drawn, in the
    // plot, where position_of gives it as it is.
    const QPointF at = m_chart->position_of(point);
    QVector<long double> distances;
    distances.reserve(line.size());
    for (const QPointF &candidate : line)
        distances << m_chart->squared_distance(at, candidate);
    const auto nearest = std::min_element(distances.cbegin(), distances.cend());
    const QPointF picked = line.at(static_cast<int>(nearest - distances.cbegin()));

    show_point_callout(picked);
    emit sig_set_point(picked, m_fitting_page->get_focused_edit());
}

bool CQvK58340MainWidget::find_data_point_at(const QPointF &chart_position, QXYSeries **series, QPointF *point) const
{
    const QList<QLineSeries *> all = m_chart->series_list();
    long double best = k_pick_radius * k_pick_radius;
    bool found = false;
    for (int i = 0; i < all.size() && i < m_pens.size() && i < m_shown_lines.size(); ++i) {
        if (m_pens.at(i).style() == Qt::DashLine)
            continue;
        for (const QPointF &candidate : m_shown_lines.at(i)) {
            const long double distance = m_chart->squared_distance(chart_position, candidate);
            if (distance <= best) {
                best = distance;
                *series = all.at(i);
                *point = candidate;
                found = true;
            }
        }
    }
    return found;
}

void CQvK58340MainWidget::pick_at(const QPointF &chart_position)
{
    QXYSeries *series = nullptr;
    QPointF point;
    if (find_data_point_at(chart_position, &series, &point))
        select_point(series, point);
}

void CQvK58340MainWidget::show_point_callout(const QPointF &point)
{
    const CQvLineEdit *edit = m_fitting_page->get_focused_edit();
    if (edit == nullptr)
        return;
    const QString object_name = edit->objectName();
    const uint range = object_name.mid(8).toUInt();
    const int endpoint = object_name.size() > 6 ? object_name.at(6).digitValue() : -1;
    const QString name = QStringLiteral("%0-%1").arg(range).arg(endpoint);
    const QString text = QStringLiteral("%0: (%1, %2)").arg(name, format_number(point.x()), format_number(point.y()));
    slot_show_chart_tooltip(name, text, point);
}

void CQvK58340MainWidget::delete_callout(int index)
{
    CQvChartCallout *callout = m_callouts.takeAt(index);
    if (callout == m_callout)
        m_callout = nullptr;
    delete callout;
}

void CQvK58340MainWidget::slot_show_chart_tooltip(const QString &name, const QString &text, const QPointF &anchor)
{
    // A callout's text begins with its name and a colon ("1-1: (x, y)"):
    // the callout of range 11 holds "1-1" in its text, and is not range
    // 1's.
    const QString named = name + QLatin1Char(':');
    for (int i = 0; i < m_callouts.size(); ++i) {
        if (m_callouts.at(i)->text() == text)
            return;
        if (m_callouts.at(i)->text().startsWith(named)) {
            delete_callout(i);
            break;
        }
    }
    m_callout = new CQvChartCallout(m_chart->chart());
    m_callout->set_position_of([chart = m_chart](const QPointF &value) { return chart->position_of(value); });
    m_callout->set_click_handler([this](const QPointF &position) { pick_at(position); });
    m_callouts.append(m_callout);
    m_callout->set_text(text);
    m_callout->set_anchor(anchor);
    m_callout->setZValue(11);
    m_callout->update_geometry();
    m_callout->show();
}

void CQvK58340MainWidget::slot_reduce_callout(int range)
{
    // The callouts of range n are named "n-1" and "n-2": matched up to the
    // dash, so that range 1 leaves those of range 11 and range 11 goes too.
    const QString prefix = QString::number(range) + QLatin1Char('-');
    for (int i = m_callouts.size() - 1; i >= 0; --i) {
        if (m_callouts.at(i)->text().startsWith(prefix))
            delete_callout(i);
    }
}

void CQvK58340MainWidget::slot_clear_callout()
{
    for (int i = m_callouts.size() - 1; i >= 0; --i)
        delete_callout(i);
}
