#ifndef QV_DATAFIT_K58340_MAIN_WIDGET_H
#define QV_DATAFIT_K58340_MAIN_WIDGET_H

#include "core/log_operate.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QHBoxLayout;
class QTabWidget;
class CQvChart;
class CQvChartCallout;
class CQvDataInput;
class CQvFittingWidget;
class CQvGlobalFunction;
class CQvLineEdit;

namespace QtCharts {
class QXYSeries;
}

// The colours of the chart lines: line k is drawn in entry k (21 entries).
extern const QStringList g_chart_colors;

// The one central page of the data-fitting tool. On the left the "Data"
// and "Fitting" tabs, on the right the chart of the data lines and, after a
// calculation, of the points computed from each fitted formula (dashed).
// The page wires the pages together, draws the chart, computes the
// calculated points, turns clicks on chart points into point picks for the
// fitting page and keeps the callouts that label picked points and range
// endpoints.
class CQvK58340MainWidget : public QWidget
{
    Q_OBJECT

public:
    CQvK58340MainWidget(QWidget *parent, CQvGlobalFunction *global_function);
    // The values still being calculated are dropped.
    ~CQvK58340MainWidget() override;

    CQvDataInput *data_page() const;
    CQvFittingWidget *fitting_page() const;
    CQvChart *chart_view() const;
    QTabWidget *tab_widget() const;

    QList<QList<QPointF>> shown_lines() const;
    QList<QPen> pens() const;
    QList<CQvChartCallout *> callouts() const;

    // A click near `point` of `series`: what slot_select_point does for the
    // series that sent the click.
    void select_point(QtCharts::QXYSeries *series, const QPointF &point);
    // Labels a picked point after the point edit that holds the focus mark
    // ("edit_y2_3" gives the callout "3-2").
    void show_point_callout(const QPointF &point);
    // A click at a position of the chart (chart coordinates) that reached
    // no series, such as one on a callout: picks the data point under it,
    // if any.
    void pick_at(const QPointF &chart_position);

signals:
    void sig_set_point(QPointF point, CQvLineEdit *edit);
    void sig_add_calac_table_data(int line, QList<QPointF> points, QPair<qint32, qint32> range);

public slots:
    void slot_print_log(const QString &text, EQvLogType type);
    void slot_change_x_title(const QString &unit);
    void slot_change_y_title(const QString &unit);
    void slot_update_chart(QList<QList<QPointF>> lines);
    void slot_select_point(const QPointF &point);
    void slot_update_calc_cfg(int line, QList<QPair<qint32, qint32>> ranges);
    void slot_update_calac_chart(QList<QList<QPointF>> lines);
    void slot_clear_callout();
    void slot_reduce_callout(int range);
    void slot_show_chart_tooltip(const QString &name, const QString &text, const QPointF &anchor);

private:
    void setup_form();
    void reset_pens();
    void init_connections();
    void update_chart(const QList<QList<QPointF>> &all_lines, bool calculated_view);
    // Whenever a range changes (a drawing, a zoom, a pan, the home range of
    // a right click): gives both axes as many ticks as their labels have
    // room for and can name (finite_tick_count) and the tick label format
    // that tells their ticks apart.
    void fit_axes();
    // Gives the horizontal axis from min to max (at most `most` ticks) the
    // tick count and label format whose labels fit the plot laid out with
    // them.
    void fit_x_labels(double min, double max, int most);
    // The chart is at least as wide as leaves its labels their room: the
    // y labels whole beside the plot, and two x labels below it (the
    // fewest fit_axes gives). The window's least width grows with it.
    void keep_room_for_labels();
    void remove_stale_callouts(const QList<QList<QPointF>> &lines);
    // The data point (of a solid data line) nearest to a chart position,
    // when one lies within a few pixels of it.
    bool find_data_point_at(const QPointF &chart_position, QtCharts::QXYSeries **series, QPointF *point) const;
    void delete_callout(int index);
    // The calculated values of a generation's ranges, computed on the
    // pool, reach the data page.
    void apply_calculated(int line, const QList<QPair<qint32, qint32>> &ranges, const QList<QList<QPointF>> &lines,
                          bool reverse, const QList<QList<QPointF>> &calculated);
    // The generation's work in this page and the data page is done.
    void end_follow_up();

    CQvGlobalFunction *m_global_function = nullptr;
    QList<QList<QPointF>> m_shown_lines;
    QList<QPen> m_pens;
    CQvChartCallout *m_callout = nullptr;
    QList<CQvChartCallout *> m_callouts;
    // The data page's data lines as it last handed them on.
    QList<QList<QPointF>> m_data_lines;
    // Lines of the last drawing that the chart had no room for.
    int m_lines_left_out = 0;
    // Whether the chart shows data lines with their calculated lines.
    bool m_calculated_view = false;
    // The calculated values being computed on the pool, and which
    // calculation it is (a later one makes an earlier one's values
    // worthless).
    QFuture<QList<QList<QPointF>>> m_calculation;
    quint64 m_calculating = 0;
    // The calculated values were handed to the data page, whose chart lines
    // are still being read.
    bool m_awaiting_chart = false;

    QHBoxLayout *m_layout = nullptr;
    QTabWidget *m_tab_widget = nullptr;
    CQvDataInput *m_data_page = nullptr;
    CQvFittingWidget *m_fitting_page = nullptr;
    CQvChart *m_chart = nullptr;
    // fit_x_labels is laying the chart out to weigh a choice.
    bool m_fitting_x_labels = false;
};

#endif
