#include "datafit/fit/axis_labels.h"

#include <QStringList>

#include <cmath>

QString tick_label_format(double min, double max, int ticks)
{
    const QString first = QStringLiteral("%.1f");
    if (!std::isfinite(min) || !std::isfinite(max) || !(max > min) || ticks < 2)
        return first;
    // A double has at most 1074 decimals: beyond them no text differs more.
    constexpr int k_most_decimals = 1074;
    for (int decimals = 1; decimals <= k_most_decimals; ++decimals) {
        // The ticks as the axis places and writes them.
        QStringList labels;
        bool distinct = true;
        for (int i = 0; i < ticks && distinct; ++i) {
            const double value = min + (i * (max - min) / (ticks - 1));
            const QString label = QString::asprintf("%.*f", decimals, value);
            distinct = labels.isEmpty() || labels.last() != label;
            labels << label;
        }
        if (distinct)
            return decimals == 1 ? first : QStringLiteral("%.%1f").arg(decimals);
    }
    return first;
}
