// The fitting main page: drawing data and calculated lines, picking points
// from the chart into the marked point edit, callouts and calculated points.

#include "core/global_function.h"
#include "core/log_operate.h"
#include "datafit/chart_callout.h"
#include "datafit/code_widget.h"
#include "datafit/data_input.h"
#include "datafit/fit/far_fit_fixture.h"
#include "datafit/fit/number_text.h"
#include "datafit/fit/polyfit_algo.h"
#include "datafit/fitting_widget.h"
#include "datafit/formula_widget.h"
#include "datafit/k58340_main_widget.h"
#include "widgets/chart.h"
#include "widgets/dialog_seam.h"
#include "support/wait_until.h"
#include "widgets/line_edit.h"

#include <QCheckBox>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSpinBox>
#include "datafit/data_table_model.h"
#include <QTemporaryDir>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace QtCharts;
using Lines = QList<QList<QPointF>>;
using Ranges = QList<QPair<qint32, qint32>>;

Q_DECLARE_METATYPE(Lines)

namespace {

// X, Y0 and Y1 of the sample rows.
const QList<QList<double>> sample_rows = {
    {200, 1.86, 2.89}, {300, 2.58, 4.15}, {400, 3.44, 5.04}, {500, 4.42, 5.73},
    {600, 5.54, 6.3},  {700, 6.79, 6.78}, {800, 8.16, 7.19}, {900, 9.66, 7.55},
};

// The points of the lines that the chart draws more than a pixel away from
// where its axes put their values (each axis's ends at the plot's edges).
// A line drawn reduced (far more points than pixel columns) draws some of
// its points, in their order. Places drawn more than half the plot's size
// out of it are not compared: the chart draws the parts of a line far out
// of view along a box at least the plot's size out of it.
QStringList drawn_off_their_axes(const CQvChart *chart, const Lines &lines)
{
    QStringList off;
    const QValueAxis *x = chart->x_axis();
    const QValueAxis *y = chart->y_axis();
    const QRectF plot = chart->chart()->plotArea();
    const QList<QLineSeries *> series = chart->series_list();
    const auto meant = [&](const QPointF &value) {
        return QPointF(plot.left() + (value.x() - x->min()) / (x->max() - x->min()) * plot.width(),
                       plot.bottom() - (value.y() - y->min()) / (y->max() - y->min()) * plot.height());
    };
    const auto near = [](const QPointF &a, const QPointF &b) {
        return qAbs(a.x() - b.x()) <= 1 && qAbs(a.y() - b.y()) <= 1;
    };
    const QRectF about = plot.adjusted(-plot.width() / 2, -plot.height() / 2, plot.width() / 2, plot.height() / 2);
    for (int i = 0; i < lines.size() && i < series.size(); ++i) {
        const QVector<QPointF> all = series.at(i)->pointsVector();
        QVector<QPointF> drawn;
        for (const QPointF &point : all) {
            if (about.contains(chart->chart()->mapToPosition(point, series.at(i))))
                drawn << point;
        }
        const QList<QPointF> &line = lines.at(i);
        if (all.isEmpty() != line.isEmpty() || drawn.size() > line.size()) {
            off << QStringLiteral("line %1 drawn with %2 of %3 points").arg(i).arg(drawn.size()).arg(line.size());
            continue;
        }
        const bool every = drawn.size() == line.size();
        int j = 0;
        for (int k = 0; k < drawn.size() && off.size() < 3; ++k) {
            const QPointF at = chart->chart()->mapToPosition(drawn.at(k), series.at(i));
            if (every)
                j = k;
            else
                while (j < line.size() - 1 && !near(at, meant(line.at(j))))
                    ++j;
            if (!near(at, meant(line.at(j)))) {
                off << QStringLiteral("(%1, %2) at (%3, %4), not (%5, %6)")
                           .arg(line.at(j).x(), 0, 'g', 17)
                           .arg(line.at(j).y(), 0, 'g', 17)
                           .arg(at.x())
                           .arg(at.y())
                           .arg(meant(line.at(j)).x())
                           .arg(meant(line.at(j)).y());
            }
        }
    }
    return off;
}

// The tick labels that the chart shows beside (y) or below (x) its plot,
// from the lowest value up.
QStringList shown_labels(const CQvChart *chart, Qt::Orientation orientation)
{
    const QRectF plot = chart->chart()->plotArea();
    QList<QPair<double, QString>> found;
    for (const QGraphicsItem *item : chart->scene()->items()) {
        const auto *text = qgraphicsitem_cast<const QGraphicsTextItem *>(item);
        bool number = false;
        if (text == nullptr || !text->isVisible() || (text->toPlainText().toDouble(&number), !number))
            continue;  // (also the axis titles)
        const QRectF box = text->sceneBoundingRect();
        const bool below = box.top() >= plot.bottom() - 1 && box.top() < plot.bottom() + 30;
        const bool beside = box.right() <= plot.left() + 1;
        if (orientation == Qt::Horizontal ? below : beside) {
            const double along = orientation == Qt::Horizontal ? box.center().x() : -box.center().y();
            found << qMakePair(along, text->toPlainText());
        }
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList labels;
    for (const auto &label : qAsConst(found))
        labels << label.second;
    return labels;
}

// What is wrong with an axis and its labels: ends that are not finite, a
// label that no tick of the axis computes, one that names no grid line
// (rounded by more than a twentieth of the step between two), or that is
// long (a short form has at most 17 digits).
QStringList axis_faults(const CQvChart *chart, Qt::Orientation orientation)
{
    const QValueAxis *axis = orientation == Qt::Horizontal ? chart->x_axis() : chart->y_axis();
    const double min = axis->min();
    const double max = axis->max();
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(max - min) || !(max > min))
        return {QStringLiteral("axis %1 .. %2").arg(min, 0, 'g', 17).arg(max, 0, 'g', 17)};
    QStringList faults;
    const int ticks = axis->tickCount();
    QStringList meant;
    for (int i = 0; i < ticks; ++i) {
        // As the axis computes the value of its tick's label.
        const double value = min + (i * (max - min) / (ticks - 1));
        const QString label = QString::asprintf(axis->labelFormat().toLatin1().constData(), value);
        meant << label;
        bool number = false;
        const double named = label.toDouble(&number);
        if (!number || !std::isfinite(value) || qAbs(named - value) > (max - min) / (ticks - 1) / 20
            || label.size() > 24)
            faults << QStringLiteral("\"%1\" at %2").arg(label).arg(value, 0, 'g', 17);
    }
    const QStringList shown = shown_labels(chart, orientation);
    if (shown != meant)
        faults << QStringLiteral("shows %1 for %2").arg(shown.join(QLatin1Char(' ')), meant.join(QLatin1Char(' ')));
    return faults;
}

}  // namespace

class TestK58340MainWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void empty_lines_reset_chart();
    void data_lines_set_axes_and_pens();
    void lines_beyond_colour_table_keep_own_pens();
    void calculated_view_names_and_pens_data();
    void calculated_view_names_and_pens();
    void picking_fills_marked_edits_data();
    void picking_fills_marked_edits();
    void picking_refusals_data();
    void picking_refusals();
    void callouts_replace_reduce_and_clear();
    void redraw_drops_callouts_of_removed_points();
    void calculated_points_data();
    void calculated_points();
    void generate_draws_calculated_view();
    void calculated_values_stopped_by_new_data_are_emptied();
    void a_range_change_stops_the_fitting_data();
    void a_range_change_stops_the_fitting();
    void every_stage_of_generate_says_what_it_does_data();
    void every_stage_of_generate_says_what_it_does();
    void callouts_show_whole_inside_the_chart();
    void generate_over_a_gap_keeps_rows_and_points_together();
    void import_empties_formula_and_code_pages();
    void the_table_takes_no_edit_while_an_import_fills_it_data();
    void the_table_takes_no_edit_while_an_import_fills_it();
    void data_point_wins_over_calculated_line();
    void click_on_a_point_under_a_callout_picks_it_data();
    void click_on_a_point_under_a_callout_picks_it();
    void many_data_lines_reach_the_line_choice();
    void clear_after_added_column_rebuilds_pens_and_series();
    void legend_names_stay_whole_after_generate();
    void right_click_restores_both_axes();
    void wheel_and_right_click_follow_the_values_data();
    void wheel_and_right_click_follow_the_values();
    void wheel_out_keeps_a_finite_axis_data();
    void wheel_out_keeps_a_finite_axis();
    void wide_table_imports_and_goes();
    void typed_text_in_a_range_is_no_point();
    void calculated_values_keep_the_digits_the_data_show();
    void calculated_values_are_the_fits_at_any_distance_from_0_data();
    void calculated_values_are_the_fits_at_any_distance_from_0();
    void large_values_show_in_full();
    void axis_labels_tell_ticks_apart_data();
    void axis_labels_tell_ticks_apart();
    void axis_labels_name_their_grid_lines_data();
    void axis_labels_name_their_grid_lines();
    void every_range_is_drawn_as_its_labels_say_data();
    void every_range_is_drawn_as_its_labels_say();
    void every_point_is_drawn_inside_the_axes_data();
    void every_point_is_drawn_inside_the_axes();
    void a_flat_line_takes_an_axis_of_its_own_size_data();
    void a_flat_line_takes_an_axis_of_its_own_size();
    void actions_during_import_and_generate_leave_chart_and_table_agreeing_data();
    void actions_during_import_and_generate_leave_chart_and_table_agreeing();
    void a_click_on_a_drawn_point_puts_its_values_in_the_edits_data();
    void a_click_on_a_drawn_point_puts_its_values_in_the_edits();
    void the_wheel_opens_values_closer_than_their_size_data();
    void the_wheel_opens_values_closer_than_their_size();
    void the_window_keeps_room_for_the_chart_data();
    void the_window_keeps_room_for_the_chart();
    void the_read_out_names_the_value_under_the_cursor_data();
    void the_read_out_names_the_value_under_the_cursor();
    void the_narrowest_window_labels_both_axes_data();
    void the_narrowest_window_labels_both_axes();
    void the_chart_settles_at_every_window_width_data();
    void the_chart_settles_at_every_window_width();
    void the_wheel_out_to_the_largest_doubles_keeps_short_labels_data();
    void the_wheel_out_to_the_largest_doubles_keeps_short_labels();
    void home_after_a_wheel_gives_the_x_labels_of_home_data();
    void home_after_a_wheel_gives_the_x_labels_of_home();
    void a_line_to_a_point_out_of_view_is_drawn_to_the_plot_s_edge_data();
    void a_line_to_a_point_out_of_view_is_drawn_to_the_plot_s_edge();
    void a_click_on_a_line_between_points_out_of_view_picks_the_nearer_data();
    void a_click_on_a_line_between_points_out_of_view_picks_the_nearer();
    void the_labels_of_the_chart_before_any_table_follow_its_range_data();
    void the_labels_of_the_chart_before_any_table_follow_its_range();
    void ctrl_wheel_keeps_the_value_under_the_cursor_in_place_data();
    void ctrl_wheel_keeps_the_value_under_the_cursor_in_place();

private:
    void load_sample();
    // Writes the rows ("X|Y0|Y1", empty parts are empty cells) as typed.
    void load_rows(const QStringList &rows);
    // Picks the two end points of range 1 on line Y0 and generates.
    void generate_range(const QPointF &first, const QPointF &last);
    // Two ranges on Y0 sharing the point (500, 4.42), then Generate.
    void generate_two_ranges();
    void mark(const QString &edit_name);
    // A right click in the middle of the plot (the chart's axes go home).
    void right_click_on_plot();
    // Clicks Generate; waits until the generation, its calculated values and
    // their lines on the chart are done.
    void generate();
    void wait_for_generation();
    QStringList series_names() const;
    QStringList callout_texts() const;
    // Texts logged at the level with the display flag set.
    QStringList logged(EQvLogType type) const;
    CQvLineEdit *edit(const QString &name) const;

    QTemporaryDir m_dir;
    std::unique_ptr<CQvLogOperate> m_log;
    std::unique_ptr<CQvGlobalFunction> m_services;
    std::unique_ptr<CQvK58340MainWidget> m_page;
    std::unique_ptr<QSignalSpy> m_log_spy;
};

void TestK58340MainWidget::init()
{
    qRegisterMetaType<QPair<qint32, qint32>>("QPair<qint32,qint32>");
    m_log = std::make_unique<CQvLogOperate>(nullptr, false, QStringLiteral("test"), QStringLiteral("1"),
                                            m_dir.path() + QStringLiteral("/Log"));
    m_services = std::make_unique<CQvGlobalFunction>(nullptr, m_log.get(), false);
    m_log_spy = std::make_unique<QSignalSpy>(m_services.get(), &CQvGlobalFunction::m_print_log);
    m_page = std::make_unique<CQvK58340MainWidget>(nullptr, m_services.get());
    m_page->resize(1200, 639);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void TestK58340MainWidget::cleanup()
{
    m_page.reset();
    m_log_spy.reset();
    m_services.reset();
    m_log.reset();
}

void TestK58340MainWidget::load_sample()
{
    auto *table = m_page->data_page()->findChild<CQvDataTableModel *>();
    QVERIFY(table);
    table->set_row_count(sample_rows.size());
    for (int row = 0; row < sample_rows.size(); ++row) {
        for (int column = 0; column < 3; ++column)
            table->set_text(row, column, QString::number(sample_rows[row][column]));
    }
    m_page->data_page()->on_tableWidget_data_cellChanged(0, 0);
    QCOMPARE(m_page->shown_lines().size(), 2);
}

void TestK58340MainWidget::load_rows(const QStringList &rows)
{
    auto *table = m_page->data_page()->findChild<CQvDataTableModel *>();
    QVERIFY(table);
    table->set_row_count(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList cells = rows.at(row).split(QLatin1Char('|'));
        for (int column = 0; column < cells.size(); ++column) {
            if (!cells.at(column).isEmpty())
                table->set_text(row, column, cells.at(column));
        }
    }
    m_page->data_page()->on_tableWidget_data_cellChanged(0, 0);
}

void TestK58340MainWidget::generate_range(const QPointF &first, const QPointF &last)
{
    mark("edit_x1_1");
    m_page->select_point(m_page->chart_view()->series_list().at(0), first);
    mark("edit_x2_1");
    m_page->select_point(m_page->chart_view()->series_list().at(0), last);
    generate();
}

void TestK58340MainWidget::generate()
{
    m_page->fitting_page()->get_formula_widget()->on_pbtn_gen_formula_clicked();
    wait_for_generation();
}

void TestK58340MainWidget::wait_for_generation()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->fitting_page()->get_formula_widget()->is_generating(), 60000);
}

CQvLineEdit *TestK58340MainWidget::edit(const QString &name) const
{
    return m_page->fitting_page()->findChild<CQvLineEdit *>(name);
}

void TestK58340MainWidget::mark(const QString &edit_name)
{
    CQvLineEdit *target = edit(edit_name);
    QVERIFY2(target, qPrintable(edit_name));
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(m_page->fitting_page()->get_focused_edit(), target);
}

void TestK58340MainWidget::right_click_on_plot()
{
    CQvChart *chart = m_page->chart_view();
    const QPoint centre = chart->chart()->plotArea().center().toPoint();
    QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart->viewport(), &release);
}

QStringList TestK58340MainWidget::series_names() const
{
    QStringList names;
    for (const QLineSeries *series : m_page->chart_view()->series_list())
        names << series->name();
    return names;
}

QStringList TestK58340MainWidget::callout_texts() const
{
    QStringList texts;
    for (const CQvChartCallout *callout : m_page->callouts())
        texts << callout->text();
    return texts;
}

QStringList TestK58340MainWidget::logged(EQvLogType type) const
{
    QStringList texts;
    for (const QList<QVariant> &record : *m_log_spy) {
        // Records of the page are always meant for the log view too.
        if (record.at(1).value<EQvLogType>() == type && record.at(2).toBool())
            texts << record.at(0).toString();
    }
    return texts;
}

void TestK58340MainWidget::empty_lines_reset_chart()
{
    load_sample();
    auto *target_unit = m_page->data_page()->findChild<QComboBox *>(QStringLiteral("combo_target_unit"));
    QVERIFY(target_unit);
    target_unit->setCurrentText(QStringLiteral("um"));

    m_page->slot_update_chart(Lines());

    QCOMPARE(series_names(), QStringList({QStringLiteral("Y0"), QStringLiteral("Y1")}));
    const QValueAxis *x = m_page->chart_view()->x_axis();
    const QValueAxis *y = m_page->chart_view()->y_axis();
    QCOMPARE(x->min(), 0.0);
    QCOMPARE(x->max(), 200.0);
    QCOMPARE(y->min(), 0.0);
    QCOMPARE(y->max(), 200.0);
    QCOMPARE(x->titleText(), QStringLiteral("Chip output voltage value(mV)"));
    QCOMPARE(y->titleText(), QStringLiteral("Target physical quantity(um)"));
    QVERIFY(m_page->shown_lines().isEmpty());
}

