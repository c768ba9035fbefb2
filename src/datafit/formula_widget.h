#ifndef QV_DATAFIT_FORMULA_WIDGET_H
#define QV_DATAFIT_FORMULA_WIDGET_H

#include <QList>
#include <QPair>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include "core/log_operate.h"
#include "datafit/fit/code_text.h"
#include "datafit/fit/fitted_polynomial.h"
#include "datafit/fit/unread_cell.h"

class QPlainTextEdit;
class QPushButton;
class CQvPolyfitAlgo;

// "Formula" tab of the fitting page: fits a polynomial to every point range
// of the current data line and writes one formula line per range.
//
// The point-range table (the nine parallel lists below, one entry per range,
// at least one entry) is written by the fitting page; this page only reads it.
class CQvFormulaWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CQvFormulaWidget(QWidget *parent = nullptr);

    // Appends a range with degree 1, endpoints (0, 0) and nothing picked;
    // removes the last range (the caller keeps at least one).
    void append_point_range();
    void remove_last_point_range();

    void clear_formula_text();
    bool has_formula_text() const;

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
    void on_pbtn_gen_formula_clicked();

private:
    void setup_form();
    void init_members();
    // The generation itself (Algorithms of the page).
    void generate();

    // What fitting one range gives besides the coefficients.
    struct SRangeFit
    {
        QStringList texts;  // coefficient texts, constant first
        double low = 0.0;   // lowest and highest value fitted against
        double high = 0.0;
        SQvFittedPolynomial fit;
        SQvFloatReach reach;
        double text_miss = 0.0;  // what the texts miss the fit by, beyond the tolerance; else 0
    };

    bool fit_range(const QList<QList<QPointF>> &lines, const QPointF &first_point, const QPointF &last_point,
                   quint8 degree, qint32 &first, qint32 &last, SRangeFit *fit);
    bool select_range_points(const QList<QList<QPointF>> &lines, const QPointF &first_point, const QPointF &last_point,
                             QList<QPointF> &points, qint32 &first, qint32 &last) const;
    void gen_formula_line(quint8 degree, const SRangeFit &fit);

    QPushButton *m_gen_button = nullptr;
    bool m_generating = false;
    QPlainTextEdit *m_text = nullptr;
    CQvPolyfitAlgo *m_polyfit = nullptr;
    QList<QList<QPointF>> m_formula_data;
    QList<SQvUnreadCell> m_unread_cells;
    double m_coefficients[8] = {};
};

#endif
