#include "datafit/formula_widget.h"

#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "datafit/fit/formula_text.h"
#include "datafit/fit/number_text.h"
#include "datafit/fit/polyfit_algo.h"
#include "datafit/pool_job.h"

namespace {

// The rows named in the log line of an end point that several points hold.
constexpr int k_rows_named = 8;

}  // namespace

CQvFormulaWidget::CQvFormulaWidget(QWidget *parent) : QWidget(parent)
{
    append_point_range();
    setup_form();
    init_members();
}

CQvFormulaWidget::~CQvFormulaWidget()
{
    m_job.cancel();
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
    // The progress of a generation, shown while one is under way.
    m_progress = new QProgressBar(group);
    m_progress->setObjectName(QStringLiteral("progress_generate"));
    m_progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_progress->setTextVisible(true);
    m_progress->hide();
    button_row->addWidget(m_progress, 1);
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
    // The pane is cleared when the data or the way they are read change.
    if (m_fitting) {
        stop_generation(QStringLiteral("Generating formula stopped: the data changed."));
    }
}

void CQvFormulaWidget::point_ranges_changed()
{
    if (m_fitting) {
        stop_generation(QStringLiteral("Generating formula stopped: the point ranges changed."));
    }
}

bool CQvFormulaWidget::has_formula_text() const
{
    return !m_text->toPlainText().isEmpty();
}

bool CQvFormulaWidget::is_generating() const
{
    return m_fitting || m_follow_up;
}

void CQvFormulaWidget::show_follow_up(const QString &format, int value, int maximum)
{
    m_follow_up = true;
    show_progress(format, maximum > 0 ? value : 0, maximum);
    show_busy();
}

void CQvFormulaWidget::show_progress(const QString &format, int value, int maximum)
{
    const int top = std::max(1, maximum);
    m_progress->setFormat(format);
    // A range that leaves the bar's value outside resets the bar, which
    // paints it at once below its range, without its text: the value goes
    // into the new range first.
    if (m_progress->value() > top)
        m_progress->setValue(0);
    m_progress->setRange(0, top);
    m_progress->setValue(value);
}

void CQvFormulaWidget::end_follow_up()
{
    m_follow_up = false;
    show_busy();
}

void CQvFormulaWidget::show_busy()
{
    const bool busy = is_generating();
    m_gen_button->setEnabled(!busy);
    m_progress->setVisible(busy);
}

void CQvFormulaWidget::slot_set_formula_data(QList<QList<QPointF>> lines)
{
    m_formula_data = lines;
    // The same lines handed on again leave a generation alone; other lines
    // (an edit, an import, Clear) stop it.
    if (m_fitting && !lines.isSharedWith(m_fitted_lines)) {
        stop_generation(QStringLiteral("Generating formula stopped: the data changed."));
    }
}

void CQvFormulaWidget::slot_set_unread_cells(QList<SQvUnreadCell> cells)
{
    m_unread_cells = cells;
}

void CQvFormulaWidget::slot_set_point_rows(QList<SQvPointRows> rows)
{
    m_point_rows = rows;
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
    if (is_generating()) {
        // (The button is disabled meanwhile.)
        emit sig_print_log(QStringLiteral("Generating formula, please wait."), EQvLogType::Warning);
        return;
    }
    m_text->clear();
    m_formula_lst.clear();
    m_bounds_lst.clear();
    m_float_reach_lst.clear();
    m_fit_lst.clear();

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

    SGenerateInput input;
    input.lines = m_formula_data;
    input.unread = m_unread_cells;
    input.point_rows = m_point_rows;
    input.line = m_line;
    input.reverse = m_reverse;
    for (int i = 0; i < m_x1_lst.size(); ++i) {
        input.degrees << m_degree_lst.value(i, 1);
        input.first_points << QPointF(m_x1_lst.value(i), m_y1_lst.value(i));
        input.last_points << QPointF(m_x2_lst.value(i), m_y2_lst.value(i));
    }

    const quint64 generation = ++m_generation;
    m_fitting = true;
    m_fitted_lines = input.lines;
    const int ranges = static_cast<int>(input.degrees.size());
    show_progress(QStringLiteral("Fitting range %1 of %2").arg(std::min(1, ranges)).arg(ranges), 0, ranges);
    show_busy();

    auto *watcher = new QFutureWatcher<Outcomes>(this);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this, generation, ranges](int done) {
        if (generation == m_generation && m_fitting)
            show_progress(QStringLiteral("Fitting range %1 of %2").arg(std::min(done + 1, ranges)).arg(ranges), done,
                          ranges);
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, input]() {
        watcher->deleteLater();
        if (generation != m_generation || !m_fitting) {
            return;  // stopped
        }
        m_fitting = false;
        show_busy();
        const QFuture<Outcomes> future = watcher->future();
        if (future.resultCount() == 0) {
            // Memory ran out on the way.
            emit sig_print_log(QStringLiteral("Failed to generate formula"), EQvLogType::Error);
            emit sig_clear_code();
            return;
        }
        if (m_line != input.line || m_reverse != input.reverse) {
            emit sig_print_log(QStringLiteral("Generating formula stopped: the selected line changed."),
                               EQvLogType::Warning);
            emit sig_clear_code();
            return;
        }
        apply_generation(input, future.result());
    });
    m_job = qv_run_in_pool<Outcomes>([input](QFutureInterface<Outcomes> &job) { return fit_ranges(input, job); });
    watcher->setFuture(m_job);
}