void TestK58340MainWidget::data_lines_set_axes_and_pens()
{
    m_page->slot_update_chart({{QPointF(0, 0), QPointF(50, 20), QPointF(100, 50)}});

    QCOMPARE(series_names(), QStringList({QStringLiteral("X_Y0")}));
    QCOMPARE(m_page->chart_view()->x_axis()->min(), 0.0);
    QCOMPARE(m_page->chart_view()->x_axis()->max(), 100.0);
    QCOMPARE(m_page->chart_view()->y_axis()->min(), 0.0);
    QCOMPARE(m_page->chart_view()->y_axis()->max(), 50.0);

    const QList<QPen> pens = m_page->pens();
    QCOMPARE(pens.size(), 1);
    QCOMPARE(pens[0].color(), QColor(QStringLiteral("red")));
    QCOMPARE(pens[0].width(), 3);
    QCOMPARE(pens[0].style(), Qt::SolidLine);
    QCOMPARE(pens[0].capStyle(), Qt::SquareCap);
    QCOMPARE(pens[0].joinStyle(), Qt::BevelJoin);
    QCOMPARE(m_page->chart_view()->series_list().at(0)->pen(), pens[0]);
    QVERIFY(m_page->chart_view()->series_list().at(0)->pointsVisible());
    QCOMPARE(m_page->chart_view()->series_points(0).size(), 3);
}

void TestK58340MainWidget::lines_beyond_colour_table_keep_own_pens()
{
    Lines lines;
    for (int i = 0; i < 24; ++i)
        lines << QList<QPointF>({QPointF(i, i), QPointF(i + 1, i * 2)});
    m_page->slot_update_chart(lines);

    const QList<QPen> pens = m_page->pens();
    QCOMPARE(pens.size(), 24);
    QSet<QRgb> colours;
    for (const QPen &pen : pens)
        colours.insert(pen.color().rgb());
    QCOMPARE(colours.size(), 24);

    // A point picked on line 23 comes from line 23, which becomes the
    // current line (the first point of all): the line is the series', not
    // the one of a colour of the table.
    emit m_page->data_page()->sig_set_line(24);
    mark(QStringLiteral("edit_x1_1"));
    QSignalSpy picked(m_page.get(), &CQvK58340MainWidget::sig_set_point);
    m_page->select_point(m_page->chart_view()->series_list().at(23), QPointF(24, 46));
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().at(0).toPointF(), QPointF(24, 46));
    QCOMPARE(m_page->fitting_page()->get_formula_widget()->m_line, 23);
}

void TestK58340MainWidget::calculated_view_names_and_pens_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("reverse off") << false << QStringList({"X_Y0", "Calac_Y0", "X_Y1", "Calac_Y1"});
    QTest::newRow("reverse on") << true << QStringList({"X_Y0", "Calac_X0", "X_Y1", "Calac_X1"});
}

void TestK58340MainWidget::calculated_view_names_and_pens()
{
    QFETCH(bool, reverse);
    QFETCH(QStringList, names);
    m_page->data_page()->findChild<QCheckBox *>(QStringLiteral("checkBox_reverse"))->setChecked(reverse);

    const QList<QPointF> line = {QPointF(1, 1), QPointF(2, 4)};
    m_page->slot_update_calac_chart({line, line, line, line});

    QCOMPARE(series_names(), names);
    const QList<QPen> pens = m_page->pens();
    QCOMPARE(pens.size(), 4);
    const QStringList colours = {"red", "red", "green", "green"};
    for (int i = 0; i < pens.size(); ++i) {
        QCOMPARE(pens[i].color(), QColor(colours[i]));
        QCOMPARE(pens[i].style(), i % 2 ? Qt::DashLine : Qt::SolidLine);
        QCOMPARE(pens[i].width(), i % 2 ? 1 : 3);
    }
}

void TestK58340MainWidget::picking_fills_marked_edits_data()
{
    QTest::addColumn<int>("ranges");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QPointF>("click");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("marked_text");
    QTest::addColumn<QString>("partner_text");
    QTest::addColumn<QString>("callout");

    QTest::newRow("X1 of range 1") << 1 << "edit_x1_1" << QPointF(205, 1.9) << "edit_y1_1"
                                   << "200"
                                   << "1.86"
                                   << "1-1: (200, 1.86)";
    QTest::newRow("Y2 of range 3") << 3 << "edit_y2_3" << QPointF(790, 8.0) << "edit_x2_3"
                                   << "8.16"
                                   << "800"
                                   << "3-2: (800, 8.16)";
    // Nearest on screen, not in raw values: the y axis spans far fewer
    // units than the x axis, so a small y difference weighs a lot.
    QTest::newRow("on-screen distance") << 1 << "edit_x2_1" << QPointF(740, 8.16) << "edit_y2_1"
                                        << "800"
                                        << "8.16"
                                        << "1-2: (800, 8.16)";
}

void TestK58340MainWidget::picking_fills_marked_edits()
{
    QFETCH(int, ranges);
    QFETCH(QString, marked);
    QFETCH(QPointF, click);
    QFETCH(QString, partner);
    QFETCH(QString, marked_text);
    QFETCH(QString, partner_text);
    QFETCH(QString, callout);

    load_sample();
    for (int n = 1; n < ranges; ++n)
        m_page->fitting_page()->on_pbtn_add_clicked();
    mark(marked);

    QSignalSpy picked(m_page.get(), &CQvK58340MainWidget::sig_set_point);
    m_page->select_point(m_page->chart_view()->series_list().at(0), click);

    QCOMPARE(picked.size(), 1);
    QCOMPARE(edit(marked)->text(), marked_text);
    QCOMPARE(edit(partner)->text(), partner_text);
    QCOMPARE(callout_texts(), QStringList({callout}));
    QVERIFY(m_page->fitting_page()->get_focused_edit() == nullptr);
    QVERIFY(logged(EQvLogType::Warning).isEmpty());
}

void TestK58340MainWidget::picking_refusals_data()
{
    QTest::addColumn<bool>("calculated_series");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("warning");
    QTest::newRow("dashed calculated series") << true << true << "Please do not select data for formula calculation.";
    QTest::newRow("no marked edit") << false << false << "Please move the cursor to the edit box of the point.";
}

void TestK58340MainWidget::picking_refusals()
{
    QFETCH(bool, calculated_series);
    QFETCH(bool, marked);
    QFETCH(QString, warning);

    load_sample();
    if (calculated_series) {
        // Calculated lines away from the data: no data point under the click.
        const Lines shown = m_page->shown_lines();
        Lines calculated = shown;
        for (QList<QPointF> &line : calculated) {
            for (QPointF &point : line)
                point.ry() += 1;
        }
        m_page->slot_update_calac_chart({shown[0], calculated[0], shown[1], calculated[1]});
    }
    if (marked)
        mark(QStringLiteral("edit_x1_1"));

    QSignalSpy picked(m_page.get(), &CQvK58340MainWidget::sig_set_point);
    m_page->select_point(m_page->chart_view()->series_list().at(calculated_series ? 1 : 0), QPointF(300, 3.6));

    QCOMPARE(logged(EQvLogType::Warning), QStringList({warning}));
    QCOMPARE(picked.size(), 0);
    QVERIFY(m_page->callouts().isEmpty());
    QCOMPARE(edit(QStringLiteral("edit_x1_1"))->text(), QStringLiteral("0"));
}

void TestK58340MainWidget::callouts_replace_reduce_and_clear()
{
    load_sample();
    m_page->slot_show_chart_tooltip("1-1", "1-1: (200, 1.86)", QPointF(200, 1.86));
    m_page->slot_show_chart_tooltip("1-1", "1-1: (200, 1.86)", QPointF(200, 1.86));
    QCOMPARE(callout_texts(), QStringList({"1-1: (200, 1.86)"}));

    m_page->slot_show_chart_tooltip("1-1", "1-1: (300, 2.58)", QPointF(300, 2.58));
    QCOMPARE(callout_texts(), QStringList({"1-1: (300, 2.58)"}));
    const CQvChartCallout *shown = m_page->callouts().first();
    QCOMPARE(shown->anchor(), QPointF(300, 2.58));
    QCOMPARE(shown->zValue(), 11.0);
    QVERIFY(shown->isVisible());

    m_page->slot_show_chart_tooltip("2-1", "2-1: (500, 4.42)", QPointF(500, 4.42));
    m_page->slot_show_chart_tooltip("2-2", "2-2: (800, 8.16)", QPointF(800, 8.16));
    m_page->slot_reduce_callout(2);
    QCOMPARE(callout_texts(), QStringList({"1-1: (300, 2.58)"}));

    // Ranges of two digits: 11 goes, and takes neither 1 nor 12.
    m_page->slot_show_chart_tooltip("11-1", "11-1: (600, 5.54)", QPointF(600, 5.54));
    m_page->slot_show_chart_tooltip("11-2", "11-2: (700, 6.79)", QPointF(700, 6.79));
    m_page->slot_show_chart_tooltip("12-1", "12-1: (900, 9.66)", QPointF(900, 9.66));
    m_page->slot_reduce_callout(1 + 10);
    QCOMPARE(callout_texts(), QStringList({"1-1: (300, 2.58)", "12-1: (900, 9.66)"}));
    m_page->slot_reduce_callout(1);
    QCOMPARE(callout_texts(), QStringList({"12-1: (900, 9.66)"}));

    m_page->slot_clear_callout();
    QVERIFY(m_page->callouts().isEmpty());

    // A callout is replaced by its name: "1-1" is not the callout "11-1"
    // (whose text holds it), shown first.
    m_page->slot_show_chart_tooltip("11-1", "11-1: (600, 5.54)", QPointF(600, 5.54));
    m_page->slot_show_chart_tooltip("1-1", "1-1: (200, 1.86)", QPointF(200, 1.86));
    m_page->slot_show_chart_tooltip("1-1", "1-1: (300, 2.58)", QPointF(300, 2.58));
    QCOMPARE(callout_texts(), QStringList({"11-1: (600, 5.54)", "1-1: (300, 2.58)"}));
}

void TestK58340MainWidget::redraw_drops_callouts_of_removed_points()
{
    load_sample();
    m_page->slot_show_chart_tooltip("1-1", "1-1: (200, 1.86)", QPointF(200, 1.86));
    m_page->slot_show_chart_tooltip("1-2", "1-2: (800, 8.16)", QPointF(800, 8.16));

    Lines lines = m_page->shown_lines();
    lines[0].removeAt(6);  // (800, 8.16) goes
    m_page->slot_update_chart(lines);

    QCOMPARE(callout_texts(), QStringList({"1-1: (200, 1.86)"}));

    // A point next to it in the last digit is another point: the callout
    // of (200, 1.86) goes with it.
    lines[0][0] = QPointF(std::nextafter(200.0, 300.0), 1.86);
    m_page->slot_update_chart(lines);
    QVERIFY(callout_texts().isEmpty());
}

void TestK58340MainWidget::calculated_points_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QStringList>("formulas");
    QTest::addColumn<QList<QPointF>>("bounds");
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<QList<QList<QPointF>>>("expected");

    QTest::newRow("two ranges") << false << QStringList({"2 * x + 1", "0.5 * x^2"})
                                << QList<QPointF>({{200, 300}, {300, 400}}) << Ranges({{0, 1}, {1, 2}})
                                << QList<QList<QPointF>>({{{200, 401}, {300, 601}}, {{300, 45000}, {400, 80000}}});
    QTest::newRow("reverse: x from y") << true << QStringList({"100 * y"}) << QList<QPointF>({{1.86, 2.58}})
                                       << Ranges({{0, 1}}) << QList<QList<QPointF>>({{{186, 1.86}, {258, 2.58}}});
    QTest::newRow("range past the end of the line") << false << QStringList({"x"}) << QList<QPointF>({{900, 1000}})
                                                    << Ranges({{7, 10}}) << QList<QList<QPointF>>({{{900, 900}}});
    QTest::newRow("no formula") << false << QStringList() << QList<QPointF>({{1, 2}}) << Ranges({{0, 1}})
                                << QList<QList<QPointF>>();
    QTest::newRow("formulas and bounds differ") << false << QStringList({"x", "x"}) << QList<QPointF>({{1, 2}})
                                                << Ranges({{0, 1}, {1, 2}}) << QList<QList<QPointF>>();
    // One index pair too few: the range without one gets no points.
    QTest::newRow("ranges shorter than formulas")
        << false << QStringList({"x", "2 * x"}) << QList<QPointF>({{200, 300}, {300, 400}}) << Ranges({{0, 0}})
        << QList<QList<QPointF>>({{{200, 200}}});
}

void TestK58340MainWidget::calculated_points()
{
    QFETCH(bool, reverse);
    QFETCH(QStringList, formulas);
    QFETCH(QList<QPointF>, bounds);
    QFETCH(Ranges, ranges);
    QFETCH(QList<QList<QPointF>>, expected);

    load_sample();
    m_page->data_page()->findChild<QCheckBox *>(QStringLiteral("checkBox_reverse"))->setChecked(reverse);
    CQvCodeWidget *code = m_page->fitting_page()->get_code_widget();
    code->m_formula_lst = formulas;
    code->m_bounds = bounds;

    QSignalSpy added(m_page.get(), &CQvK58340MainWidget::sig_add_calac_table_data);
    m_page->slot_update_calc_cfg(0, ranges);
    wait_for_generation();

    QCOMPARE(added.size(), expected.size());
    for (int k = 0; k < added.size(); ++k) {
        QCOMPARE(added[k].at(0).toInt(), 0);
        QCOMPARE(added[k].at(1).value<QList<QPointF>>(), expected[k]);
        QCOMPARE((added[k].at(2).value<QPair<qint32, qint32>>()), ranges[k]);
    }
}

void TestK58340MainWidget::generate_two_ranges()
{
    load_sample();
    m_page->fitting_page()->on_pbtn_add_clicked();
    // A cubic through the four points of range 1 meets them exactly.
    m_page->fitting_page()->findChild<QSpinBox *>(QStringLiteral("spin_degree1"))->setValue(3);
    mark("edit_x1_1");
    m_page->select_point(m_page->chart_view()->series_list().at(0), QPointF(200, 1.86));
    mark("edit_x2_1");
    m_page->select_point(m_page->chart_view()->series_list().at(0), QPointF(500, 4.42));
    mark("edit_x1_2");
    m_page->select_point(m_page->chart_view()->series_list().at(0), QPointF(500, 4.42));
    mark("edit_x2_2");
    m_page->select_point(m_page->chart_view()->series_list().at(0), QPointF(900, 9.66));

    generate();
}

void TestK58340MainWidget::generate_draws_calculated_view()
{
    generate_two_ranges();

    QCOMPARE(series_names(), QStringList({"X_Y0", "Calac_Y0", "X_Y1", "Calac_Y1"}));
    // The calculated line of Y0 covers both ranges; the shared endpoint row
    // is written by both.
    QCOMPARE(m_page->shown_lines().at(1).size(), sample_rows.size());
    QCOMPARE(m_page->shown_lines().at(1).first().x(), 200.0);
    QVERIFY(qAbs(m_page->shown_lines().at(1).first().y() - 1.86) < 0.01);
    QVERIFY(callout_texts().contains("1-1: (200, 1.86)"));
    QVERIFY(callout_texts().contains("2-2: (900, 9.66)"));
    QVERIFY(logged(EQvLogType::Error).isEmpty());
}

// Values whose calculation new data stopped never reach the table, and the
// calculated column and its dashed line of the earlier formula go with
// them: a straight line's values stayed beside the cubic the formula page
// showed.
void TestK58340MainWidget::calculated_values_stopped_by_new_data_are_emptied()
{
    load_sample();
    generate_range(QPointF(200, 1.86), QPointF(900, 9.66));
    auto *table = m_page->data_page()->findChild<CQvDataTableModel *>();
    QVERIFY(table != nullptr);
    const int column = 2;
    QCOMPARE(table->header_text(column), QStringLiteral("Calac_Y0"));
    QVERIFY(table->has_text(0, column));
    QCOMPARE(m_page->shown_lines().at(1).size(), sample_rows.size());

    // The cubic is written; while its values are calculated a cell of Y1
    // is typed.
    m_page->fitting_page()->findChild<QSpinBox *>(QStringLiteral("spin_degree1"))->setValue(3);
    CQvFormulaWidget *formula = m_page->fitting_page()->get_formula_widget();
    connect(formula, &CQvFormulaWidget::sig_update_code_cfg, this,
            [table]() { QVERIFY(table->setData(table->index(7, 3), QStringLiteral("8"))); });
    m_log_spy->clear();
    generate();
    QVERIFY(logged(EQvLogType::Warning).contains(QStringLiteral("Calculating values stopped: the data changed.")));
    QVERIFY(formula->has_formula_text());
    QCOMPARE(formula->m_formula_lst.size(), 1);
    QVERIFY(formula->m_formula_lst.first().contains(QLatin1String("x^3")));

    QTRY_VERIFY_WITH_TIMEOUT(!m_page->data_page()->chart_pending(), 30000);
    QCOMPARE(table->header_text(column), QStringLiteral("Calac_Y0"));
    for (int r = 0; r < table->rowCount(); ++r)
        QVERIFY2(!table->has_text(r, column), qPrintable(table->text(r, column)));
    QCOMPARE(series_names(), QStringList({"X_Y0", "Calac_Y0", "X_Y1", "Calac_Y1"}));
    QCOMPARE(m_page->shown_lines().at(1), QList<QPointF>());
    QCOMPARE(m_page->shown_lines().at(2).value(7), QPointF(900, 8));  // the typed cell is drawn
}

