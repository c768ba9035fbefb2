// The fitting page driven as Generate drives it, for tools/fit_attack/
// fit_attack.py: reads point sets from stdin, one per line,
//   reverse degree n x_0 y_0 ... x_{n-1} y_{n-1}    (numbers as C hex floats)
// fits one range over all the points of each on the fitting page (with
// Reverse the x values are the y column, as the tool fits x from y), and
// writes one JSON object per line: the formula pane, the code pane, every
// log line, the range's first and last index, the fit in its centred form
// (centre, scale and coefficients as hex floats) and its values at the
// points as the tool computes them, and how the fit was solved ("sums",
// "basis" or "factorised", from a fit of the same points beside the page)
// or refused ("refused", or "refused after factorising" the points).
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "datafit/code_widget.h"
#include "datafit/fit/polyfit_algo.h"
#include "datafit/fitting_widget.h"
#include "datafit/formula_widget.h"

namespace {

QString hex_text(long double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%La", value);
    return QString::fromLatin1(buffer);
}

QJsonObject generate(bool reverse, int degree, const QList<double> &xs, const QList<double> &ys)
{
    QList<QPointF> line;
    for (int i = 0; i < xs.size(); ++i)
        line << (reverse ? QPointF(ys.at(i), xs.at(i)) : QPointF(xs.at(i), ys.at(i)));

    CQvFittingWidget page;
    CQvFormulaWidget *formula = page.get_formula_widget();
    CQvCodeWidget *code = page.get_code_widget();
    QJsonArray logs;
    const auto log = [&logs](const QString &text, EQvLogType type) {
        logs.append(QJsonArray{static_cast<int>(type), text});
    };
    QObject::connect(formula, &CQvFormulaWidget::sig_print_log, log);
    QObject::connect(code, &CQvCodeWidget::sig_print_log, log);
    QObject::connect(&page, &CQvFittingWidget::sig_print_log, log);
    QJsonArray range;
    QObject::connect(formula, &CQvFormulaWidget::sig_update_code_cfg, [&range](QList<QPair<qint32, qint32>> ranges) {
        for (const auto &r : ranges)
            range.append(QJsonArray{r.first, r.second});
    });
    page.slot_update_formula_code_flag(reverse);
    formula->slot_set_formula_data({line});
    formula->m_line = 0;
    formula->m_degree_lst[0] = static_cast<quint8>(degree);
    formula->m_x1_lst[0] = line.first().x();
    formula->m_y1_lst[0] = line.first().y();
    formula->m_x2_lst[0] = line.last().x();
    formula->m_y2_lst[0] = line.last().y();
    formula->m_x1_selected_lst[0] = formula->m_y1_selected_lst[0] = true;
    formula->m_x2_selected_lst[0] = formula->m_y2_selected_lst[0] = true;
    formula->on_pbtn_gen_formula_clicked();
    // The fits are made on the thread pool; their end arrives as an event.
    while (formula->is_generating())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    QJsonObject out;
    out[QStringLiteral("formula")] =
        formula->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->toPlainText();
    out[QStringLiteral("code")] = code->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->toPlainText();
    out[QStringLiteral("logs")] = logs;
    out[QStringLiteral("range")] = range;
    // The page fits the x values (the y column with Reverse) against the
    // others; the same fit beside it tells how it was solved.
    CQvPolyfitAlgo probe;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 1] = {};
    QString error;
    if (probe.polyfit(xs, ys, coefficients, static_cast<qint8>(degree + 1), error)) {
        out[QStringLiteral("route")] = probe.solved_by_sums() ? QStringLiteral("sums")
                                       : probe.factorised()   ? QStringLiteral("factorised")
                                                              : QStringLiteral("basis");
    } else {
        out[QStringLiteral("route")] =
            probe.factorised() ? QStringLiteral("refused after factorising") : QStringLiteral("refused");
    }
    if (!formula->m_fit_lst.isEmpty()) {
        const SQvFittedPolynomial fit = formula->m_fit_lst.first();
        QJsonArray values;
        for (const double x : xs) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.21Lg", fit.value(x));
            values.append(QString::fromLatin1(buffer));
        }
        QJsonArray basis;
        // Each coefficient as its two doubles; the polynomial is scaled by
        // 2^exponent.
        for (int k = 0; k < fit.terms; ++k)
            basis.append(QJsonArray{hex_text(fit.basis[k].hi), hex_text(fit.basis[k].lo)});
        out[QStringLiteral("exponent")] = fit.exponent;
        out[QStringLiteral("values")] = values;
        out[QStringLiteral("centre")] = hex_text(fit.centre);
        out[QStringLiteral("scale")] = hex_text(fit.scale);
        out[QStringLiteral("basis")] = basis;
    }
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string input;
    while (std::getline(std::cin, input)) {
        const QStringList parts = QString::fromStdString(input).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 3)
            continue;
        const int n = parts.at(2).toInt();
        if (n < 1 || parts.size() < 3 + 2 * n)
            continue;
        QList<double> xs;
        QList<double> ys;
        for (int i = 0; i < n; ++i) {
            xs << std::strtod(parts.at(3 + 2 * i).toLatin1().constData(), nullptr);
            ys << std::strtod(parts.at(4 + 2 * i).toLatin1().constData(), nullptr);
        }
        const QJsonObject out = generate(parts.at(0).toInt() != 0, parts.at(1).toInt(), xs, ys);
        std::cout << QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }
    return 0;
}