void CQvFormulaWidget::stop_generation(const QString &reason)
{
    ++m_generation;
    m_job.cancel();
    m_fitting = false;
    show_busy();
    emit sig_print_log(reason, EQvLogType::Warning);
    emit sig_clear_code();
}

CQvFormulaWidget::Outcomes CQvFormulaWidget::fit_ranges(const SGenerateInput &input, QFutureInterface<Outcomes> &job)
{
    Outcomes outcomes;
    job.setProgressRange(0, static_cast<int>(input.degrees.size()));
    for (int i = 0; i < input.degrees.size(); ++i) {
        if (job.isCanceled()) {
            return Outcomes();
        }
        outcomes << fit_range(input, i);
        job.setProgressValue(i + 1);
        if (!outcomes.constLast().ok) {
            break;
        }
    }
    return outcomes;
}

void CQvFormulaWidget::apply_generation(const SGenerateInput &input, const Outcomes &outcomes)
{
    QList<QPair<qint32, qint32>> ranges;
    for (int i = 0; i < outcomes.size(); ++i) {
        const SRangeOutcome &outcome = outcomes.at(i);
        for (const auto &log : outcome.logs) {
            emit sig_print_log(log.first, log.second);
        }
        if (!outcome.ok) {
            emit sig_print_log(QStringLiteral("Failed to generate formula"), EQvLogType::Error);
            emit sig_clear_code();
            return;
        }
        const QPointF &first_point = input.first_points.at(i);
        const QPointF &last_point = input.last_points.at(i);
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
        ranges << qMakePair(outcome.first, outcome.last);
        std::copy(std::begin(outcome.fit.coefficients), std::end(outcome.fit.coefficients), std::begin(m_coefficients));
        gen_formula_line(input.degrees.at(i), outcome.fit);
        if (outcome.fit.text_miss != 0.0) {
            // Even with all the digits a coefficient text takes, the
            // written formula does not give the fit back.
            emit sig_print_log(QStringLiteral("The formula of range %1 gives the fitted values only to within %2.")
                                   .arg(i + 1)
                                   .arg(outcome.fit.text_miss, 0, 'g', 3),
                               EQvLogType::Warning);
        }
    }
    emit sig_update_code_cfg(ranges);
    emit sig_gen_code(m_line);
}