void TestK58340MainWidget::a_range_change_stops_the_fitting_data()
{
    QTest::addColumn<QString>("change");  // made while the ranges are fitted
    QTest::addColumn<bool>("stops");
    QTest::addColumn<QStringList>("formulas");  // what the next Generate writes
    QTest::newRow("range 2 removed") << "remove" << true << QStringList{"(200<=x<=500): y = "};
    QTest::newRow("a range added") << "add" << true << QStringList();  // range 3 has no end points
    QTest::newRow("degree of range 1") << "degree" << true << QStringList{"(200<=x<=500): y = ", "(500<=x<=900): y = "};
    QTest::newRow("degree of range 2") << "degree 2" << true
                                       << QStringList{"(200<=x<=500): y = ", "(500<=x<=900): y = "};
    QTest::newRow("end point of range 1 typed")
        << "type" << true << QStringList{"(200<=x<=400): y = ", "(500<=x<=900): y = "};
    QTest::newRow("end point of range 1 picked")
        << "pick" << true << QStringList{"(300<=x<=500): y = ", "(500<=x<=900): y = "};
    QTest::newRow("an end point edit left as it was")
        << "leave" << false << QStringList{"(200<=x<=500): y = ", "(500<=x<=900): y = "};
}

// A change of the point ranges while they are fitted stops the generation,
// as new data do: its formulas and labels would be those of ranges the page
// no longer has (a range removed with "-" got its labels back when the
// generation ended, and they stayed after the next Generate). Labels name
// only ranges the page has.
void TestK58340MainWidget::a_range_change_stops_the_fitting()
{
    QFETCH(QString, change);
    QFETCH(bool, stops);
    QFETCH(QStringList, formulas);
    generate_two_ranges();
    CQvFittingWidget *fitting = m_page->fitting_page();
    CQvFormulaWidget *formula = fitting->get_formula_widget();
    auto *text = formula->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
    QVERIFY(text != nullptr);
    const auto ranges_have_labels = [&]() {
        for (const QString &label : callout_texts()) {
            if (label.section(QLatin1Char('-'), 0, 0).toInt() > formula->m_x1_lst.size())
                return false;
        }
        return true;
    };
    m_log_spy->clear();

    formula->on_pbtn_gen_formula_clicked();
    QVERIFY(formula->is_generating());
    if (change == QLatin1String("remove")) {
        fitting->on_pbtn_reduce_clicked();
    } else if (change == QLatin1String("add")) {
        fitting->on_pbtn_add_clicked();
    } else if (change == QLatin1String("degree")) {
        fitting->findChild<QSpinBox *>(QStringLiteral("spin_degree1"))->setValue(2);
    } else if (change == QLatin1String("degree 2")) {
        fitting->findChild<QSpinBox *>(QStringLiteral("spin_degree2"))->setValue(2);
    } else if (change == QLatin1String("type")) {
        edit("edit_x2_1")->setText(QStringLiteral("400"));
        emit edit("edit_x2_1")->editingFinished();
        edit("edit_y2_1")->setText(QStringLiteral("3.44"));
        emit edit("edit_y2_1")->editingFinished();
    } else if (change == QLatin1String("pick")) {
        mark("edit_x1_1");
        m_page->select_point(m_page->chart_view()->series_list().at(0), QPointF(300, 2.58));
    } else {
        emit edit("edit_x1_1")->editingFinished();  // the focus left it
    }
    wait_for_generation();
    QCOMPARE(
        logged(EQvLogType::Warning).contains(QStringLiteral("Generating formula stopped: the point ranges changed.")),
        stops);
    QCOMPARE(formula->has_formula_text(), !stops);
    QVERIFY2(ranges_have_labels(), qPrintable(callout_texts().join(QLatin1Char(' '))));

    generate();
    QStringList written = text->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &line : written)
        line = line.left(line.indexOf(QLatin1String("y = ")) + 4);
    QCOMPARE(written, formulas);
    QVERIFY2(ranges_have_labels(), qPrintable(callout_texts().join(QLatin1Char(' '))));
    if (change == QLatin1String("degree"))
        QVERIFY(!formula->m_formula_lst.first().contains(QLatin1String("x^3")));
}

namespace {

// Notes what a progress bar shows each time it is painted.
class CPaintedTexts : public QObject
{
public:
    explicit CPaintedTexts(QProgressBar *bar) : m_bar(bar) { bar->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint)
            texts << QStringLiteral("%1 (%2 of %3..%4)")
                         .arg(m_bar->text())
                         .arg(m_bar->value())
                         .arg(m_bar->minimum())
                         .arg(m_bar->maximum());
        return false;
    }

private:
    QProgressBar *m_bar;
};

}  // namespace

void TestK58340MainWidget::every_stage_of_generate_says_what_it_does_data()
{
    QTest::addColumn<int>("ranges");
    QTest::addColumn<int>("points");  // of each range
    QTest::newRow("one range of 1,000,000 points") << 1 << 1000000;
    QTest::newRow("60 ranges of 10,000 points") << 60 << 10000;
}

// The bar beside Generate names each stage in the text it shows (a busy bar
// shows none: "Drawing the calculated values" was an empty striped bar),
// and "Calculating values" counts the values calculated: it shows 100 %
// only once the last one is (it ended at 98 % for a million points, and
// reached 100 % after half of many short ranges). Every paint of the bar
// shows a stage's text: the last stage was first painted as a bar reset
// below its range (value -1 of 0..1), which shows none.
void TestK58340MainWidget::every_stage_of_generate_says_what_it_does()
{
    QFETCH(int, ranges);
    QFETCH(int, points);
    const int rows = ranges * points;
    auto *table = m_page->data_page()->findChild<CQvDataTableModel *>();
    QVERIFY(table != nullptr);
    table->set_row_count(rows);
    for (int r = 0; r < rows; ++r) {
        table->set_number(r, 0, r, CQvDataTableModel::EKind::General6);
        table->set_number(r, 1, 2.0 * r + 1, CQvDataTableModel::EKind::General6);
    }
    m_page->data_page()->on_tableWidget_data_cellChanged(0, 0);
    CQvFittingWidget *fitting = m_page->fitting_page();
    CQvFormulaWidget *formula = fitting->get_formula_widget();
    for (int k = 1; k < ranges; ++k)
        fitting->on_pbtn_add_clicked();
    for (int k = 0; k < ranges; ++k) {
        const double first = double(k) * points;
        const double last = first + points - 1;
        formula->m_x1_lst[k] = first;
        formula->m_y1_lst[k] = 2 * first + 1;
        formula->m_x2_lst[k] = last;
        formula->m_y2_lst[k] = 2 * last + 1;
        formula->m_x1_selected_lst[k] = formula->m_y1_selected_lst[k] = true;
        formula->m_x2_selected_lst[k] = formula->m_y2_selected_lst[k] = true;
    }
    auto *bar = formula->findChild<QProgressBar *>(QStringLiteral("progress_generate"));
    QVERIFY(bar != nullptr);
    m_page->tab_widget()->setCurrentWidget(fitting);

    // The calculated values are counted as the bar shows them; the values
    // reach the table once they are all calculated, and their lines are
    // then drawn. What the bar shows in that stage is looked at in the turn
    // of the event loop after the table took the values, which comes before
    // their lines can reach the chart.
    QObject watching;  // what looks at the bar goes with this function
    QStringList counted;
    connect(bar, &QProgressBar::valueChanged, &watching, [&counted, bar](int value) {
        if (bar->text().startsWith(QLatin1String("Calculating values")))
            counted << QStringLiteral("%1 of %2").arg(value).arg(bar->maximum());
    });
    QString calculating;
    connect(formula, &CQvFormulaWidget::sig_update_code_cfg, &watching,
            [&calculating, bar]() { calculating = bar->isVisible() ? bar->text() : QString(); });
    QString at_table;
    bool table_seen = false;
    QString drawing;
    bool drawing_seen = false;
    connect(table, &QAbstractItemModel::columnsInserted, &watching, [&]() {
        if (table_seen)
            return;
        table_seen = true;
        at_table = bar->text();
        QTimer::singleShot(0, &watching, [&]() {
            drawing_seen = true;
            drawing = bar->isVisible() ? bar->text() : QString();
        });
    });

    CPaintedTexts painted(bar);
    formula->on_pbtn_gen_formula_clicked();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->text(), QStringLiteral("Fitting range 1 of %1").arg(ranges));
    wait_for_generation();
    QVERIFY2(logged(EQvLogType::Error).isEmpty(), qPrintable(logged(EQvLogType::Error).join(QLatin1Char('\n'))));
    QCOMPARE(formula->m_formula_lst.size(), ranges);
    QCOMPARE(calculating, QStringLiteral("Calculating values: 0%"));
    QVERIFY(!counted.isEmpty());
    const QString done = QStringLiteral("%1 of %1").arg(rows);
    QCOMPARE(counted.constLast(), done);
    QCOMPARE(counted.count(done), 1);
    QCOMPARE(at_table, QStringLiteral("Calculating values: 100%"));
    QVERIFY(drawing_seen);
    QCOMPARE(drawing, QStringLiteral("Drawing the calculated values"));
    QCOMPARE(m_page->shown_lines().value(1).size(), rows);
    QVERIFY(!painted.texts.filter(QStringLiteral("Drawing the calculated values")).isEmpty());
    for (const QString &text : qAsConst(painted.texts))
        QVERIFY2(!text.startsWith(QLatin1Char(' ')), qPrintable(painted.texts.join(QStringLiteral(" / "))));
}

// The labels of range end points at the chart's edges show whole (the
// last point's at the right edge sits left of its point), also after the
// chart has become smaller.
void TestK58340MainWidget::callouts_show_whole_inside_the_chart()
{
    generate_two_ranges();
    QChart *chart = m_page->chart_view()->chart();
    const auto cut = [this, chart]() {
        QStringList texts;
        for (const CQvChartCallout *callout : m_page->callouts()) {
            if (!chart->rect().contains(callout->box_rect().translated(callout->pos())))
                texts << callout->text();
        }
        return texts;
    };
    QCOMPARE(m_page->callouts().size(), 4);
    QCOMPARE(cut(), QStringList());
    const CQvChartCallout *last = nullptr;
    for (const CQvChartCallout *callout : m_page->callouts()) {
        if (callout->text() == QLatin1String("2-2: (900, 9.66)"))
            last = callout;
    }
    QVERIFY(last != nullptr);
    QVERIFY(last->box_rect().translated(last->pos()).right() <= chart->mapToPosition(QPointF(900, 9.66)).x());

    const QSizeF before = chart->size();
    m_page->resize(700, 420);
    QVERIFY(qv_wait_until([&] { return chart->size() != before; }));
    QCOMPARE(cut(), QStringList());
}

