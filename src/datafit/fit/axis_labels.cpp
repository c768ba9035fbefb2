#include "datafit/fit/axis_labels.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace {

// The value of tick i of `ticks` evenly spaced ticks from min to max, as
// the axis computes it for its label (not finite where i * (max - min)
// overflows: such ticks name no line).
double tick_value(double min, double max, int ticks, int i)
{
    return min + (i * (max - min) / (ticks - 1));
}

// The fewest digits after the point (from 1) with which `conversion` ('f'
// or 'e') writes every tick apart from its neighbours and near its own
// value: rounded by at most a twentieth of the step between two ticks (on
// 2.7 .. 3.3 one decimal wrote "2.9" at 2.85 and "3.1" at 3.15, lines
// the same distance from "3.0" as "2.7" and "3.3"). 0 when none do.
int fewest_digits(double min, double max, int ticks, char conversion)
{
    // A double has at most 1074 decimals, and 17 significant digits tell
    // any two apart: beyond them no text differs more.
    const int most = conversion == 'f' ? 1074 : 17;
    const char *form = conversion == 'f' ? "%.*f" : "%.*e";
    const double off_most = (max - min) / (ticks - 1) / 20;
    for (int digits = 1; digits <= most; ++digits) {
        QByteArray last;
        bool fits = true;
        for (int i = 0; i < ticks && fits; ++i) {
            const double value = tick_value(min, max, ticks, i);
            if (!std::isfinite(value))
                return 0;
            const QByteArray label = QString::asprintf(form, digits, value).toLatin1();
            fits = (i == 0 || label != last) && std::fabs(label.toDouble() - value) <= off_most;
            last = label;
        }
        if (fits)
            return digits;
    }
    return 0;
}

int widest(const QStringList &labels)
{
    int width = 0;
    for (const QString &label : labels)
        width = std::max(width, static_cast<int>(label.size()));
    return width;
}

}  // namespace

QString tick_label_format(double min, double max, int ticks, int longest_fixed)
{
    const QString first = QStringLiteral("%.1f");
    if (!std::isfinite(min) || !std::isfinite(max) || !(max > min) || ticks < 2)
        return first;
    // Ticks that overflow name no line; the others keep a short form.
    for (int i = 0; i < ticks; ++i) {
        if (!std::isfinite(tick_value(min, max, ticks, i)))
            return QStringLiteral("%.1e");
    }
    const int decimals = fewest_digits(min, max, ticks, 'f');
    const QString fixed = decimals > 1 ? QStringLiteral("%.%1f").arg(decimals) : first;
    const int fixed_width = widest(tick_labels(min, max, ticks, fixed));
    const int digits = fixed_width > longest_fixed ? fewest_digits(min, max, ticks, 'e') : 0;
    if (digits > 0) {
        const QString exponent = QStringLiteral("%.%1e").arg(digits);
        if (widest(tick_labels(min, max, ticks, exponent)) < fixed_width)
            return exponent;
    }
    return fixed;
}

QStringList tick_labels(double min, double max, int ticks, const QString &format)
{
    QStringList labels;
    const QByteArray form = format.toLatin1();
    for (int i = 0; i < ticks; ++i)
        labels << QString::asprintf(form.constData(), tick_value(min, max, ticks, i));
    return labels;
}
