#include "datafit/formula_widget.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "datafit/fit/formula_text.h"
#include "datafit/fit/number_text.h"
#include "datafit/fit/polyfit_algo.h"

CQvFormulaWidget::CQvFormulaWidget(QWidget *parent) : QWidget(parent)
{
    append_point_range();
    setup_form();
    init_members();
}

void CQvFormulaWidget::setup_form()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("CQvFormulaWidget"));
    }
    resize(294, 430);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setWindowTitle(QStringLiteral("Form"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);  // a tab page: the tab widget has the margins
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *group = new QGroupBox(QStringLiteral("Generate Formula"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    outer->addWidget(group);

    auto *inner = new QVBoxLayout(group);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    auto *button_row = new QHBoxLayout();
    button_row->setObjectName(QStringLiteral("horizontalLayout_5"));
    button_row->setSpacing(6);
    button_row->setContentsMargins(6, 0, 6, 0);
    m_gen_button = new QPushButton(QStringLiteral("Generate"), group);
    m_gen_button->setObjectName(QStringLiteral("pbtn_gen_formula"));
    button_row->addWidget(m_gen_button);
    button_row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_text = new QPlainTextEdit(group);
    m_text->setObjectName(QStringLiteral("plainTextEdit"));
    m_text->setMinimumHeight(40);  // room for the range area at the window's first size
    inner->addLayout(button_row, 1);
    inner->addWidget(m_text, 4);

    QMetaObject::connectSlotsByName(this);
}

void CQvFormulaWidget::init_members()
{
    m_reverse = false;
    m_polyfit = new CQvPolyfitAlgo(this);
    std::fill(std::begin(m_coefficients), std::end(m_coefficients), 0.0);
}

void CQvFormulaWidget::append_point_range()
{
    m_degree_lst << 1;
    m_x1_lst << 0.0;
    m_y1_lst << 0.0;
    m_x2_lst << 0.0;
    m_y2_lst << 0.0;
    m_x1_selected_lst << false;
    m_y1_selected_lst << false;
    m_x2_selected_lst << false;
    m_y2_selected_lst << false;
}

void CQvFormulaWidget::remove_last_point_range()
{
    if (m_x1_lst.isEmpty()) {
        return;
    }
    m_degree_lst.removeLast();
    m_x1_lst.removeLast();
    m_y1_lst.removeLast();
    m_x2_lst.removeLast();
    m_y2_lst.removeLast();
    m_x1_selected_lst.removeLast();
    m_y1_selected_lst.removeLast();
    m_x2_selected_lst.removeLast();
    m_y2_selected_lst.removeLast();
}

void CQvFormulaWidget::clear_formula_text()
{
    m_text->clear();
}

bool CQvFormulaWidget::has_formula_text() const
{
    return !m_text->toPlainText().isEmpty();
}

void CQvFormulaWidget::slot_set_formula_data(QList<QList<QPointF>> lines)
{
    m_formula_data = lines;
}

void CQvFormulaWidget::slot_set_unread_cells(QList<SQvUnreadCell> cells)
{
    m_unread_cells = cells;
}

namespace {

// Index of the first range whose two flags are not both set, or -1. Lists of
// different or zero length are not checked.
int first_unpicked(const QList<bool> &x_flags, const QList<bool> &y_flags)
{
    if (x_flags.isEmpty() || x_flags.size() != y_flags.size()) {
        return -1;
    }
    for (int i = 0; i < x_flags.size(); ++i) {
        if (!x_flags.at(i) || !y_flags.at(i)) {
            return i;
        }
    }
    return -1;
}

}  // namespace

void CQvFormulaWidget::on_pbtn_gen_formula_clicked()
{
    if (m_generating) {
        return;
    }
    // A generation over a million points takes seconds (the code page and
    // the calculated column are made before this returns): as an import
    // does, the page shows the wait cursor and Generate cannot be clicked
    // meanwhile. A click that arrived while it ran finds the button still
    // disabled: it comes back a turn of the event loop later.
    m_generating = true;
    m_gen_button->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    generate();
    QApplication::restoreOverrideCursor();
    m_generating = false;
    QTimer::singleShot(0, m_gen_button, [button = m_gen_button]() { button->setEnabled(true); });
}

void CQvFormulaWidget::generate()
{
    const QList<QList<QPointF>> lines = m_formula_data;
    m_text->clear();
    m_formula_lst.clear();
    m_bounds_lst.clear();
    m_float_reach_lst.clear();
    m_fit_lst.clear();
    QList<QPair<qint32, qint32>> ranges;

    const int missing_first = first_unpicked(m_x1_selected_lst, m_y1_selected_lst);
    if (missing_first >= 0) {
        emit sig_print_log(QStringLiteral("Point range %1-X1 and Y1 has no selected data.").arg(missing_first + 1),
                           EQvLogType::Warning);
    }
    const int missing_last = first_unpicked(m_x2_selected_lst, m_y2_selected_lst);
    if (missing_last >= 0) {
        emit sig_print_log(QStringLiteral("Point range %1-X2 and Y2 has no selected data.").arg(missing_last + 1),
                           EQvLogType::Warning);
    }
    if (missing_first >= 0 || missing_last >= 0) {
        return;
    }

    for (int i = 0; i < m_x1_lst.size(); ++i) {
        const QPointF first_point(m_x1_lst.value(i), m_y1_lst.value(i));
        const QPointF last_point(m_x2_lst.value(i), m_y2_lst.value(i));
        const quint8 degree = m_degree_lst.value(i, 1);
        qint32 first = 0;
        qint32 last = 0;
        SRangeFit fit;
        if (!fit_range(lines, first_point, last_point, degree, first, last, &fit)) {
            emit sig_print_log(QStringLiteral("Failed to generate formula"), EQvLogType::Error);
            emit sig_clear_code();
            return;
        }
        const QString number = QString::number(i + 1);
        // Coordinates in six significant digits where they give the point
        // back, else with all it needs (1234567 and 1234568 differ).
        emit sig_show_chart_tooltip(
            number + QStringLiteral("-1"),
            QStringLiteral("%1-1: (%2, %3)")
                .arg(number, general_exact_text(first_point.x()), general_exact_text(first_point.y())),
            first_point);
        emit sig_show_chart_tooltip(
            number + QStringLiteral("-2"),
            QStringLiteral("%1-2: (%2, %3)")
                .arg(number, general_exact_text(last_point.x()), general_exact_text(last_point.y())),
            last_point);
        ranges << qMakePair(first, last);
        gen_formula_line(degree, fit);
        if (fit.text_miss != 0.0) {
            // Even with all the digits a coefficient text takes, the
            // written formula does not give the fit back.
            emit sig_print_log(QStringLiteral("The formula of range %1 gives the fitted values only to within %2.")
                                   .arg(i + 1)
                                   .arg(fit.text_miss, 0, 'g', 3),
                               EQvLogType::Warning);
        }
    }
    emit sig_update_code_cfg(ranges);
    emit sig_gen_code(m_line);
}

bool CQvFormulaWidget::fit_range(const QList<QList<QPointF>> &lines, const QPointF &first_point,
                                 const QPointF &last_point, quint8 degree, qint32 &first, qint32 &last, SRangeFit *fit)
{
    if (lines.isEmpty()) {
        emit sig_print_log(QStringLiteral("The original data list is empty."), EQvLogType::Warning);
        return false;
    }
    QList<QPointF> points;
    if (!select_range_points(lines, first_point, last_point, points, first, last)) {
        emit sig_print_log(QStringLiteral("Select data error"), EQvLogType::Error);
        return false;
    }
    // A text that is no number between the end points is no point of the
    // line: fitted without it, the formula would not be the one of the
    // rows that the engineer marked.
    if (const SQvUnreadCell *cell = SQvUnreadCell::find_in_range(m_unread_cells, m_line, first, last)) {
        const QString column = cell->x_cell ? QStringLiteral("X") : QStringLiteral("Y%1").arg(cell->line);
        emit sig_print_log(
            QStringLiteral("The cell of row %1, column %2 is not a number.").arg(cell->row + 1).arg(column),
            EQvLogType::Error);
        return false;
    }
    QList<double> independent;
    QList<double> dependent;
    independent.reserve(points.size());
    dependent.reserve(points.size());
    for (const QPointF &point : points) {
        independent << (m_reverse ? point.y() : point.x());
        dependent << (m_reverse ? point.x() : point.y());
    }
    QString error;
    if (!m_polyfit->polyfit(independent, dependent, m_coefficients, static_cast<qint8>(degree + 1), error)) {
        emit sig_print_log(error, EQvLogType::Error);
        return false;
    }

    // The texts describe the fit to 1e-9 of the range's span of values (of
    // their size when they are all equal): six digits for tidy data, more
    // far from x = 0, where the terms are large and cancel.
    const auto [low, high] = std::minmax_element(independent.cbegin(), independent.cend());
    const auto [least, most] = std::minmax_element(dependent.cbegin(), dependent.cend());
    fit->low = *low;
    fit->high = *high;
    const double span = *most - *least;
    const double tolerance = 1e-9 * (span > 0.0 ? span : std::max(std::fabs(*least), std::fabs(*most)));
    const int unknowns = degree + 1;
    CQvExactDecimal coefficients[CQvPolyfitAlgo::k_max_unknowns];
    for (int k = 0; k < unknowns && k < CQvPolyfitAlgo::k_max_unknowns; ++k) {
        coefficients[k] = m_polyfit->exact_power_coefficient(k);
    }
    long double miss = 0.0L;
    fit->texts = fitted_coefficient_texts(coefficients, std::min(unknowns, int(CQvPolyfitAlgo::k_max_unknowns)),
                                          independent, tolerance, nullptr, &miss);
    fit->text_miss = miss <= tolerance ? 0.0 : static_cast<double>(miss);
    fit->fit = m_polyfit->fitted();
    // The data's own last digit: what a value computed from the formula
    // may be off by and still say what the data say.
    const double data_step = 0.5 * std::pow(10.0, -shown_decimals(dependent));
    fit->reach = float_code_reach(fit->texts, fit->fit, independent, tolerance, data_step);
    return true;
}

bool CQvFormulaWidget::select_range_points(const QList<QList<QPointF>> &lines, const QPointF &first_point,
                                           const QPointF &last_point, QList<QPointF> &points, qint32 &first,
                                           qint32 &last) const
{
    points.clear();
    if (m_line < 0 || m_line >= lines.size() || lines.at(m_line).isEmpty()) {
        return false;
    }
    const QList<QPointF> &line = lines.at(m_line);
    int first_index = -1;
    int last_index = -1;
    for (int i = 0; i < line.size(); ++i) {
        // QPointF compares fuzzily, coordinate by coordinate.
        if (line.at(i) == first_point) {
            first_index = i;
        }
        if (line.at(i) == last_point) {
            last_index = i;
        }
    }
    if (first_index < 0 || last_index < 0) {
        return false;
    }
    first = std::min(first_index, last_index);
    last = std::max(first_index, last_index);
    points = line.mid(first, last - first + 1);
    return true;
}

void CQvFormulaWidget::gen_formula_line(quint8 degree, const SRangeFit &fit)
{
    // Bounded by the values the range holds: where they are not monotonic,
    // the end points picked need not be the lowest and highest.
    const QString prefix = formula_prefix(fit.low, fit.high, m_reverse);
    const QString polynomial = polynomial_text(degree, fit.texts, m_reverse);
    m_text->appendPlainText(prefix + polynomial);
    m_formula_lst << polynomial;
    m_bounds_lst << QPointF(fit.low, fit.high);
    m_float_reach_lst << fit.reach;
    m_fit_lst << fit.fit;
    emit sig_print_log(QStringLiteral("Generated formula successfuly."), EQvLogType::Info);
}