// y = 2x + 1 with row 3 empty: the calculated values sit beside the X they
// come from, and the dashed line has the fitted points (once row 3 got 9,
// row 4 got 11 and the chart drew (4, 11)).
void TestK58340MainWidget::generate_over_a_gap_keeps_rows_and_points_together()
{
    auto *table = m_page->data_page()->findChild<CQvDataTableModel *>();
    table->set_row_count(6);
    for (int row = 0; row < 6; ++row) {
        if (row == 3)
            continue;
        table->set_text(row, 0, QString::number(row));
        table->set_text(row, 1, QString::number(2 * row + 1));
    }
    m_page->data_page()->on_tableWidget_data_cellChanged(0, 0);

    mark("edit_x1_1");
    m_page->select_point(m_page->chart_view()->series_list().at(0), QPointF(0, 1));
    mark("edit_x2_1");
    m_page->select_point(m_page->chart_view()->series_list().at(0), QPointF(5, 11));
    generate();

    QCOMPARE(table->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Calac_Y0"));
    QStringList column;
    for (int row = 0; row < 6; ++row)
        column << table->text(row, 2);
    QCOMPARE(column, (QStringList{"1", "3", "5", "", "9", "11"}));
    QCOMPARE(m_page->shown_lines().at(1), (QList<QPointF>{{0, 1}, {1, 3}, {2, 5}, {4, 9}, {5, 11}}));
}

// The formulas and the C code of the table that an import replaces go with
// it, as with Clear: none can be copied for other data.
void TestK58340MainWidget::import_empties_formula_and_code_pages()
{
    generate_two_ranges();
    CQvFormulaWidget *formula = m_page->fitting_page()->get_formula_widget();
    CQvCodeWidget *code = m_page->fitting_page()->get_code_widget();
    QVERIFY(formula->has_formula_text());
    QVERIFY(code->has_code_text());

    const QString path = m_dir.filePath(QStringLiteral("other.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("1:2 3\n2:4 6\n") > 0);
    file.close();
    bool closed = false;
    connect(m_page->data_page(), &CQvDataInput::sig_show_box, this, [&closed](bool show) { closed = !show; });
    QVERIFY(m_page->data_page()->import_txt_file(path));
    QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);

    QVERIFY(!formula->has_formula_text());
    QVERIFY(!code->has_code_text());
}

void TestK58340MainWidget::the_table_takes_no_edit_while_an_import_fills_it_data()
{
    QTest::addColumn<QString>("stage");  // when the engineer tries
    QTest::newRow("while the rows are shown") << "rows";
    QTest::newRow("once the chart has the lines") << "chart";
}

// The wait box of an import is no modal one. From the moment the read
// table replaces the old one until the box closes, the table takes no edit:
// a cell typed then showed 7.5 while the lines, the chart and Generate kept
// 0.500002 until a later edit. The header menus stay shut too. Once the
// box has closed, the table and the lines agree, and edits count again.
void TestK58340MainWidget::the_table_takes_no_edit_while_an_import_fills_it()
{
    QFETCH(QString, stage);
    constexpr int rows = 100000;  // shown over more than one step
    const QString path = m_dir.filePath(QStringLiteral("rows.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int r = 0; r < rows; ++r)
        file.write(QByteArray::number(r) + ':' + QByteArray::number(r + 0.500002, 'f', 6) + ' '
                   + QByteArray::number(2 * r) + '\n');
    file.close();

    CQvDataInput *data = m_page->data_page();
    auto *table = data->findChild<CQvDataTableModel *>();
    auto *view = data->findChild<QTableView *>(QStringLiteral("tableWidget_data"));
    QVERIFY(table != nullptr && view != nullptr);
    // As the engineer types into the view: an editor opens on the cell, and
    // what is typed is written when it closes. False when none opens.
    const auto type = [view, table](const QString &text) {
        const QModelIndex index = table->index(1, 1);
        view->setCurrentIndex(index);
        view->edit(index);
        auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
        if (editor == nullptr)
            return false;
        editor->setText(text);
        emit view->itemDelegate()->commitData(editor);
        emit view->itemDelegate()->closeEditor(editor);
        return true;
    };
    // A header menu that opens is noted and closed.
    bool menu_opened = false;
    bool tried = false;
    const auto try_soon = [&]() {
        if (tried)
            return;
        tried = true;
        QTimer::singleShot(0, data, [&]() {
            type(QStringLiteral("7.5"));
            QTimer::singleShot(0, data, [&menu_opened]() {
                if (QWidget *menu = QApplication::activePopupWidget()) {
                    menu_opened = true;
                    menu->close();
                }
            });
            data->slot_insert_row(1);
        });
    };
    if (stage == QLatin1String("rows"))
        connect(table, &QAbstractItemModel::modelReset, data, try_soon);  // the import's table is taken over
    else
        connect(data, &CQvDataInput::sig_update_chart, data, try_soon);
    QSignalSpy formula_data(data, &CQvDataInput::sig_set_formula_data);
    bool closed = false;
    connect(data, &CQvDataInput::sig_show_box, this, [&closed](bool show) { closed = !show; });
    QVERIFY(data->import_txt_file(path));
    QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);
    QVERIFY(tried);

    // The table and the lines agree, over every row.
    QCOMPARE(table->text(1, 1), QStringLiteral("1.500002"));
    QList<QPointF> line = m_page->shown_lines().value(0);
    QCOMPARE(line.size(), rows);
    QCOMPARE(line.at(1), QPointF(1, table->number(1, 1)));
    QCOMPARE(formula_data.last().at(0).value<Lines>().value(0), line);
    QVERIFY(!menu_opened);

    // Once the import has ended, a typed cell counts.
    QVERIFY(type(QStringLiteral("7.5")));
    QCOMPARE(table->text(1, 1), QStringLiteral("7.5"));
    line = m_page->shown_lines().value(0);
    QCOMPARE(line.at(1), QPointF(1, 7.5));
    QCOMPARE(line.size(), rows);
    QCOMPARE(formula_data.last().at(0).value<Lines>().value(0), line);
}

// After Generate the calculated line runs through the data points of its
// ranges; a click there that the calculated line receives picks the data
// point.
void TestK58340MainWidget::data_point_wins_over_calculated_line()
{
    generate_two_ranges();
    m_log_spy->clear();
    mark("edit_x1_2");
    QSignalSpy picked(m_page.get(), &CQvK58340MainWidget::sig_set_point);
    m_page->select_point(m_page->chart_view()->series_list().at(1), QPointF(500.5, 4.425));

    QVERIFY(logged(EQvLogType::Warning).isEmpty());
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().at(0).toPointF(), QPointF(500, 4.42));
    QCOMPARE(edit("edit_x1_2")->text(), QStringLiteral("500"));
    QCOMPARE(edit("edit_y1_2")->text(), QStringLiteral("4.42"));
}

// A click exactly on a point that carries a callout: the callout lies on
// top, yet the point is picked.
void TestK58340MainWidget::click_on_a_point_under_a_callout_picks_it_data()
{
    QTest::addColumn<bool>("on_box");
    QTest::addColumn<QPointF>("offset");  // from the point, in pixels
    QTest::newRow("on the point") << false << QPointF(0, 0);
    // Inside the callout's bounding rectangle, which starts at the point.
    QTest::newRow("on the point's marker, towards the box") << false << QPointF(2, -2);
    QTest::newRow("on the callout's box") << true << QPointF(0, 0);
}

void TestK58340MainWidget::click_on_a_point_under_a_callout_picks_it()
{
    QFETCH(bool, on_box);
    QFETCH(QPointF, offset);

    load_sample();
    // The chart lays itself out from a posted event: wait for it.
    CQvChart *chart = m_page->chart_view();
    QVERIFY(qv_wait_until([chart] { return chart->chart()->layout()->isActivated(); }, 5000));
    const QPointF point(300, 2.58);
    m_page->slot_show_chart_tooltip("1-1", "1-1: (300, 2.58)", point);
    QCOMPARE(m_page->callouts().size(), 1);
    const CQvChartCallout *callout = m_page->callouts().first();
    mark("edit_x2_1");
    m_log_spy->clear();

    CQvChart *view = m_page->chart_view();
    const QPointF on_chart = on_box ? callout->mapToParent(callout->box_rect().center())
                                    : view->chart()->mapToPosition(point, view->series_list().at(0)) + offset;
    const QPoint pos = view->mapFromScene(view->chart()->mapToScene(on_chart));
    QSignalSpy spy(m_page.get(), &CQvK58340MainWidget::sig_set_point);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    if (on_box) {
        // Nothing under the box: nothing is picked, the mark stays.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(spy.size(), 0);
        QVERIFY(m_page->fitting_page()->get_focused_edit() != nullptr);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
        QCOMPARE(spy.first().at(0).toPointF(), point);
        QCOMPARE(edit("edit_x2_1")->text(), QStringLiteral("300"));
    }
    QVERIFY(logged(EQvLogType::Warning).isEmpty());
}

void TestK58340MainWidget::many_data_lines_reach_the_line_choice()
{
    auto *combo = m_page->fitting_page()->findChild<QComboBox *>(QStringLiteral("combo_line_name"));
    QVERIFY(combo);
    for (const int count : {129, 300}) {
        emit m_page->data_page()->sig_set_line(count);
        QCOMPARE(combo->count(), count);
        QCOMPARE(combo->itemText(count - 1), QStringLiteral("Y%1").arg(count - 1));
    }
}

namespace {

QStringList g_debug_messages;

void keep_message(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_debug_messages << text;
}

// The texts the legend draws, as drawn (a label that does not fit is
// shortened to "...").
QStringList legend_texts(const QGraphicsItem *item)
{
    QStringList texts;
    for (const QGraphicsItem *child : item->childItems()) {
        if (const auto *text = qgraphicsitem_cast<const QGraphicsTextItem *>(child))
            texts << text->toPlainText();
        texts += legend_texts(child);
    }
    return texts;
}

}  // namespace

void TestK58340MainWidget::clear_after_added_column_rebuilds_pens_and_series()
{
    load_sample();
    // What the data page hands on after a column was added.
    const Lines shown = m_page->shown_lines();
    emit m_page->data_page()->sig_update_chart({shown[0], shown[1], {}});
    QCOMPARE(series_names(), QStringList({"X_Y0", "X_Y1", "X_Y2"}));

    g_debug_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keep_message);
    m_page->data_page()->on_pbtn_clear_clicked();
    qInstallMessageHandler(previous);
    QVERIFY2(g_debug_messages.isEmpty(), qPrintable(g_debug_messages.join(QLatin1Char('\n'))));

    QCOMPARE(series_names(), QStringList({"Y0", "Y1"}));
    const QList<QLineSeries *> series = m_page->chart_view()->series_list();
    QCOMPARE(m_page->pens().size(), series.size());
    for (int i = 0; i < series.size(); ++i)
        QCOMPARE(series.at(i)->pen(), m_page->pens().at(i));
    QCOMPARE(m_page->pens().at(1).color(), QColor(QStringLiteral("green")));
    const QLegend *legend = m_page->chart_view()->chart()->legend();
    QTRY_COMPARE_WITH_TIMEOUT(legend_texts(legend), QStringList({"Y0", "Y1"}), 5000);
}

// The legend names every series in full after Generate (they once read
// "..." and "Cala..." until the tab was switched).
void TestK58340MainWidget::legend_names_stay_whole_after_generate()
{
    // Three data lines; the window made larger and back before Generate.
    auto *table = m_page->data_page()->findChild<CQvDataTableModel *>();
    table->set_column_count(4);
    table->set_row_count(sample_rows.size());
    for (int row = 0; row < sample_rows.size(); ++row) {
        for (int column = 0; column < 3; ++column)
            table->set_text(row, column, QString::number(sample_rows[row][column]));
        table->set_text(row, 3, QString::number(row * 0.5));
    }
    m_page->data_page()->on_tableWidget_data_cellChanged(0, 0);
    m_page->tab_widget()->setCurrentIndex(1);
    m_page->resize(1900, 900);
    QCoreApplication::processEvents();
    m_page->resize(1500, 480);
    QCoreApplication::processEvents();
    mark("edit_x1_1");
    m_page->select_point(m_page->chart_view()->series_list().at(0), QPointF(200, 1.86));
    mark("edit_x2_1");
    m_page->select_point(m_page->chart_view()->series_list().at(0), QPointF(900, 9.66));
    generate();

    const QLegend *legend = m_page->chart_view()->chart()->legend();
    QTRY_COMPARE_WITH_TIMEOUT(legend_texts(legend),
                              QStringList({"X_Y0", "Calac_Y0", "X_Y1", "Calac_Y1", "X_Y2", "Calac_Y2"}), 5000);
}

// A right click undoes a zoom of either axis; the horizontal home range is
// the span of the data shown.
void TestK58340MainWidget::right_click_restores_both_axes()
{
    load_sample();
    CQvChart *chart = m_page->chart_view();
    chart->x_axis()->setRange(300, 400);
    chart->y_axis()->setRange(2, 3);
    right_click_on_plot();
    QCOMPARE(chart->x_axis()->min(), 200.0);
    QCOMPARE(chart->x_axis()->max(), 900.0);
    // The data's y span 1.86 .. 9.66 and 5 % of it on either side.
    QVERIFY(qAbs(chart->y_axis()->min() - (1.86 - 0.39)) < 1e-9);
    QVERIFY(qAbs(chart->y_axis()->max() - (9.66 + 0.39)) < 1e-9);
}

void TestK58340MainWidget::wheel_and_right_click_follow_the_values_data()
{
    // The table ("X|Y0" rows) and what the engineer does over the plot.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("action");
    QStringList ordinary;
    QStringList stamps;
    QStringList millionths;
    for (int i = 0; i < 20; ++i) {
        ordinary << QStringLiteral("%1|%2").arg(i).arg(i * 0.5);
        stamps << QStringLiteral("%1|%2").arg(i).arg(1700000000000.0 + i, 0, 'f', 0);
        millionths << QStringLiteral("%1|%2").arg(i).arg(1e-6 + i * 1e-7, 0, 'f', 7);
    }
    const QList<QPair<const char *, QStringList>> tables = {
        {"ordinary values", ordinary},
        {"y time stamps in milliseconds", stamps},
        {"y a millionth apart", millionths},
    };
    for (const auto &table : tables) {
        for (const char *action : {"wheel in", "wheel out", "right click"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(table.first, action))) << table.second << action;
    }
}

// A turn of the wheel over the plot zooms the values in or out around the
// cursor, and a right click brings back the axes of the values, whatever
// their size: the zoom was dropped without a word for values beyond 2^31
// (time stamps) and for spans under 1e-5, and a right click drew values a millionth apart
// as a flat line on -5 .. 5, which no turn of the wheel could zoom in again.
void TestK58340MainWidget::wheel_and_right_click_follow_the_values()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, action);
    load_rows(rows);
    CQvChart *chart = m_page->chart_view();
    const QValueAxis *y = chart->y_axis();
    QList<double> values;
    for (const QPointF &point : m_page->shown_lines().value(0))
        values << point.y();
    QCOMPARE(values.size(), rows.size());
    const auto [least, most] = std::minmax_element(values.cbegin(), values.cend());
    const double lowest = *least;
    const double highest = *most;
    const double min = y->min();
    const double max = y->max();
    const QPoint centre = chart->chart()->plotArea().center().toPoint();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    if (action == QLatin1String("right click")) {
        // Zoomed in first, then home.
        chart->y_axis()->setRange(min + (max - min) / 4, max - (max - min) / 4);
        right_click_on_plot();
        // Every value inside, on a span of the values' own size (5 % on
        // either side).
        QVERIFY2(y->min() <= lowest && highest <= y->max() && y->max() - y->min() <= 1.2 * (highest - lowest),
                 qPrintable(QStringLiteral("y %1 .. %2 for values %3 .. %4")
                                .arg(y->min(), 0, 'g', 17)
                                .arg(y->max(), 0, 'g', 17)
                                .arg(lowest, 0, 'g', 17)
                                .arg(highest, 0, 'g', 17)));
        return;
    }
    const bool in = action == QLatin1String("wheel in");
    QWheelEvent wheel(centre, chart->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, in ? 120 : -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart->viewport(), &wheel);
    // A third less, or half as much again, around the cursor.
    const double expected = (max - min) * (in ? 2.0 / 3.0 : 1.5);
    const double span = y->max() - y->min();
    // Within the rounding of the bounds themselves (time stamps keep about
    // four decimals).
    const double rounding = 1e-14 * std::max(qAbs(min), qAbs(max));
    QVERIFY2(qAbs(span - expected) <= 1e-6 * expected + rounding
                 && (in ? min <= y->min() && y->max() <= max : y->min() <= min && max <= y->max()),
             qPrintable(QStringLiteral("y %1 .. %2 after %3 .. %4")
                            .arg(y->min(), 0, 'g', 17)
                            .arg(y->max(), 0, 'g', 17)
                            .arg(min, 0, 'g', 17)
                            .arg(max, 0, 'g', 17)));
}

void TestK58340MainWidget::wheel_out_keeps_a_finite_axis_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("step");
    QTest::newRow("y up to 1e308") << 1e307 << 5e306;
    QTest::newRow("y down to -1e308") << -1e307 << -5e306;
}

// Turns of the wheel out over values far beyond 32 bits: the axis grows
// toward the largest values a double holds, never to a span no double
// holds (every point then drawn on the bottom line), and the values stay
// on it.
void TestK58340MainWidget::wheel_out_keeps_a_finite_axis()
{
    QFETCH(double, first);
    QFETCH(double, step);
    QStringList rows;
    for (int i = 0; i < 20; ++i)
        rows << QStringLiteral("%1|%2").arg(i).arg(first + i * step, 0, 'g', 17);
    load_rows(rows);
    CQvChart *chart = m_page->chart_view();
    const QValueAxis *y = chart->y_axis();
    const double lowest = std::min(first, first + 19 * step);
    const double highest = std::max(first, first + 19 * step);
    const QPoint centre = chart->chart()->plotArea().center().toPoint();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    for (int turn = 0; turn < 12; ++turn) {
        QWheelEvent wheel(centre, chart->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart->viewport(), &wheel);
        QVERIFY2(std::isfinite(y->max() - y->min()) && y->min() <= lowest && highest <= y->max(),
                 qPrintable(QStringLiteral("turn %1: y %2 .. %3")
                                .arg(turn)
                                .arg(y->min(), 0, 'g', 17)
                                .arg(y->max(), 0, 'g', 17)));
    }
}