namespace {

// "1, 41 and 81": the table rows (counted from 1) of the points, the first
// k_rows_named of them.
QString rows_text(const QVector<qint32> &points, const SQvPointRows &rows)
{
    QStringList named;
    for (int i = 0; i < points.size() && i < k_rows_named; ++i) {
        named << QString::number(rows.row_of(points.at(i)) + 1);
    }
    if (points.size() > k_rows_named) {
        return named.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(points.size() - k_rows_named);
    }
    const QString last = named.takeLast();
    return named.isEmpty() ? last : named.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

CQvFormulaWidget::SRangeOutcome CQvFormulaWidget::fit_range(const SGenerateInput &input, int range)
{
    SRangeOutcome outcome;
    const auto log = [&outcome](const QString &text, EQvLogType type) { outcome.logs << qMakePair(text, type); };
    if (input.lines.isEmpty()) {
        log(QStringLiteral("The original data list is empty."), EQvLogType::Warning);
        return outcome;
    }
    const QPointF &first_point = input.first_points.at(range);
    const QPointF &last_point = input.last_points.at(range);
    QList<QPointF> points;
    QVector<qint32> first_matches;
    QVector<qint32> last_matches;
    const bool line_known = input.line >= 0 && input.line < input.lines.size();
    if (!line_known
        || !select_range_points(input.lines.at(input.line), first_point, last_point, points, outcome.first,
                                outcome.last, &first_matches, &last_matches)) {
        log(QStringLiteral("Select data error"), EQvLogType::Error);
        return outcome;
    }
    // A text that is no number between the end points is no point of the
    // line: fitted without it, the formula would not be the one of the
    // rows that the engineer marked.
    if (const SQvUnreadCell *cell = SQvUnreadCell::find_in_range(input.unread, input.line, outcome.first,
                                                                 outcome.last)) {
        const QString column = cell->x_cell ? QStringLiteral("X") : QStringLiteral("Y%1").arg(cell->line);
        log(QStringLiteral("The cell of row %1, column %2 is not a number.").arg(cell->row + 1).arg(column),
            EQvLogType::Error);
        return outcome;
    }
    // An end point that several points of the line hold is taken at the
    // last of them; the engineer learns which rows hold it and which were
    // fitted (a sweep that comes back to its start holds it twice).
    const SQvPointRows rows = input.point_rows.value(input.line);
    const QString fitted =
        QStringLiteral("fitted rows %1 to %2.").arg(rows.row_of(outcome.first) + 1).arg(rows.row_of(outcome.last) + 1);
    const auto tell_matches = [&](const QVector<qint32> &matches, const QPointF &point, const QString &end) {
        if (matches.size() > 1) {
            log(QStringLiteral("Point range %1-%2 (%3, %4) is at rows %5 of the line; %6")
                    .arg(range + 1)
                    .arg(end, general_exact_text(point.x()), general_exact_text(point.y()), rows_text(matches, rows),
                         fitted),
                EQvLogType::Warning);
        }
    };
    tell_matches(first_matches, first_point, QStringLiteral("X1 and Y1"));
    tell_matches(last_matches, last_point, QStringLiteral("X2 and Y2"));

    QList<double> independent;
    QList<double> dependent;
    independent.reserve(points.size());
    dependent.reserve(points.size());
    for (const QPointF &point : qAsConst(points)) {
        independent << (input.reverse ? point.y() : point.x());
        dependent << (input.reverse ? point.x() : point.y());
    }
    points.clear();
    const quint8 degree = input.degrees.at(range);
    SRangeFit &fit = outcome.fit;
    CQvPolyfitAlgo polyfit;
    QString error;
    if (!polyfit.polyfit(independent, dependent, fit.coefficients, static_cast<qint8>(degree + 1), error)) {
        log(error, EQvLogType::Error);
        return outcome;
    }

    // The texts describe the fit to 1e-9 of the range's span of values (of
    // their size when they are all equal): six digits for tidy data, more
    // far from x = 0, where the terms are large and cancel.
    const auto [low, high] = std::minmax_element(independent.cbegin(), independent.cend());
    const auto [least, most] = std::minmax_element(dependent.cbegin(), dependent.cend());
    fit.low = *low;
    fit.high = *high;
    const double span = *most - *least;
    const double tolerance = 1e-9 * (span > 0.0 ? span : std::max(std::fabs(*least), std::fabs(*most)));
    const int unknowns = degree + 1;
    CQvExactDecimal coefficients[CQvPolyfitAlgo::k_max_unknowns];
    for (int k = 0; k < unknowns && k < CQvPolyfitAlgo::k_max_unknowns; ++k) {
        coefficients[k] = polyfit.exact_power_coefficient(k);
    }
    long double miss = 0.0L;
    fit.texts = fitted_coefficient_texts(coefficients, std::min(unknowns, int(CQvPolyfitAlgo::k_max_unknowns)),
                                         independent, tolerance, nullptr, &miss);
    fit.text_miss = miss <= tolerance ? 0.0 : static_cast<double>(miss);
    fit.fit = polyfit.fitted();
    // The data's own last digit: what a value computed from the formula
    // may be off by and still say what the data say.
    const double data_step = 0.5 * std::pow(10.0, -shown_decimals(dependent));
    fit.reach = float_code_reach(fit.texts, fit.fit, independent, tolerance, data_step);
    outcome.ok = true;
    return outcome;
}

bool CQvFormulaWidget::select_range_points(const QList<QPointF> &line, const QPointF &first_point,
                                           const QPointF &last_point, QList<QPointF> &points, qint32 &first,
                                           qint32 &last, QVector<qint32> *first_matches,
                                           QVector<qint32> *last_matches)
{
    points.clear();
    if (line.isEmpty()) {
        return false;
    }
    // A point is an end point when it holds its values exactly, as the
    // table holds them (the picked values are the table's, and typed ones
    // read as its cells read): values the table holds apart, such as the
    // time stamps 1.7e12 and 1.7e12 + 1, are two points.
    const auto holds = [](const QPointF &point, const QPointF &values) {
        return point.x() == values.x() && point.y() == values.y();
    };
    for (int i = 0; i < line.size(); ++i) {
        if (holds(line.at(i), first_point)) {
            *first_matches << i;
        }
        if (holds(line.at(i), last_point)) {
            *last_matches << i;
        }
    }
    if (first_matches->isEmpty() || last_matches->isEmpty()) {
        return false;
    }
    const qint32 first_index = first_matches->constLast();
    const qint32 last_index = last_matches->constLast();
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
