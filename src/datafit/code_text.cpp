#include "datafit/code_text.h"

#include <algorithm>

QString formula_to_c_expression(const QString &formula, int line, bool reverse)
{
    const QString variable = reverse ? QStringLiteral("y") : QStringLiteral("x");
    QString text = formula;
    for (int power = 5; power >= 2; --power) {
        text.replace(QStringLiteral("%1^%2").arg(variable).arg(power),
                     QStringLiteral("pow(%1, %2)").arg(variable).arg(power));
    }
    text.replace(variable, variable + QString::number(line));
    return text;
}

QStringList gen_piecewise_code(int line, const QStringList &formulas, const QList<QPointF> &bounds, bool reverse)
{
    const QString input = reverse ? QStringLiteral("y") : QStringLiteral("x");
    const QString result = reverse ? QStringLiteral("x") : QStringLiteral("y");
    const QString n = QString::number(line);

    QStringList code;
    code << QStringLiteral("float piecewise%1(float %2%3) {").arg(n, input, n);
    code << QStringLiteral("\tfloat %1%2 = 0;").arg(result, n);
    for (int i = 0; i < formulas.size() && i < bounds.size(); ++i) {
        const double low = std::min(bounds.at(i).x(), bounds.at(i).y());
        const double high = std::max(bounds.at(i).x(), bounds.at(i).y());
        code << QStringLiteral("\tif (%1%2 >= %3 && %1%2 <= %4) {")
                    .arg(input, n, QString::number(low, 'g', 6), QString::number(high, 'g', 6));
        code << QStringLiteral("\t\t%1%2 = %3;").arg(result, n, formula_to_c_expression(formulas.at(i), line, reverse));
        code << QStringLiteral("\t}");
    }
    code << QStringLiteral("\treturn %1%2;").arg(result, n);
    code << QStringLiteral("}");
    return code;
}