// A text file of 20,000 Y columns: the table and the line choice take every
// column, the chart draws the first 256 lines and says so once, and the
// page goes without waiting on the chart. Both once took minutes.
void TestK58340MainWidget::wide_table_imports_and_goes()
{
    const int columns = 20000;
    QByteArray text;
    for (int row = 0; row < 2; ++row) {
        text += QByteArray::number(row) + ':';
        for (int c = 0; c < columns; ++c)
            text += (c ? " " : "") + QByteArray::number((c + row) % 10);
        text += '\n';
    }
    const QString path = m_dir.filePath(QStringLiteral("wide.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();

    bool closed = false;
    connect(m_page->data_page(), &CQvDataInput::sig_show_box, this, [&closed](bool show) { closed = !show; });
    QVERIFY(m_page->data_page()->import_txt_file(path));
    QTRY_VERIFY_WITH_TIMEOUT(closed, 120000);

    auto *table = m_page->data_page()->findChild<CQvDataTableModel *>();
    QCOMPARE(table->columnCount(), columns + 1);
    QCOMPARE(table->text(1, columns), QString::number(columns % 10));
    auto *combo = m_page->fitting_page()->findChild<QComboBox *>(QStringLiteral("combo_line_name"));
    QCOMPARE(combo->count(), columns);
    QCOMPARE(m_page->chart_view()->series_list().size(), 256);
    QCOMPARE(m_page->shown_lines().size(), 256);
    QCOMPARE(m_page->shown_lines().last(), (QList<QPointF>{{0, 255 % 10}, {1, 256 % 10}}));
    // The points the import task prepared for the chart are the lines'.
    QCOMPARE(m_page->chart_view()->series_points(255), (QVector<QPointF>{{0, 255 % 10}, {1, 256 % 10}}));
    QCOMPARE(m_page->chart_view()->series_points(0), (QVector<QPointF>{{0, 0}, {1, 1}}));
    const QString note = QStringLiteral("The chart shows the first 256 of %1 lines.").arg(columns);
    QCOMPARE(logged(EQvLogType::Warning).count(note), 1);

    // Redrawn after an edit: the same, and said no second time.
    table->setData(table->index(0, 1), QStringLiteral("5"));
    QCOMPARE(m_page->chart_view()->series_list().size(), 256);
    QCOMPARE(logged(EQvLogType::Warning).count(note), 1);

    m_page.reset();
}

// A typed text that is no number ("4,82", "5.61 mm") is no point: the
// chart leaves it out (it once drew it at 0), and Generate over a range that
// holds it is refused naming its row and column (it once fitted it as 0 and
// logged success). A range beside it is fitted.
void TestK58340MainWidget::typed_text_in_a_range_is_no_point()
{
    load_rows({"0|1|1", "1|3|2", "2|4,82|3", "3|7|4", "4|5.61 mm|5", "5|11|6"});
    QCOMPARE(m_page->shown_lines().at(0), (QList<QPointF>{{0, 1}, {1, 3}, {3, 7}, {5, 11}}));
    QCOMPARE(m_page->shown_lines().at(1).size(), 6);

    generate_range(QPointF(0, 1), QPointF(5, 11));
    CQvFormulaWidget *formula = m_page->fitting_page()->get_formula_widget();
    QVERIFY(!formula->has_formula_text());
    QCOMPARE(logged(EQvLogType::Error),
             (QStringList{"The cell of row 3, column Y0 is not a number.", "Failed to generate formula"}));
    QVERIFY(!logged(EQvLogType::Info).contains("Generated formula successfuly."));
    QVERIFY(!m_page->fitting_page()->get_code_widget()->has_code_text());

    // Before the first of them: fitted.
    m_log_spy->clear();
    generate_range(QPointF(1, 3), QPointF(0, 1));
    QVERIFY2(formula->has_formula_text(),
             qPrintable((logged(EQvLogType::Warning) + logged(EQvLogType::Error)).join(" / ")));
    QVERIFY(logged(EQvLogType::Error).isEmpty());
    QCOMPARE(formula->m_formula_lst.size(), 1);

    // An X cell that is no number names the X column.
    auto *table = m_page->data_page()->findChild<CQvDataTableModel *>();
    table->setData(table->index(2, 1), QStringLiteral("5"));
    table->setData(table->index(4, 1), QStringLiteral("9"));
    table->setData(table->index(3, 0), QStringLiteral("3,0"));
    m_log_spy->clear();
    generate_range(QPointF(0, 1), QPointF(5, 11));
    QCOMPARE(logged(EQvLogType::Error),
             (QStringList{"The cell of row 4, column X is not a number.", "Failed to generate formula"}));
}

// Data of about 1e-4 with six decimals: the calculated cells and the dashed
// line are the fitted polynomial, to the data's decimals (rounded to two
// decimals every one of them once read 0).
void TestK58340MainWidget::calculated_values_keep_the_digits_the_data_show()
{
    const QList<double> x{1, 2, 3, 4, 5, 6, 7, 8};
    const QList<double> y{0.000061, 0.000118, 0.000223, 0.000357, 0.000541, 0.000762, 0.001019, 0.001322};
    QStringList rows;
    for (int i = 0; i < x.size(); ++i)
        rows << QStringLiteral("%1|%2").arg(x.at(i)).arg(y.at(i), 0, 'f', 6);
    load_rows(rows);
    m_page->fitting_page()->findChild<QSpinBox *>(QStringLiteral("spin_degree1"))->setValue(2);
    generate_range(QPointF(1, y.first()), QPointF(8, y.last()));
    QVERIFY(logged(EQvLogType::Error).isEmpty());

    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    QVERIFY(fit.polyfit(x, y, coefficients, 3, error));
    auto *table = m_page->data_page()->findChild<CQvDataTableModel *>();
    QCOMPARE(table->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Calac_Y0"));
    const QList<QPointF> dashed = m_page->shown_lines().at(1);
    QCOMPARE(dashed.size(), x.size());
    for (int i = 0; i < x.size(); ++i) {
        const double expected = coefficients[1] + coefficients[2] * x.at(i) + coefficients[3] * x.at(i) * x.at(i);
        const double cell = table->text(i, 2).toDouble();
        QVERIFY2(qAbs(cell - expected) <= 0.5e-6 + 1e-12, qPrintable(table->text(i, 2)));
        QCOMPARE(table->number(i, 2), cell);  // the cell shows what it holds
        QCOMPARE(dashed.at(i).x(), x.at(i));
        QCOMPARE(dashed.at(i).y(), cell);
    }
}

void TestK58340MainWidget::calculated_values_are_the_fits_at_any_distance_from_0_data()
{
    add_far_fit_rows(true);
}

// Generate over a whole line far from 0 (or near it), at every degree:
// each calculated cell and each point of the dashed line is the exact
// least-squares fit (computed offline) to the decimals the cell shows. The
// printed formula evaluated in double showed -9961472 for 1.69 at degree 5
// near x = 1e6, with all its decimals. With Reverse the X column is fitted
// from the Y column. A C function that cannot give the data's digits is
// logged as a warning, not as a success.
void TestK58340MainWidget::calculated_values_are_the_fits_at_any_distance_from_0()
{
    QFETCH(int, set);
    QFETCH(bool, reverse);
    const SFarFitSet data = far_fit_sets().at(set);
    const QList<double> x = data.xs();
    QStringList rows;
    for (int i = 0; i < x.size(); ++i) {
        const QString independent = shortest_number_text(x.at(i));
        const QString dependent = shortest_number_text(data.y.at(i));
        rows << (reverse ? dependent + QLatin1Char('|') + independent : independent + QLatin1Char('|') + dependent);
    }
    load_rows(rows);
    if (reverse)
        m_page->data_page()->findChild<QCheckBox *>(QStringLiteral("checkBox_reverse"))->click();
    m_page->fitting_page()->findChild<QSpinBox *>(QStringLiteral("spin_degree1"))->setValue(data.degree);
    const QList<QPointF> line = m_page->shown_lines().at(0);
    QCOMPARE(line.size(), x.size());
    generate_range(line.first(), line.last());
    QVERIFY2(logged(EQvLogType::Error).isEmpty(), qPrintable(logged(EQvLogType::Error).join(" / ")));

    auto *table = m_page->data_page()->findChild<CQvDataTableModel *>();
    QCOMPARE(table->headerData(2, Qt::Horizontal).toString(),
             reverse ? QStringLiteral("Calac_X0") : QStringLiteral("Calac_Y0"));
    const QList<QPointF> dashed = m_page->shown_lines().at(1);
    QCOMPARE(dashed.size(), x.size());
    const int decimals = std::max(2, shown_decimals(data.y));
    const long double half_unit = 0.5L * std::pow(10.0L, -decimals);
    for (int i = 0; i < x.size(); ++i) {
        const double cell = table->text(i, 2).toDouble();
        QCOMPARE(table->number(i, 2), cell);
        const long double miss = std::fabs(static_cast<long double>(cell) - data.fitted.at(i));
        QVERIFY2(miss <= half_unit * (1 + 1e-9L),
                 qPrintable(QStringLiteral("row %1: %2, fit %3")
                                .arg(i + 1)
                                .arg(table->text(i, 2))
                                .arg(static_cast<double>(data.fitted.at(i)), 0, 'g', 17)));
        QCOMPARE(reverse ? dashed.at(i).x() : dashed.at(i).y(), cell);
        QCOMPARE(reverse ? dashed.at(i).y() : dashed.at(i).x(), x.at(i));
    }

    const bool success = logged(EQvLogType::Info).contains(QStringLiteral("Generated code successfuly."));
    QStringList code_warnings;
    for (const QString &text : logged(EQvLogType::Warning)) {
        if (text.startsWith(QLatin1String("Generated code, but")))
            code_warnings << text;
    }
    QCOMPARE(code_warnings.size(), success ? 0 : 1);
}

// X values of seven digits (1234567, 1234568) show whole in the formula's
// bounds and the callouts, and the bounds read back hold the range's points.
void TestK58340MainWidget::large_values_show_in_full()
{
    load_rows({"1234567|1", "1234568|2", "1234569|3", "1263829|4"});
    generate_range(QPointF(1234567, 1), QPointF(1263829, 4));
    QVERIFY(logged(EQvLogType::Error).isEmpty());
    const QStringList callouts = callout_texts();
    QVERIFY2(callouts.contains("1-1: (1234567, 1)"), qPrintable(callouts.join(" / ")));
    QVERIFY2(callouts.contains("1-2: (1263829, 4)"), qPrintable(callouts.join(" / ")));

    const QString text = m_page->fitting_page()->get_formula_widget()->findChild<QPlainTextEdit *>()->toPlainText();
    const QRegularExpressionMatch bounds = QRegularExpression(QStringLiteral("^\\((.*)<=x<=(.*)\\): y = ")).match(text);
    QVERIFY2(bounds.hasMatch(), qPrintable(text));
    for (const double point : {1234567.0, 1234568.0, 1234569.0, 1263829.0}) {
        QVERIFY(bounds.captured(1).toDouble() <= point);
        QVERIFY(point <= bounds.captured(2).toDouble());
    }

    // A point picked by hand shows whole in its edit and callout too.
    mark("edit_x1_1");
    m_page->select_point(m_page->chart_view()->series_list().at(0), QPointF(1234568, 2));
    QCOMPARE(edit("edit_x1_1")->text(), QStringLiteral("1234568"));
    QVERIFY(callout_texts().contains("1-1: (1234568, 2)"));
}

void TestK58340MainWidget::axis_labels_tell_ticks_apart_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("y_format");
    QTest::newRow("ordinary data keep one decimal") << Lines{{{200, 1.86}, {900, 9.66}}} << "%.1f";
    QTest::newRow("y in 0 .. 0.002") << Lines{{{0, 0}, {1, 0.0005}, {2, 0.002}}} << "%.4f";
    // (y 1 .. 2: "1.2" at 1.25 would name no grid line.)
    QTest::newRow("x close together") << Lines{{{1234567, 1}, {1234567.2, 2}}} << "%.2f";
    QTest::newRow("x time stamps in milliseconds") << Lines{{{1.7e12, 0}, {1.7e12 + 19000, 19}}} << "%.1f";
    QTest::newRow("y from 1e-14 to 1e40") << Lines{{{0, 1e40}, {19, 1e40}}, {{0, 1e-14}, {19, 3e-14}}} << "%.1e";
}

// The labels of the ticks differ from each other, on both axes, also after
// a zoom ("%.1f" wrote "0.0" at every tick of data below 0.05), and show
// whole in a window of the program's width (time stamps were cut to
// "170000000..." and all read alike; values near 1e40 took 40 digits).
void TestK58340MainWidget::axis_labels_tell_ticks_apart()
{
    QFETCH(Lines, lines);
    QFETCH(QString, y_format);
    m_page->resize(800, 639);
    m_page->slot_update_chart(lines);
    CQvChart *chart = m_page->chart_view();
    QCOMPARE(chart->y_axis()->labelFormat(), y_format);
    const auto cut = [chart]() {
        QStringList texts;
        for (const QGraphicsItem *item : chart->scene()->items()) {
            const auto *text = qgraphicsitem_cast<const QGraphicsTextItem *>(item);
            if (text != nullptr && text->isVisible() && text->toPlainText().endsWith(QLatin1String("...")))
                texts << text->toPlainText();
        }
        return texts;
    };
    // The chart lays its labels out in later turns of the event loop.
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(cut(), QStringList());

    const auto labels = [](const QValueAxis *axis) {
        QStringList texts;
        const int ticks = axis->tickCount();
        for (int i = 0; i < ticks; ++i) {
            const double value = axis->min() + i * (axis->max() - axis->min()) / (ticks - 1);
            texts << QString::asprintf(axis->labelFormat().toLatin1().constData(), value);
        }
        return texts;
    };
    for (int zoom = 0; zoom < 2; ++zoom) {
        for (const QValueAxis *axis : {chart->x_axis(), chart->y_axis()}) {
            const QStringList texts = labels(axis);
            QCOMPARE(QSet<QString>(texts.cbegin(), texts.cend()).size(), texts.size());
        }
        // Zoomed in tenfold, the ticks still read apart.
        const double y_span = chart->y_axis()->max() - chart->y_axis()->min();
        chart->y_axis()->setRange(chart->y_axis()->min(), chart->y_axis()->min() + y_span / 10);
        const double x_span = chart->x_axis()->max() - chart->x_axis()->min();
        chart->x_axis()->setRange(chart->x_axis()->min(), chart->x_axis()->min() + x_span / 10);
    }
}

void TestK58340MainWidget::axis_labels_name_their_grid_lines_data()
{
    QTest::addColumn<QStringList>("rows");
    QStringList flat;
    QStringList ordinary;
    for (int i = 0; i < 20; ++i) {
        flat << QStringLiteral("%1|5").arg(i);
        ordinary << QStringLiteral("%1|%2").arg(200 + 35 * i).arg(1.86 + 0.41 * i);
    }
    QTest::newRow("one row") << QStringList{"3|7"};
    QTest::newRow("flat line") << flat;
    QTest::newRow("0 .. 1") << QStringList{"0|0", "1|1"};
    QTest::newRow("ordinary data") << ordinary;
    QTest::newRow("x time stamps") << QStringList{"1700000000000|0", "1700000019000|19"};
}

// Each tick label names the value of its grid line (rounded by no more than
// a twentieth of the step between two lines): a single row drew its x axis
// as "2.7 2.9 3.0 3.1 3.3" on evenly spaced lines at 2.7, 2.85, 3, 3.15 and
// 3.3, a flat line its y axis as "4.5 4.8 5.0 5.2 5.5".
void TestK58340MainWidget::axis_labels_name_their_grid_lines()
{
    QFETCH(QStringList, rows);
    load_rows(rows);
    CQvChart *chart = m_page->chart_view();
    for (int zoom = 0; zoom < 2; ++zoom) {
        for (const QValueAxis *axis : {chart->x_axis(), chart->y_axis()}) {
            const int ticks = axis->tickCount();
            const double step = (axis->max() - axis->min()) / (ticks - 1);
            QStringList wrong;
            for (int i = 0; i < ticks; ++i) {
                const double value = axis->min() + i * (axis->max() - axis->min()) / (ticks - 1);
                const QString label = QString::asprintf(axis->labelFormat().toLatin1().constData(), value);
                if (qAbs(label.toDouble() - value) > step / 20)
                    wrong << QStringLiteral("%1 at %2").arg(label).arg(value, 0, 'g', 17);
            }
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
        }
        // Zoomed in tenfold, the labels still name their lines.
        for (QValueAxis *axis : {chart->x_axis(), chart->y_axis()})
            axis->setRange(axis->min(), axis->min() + (axis->max() - axis->min()) / 10);
    }
}

void TestK58340MainWidget::every_range_is_drawn_as_its_labels_say_data()
{
    // The table drawn before ("X|Y0" rows, or none), the table, and what the
    // engineer does over the plot, step by step: "wheel in", "wheel out"
    // (plain or "ctrl+"), "drag down", "right click", or "narrow" (the
    // window made narrow).
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("actions");
    QStringList counts;
    QStringList stamps;
    QStringList farads;
    QStringList millisecond_stamps;
    QStringList ordinary;
    QStringList huge_x;
    QStringList huge_y;
    QStringList near_largest;
    for (int i = 0; i < 50; ++i)
        counts << QStringLiteral("%1|%2").arg(i).arg(i % 7);
    for (int i = 0; i < 1000; ++i)
        stamps << QStringLiteral("%1|%2").arg(1700000000.0 + i * 1e-6, 0, 'f', 6).arg(i % 13);
    for (int i = 0; i < 20; ++i) {
        farads << QStringLiteral("%1|%2e-15").arg(i).arg(10 + 10 * i);
        millisecond_stamps << QStringLiteral("%1|%2").arg(i).arg(1700000000000.0 + i, 0, 'f', 0);
        ordinary << QStringLiteral("%1|%2").arg(200 + 35 * i).arg(1.86 + 0.41 * i);
        huge_x << QStringLiteral("%1|%2").arg(1e307 + i * 5e306, 0, 'g', 17).arg(i);
        huge_y << QStringLiteral("%1|%2").arg(i).arg(1e308 + i * 4.1e306, 0, 'g', 17);
        near_largest << QStringLiteral("%1|%2").arg(i).arg(1.5e308 + i * 1e306, 0, 'g', 17);
    }
    const QStringList none;
    const QStringList zoom_in = {"wheel in", "wheel in", "wheel in"};
    QTest::newRow("time stamps to the microsecond after 0 .. 49") << counts << stamps << QStringList();
    QTest::newRow("time stamps to the microsecond, in a narrow window") << counts << stamps << QStringList{"narrow"};
    QTest::newRow("time stamps to the microsecond, ctrl+wheel")
        << counts << stamps << QStringList{"ctrl+wheel in", "ctrl+wheel in", "ctrl+wheel out", "right click"};
    QTest::newRow("farads") << none << farads << QStringList();
    QTest::newRow("farads, wheel in and right click")
        << none << farads << QStringList{"wheel in", "wheel in", "wheel in", "wheel in", "right click"};
    QTest::newRow("y time stamps in milliseconds, wheel in") << none << millisecond_stamps << zoom_in;
    QTest::newRow("ordinary values, ctrl+wheel in 80 times")
        << none << ordinary << QStringList(QVector<QString>(80, QStringLiteral("ctrl+wheel in")).toList());
    QTest::newRow("x up to 1.05e308, ctrl+wheel out")
        << none << huge_x << QStringList{"ctrl+wheel out", "ctrl+wheel out", "ctrl+wheel out"};
    QTest::newRow("y up to 1.78e308") << none << huge_y << QStringList();
    QTest::newRow("y from 1.5e308, drag down")
        << none << near_largest << QStringList{"drag down", "drag down", "drag down", "drag down"};
    QTest::newRow("y up to 1.78e308, drag down and right click")
        << none << huge_y << QStringList{"drag down", "drag down", "right click"};
    QStringList tiny_y;
    QStringList tiny_x;
    for (int i = 0; i < 20; ++i) {
        tiny_y << QStringLiteral("%1|%2e-300").arg(i).arg(1 + i);
        tiny_x << QStringLiteral("%1e-300|%2").arg(1 + i).arg(i % 5);
    }
    QTest::newRow("y 1e-300 .. 2e-299") << none << tiny_y << QStringList();
    QTest::newRow("x 1e-300 .. 2e-299") << none << tiny_x << QStringList();
    QStringList x_farads;
    for (int i = 0; i < 20; ++i) {
        x_farads << QStringLiteral("%1e-15|%2").arg(10 + 10 * i).arg(i % 4);
    }
    QTest::newRow("x farads, narrow, right click") << none << x_farads << QStringList{"narrow", "right click"};
    QTest::newRow("one row 1e308|-1e308, narrow") << none << QStringList{"1e308|-1e308"} << QStringList{"narrow"};
}

// Whatever range the chart takes (a table drawn, the wheel, Ctrl+wheel, a
// drag, a right click), both axes stay finite, every point is drawn where
// the axes' labels put its values, and every label names its grid line in
// a short form. Time stamps to the microsecond were drawn under the labels
// of the table before (0.0 .. 49.0), farads a few femtofarads apart as a
// flat line on -1 .. 1, zoomed time stamps on the previous step's range,
// huge values on an axis of "inf" or under labels of 309 digits.
void TestK58340MainWidget::every_range_is_drawn_as_its_labels_say()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, actions);
    CQvChart *chart = m_page->chart_view();
    if (!before.isEmpty())
        load_rows(before);
    load_rows(rows);
    QList<double> ys;
    QList<double> xs;
    for (const QPointF &point : m_page->shown_lines().value(0)) {
        ys << point.y();
        xs << point.x();
    }
    const auto [least, most] = std::minmax_element(ys.cbegin(), ys.cend());
    const double y_lowest = *least;
    const double y_values = *most - *least;
    const auto [x_least_value, x_most_value] = std::minmax_element(xs.cbegin(), xs.cend());
    const double x_values = *x_most_value - *x_least_value;
    const auto check = [&](const QString &step) {
        // The chart lays its labels out in later turns of the event loop.
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        QStringList faults = drawn_off_their_axes(chart, m_page->shown_lines());
        faults << axis_faults(chart, Qt::Horizontal) << axis_faults(chart, Qt::Vertical);
        return faults.isEmpty() ? QString() : step + QStringLiteral(": ") + faults.join(QStringLiteral("; "));
    };
    QString fault = check(QStringLiteral("drawn"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // An axis of the values' own size: 10 fF to 200 fF not on -1 .. 1.
    const double y_span = chart->y_axis()->max() - chart->y_axis()->min();
    QVERIFY2(y_span <= 1.2 * y_values || y_values < 1e-6 * std::abs(y_lowest),
             qPrintable(QStringLiteral("y %1 .. %2").arg(chart->y_axis()->min()).arg(chart->y_axis()->max())));
    const double x_span = chart->x_axis()->max() - chart->x_axis()->min();
    QVERIFY2(x_span <= 1.2 * x_values || x_values < 1e-6 * std::abs(*x_least_value),
             qPrintable(QStringLiteral("x %1 .. %2").arg(chart->x_axis()->min()).arg(chart->x_axis()->max())));

    // No zoom goes below a span of 0.00001, or the same part of the
    // values' own span where that is smaller.
    const double x_least = std::min(1e-5, 1e-5 * (chart->x_axis()->max() - chart->x_axis()->min()));
    const double y_least = std::min(1e-5, 1e-5 * y_span);
    const QPoint centre = chart->chart()->plotArea().center().toPoint();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    for (const QString &action : qAsConst(actions)) {
        const double y_before = chart->y_axis()->max() - chart->y_axis()->min();
        if (action == QLatin1String("narrow")) {
            m_page->resize(560, 639);
        } else if (action == QLatin1String("right click")) {
            right_click_on_plot();
        } else if (action == QLatin1String("drag down")) {
            QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(chart->viewport(), &press);
            QMouseEvent move(QEvent::MouseMove, centre + QPoint(0, 150), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(chart->viewport(), &move);
            QMouseEvent release(QEvent::MouseButtonRelease, centre + QPoint(0, 150), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(chart->viewport(), &release);
        } else {
            const bool ctrl = action.startsWith(QLatin1String("ctrl+"));
            const bool in = action.endsWith(QLatin1String(" in"));
            // Ctrl pressed on the chart, and held with the wheel.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
            if (ctrl)
                QCoreApplication::sendEvent(chart, &press);
            QWheelEvent wheel(centre, chart->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, in ? 120 : -120),
                              Qt::NoButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(chart->viewport(), &wheel);
            if (ctrl)
                QCoreApplication::sendEvent(chart, &release);
            // The wheel opens values however close together.
            if (!ctrl && in && y_values > 0 && y_values < 1e-12)
                QVERIFY2(chart->y_axis()->max() - chart->y_axis()->min() < y_before,
                         qPrintable(QStringLiteral("%1 stays %2").arg(action).arg(y_before)));
        }
        fault = check(action);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(chart->x_axis()->max() - chart->x_axis()->min() >= x_least
                     && chart->y_axis()->max() - chart->y_axis()->min() >= y_least,
                 qPrintable(QStringLiteral("%1: x %2 .. %3, y %4 .. %5")
                                .arg(action)
                                .arg(chart->x_axis()->min(), 0, 'g', 17)
                                .arg(chart->x_axis()->max(), 0, 'g', 17)
                                .arg(chart->y_axis()->min(), 0, 'g', 17)
                                .arg(chart->y_axis()->max(), 0, 'g', 17)));
    }
}

void TestK58340MainWidget::every_point_is_drawn_inside_the_axes_data()
{
    // The table ("X|Y0|Y1" rows), and how its lines reach the chart: typed,
    // imported from a text file, with the calculated values of a fit over
    // all points of Y0 (with Reverse on: x from y), or after a right click
    // that brings the axes home.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("way");
    QStringList flat;
    QStringList upright;
    QStringList huge;
    for (int i = 0; i < 20; ++i) {
        flat << QStringLiteral("%1|5|5").arg(i);
        upright << QStringLiteral("5|%1").arg(i);
        huge << QStringLiteral("%1|-1e300").arg(i);
    }
    QTest::newRow("flat line, typed") << flat << "typed";
    QTest::newRow("flat line, imported") << flat << "import";
    QTest::newRow("flat line, generated") << flat << "generate";
    QTest::newRow("flat line, right click") << flat << "right click";
    QTest::newRow("upright line, generated with Reverse") << upright << "reverse";
    QTest::newRow("one row, typed") << QStringList{"3|7"} << "typed";
    QTest::newRow("one row, imported") << QStringList{"3|7"} << "import";
    QTest::newRow("one row below 0") << QStringList{"-3|-7|-0.5"} << "typed";
    QTest::newRow("signed zeros") << QStringList{"-0|0|-0", "0|-0|0"} << "typed";
    QTest::newRow("flat line of huge values") << huge << "typed";
    QTest::newRow("flat line of huge values, right click") << huge << "right click";
    QTest::newRow("largest doubles") << QStringList{"1.7976931348623157e308|-1.7976931348623157e308"} << "typed";
    QTest::newRow("tiny values") << QStringList{"1e-300|-4.9e-324"} << "typed";
    QTest::newRow("values closer than 1e-12")
        << QStringList{"1|1e-14", "1.0000000000000002|2e-14", "1.0000000000000004|3e-14"} << "typed";
    QTest::newRow("values closer than 1e-12, right click")
        << QStringList{"1|1e-14", "1.0000000000000002|2e-14", "1.0000000000000004|3e-14"} << "right click";
}

// The axes hold every point, and the chart draws on them: it draws no
// point on an axis whose ends are 1e-12 or less apart (nor keeps such a
// range: a flat line or a single row left the axes at 0 .. 1, the plot
// empty and no point to pick).
void TestK58340MainWidget::every_point_is_drawn_inside_the_axes()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, way);
    CQvChart *chart = m_page->chart_view();
    if (way == QLatin1String("import")) {
        QByteArray text;
        for (const QString &row : rows)
            text += row.section(QLatin1Char('|'), 0, 0).toUtf8() + ':'
                    + row.section(QLatin1Char('|'), 1).replace(QLatin1Char('|'), QLatin1Char(' ')).toUtf8() + '\n';
        const QString path = m_dir.filePath(QStringLiteral("rows.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        bool closed = false;
        connect(m_page->data_page(), &CQvDataInput::sig_show_box, this, [&closed](bool show) { closed = !show; });
        QVERIFY(m_page->data_page()->import_txt_file(path));
        QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);
    } else {
        load_rows(rows);
    }
    if (way == QLatin1String("reverse"))
        m_page->data_page()->findChild<QCheckBox *>(QStringLiteral("checkBox_reverse"))->click();
    if (way == QLatin1String("generate") || way == QLatin1String("reverse")) {
        const QList<QPointF> line = m_page->shown_lines().at(0);
        generate_range(line.first(), line.last());
        QVERIFY2(logged(EQvLogType::Error).isEmpty(), qPrintable(logged(EQvLogType::Error).join(" / ")));
        QCOMPARE(m_page->shown_lines().value(1).size(), rows.size());  // the calculated line
    }
    if (way == QLatin1String("right click")) {
        chart->y_axis()->setRange(chart->y_axis()->min() - 1, chart->y_axis()->max() + 1);
        right_click_on_plot();
    }

    const QValueAxis *x = chart->x_axis();
    const QValueAxis *y = chart->y_axis();
    const QList<QLineSeries *> series = chart->series_list();
    const Lines lines = m_page->shown_lines();
    QVERIFY(!lines.isEmpty() && series.size() >= lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        for (const QPointF &point : lines.at(i)) {
            QVERIFY2(x->min() <= point.x() && point.x() <= x->max() && y->min() <= point.y() && point.y() <= y->max(),
                     qPrintable(QStringLiteral("(%1, %2) outside %3 .. %4, %5 .. %6")
                                    .arg(point.x(), 0, 'g', 17)
                                    .arg(point.y(), 0, 'g', 17)
                                    .arg(x->min(), 0, 'g', 17)
                                    .arg(x->max(), 0, 'g', 17)
                                    .arg(y->min(), 0, 'g', 17)
                                    .arg(y->max(), 0, 'g', 17)));
        }
    }
    // The ends of the axes are the edges of the plot: the chart draws on
    // these ranges.
    const QStringList off = drawn_off_their_axes(chart, lines);
    QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
}

void TestK58340MainWidget::a_flat_line_takes_an_axis_of_its_own_size_data()
{
    // The value of every row, and what comes after the table is typed:
    // nothing, Generate over the whole line, a right click (home), a turn of
    // the wheel in or out, or a turn of the wheel followed by a right click.
    QTest::addColumn<double>("value");
    QTest::addColumn<QStringList>("actions");
    const QList<QPair<QString, QStringList>> ways = {
        {"typed", {}},
        {"generated", {"generate"}},
        {"right click", {"right click"}},
        {"wheel in", {"wheel in"}},
        {"wheel out", {"wheel out"}},
        {"wheel in, right click", {"wheel in", "right click"}},
        {"wheel out, right click", {"wheel out", "right click"}},
    };
    for (const double value : {1e-300, 1e-20, 1e-14, -3e-15, 1.0, 3.0, 1e15, -1e15, 1e300, -1e300}) {
        for (const auto &way : ways) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(value, 0, 'g').arg(way.first)))
                << value << way.second;
        }
    }
}

