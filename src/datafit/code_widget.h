#ifndef QV_DATAFIT_CODE_WIDGET_H
#define QV_DATAFIT_CODE_WIDGET_H

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include "core/log_operate.h"
#include "datafit/fit/code_text.h"
#include "datafit/fit/fitted_polynomial.h"

class QPlainTextEdit;

// "Code" tab of the fitting page: the C function of one data line's
// piecewise formulas, for the engineer to copy into firmware.
//
// The fitting page writes the three inputs below directly.
class CQvCodeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CQvCodeWidget(QWidget *parent = nullptr);

    void clear_code_text();
    bool has_code_text() const;

    bool m_reverse = false;     // formulas give x from y
    QStringList m_formula_lst;  // polynomial text per range
    QList<QPointF> m_bounds;    // the two bounds of each range, either order
    // Per range: how near its C function comes to the fit in float; the
    // code says so above the function where it misses.
    QList<SQvFloatReach> m_float_reach;
    // Per range: the fit itself, from which the calculated points come.
    QList<SQvFittedPolynomial> m_fits;

signals:
    void sig_print_log(QString text, EQvLogType type);

public slots:
    void slot_gen_code(int line);
    void slot_clear_code();

private:
    void setup_form();

    QPlainTextEdit *m_text = nullptr;
};

#endif
