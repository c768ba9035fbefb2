#ifndef QV_DATAFIT_FITTING_WIDGET_H
#define QV_DATAFIT_FITTING_WIDGET_H

#include <QList>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "core/log_operate.h"

class QComboBox;
class QGridLayout;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class CQvCodeWidget;
class CQvFormulaWidget;
class CQvLineEdit;

// "Fitting" tab of the fitting tool: the choice of the data line, the point
// ranges (X1, Y1 - X2, Y2 and a degree of 1 to 5 each, picked on the chart
// or typed) and the two result tabs, the formula page and the code page.
// The ranges live in the formula page's point-range table; this page edits
// that table and relays between the data page, the main page, the formula
// page and the code page.
//
// Range k has the point edits "edit_x1_<k>", "edit_y1_<k>", "edit_x2_<k>",
// "edit_y2_<k>" and the spin box "spin_degree<k>" in grid row k + 1. A mouse
// press on a point edit gives it the focus mark: the edit that takes the
// next point picked on the chart.
class CQvFittingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CQvFittingWidget(QWidget *parent = nullptr);

    CQvFormulaWidget *get_formula_widget() const;
    CQvCodeWidget *get_code_widget() const;

    // The point edit that carries the focus mark, or none.
    CQvLineEdit *get_focused_edit() const;

    // Makes every point edit, present and to come, wide enough for the
    // longest coordinate text of the lines (10 characters at least), and
    // the range area wide enough for its rows.
    void fit_point_edits(const QList<QList<QPointF>> &lines);

    // A point of data line `line` was picked on the chart: makes it the
    // current line while no first point of range 1 is picked, or while
    // range 1 is being picked (with a warning), else warns when the line is
    // not the current one.
    void select_point_line(int line);

signals:
    void sig_update_calc_cfg(int line, QList<QPair<qint32, qint32>> ranges);
    void sig_print_log(QString text, EQvLogType type);
    void sig_reduce_callout(int range);

public slots:
    void on_pbtn_add_clicked();
    void on_pbtn_reduce_clicked();
    void on_combo_line_name_currentIndexChanged(int index);
    void on_spin_degree1_valueChanged(int value);
    void on_edit_x1_1_editingFinished();
    void on_edit_y1_1_editingFinished();
    void on_edit_x2_1_editingFinished();
    void on_edit_y2_1_editingFinished();
    void slot_x1_n_editingFinished();
    void slot_y1_n_editingFinished();
    void slot_x2_n_editingFinished();
    void slot_y2_n_editingFinished();
    void slot_spin_degree_n_valueChanged();
    void slot_set_focus();
    void slot_set_point(QPointF point, CQvLineEdit *edit);
    void slot_set_line(int count);
    void slot_update_formula_code_flag(bool reverse);
    void slot_clear_formula_code();
    void slot_update_code_cfg(QList<QPair<qint32, qint32>> ranges);

protected:
    // Sizes that changed while the page was hidden (its range area grown
    // for longer values) reach the layouts above it once it shows.
    void showEvent(QShowEvent *event) override;

private:
    // Which value of a range an edit holds.
    enum class EPointValue { X1, Y1, X2, Y2 };

    void setup_form();
    void init_connections();

    // Builds the widgets of range `n` in grid row n + 1 and names them.
    void add_range_widgets(int n, CQvLineEdit **edits, QSpinBox **spin);
    QList<CQvLineEdit *> point_edits() const;
    // The first point edit whose name contains `part`.
    CQvLineEdit *find_point_edit(const QString &part) const;

    // Sets entry `index` of the value's list and its flag; a change of
    // either stops a generation fitting the ranges as they were.
    void store_value(EPointValue which, int index, double value);
    // The same for both values of an end point picked on the chart.
    void store_point(bool first_endpoint, int index, const QPointF &point);
    // Shows a picked coordinate in its short form and keeps the full value.
    void show_picked_value(CQvLineEdit *edit, double value);
    // Stores the value of the sending edit, whose name is `prefix` and the
    // range number: the typed text read as a number, or the full picked
    // value while the edit still shows it.
    void store_sender_value(EPointValue which, const QString &prefix);
    // The range number that follows `prefix` in the sender's name.
    int sender_range(const QString &prefix) const;

    int range_count() const;
    void set_current_line(int line);

    QComboBox *m_combo_line_name = nullptr;
    QPushButton *m_pbtn_add = nullptr;
    QPushButton *m_pbtn_reduce = nullptr;
    QScrollArea *m_scroll_area = nullptr;
    QWidget *m_widget_interval = nullptr;
    QGridLayout *m_grid = nullptr;
    QTabWidget *m_tab_widget = nullptr;
    CQvFormulaWidget *m_formula = nullptr;
    CQvCodeWidget *m_code = nullptr;
    QPointer<CQvLineEdit> m_marked_edit;  // the edit with the focus mark
    int m_point_edit_chars = 10;          // the digits a point edit has room for
};

#endif