// A flat line is drawn on an axis of the values' own size on every way
// to it, and every way home gives the one home range: 1e-14 read on
// -5 .. 5 after a right click, 1e15 on a span of 2,500 (not the tenth of
// it either side that the table took), and no turn of the wheel moved
// either.
void TestK58340MainWidget::a_flat_line_takes_an_axis_of_its_own_size()
{
    QFETCH(double, value);
    QFETCH(QStringList, actions);
    QStringList rows;
    for (int i = 0; i < 20; ++i)
        rows << QStringLiteral("%1|%2").arg(i).arg(value, 0, 'g', 17);
    load_rows(rows);
    CQvChart *chart = m_page->chart_view();
    const QValueAxis *y = chart->y_axis();
    const QPoint centre = chart->chart()->plotArea().center().toPoint();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    const auto range = [y]() {
        return QStringLiteral("%1 .. %2").arg(y->min(), 0, 'g', 17).arg(y->max(), 0, 'g', 17);
    };
    // Home as the chart gives it without a turn of the wheel first.
    right_click_on_plot();
    const QPair<double, double> home(y->min(), y->max());
    load_rows(rows);
    const double size = std::abs(value);
    for (const QString &action : qAsConst(actions)) {
        const double before = y->max() - y->min();
        if (action == QLatin1String("generate")) {
            const QList<QPointF> line = m_page->shown_lines().at(0);
            generate_range(line.first(), line.last());
        } else if (action == QLatin1String("right click")) {
            right_click_on_plot();
            QVERIFY2(qMakePair(y->min(), y->max()) == home,
                     qPrintable(QStringLiteral("home %1, first %2 .. %3")
                                    .arg(range())
                                    .arg(home.first, 0, 'g', 17)
                                    .arg(home.second, 0, 'g', 17)));
        } else {
            const bool in = action == QLatin1String("wheel in");
            QWheelEvent wheel(centre, chart->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, in ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(chart->viewport(), &wheel);
            // A third less, or half as much again, of the span before.
            const double expected = before * (in ? 2.0 / 3.0 : 1.5);
            QVERIFY2(std::abs((y->max() - y->min()) - expected) <= 1e-6 * expected,
                     qPrintable(QStringLiteral("%1: %2 after a span of %3").arg(action, range()).arg(before)));
        }
    }
    // The values inside, on a span within a hundredth and twenty times their
    // size (a flat line of ordinary values has 5 either side).
    const double span = y->max() - y->min();
    QVERIFY2(y->min() <= value && value <= y->max() && span >= size / 100 && span <= 20 * size,
             qPrintable(QStringLiteral("y %1 for %2").arg(range()).arg(value, 0, 'g', 17)));
}

void TestK58340MainWidget::actions_during_import_and_generate_leave_chart_and_table_agreeing_data()
{
    // The work under way, its stage, and what the engineer does then.
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("action");
    const QList<QPair<QString, QStringList>> stages = {
        {"import", {"file read", "rows shown", "chart drawn"}},
        {"generate", {"ranges fitted", "values calculated", "values drawn"}},
    };
    for (const auto &work : stages) {
        for (const QString &stage : work.second) {
            for (const QString &action : QStringList{"Clear", "Reverse", "Generate", "File Import"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(work.first, stage, action)))
                    << work.first << stage << action;
            }
        }
    }
}

namespace {

// Lines without those that hold no point (Clear leaves none at all where
// the table's empty columns read as empty lines).
Lines without_empty_lines(Lines lines)
{
    lines.removeAll(QList<QPointF>());
    return lines;
}

}  // namespace

