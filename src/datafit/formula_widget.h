#ifndef QV_DATAFIT_FORMULA_WIDGET_H
#define QV_DATAFIT_FORMULA_WIDGET_H

#include <QFuture>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "core/log_operate.h"
#include "datafit/fit/code_text.h"
#include "datafit/fit/fitted_polynomial.h"
#include "datafit/fit/point_rows.h"
#include "datafit/fit/unread_cell.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// "Formula" tab of the fitting page: fits a polynomial to every point range
// of the current data line and writes one formula line per range.
//
// The point-range table (the nine parallel lists below, one entry per range,
// at least one entry) is written by the fitting page; this page only reads it.
//
// Generate takes the data lines and the ranges as they are at the click and
// fits them on the global thread pool, the progress shown beside the button,
// while the window goes on painting and answering. The formulas are written
// once every range is fitted. Meanwhile Generate is refused. New data lines,
// the panes cleared (Reverse, an import, Clear) or another line chosen stop
// the generation: its formulas would not be those of the data shown; so
// does a change of the point ranges while they are fitted
// (point_ranges_changed). A generation goes on in other pages (calculated values, chart), which show
// their progress here too (show_follow_up); Generate waits for them as well.
// A range's end point is the last point of the line that holds its values
// exactly; where several do, the log names their rows and the rows fitted.
class CQvFormulaWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CQvFormulaWidget(QWidget *parent = nullptr);
    // A page that goes stops its generation; the fits under way end at
    // their next look.
    ~CQvFormulaWidget() override;

    // Appends a range with degree 1, endpoints (0, 0) and nothing picked;
    // removes the last range (the caller keeps at least one).
    void append_point_range();
    void remove_last_point_range();

    // A range was added or removed, or its degree or an end point changed
    // (the fitting page tells, as it happens): a generation fitting the
    // ranges as they were stops. Its formulas are not written, and the
    // labels of its end points are not put on the chart.
    void point_ranges_changed();

    // Empties the pane; a generation under way stops.
    void clear_formula_text();
    bool has_formula_text() const;

    // Whether a generation, or the work it goes on with in other pages, is
    // under way.
    bool is_generating() const;
    // Work that a generation goes on with in other pages, shown on the
    // progress bar (`format` as QProgressBar takes it) until end_follow_up.
    // A stage that counts nothing passes a maximum of 0: its text shows on
    // an empty bar (a busy bar would show no text).
    void show_follow_up(const QString &format, int value, int maximum);
    void end_follow_up();

    int m_line = 0;              // index of the current data line
    QList<quint8> m_degree_lst;  // polynomial degree per range, 1 to 5
    QList<double> m_x1_lst;      // first endpoint
    QList<double> m_y1_lst;
    QList<double> m_x2_lst;  // second endpoint
    QList<double> m_y2_lst;
    QList<bool> m_x1_selected_lst;  // whether the edit holds a picked value
    QList<bool> m_y1_selected_lst;
    QList<bool> m_x2_selected_lst;
    QList<bool> m_y2_selected_lst;
    QStringList m_formula_lst;  // polynomial text per range, last generation
    // Per range of the last generation: the lowest and the highest value
    // fitted against (x, or y with Reverse), which bound the range's
    // formula, and how near its C function comes to the fit in float.
    QList<QPointF> m_bounds_lst;
    QList<SQvFloatReach> m_float_reach_lst;
    // Per range of the last generation: the fit itself, whose values the
    // calculated columns show.
    QList<SQvFittedPolynomial> m_fit_lst;
    bool m_reverse = false;  // fit x as a function of y

signals:
    void sig_update_code_cfg(QList<QPair<qint32, qint32>> ranges);
    void sig_print_log(QString text, EQvLogType type);
    void sig_gen_code(int line);
    void sig_clear_code();
    void sig_show_chart_tooltip(QString name, QString text, QPointF anchor);

public slots:
    void slot_set_formula_data(QList<QList<QPointF>> lines);
    // The cells of the data lines that are no number; a range across one
    // is not fitted.
    void slot_set_unread_cells(QList<SQvUnreadCell> cells);
    // The table rows of the points of the data lines, for the log.
    void slot_set_point_rows(QList<SQvPointRows> rows);
    void on_pbtn_gen_formula_clicked();

private:
    void setup_form();
    void init_members();

    // What fitting one range gives besides the coefficients.
    struct SRangeFit
    {
        QStringList texts;  // coefficient texts, constant first
        double low = 0.0;   // lowest and highest value fitted against
        double high = 0.0;
        SQvFittedPolynomial fit;
        SQvFloatReach reach;
        double text_miss = 0.0;  // what the texts miss the fit by, beyond the tolerance; else 0
        double coefficients[8] = {};
    };

    // A generation's inputs, as they were at the click.
    struct SGenerateInput
    {
        QList<QList<QPointF>> lines;
        QList<SQvUnreadCell> unread;
        QList<SQvPointRows> point_rows;
        int line = 0;
        bool reverse = false;
        QList<quint8> degrees;
        QList<QPointF> first_points;
        QList<QPointF> last_points;
    };

    // What the generation gives for one range: the log lines that come
    // before its formula, or that tell why it has none, and its fit.
    struct SRangeOutcome
    {
        QList<QPair<QString, EQvLogType>> logs;
        bool ok = false;
        qint32 first = 0;
        qint32 last = 0;
        SRangeFit fit;
    };
    using Outcomes = QList<SRangeOutcome>;

    // The fits of a generation's ranges, up to the first that fails (plain
    // work on values, run on the pool).
    static Outcomes fit_ranges(const SGenerateInput &input, QFutureInterface<Outcomes> &job);
    static SRangeOutcome fit_range(const SGenerateInput &input, int range);
    // The points of the line from the last point that holds the first end
    // point's values to the last that holds the second's, either order;
    // every point that holds them in *first_matches and *last_matches.
    static bool select_range_points(const QList<QPointF> &line, const QPointF &first_point, const QPointF &last_point,
                                    QList<QPointF> &points, qint32 &first, qint32 &last,
                                    QVector<qint32> *first_matches, QVector<qint32> *last_matches);

    // Writes what the fits gave, in the order the ranges come.
    void apply_generation(const SGenerateInput &input, const Outcomes &outcomes);
    void gen_formula_line(quint8 degree, const SRangeFit &fit);
    // Stops the generation under way (its fits are dropped), saying why.
    void stop_generation(const QString &reason);
    void show_busy();
    // The bar shows `format` (as QProgressBar takes it) at `value` of
    // 0 .. `maximum` (0 .. 1 for a maximum of 0).
    void show_progress(const QString &format, int value, int maximum);

    QPushButton *m_gen_button = nullptr;
    QProgressBar *m_progress = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QList<QList<QPointF>> m_formula_data;
    QList<SQvUnreadCell> m_unread_cells;
    QList<SQvPointRows> m_point_rows;
    double m_coefficients[8] = {};

    // The fits under way, which generation they belong to (one stopped or
    // replaced makes its fits worthless) and the lines they fit.
    QFuture<Outcomes> m_job;
    quint64 m_generation = 0;
    bool m_fitting = false;
    bool m_follow_up = false;
    QList<QList<QPointF>> m_fitted_lines;
};

#endif