// Whatever the engineer clicks while an import or a Generate is under way
// (the wait box of an import blocks nothing), once all has ended the chart
// and the formula page hold what the table holds: reading the table anew
// changes neither.
void TestK58340MainWidget::actions_during_import_and_generate_leave_chart_and_table_agreeing()
{
    QFETCH(QString, work);
    QFETCH(QString, stage);
    QFETCH(QString, action);
    CQvDataInput *data = m_page->data_page();
    CQvFormulaWidget *formula = m_page->fitting_page()->get_formula_widget();
    auto *table = data->findChild<CQvDataTableModel *>();
    const auto button = [](QWidget *page, const char *name) { return page->findChild<QAbstractButton *>(name); };
    QObject hooks;    // what acts and looks goes with this function
    Lines handed_on;  // to the formula page, last
    connect(data, &CQvDataInput::sig_set_formula_data, &hooks, [&handed_on](const Lines &lines) { handed_on = lines; });

    // A table of 20,000 rows typed, one range over it; a file of 50,000.
    constexpr int rows = 20000;
    table->set_row_count(rows);
    for (int r = 0; r < rows; ++r) {
        table->set_number(r, 0, r, CQvDataTableModel::EKind::General6);
        table->set_number(r, 1, 0.5 * r - 3, CQvDataTableModel::EKind::General6);
        table->set_number(r, 2, 3.0 * r, CQvDataTableModel::EKind::General6);
    }
    data->on_tableWidget_data_cellChanged(0, 0);
    formula->m_x1_lst[0] = 0;
    formula->m_y1_lst[0] = -3;
    formula->m_x2_lst[0] = rows - 1;
    formula->m_y2_lst[0] = 0.5 * (rows - 1) - 3;
    formula->m_x1_selected_lst[0] = formula->m_y1_selected_lst[0] = true;
    formula->m_x2_selected_lst[0] = formula->m_y2_selected_lst[0] = true;
    const QString path = m_dir.filePath(QStringLiteral("rows.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int r = 0; r < 50000; ++r)
        file.write(QByteArray::number(r) + ':' + QByteArray::number(2 * r + 1) + ' ' + QByteArray::number(-r) + '\n');
    file.close();
    CQvDialogSeam::set_handler([path](const CQvDialogSeam::SRequest &) { return QVariant(path); });

    bool acted = false;
    const auto act = [&]() {
        if (acted)
            return;
        acted = true;
        if (action == QLatin1String("Clear"))
            button(data, "pbtn_clear")->click();
        else if (action == QLatin1String("Reverse"))
            button(data, "checkBox_reverse")->click();
        else if (action == QLatin1String("Generate"))
            button(formula, "pbtn_gen_formula")->click();
        else
            button(data, "pbtn_file_import")->click();
    };
    // The engineer's click comes in a turn of the event loop of its own.
    const auto act_soon = [&]() { QTimer::singleShot(0, &hooks, act); };
    bool replaced = false;
    if (stage == QLatin1String("file read")) {
        connect(data, &CQvDataInput::sig_show_box, &hooks, [&](bool show) {
            if (show)
                act_soon();
        });
    } else if (stage == QLatin1String("rows shown")) {
        connect(table, &QAbstractItemModel::modelReset, &hooks, act_soon);
    } else if (stage == QLatin1String("chart drawn")) {
        connect(table, &QAbstractItemModel::modelReset, &hooks, [&replaced]() { replaced = true; });
        connect(data, &CQvDataInput::sig_update_chart, &hooks, [&]() {
            if (replaced)
                act_soon();
        });
    } else if (stage == QLatin1String("values calculated")) {
        connect(formula, &CQvFormulaWidget::sig_update_code_cfg, &hooks, act_soon);
    } else if (stage == QLatin1String("values drawn")) {
        connect(table, &QAbstractItemModel::columnsInserted, &hooks, act_soon);
    }
    if (work == QLatin1String("import"))
        button(data, "pbtn_file_import")->click();
    else
        button(formula, "pbtn_gen_formula")->click();
    if (stage == QLatin1String("ranges fitted"))
        act_soon();

    // All ends: the import (its box closes), Generate and what it goes on
    // with, the lines read for the chart.
    auto *box = data->findChild<QMessageBox *>();
    QTRY_VERIFY_WITH_TIMEOUT(acted, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(button(data, "pbtn_file_import")->isEnabled() && !box->isVisible(), 60000);
    wait_for_generation();
    QTRY_VERIFY_WITH_TIMEOUT(!data->chart_pending(), 60000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::processEvents();
    CQvDialogSeam::set_handler(CQvDialogSeam::Handler());

    // The formula page has the lines the data page holds, and the chart and
    // those lines stay as they are when the table is read anew.
    QVERIFY(data->holds_lines(handed_on));
    const Lines lines = without_empty_lines(handed_on);
    const Lines shown = without_empty_lines(m_page->shown_lines());
    data->on_tableWidget_data_cellChanged(0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!data->chart_pending(), 60000);
    QCOMPARE(without_empty_lines(handed_on), lines);
    QCOMPARE(without_empty_lines(m_page->shown_lines()), shown);
}

void TestK58340MainWidget::a_line_to_a_point_out_of_view_is_drawn_to_the_plot_s_edge_data()
{
    // The table ("X|Y0" rows), then what the engineer does over the plot:
    // "right click", "wheel out", "drag up".
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("actions");
    QStringList zigzag;
    for (int i = 0; i < 11; ++i)
        zigzag << QStringLiteral("%1|%2").arg(i).arg(i % 2 == 0 ? 1e307 : 1.1e308, 0, 'g', 17);
    QTest::newRow("through 0 to both largest doubles, as typed")
        << QStringList{"0|-1e308", "1|0", "2|1e308"} << QStringList();
    QTest::newRow("up to 1.1e308, right click, wheel out, drag up") << zigzag << QStringList{"right click", "wheel out", "drag up"};
}

// Where a line leaves the plot for a point out of view, it is drawn up to
// the plot's edge, at the place its values give. A point whose distance
// from the axis's lower end overflows a double (1e308 over an axis from
// -9e307) was taken by the chart as lying at infinity, and the line to it
// was not drawn at all.
void TestK58340MainWidget::a_line_to_a_point_out_of_view_is_drawn_to_the_plot_s_edge()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, actions);
    CQvChart *chart = m_page->chart_view();
    chart->crosshair_enabled = false;  // red lines of its own
    load_rows(rows);
    const QPoint centre = chart->chart()->plotArea().center().toPoint();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    for (const QString &action : qAsConst(actions)) {
        if (action == QLatin1String("right click")) {
            right_click_on_plot();
        } else if (action == QLatin1String("wheel out")) {
            QWheelEvent wheel(centre, chart->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(chart->viewport(), &wheel);
        } else {
            QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(chart->viewport(), &press);
            QMouseEvent move(QEvent::MouseMove, centre - QPoint(0, 150), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(chart->viewport(), &move);
            QMouseEvent release(QEvent::MouseButtonRelease, centre - QPoint(0, 150), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(chart->viewport(), &release);
        }
    }
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();

    // The place of a value on the plot, worked out in long double (the
    // values' distances overflow a double).
    const QRectF plot = chart->chart()->plotArea();
    const QValueAxis *x = chart->x_axis();
    const QValueAxis *y = chart->y_axis();
    const auto place = [&](long double vx, long double vy) {
        const long double px = plot.left() + (vx - x->min()) / ((long double)x->max() - x->min()) * plot.width();
        const long double py = plot.bottom() - (vy - y->min()) / ((long double)y->max() - y->min()) * plot.height();
        return QPointF(double(px), double(py));
    };
    const QImage image = chart->viewport()->grab().toImage();
    const auto red_near = [&image](const QPoint &at) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = image.pixelColor(at + QPoint(dx, dy));
                if (c.red() > 200 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        }
        return false;
    };
    const QList<QPointF> line = m_page->shown_lines().value(0);
    QVERIFY(line.size() >= 2);
    const QRectF inside = plot.adjusted(4, 4, -4, -4);
    QStringList missing;
    int looked = 0;
    for (int i = 1; i < line.size(); ++i) {
        for (int k = 1; k < 20; ++k) {
            const long double t = k / 20.0L;
            const long double vx = line.at(i - 1).x() + t * ((long double)line.at(i).x() - line.at(i - 1).x());
            const long double vy = line.at(i - 1).y() + t * ((long double)line.at(i).y() - line.at(i - 1).y());
            const QPointF at = place(vx, vy);
            if (!inside.contains(at))
                continue;
            ++looked;
            if (!red_near(at.toPoint()))
                missing << QStringLiteral("(%1, %2) at (%3, %4)")
                               .arg(double(vx))
                               .arg(double(vy), 0, 'g', 6)
                               .arg(at.x())
                               .arg(at.y());
        }
    }
    QVERIFY(looked > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("y %1 .. %2, %3 of %4 places of the line not drawn: %5")
                                               .arg(y->min(), 0, 'g', 6)
                                               .arg(y->max(), 0, 'g', 6)
                                               .arg(missing.size())
                                               .arg(looked)
                                               .arg(missing.mid(0, 4).join(QStringLiteral("; ")))));
}

void TestK58340MainWidget::a_click_on_a_line_between_points_out_of_view_picks_the_nearer_data()
{
    // The table ("X|Y0" rows), the share of the plot's width from its left
    // edge where the wheel zooms in (Ctrl held) and then where the line is
    // clicked, and the row the click picks.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<double>("zoomed_at");
    QTest::addColumn<double>("clicked_at");
    QTest::addColumn<int>("picked");
    QTest::newRow("near the left point, clicked right of the middle")
        << QStringList{"-30|0", "1000000000|0"} << 0.01 << 0.75 << 0;
    QTest::newRow("near the right point, clicked left of the middle")
        << QStringList{"-1000000000|0", "30|0"} << 0.99 << 0.25 << 1;
}

// Zoomed in (Ctrl and the wheel, down to the narrowest axis) on a part of a
// line far from both of its points, a click on the line picks the point
// nearer on the screen.
void TestK58340MainWidget::a_click_on_a_line_between_points_out_of_view_picks_the_nearer()
{
    QFETCH(QStringList, rows);
    QFETCH(double, zoomed_at);
    QFETCH(double, clicked_at);
    QFETCH(int, picked);
    load_rows(rows);
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    CQvChart *chart = m_page->chart_view();
    chart->crosshair_enabled = false;
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    const QRectF plot = chart->chart()->plotArea();
    const auto on_line = [&](double share) {
        const QPointF scene = chart->chart()->mapToScene(QPointF(plot.left() + share * plot.width(), plot.center().y()));
        return chart->mapFromScene(scene);
    };
    const QPoint wheel_at = on_line(zoomed_at);
    for (int notch = 0; notch < 120; ++notch) {
        QWheelEvent wheel(wheel_at, chart->viewport()->mapToGlobal(wheel_at), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart->viewport(), &wheel);
    }
    const QValueAxis *x = chart->x_axis();
    const QList<QPointF> line = m_page->shown_lines().value(0);
    QCOMPARE(line.size(), 2);
    // Both points lie far out of view, the one to be picked far nearer.
    QVERIFY(line.at(0).x() < x->min() && x->max() < line.at(1).x());
    QVERIFY(x->max() - x->min() < 1e-3);
    mark(QStringLiteral("edit_x1_1"));
    QSignalSpy clicks(m_page->chart_view()->series_list().at(0), &QXYSeries::clicked);
    QSignalSpy spy(m_page.get(), &CQvK58340MainWidget::sig_set_point);
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, Qt::NoModifier, on_line(clicked_at));
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toPointF(), line.at(picked));
}

QTEST_MAIN(TestK58340MainWidget)
#include "test_k58340_main_widget.moc"

void TestK58340MainWidget::a_click_on_a_drawn_point_puts_its_values_in_the_edits_data()
{
    // The table ("X|Y0" rows), and the row whose drawn point is clicked.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("clicked");
    QStringList ordinary;
    QStringList farads;
    QStringList huge_x;
    QStringList huge_y;
    QStringList stamps;
    for (int i = 0; i < 8; ++i) {
        ordinary << QStringLiteral("%1|%2").arg(200 + 100 * i).arg(1.86 + 0.41 * i);
        farads << QStringLiteral("%1|%2e-15").arg(i).arg(10 + 25 * i);
        huge_x << QStringLiteral("%1e200|%2").arg(1 + i).arg(i % 3);
        huge_y << QStringLiteral("%1|%2e200").arg(i).arg(1 + i);
        stamps << QStringLiteral("%1|%2").arg(1700000000.0 + i * 0.25, 0, 'f', 6).arg(i % 3);
    }
    QTest::newRow("ordinary values") << ordinary << 5;
    QTest::newRow("farads (a scaled y axis)") << farads << 5;
    QTest::newRow("time stamps") << stamps << 5;
    QTest::newRow("x near 1e200") << huge_x << 5;
    QTest::newRow("y near 1e200") << huge_y << 5;
}

// A click on a point where the chart draws it fills the marked edit and its
// partner with that row's values, at every magnitude.
void TestK58340MainWidget::a_click_on_a_drawn_point_puts_its_values_in_the_edits()
{
    QFETCH(QStringList, rows);
    QFETCH(int, clicked);
    load_rows(rows);
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    mark(QStringLiteral("edit_x1_1"));
    CQvChart *chart = m_page->chart_view();
    const QPointF value = m_page->shown_lines().value(0).value(clicked);
    const QPoint at = chart->mapFromScene(chart->chart()->mapToScene(chart->position_of(value)));
    QSignalSpy picked(m_page.get(), &CQvK58340MainWidget::sig_set_point);
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.at(0).at(0).toPointF(), value);
}

void TestK58340MainWidget::the_wheel_opens_values_closer_than_their_size_data()
{
    // The table ("X|Y0" rows), and whether Ctrl is held with the wheel
    // (the horizontal axis zooms) or not (the vertical one).
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("ctrl");
    QStringList x_stamps;
    QStringList y_stamps;
    for (int i = 0; i < 1000; ++i) {
        x_stamps << QStringLiteral("%1|%2").arg(1700000000.0 + i * 1e-6, 0, 'f', 6).arg(i % 13);
        y_stamps << QStringLiteral("%1|%2").arg(i).arg(1700000000.0 + i * 1e-6, 0, 'f', 6);
    }
    QTest::newRow("x time stamps to the microsecond, ctrl+wheel") << x_stamps << true;
    QTest::newRow("y time stamps to the microsecond, wheel") << y_stamps << false;
}

// Values that lie closer together than the chart's compare of their size
// (1 ms of time stamps to the microsecond) can be zoomed in on down to the
// narrowest axis the chart still labels (a few times 1e-12 of their size),
// not left on an axis many times their own span.
void TestK58340MainWidget::the_wheel_opens_values_closer_than_their_size()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, ctrl);
    load_rows(rows);
    CQvChart *chart = m_page->chart_view();
    QValueAxis *axis = ctrl ? chart->x_axis() : chart->y_axis();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    const QPoint centre = chart->chart()->plotArea().center().toPoint();
    for (int step = 0; step < 30; ++step) {
        QWheelEvent wheel(centre, chart->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart->viewport(), &wheel);
    }
    const double values = 999e-6;
    QVERIFY2(axis->max() - axis->min() <= 4 * values,
             qPrintable(QStringLiteral("%1 .. %2 for values %3 apart")
                            .arg(axis->min(), 0, 'f', 7)
                            .arg(axis->max(), 0, 'f', 7)
                            .arg(values)));
}

void TestK58340MainWidget::the_window_keeps_room_for_the_chart_data()
{
    QTest::addColumn<QStringList>("rows");
    QStringList huge_x;
    QStringList huge_y;
    for (int i = 0; i < 8; ++i) {
        huge_x << QStringLiteral("%1e200|%2").arg(1 + i).arg(i % 3);
        huge_y << QStringLiteral("%1|-%2e300").arg(i).arg(1 + i);
    }
    QTest::newRow("x near 1e200") << huge_x;
    QTest::newRow("y near -1e300") << huge_y;
}

// With the Fitting page shown, the window still fits a screen and leaves
// the chart its share: values at any magnitude do not widen the page by
// the hundreds of digits of their fixed form.
void TestK58340MainWidget::the_window_keeps_room_for_the_chart()
{
    QFETCH(QStringList, rows);
    load_rows(rows);
    m_page->tab_widget()->setCurrentIndex(1);
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    const int least = m_page->minimumSizeHint().width();
    QVERIFY2(least <= 1400, qPrintable(QStringLiteral("the window needs %1 pixels").arg(least)));
    QVERIFY2(m_page->chart_view()->width() >= m_page->width() / 3,
             qPrintable(QStringLiteral("chart %1 of %2 pixels").arg(m_page->chart_view()->width()).arg(m_page->width())));
}

void TestK58340MainWidget::the_read_out_names_the_value_under_the_cursor_data()
{
    // The table ("X|Y0" rows), the window's width, and how many Ctrl+wheel
    // steps in over the middle of the plot come first.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("ctrl_wheel_in");
    QStringList stamps;
    QStringList farads;
    QStringList small;
    QStringList ordinary;
    for (int i = 0; i < 1000; ++i)
        stamps << QStringLiteral("%1|%2").arg(1700000000.0 + i * 1e-6, 0, 'f', 6).arg(i % 13);
    for (int i = 0; i < 20; ++i) {
        farads << QStringLiteral("%1e-15|%2").arg(10 + 10 * i).arg(i % 4);
        small << QStringLiteral("%1|%2").arg(i).arg(0.02 * i, 0, 'f', 2);
        ordinary << QStringLiteral("%1|%2").arg(200 + 35 * i).arg(1.86 + 0.41 * i);
    }
    QTest::newRow("ordinary values") << ordinary << 1200 << 0;
    QTest::newRow("ordinary values, narrow window") << ordinary << 560 << 0;
    QTest::newRow("time stamps to the microsecond, zoomed in, narrow window") << stamps << 560 << 12;
    QTest::newRow("time stamps to the microsecond, narrow window") << stamps << 560 << 0;
    QTest::newRow("farads on x, zoomed in, narrow window") << farads << 560 << 1;
    QTest::newRow("y 0 .. 0.38") << small << 1200 << 0;
}

// Wherever the cursor stands over the plot, the read-out names the value
// there as closely as a tenth of the step between two labels: the read-out
// took the labels' own digits, which tell only the ticks apart, and named
// values a sixth of the plot away from the cursor ("X = 1700000000.000" in
// the middle of 1699999999.999083 .. 1700000000.0019164).
void TestK58340MainWidget::the_read_out_names_the_value_under_the_cursor()
{
    QFETCH(QStringList, rows);
    QFETCH(int, width);
    QFETCH(int, ctrl_wheel_in);
    m_page->resize(width, 639);
    load_rows(rows);
    CQvChart *chart = m_page->chart_view();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    for (int step = 0; step < ctrl_wheel_in; ++step) {
        const QPoint centre = chart->chart()->plotArea().center().toPoint();
        QWheelEvent wheel(centre, chart->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart->viewport(), &wheel);
    }
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    const QRectF plot = chart->chart()->plotArea();
    const QValueAxis *x = chart->x_axis();
    const QValueAxis *y = chart->y_axis();
    const double x_step = (x->max() - x->min()) / (x->tickCount() - 1);
    const double y_step = (y->max() - y->min()) / (y->tickCount() - 1);
    const QRegularExpression read_out(QStringLiteral("^X = (\\S+), Y = (\\S+)$"));
    QStringList faults;
    for (int i = 1; i < 12; ++i) {
        // The cursor on whole pixels of the view, the value there as the
        // axes' ends at the plot's edges put it.
        const QPoint at = chart->mapFromScene(
            chart->chart()->mapToScene(QPointF(plot.left() + plot.width() * i / 12, plot.top() + plot.height() * i / 12)));
        const QPointF in_plot = chart->chart()->mapFromScene(chart->mapToScene(at));
        const double x_value = x->min() + (in_plot.x() - plot.left()) / plot.width() * (x->max() - x->min());
        const double y_value = y->max() - (in_plot.y() - plot.top()) / plot.height() * (y->max() - y->min());
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart->viewport(), &move);
        const QRegularExpressionMatch match = read_out.match(chart->toolTip());
        if (!match.hasMatch() || !(std::abs(match.captured(1).toDouble() - x_value) <= x_step / 10)
            || !(std::abs(match.captured(2).toDouble() - y_value) <= y_step / 10))
            faults << QStringLiteral("\"%1\" at (%2, %3)")
                          .arg(chart->toolTip())
                          .arg(x_value, 0, 'g', 17)
                          .arg(y_value, 0, 'g', 17);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("x %1 .. %2 (%3 ticks), y %4 .. %5 (%6 ticks): %7")
                                              .arg(x->min(), 0, 'g', 17)
                                              .arg(x->max(), 0, 'g', 17)
                                              .arg(x->tickCount())
                                              .arg(y->min(), 0, 'g', 17)
                                              .arg(y->max(), 0, 'g', 17)
                                              .arg(y->tickCount())
                                              .arg(faults.mid(0, 3).join(QStringLiteral("; ")))));
}

void TestK58340MainWidget::the_narrowest_window_labels_both_axes_data()
{
    // The table ("X|Y0" rows), and how many wheel steps in over the middle
    // of the plot, with Ctrl (x) and without (y), come first; the window is
    // made as narrow as it goes.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("ctrl_wheel_in");
    QTest::addColumn<int>("wheel_in");
    QStringList ordinary;
    QStringList stamps;
    QStringList farads;
    QStringList huge;
    for (int i = 0; i < 20; ++i) {
        ordinary << QStringLiteral("%1|%2").arg(200 + 35 * i).arg(1.86 + 0.41 * i);
        farads << QStringLiteral("%1e-15|%2e-15").arg(10 + 10 * i).arg(10 + 7 * i);
        huge << QStringLiteral("%1|%2").arg(-1e308 - i * 4e306, 0, 'g', 17).arg(1e308 + i * 4e306, 0, 'g', 17);
    }
    for (int i = 0; i < 1000; ++i)
        stamps << QStringLiteral("%1|%2").arg(1700000000.0 + i * 1e-6, 0, 'f', 6).arg(1700000000.0 + i * 1e-6, 0, 'f', 6);
    QTest::newRow("ordinary values") << ordinary << 0 << 0;
    QTest::newRow("time stamps to the microsecond on both axes") << stamps << 0 << 0;
    QTest::newRow("time stamps, zoomed in on both axes") << stamps << 12 << 12;
    QTest::newRow("farads on both axes") << farads << 0 << 0;
    QTest::newRow("farads, zoomed in on both axes") << farads << 6 << 6;
    QTest::newRow("values near 1e308 of both signs") << huge << 0 << 0;
}

// However narrow the engineer makes the window, both axes keep labels that
// name their grid lines: at the narrowest window the plot of time stamps,
// farads or huge values was a few dozen pixels wide and neither axis had a
// single label, while the points were drawn.
void TestK58340MainWidget::the_narrowest_window_labels_both_axes()
{
    QFETCH(QStringList, rows);
    QFETCH(int, ctrl_wheel_in);
    QFETCH(int, wheel_in);
    load_rows(rows);
    m_page->resize(0, 639);
    for (int turn = 0; turn < 6; ++turn)
        QCoreApplication::processEvents();
    CQvChart *chart = m_page->chart_view();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    for (int step = 0; step < ctrl_wheel_in + wheel_in; ++step) {
        const QPoint centre = chart->chart()->plotArea().center().toPoint();
        const Qt::KeyboardModifiers keys = step < ctrl_wheel_in ? Qt::ControlModifier : Qt::NoModifier;
        QWheelEvent wheel(centre, chart->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          keys, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart->viewport(), &wheel);
    }
    m_page->resize(0, 639);
    for (int turn = 0; turn < 6; ++turn)
        QCoreApplication::processEvents();
    QStringList faults = drawn_off_their_axes(chart, m_page->shown_lines());
    faults << axis_faults(chart, Qt::Horizontal) << axis_faults(chart, Qt::Vertical);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("window %1 px, chart %2 px, plot %3 px: %4")
                                              .arg(m_page->width())
                                              .arg(chart->width())
                                              .arg(chart->chart()->plotArea().width())
                                              .arg(faults.join(QStringLiteral("; ")))));
}

void TestK58340MainWidget::the_chart_settles_at_every_window_width_data()
{
    // The table ("X|Y0" rows); the window takes every width from its
    // narrowest to 1300 pixels, one pixel at a time.
    QTest::addColumn<QStringList>("rows");
    QStringList farads;
    QStringList negative_farads;
    QStringList thousandths;
    for (int i = 0; i < 20; ++i) {
        farads << QStringLiteral("%1e-15|%2e-15").arg(10 + 10 * i).arg(10 + 7 * i);
        negative_farads << QStringLiteral("-%1e-15|-%2e-15").arg(10 + 10 * i).arg(10 + 7 * i);
        thousandths << QStringLiteral("%1|%2").arg(-123456.789 + i * 0.001, 0, 'f', 3).arg(1.86 + 0.41 * i);
    }
    QTest::newRow("farads") << farads;
    QTest::newRow("negative farads") << negative_farads;
    QTest::newRow("thousandths of large negative values") << thousandths;
}

// The x axis takes as many ticks as leave its labels their room in the
// plot, and the plot's width follows the labels' length. Once the window
// keeps its width, so does the chart: where three ticks need one digit more
// than two, it flipped between them on every turn of the event loop
// (hundreds of layouts a second, the labels and points jumping).
void TestK58340MainWidget::the_chart_settles_at_every_window_width()
{
    QFETCH(QStringList, rows);
    load_rows(rows);
    CQvChart *chart = m_page->chart_view();
    QStringList restless;
    for (int width = 0; width <= 1300 && restless.size() < 3; ++width) {
        m_page->resize(width, 639);
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QSignalSpy layouts(chart->chart(), &QChart::plotAreaChanged);
        QStringList seen;
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
            seen << QStringLiteral("%1 ticks \"%2\"").arg(chart->x_axis()->tickCount()).arg(chart->x_axis()->labelFormat());
        }
        if (!layouts.isEmpty()) {
            seen.removeDuplicates();
            restless << QStringLiteral("window %1 px: %2 layouts in 10 turns, x axis %3")
                            .arg(m_page->width())
                            .arg(layouts.size())
                            .arg(seen.join(QStringLiteral(", ")));
        }
    }
    QVERIFY2(restless.isEmpty(), qPrintable(restless.join(QStringLiteral("; "))));
}

void TestK58340MainWidget::the_wheel_out_to_the_largest_doubles_keeps_short_labels_data()
{
    // The table ("X|Y0" rows) and whether the turns out hold Ctrl (x).
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("ctrl");
    QStringList up;
    QStringList down;
    for (int i = 0; i < 20; ++i) {
        up << QStringLiteral("%1|%2").arg(-1e308 - i * 4e306, 0, 'g', 17).arg(1e308 + i * 4e306, 0, 'g', 17);
        down << QStringLiteral("%1|%2").arg(1e308 + i * 4e306, 0, 'g', 17).arg(-1e308 - i * 4e306, 0, 'g', 17);
    }
    QTest::newRow("y up to 1.76e308") << up << false;
    QTest::newRow("y down to -1.76e308") << down << false;
    QTest::newRow("x down to -1.76e308, Ctrl") << up << true;
    QTest::newRow("x up to 1.76e308, Ctrl") << down << true;
}

// Turns of the wheel out over values near the largest doubles reach an
// axis that ends at the largest double: every label still names its line
// in a short form, and the window keeps a width a screen holds. The top
// label read "inf", the other one 309 digits, and the window's least
// width grew to thousands of pixels to hold that label.
void TestK58340MainWidget::the_wheel_out_to_the_largest_doubles_keeps_short_labels()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, ctrl);
    load_rows(rows);
    CQvChart *chart = m_page->chart_view();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    QStringList faults;
    // From home, turns out with the cursor at one of many places along the
    // axis: where the axis ends at the largest double depends on it.
    for (int place = 1; place < 40 && faults.isEmpty(); ++place) {
        right_click_on_plot();
        for (int turn = 0; turn < 4 && faults.isEmpty(); ++turn) {
            const QRectF plot = chart->chart()->plotArea();
            const QPoint at = ctrl ? QPointF(plot.left() + plot.width() * place / 40, plot.center().y()).toPoint()
                                   : QPointF(plot.center().x(), plot.top() + plot.height() * place / 40).toPoint();
            QWheelEvent wheel(at, chart->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(chart->viewport(), &wheel);
            for (int step = 0; step < 6; ++step)
                QCoreApplication::processEvents();
            faults << axis_faults(chart, ctrl ? Qt::Horizontal : Qt::Vertical);
            const int least = m_page->minimumSizeHint().width();
            if (least > 1400)
                faults << QStringLiteral("the window needs %1 pixels").arg(least);
            if (!faults.isEmpty()) {
                const QValueAxis *axis = ctrl ? chart->x_axis() : chart->y_axis();
                faults.prepend(QStringLiteral("cursor at %1/40, turn %2, axis %3 .. %4, %5 ticks \"%6\":")
                                   .arg(place)
                                   .arg(turn + 1)
                                   .arg(axis->min(), 0, 'g', 17)
                                   .arg(axis->max(), 0, 'g', 17)
                                   .arg(axis->tickCount())
                                   .arg(axis->labelFormat()));
            }
        }
    }
    // (labels of hundreds of digits cut to their first ones)
    for (QString &fault : faults)
        fault.replace(QRegularExpression(QStringLiteral("(\\d{20})\\d{20,}")), QStringLiteral("\\1..."));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char(' '))));
}

void TestK58340MainWidget::home_after_a_wheel_gives_the_x_labels_of_home_data()
{
    // The table ("X|Y0" rows), the wheel's turns in (positive) or out over
    // the plot's middle without Ctrl (y), and the window's width.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("turns");
    QTest::addColumn<int>("width");
    QStringList thousandths;
    QStringList ordinary;
    for (int i = 0; i < 20; ++i) {
        thousandths << QStringLiteral("%1|%2").arg(-123456.789 + i * 0.001, 0, 'f', 3).arg(1.86 + 0.41 * i);
        ordinary << QStringLiteral("%1|%2").arg(200 + 35 * i).arg(1.86 + 0.41 * i);
    }
    QStringList stamps;
    for (int i = 0; i < 20; ++i)
        stamps << QStringLiteral("%1|%2").arg(-123456.789 + i * 0.001, 0, 'f', 3).arg(1700000000 + i);
    for (int width : {660, 740, 810, 860, 1200}) {
        QTest::addRow("thousandths, 24 turns in, %d px", width) << thousandths << 24 << width;
        // (narrower, the chart keeps the width the long labels gave it)
        if (width > 700)
            QTest::addRow("thousandths under whole stamps, 24 turns in, %d px", width) << stamps << 24 << width;
        QTest::addRow("ordinary values, 24 turns in, %d px", width) << ordinary << 24 << width;
        QTest::addRow("thousandths, 6 turns out, %d px", width) << thousandths << -6 << width;
    }
}

// A right click takes the chart home: the same ranges in the same window
// show the same x labels as before the wheel turned. Turns in on y make
// its labels longer and the plot narrower, so the x axis takes fewer
// ticks; back home the plot is as wide as before, yet the x axis kept the
// fewer ticks (4 where 5 had room, in a plot of the same 370 pixels).
void TestK58340MainWidget::home_after_a_wheel_gives_the_x_labels_of_home()
{
    QFETCH(QStringList, rows);
    QFETCH(int, turns);
    QFETCH(int, width);
    m_page->resize(width, 639);
    CQvChart *chart = m_page->chart_view();
    const auto settle = [&]() {
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    };
    const auto seen = [&]() {
        return QStringLiteral("chart %1 px, plot %2 px, x %3 .. %4 %5 ticks \"%6\", y %7 .. %8 %9 ticks")
            .arg(chart->width())
            .arg(chart->chart()->plotArea().width())
            .arg(chart->x_axis()->min(), 0, 'g', 17)
            .arg(chart->x_axis()->max(), 0, 'g', 17)
            .arg(chart->x_axis()->tickCount())
            .arg(chart->x_axis()->labelFormat())
            .arg(chart->y_axis()->min(), 0, 'g', 17)
            .arg(chart->y_axis()->max(), 0, 'g', 17)
            .arg(chart->y_axis()->tickCount());
    };
    load_rows(rows);
    settle();
    right_click_on_plot();
    settle();
    const QString home = seen();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    for (int step = 0; step < std::abs(turns); ++step) {
        const QPoint centre = chart->chart()->plotArea().center().toPoint();
        QWheelEvent wheel(centre, chart->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, turns > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart->viewport(), &wheel);
        settle();
    }
    const QString zoomed = seen();
    right_click_on_plot();
    settle();
    QVERIFY2(seen() == home, qPrintable(QStringLiteral("home %1; after the wheel (%2) and home again %3")
                                            .arg(home, zoomed, seen())));
}

void TestK58340MainWidget::the_labels_of_the_chart_before_any_table_follow_its_range_data()
{
    // What the engineer does over the plot of a window that has shown no
    // table yet: the wheel (plain or with Ctrl) in, so many notches, or a
    // drag down by so many pixels.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("times");
    QTest::newRow("wheel in") << "wheel" << 25;
    QTest::newRow("ctrl+wheel in") << "ctrl+wheel" << 25;
    QTest::newRow("wheel in, then a drag") << "wheel then drag" << 12;
}

// The axes' labels name their grid lines from the first range on: before
// a table is drawn the labels kept the form of 0 .. 200 ("%.1f") through
// every zoom, five labels "100.5" on the vertical axis after the wheel.
void TestK58340MainWidget::the_labels_of_the_chart_before_any_table_follow_its_range()
{
    QFETCH(QString, action);
    QFETCH(int, times);
    CQvChart *chart = m_page->chart_view();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    const QPoint centre = chart->chart()->plotArea().center().toPoint();
    const bool ctrl = action.startsWith(QLatin1String("ctrl"));
    for (int step = 0; step < times; ++step) {
        QWheelEvent wheel(centre, chart->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart->viewport(), &wheel);
    }
    if (action.endsWith(QLatin1String("drag"))) {
        QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart->viewport(), &press);
        QMouseEvent move(QEvent::MouseMove, centre + QPoint(0, 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart->viewport(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, centre + QPoint(0, 40), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(chart->viewport(), &release);
    }
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    const QStringList faults = axis_faults(chart, Qt::Horizontal) + axis_faults(chart, Qt::Vertical);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestK58340MainWidget::ctrl_wheel_keeps_the_value_under_the_cursor_in_place_data()
{
    // The x values of the table, and the turn of the wheel held with Ctrl
    // (in notches of 120, out when negative) at a share of the plot's width.
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("share");
    QTest::newRow("0 .. 2, out 8 notches") << QList<double>{0, 1, 2} << -974 << 0.87;
    QTest::newRow("1e-200 .. 1.00000000001e-200, far out") << QList<double>{1e-200, 1.0000000000061e-200} << -18229
                                                            << 0.5;
    QTest::newRow("0.9 .. 1.1, in") << QList<double>{0.9, 1.1} << 120 << 0.75;
}

// Ctrl+wheel zooms x around the cursor: the value under it stays under it.
// The plot's width follows the x labels (the last reaches past its right
// edge): a zoom that changes them moved the plot's edge after the range was
// worked out against the old one, and the value under the cursor slid.
void TestK58340MainWidget::ctrl_wheel_keeps_the_value_under_the_cursor_in_place()
{
    QFETCH(QList<double>, xs);
    QFETCH(int, delta);
    QFETCH(double, share);
    QStringList rows;
    for (int i = 0; i < xs.size(); ++i)
        rows << QStringLiteral("%1|%2").arg(xs.at(i), 0, 'g', 17).arg(i);
    m_page->resize(565, 639);
    load_rows(rows);
    CQvChart *chart = m_page->chart_view();
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    const QValueAxis *x = chart->x_axis();
    const QRectF before = chart->chart()->plotArea();
    const QPoint at(int(before.left() + share * before.width()), int(before.center().y()));
    const auto under = [&]() {
        const QRectF plot = chart->chart()->plotArea();
        const QPointF pos = chart->chart()->mapFromScene(chart->mapToScene(at));
        return (long double)x->min() + (pos.x() - plot.left()) / plot.width() * ((long double)x->max() - x->min());
    };
    const long double value = under();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chart, &enter);
    QWheelEvent wheel(at, chart->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart->viewport(), &wheel);
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    const QRectF plot = chart->chart()->plotArea();
    const long double pixel = ((long double)x->max() - x->min()) / plot.width();
    const double moved = double((under() - value) / pixel);
    QVERIFY2(std::abs(moved) <= 1,
             qPrintable(QStringLiteral("the value under the cursor moved %1 px (plot %2 wide, then %3)")
                            .arg(moved)
                            .arg(before.width())
                            .arg(plot.width())));
}
