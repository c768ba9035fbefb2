#include "widgets/spin_box_rules.h"

#include "core/global_consts.h"
#include "widgets/line_edit.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <limits>

namespace {

// Reads text with read (a QLocale member); when that fails, once more
// without the locale's group separators where they stand in their places
// (text with a separator out of its place is no number: "1.5" in a locale
// that groups with "." is not 15).
template <typename Number, typename Read>
Number read_in_locale(const QString &text, const QLocale &locale, bool *ok, Read read)
{
    bool read_ok = false;
    Number number = (locale.*read)(text, &read_ok);
    const QString group = locale.groupSeparator();
    if (!read_ok && text.contains(group) && groups_in_place(text, locale)) {
        QString digits = text;
        digits.remove(group);
        number = (locale.*read)(digits, &read_ok);
    }
    if (ok != nullptr) {
        *ok = read_ok;
    }
    return read_ok ? number : Number(0);
}

}  // namespace

bool groups_in_place(const QString &text, const QLocale &locale)
{
    const QString group = locale.groupSeparator();
    const int point = text.indexOf(locale.decimalPoint());
    if (point >= 0 && text.indexOf(group, point) >= 0) {
        return false;
    }
    QString whole = point >= 0 ? text.left(point) : text;
    if (whole.startsWith(locale.negativeSign()) || whole.startsWith(locale.positiveSign())) {
        whole = whole.mid(1);
    }
    // The sizes of the locale's groups, as it writes a long number: the
    // group next to the point, and those further left (three and three
    // mostly; three and two in India, 12,34,567).
    QLocale writer = locale;
    writer.setNumberOptions(QLocale::DefaultNumberOptions);
    const QStringList sample = writer.toString(Q_INT64_C(1234567890123456789)).split(group);
    if (sample.size() < 3) {
        return false;
    }
    const int last_size = sample.last().size();
    const int other_size = sample.at(sample.size() - 2).size();
    const QStringList groups = whole.split(group);
    for (int i = 0; i < groups.size(); ++i) {
        const int size = groups.at(i).size();
        const int wanted = i + 1 == groups.size() ? last_size : other_size;
        if (i == 0 ? (size < 1 || size > wanted) : size != wanted) {
            return false;
        }
    }
    return true;
}

quint32 step_raw_value(quint32 raw, int steps, quint32 start, quint32 raw_maximum)
{
    qint64 next = raw;
    if (steps > 0) {
        next = raw < raw_maximum ? next + steps : raw_maximum;
    } else {
        next = raw > start ? next + steps : start;
    }
    if (next < static_cast<qint64>(start)) {
        next = start;
    }
    if (next > static_cast<qint64>(raw_maximum)) {
        next = raw_maximum;
    }
    return static_cast<quint32>(next);
}

bool upper_grid_value_is_nearer(double typed, double below, double above)
{
    return std::fabs(above - typed) < std::fabs(below - typed);
}

quint32 raw_maximum_within_32_bits(double top)
{
    if (std::isnan(top) || top < 0) {
        return 0;
    }
    return top < 4294967295.0 ? static_cast<quint32>(top) : 4294967295u;
}

quint32 low_32_bits(double x)
{
    if (!std::isfinite(x)) {
        return 0;
    }
    // fmod is exact, so this keeps the low bits of any whole number.
    double low = std::fmod(std::trunc(x), 4294967296.0);
    if (low < 0) {
        low += 4294967296.0;
    }
    return static_cast<quint32>(low);
}

QString text_before_unit(const QString &text, const QString &unit)
{
    if (unit.isEmpty()) {
        return text;
    }
    return text.split(unit).first();
}

QString committed_number_text(const QString &field_text, const QString &unit)
{
    if (!unit.isEmpty() && field_text.endsWith(unit)) {
        return text_before_unit(field_text, unit);
    }
    return field_text;
}

bool focus_loss_ends_entry(const QFocusEvent *event)
{
    return event->reason() != Qt::PopupFocusReason;
}

bool entry_taken_back(const CQvLineEdit *field, bool reading_held)
{
    return reading_held && field->held_text_brought_back();
}

qint32 spin_interval(qint32 interval)
{
    return interval == 0 ? 1 : interval;
}

double spin_interval(double interval)
{
    return interval == 0 ? 0.5 : interval;
}

template <>
qint32 read_spin_number<qint32>(const QString &text, bool *ok)
{
    return text.toInt(ok);
}

template <>
double read_spin_number<double>(const QString &text, bool *ok)
{
    return text.toDouble(ok);
}

template <>
qint32 read_shown_number<qint32>(const QString &text, const QLocale &locale, bool *ok)
{
    return read_in_locale<qint32>(text, locale, ok, qOverload<const QString &, bool *>(&QLocale::toInt));
}

template <>
qint64 read_shown_number<qint64>(const QString &text, const QLocale &locale, bool *ok)
{
    bool read_ok = false;
    const qint64 number =
        read_in_locale<qint64>(text, locale, &read_ok, qOverload<const QString &, bool *>(&QLocale::toLongLong));
    if (!read_ok && !text.contains(locale.decimalPoint())
        && !text.contains(locale.exponential(), Qt::CaseInsensitive)) {
        // A whole number of more digits than 64 bits hold is still a number,
        // beyond every range: it reads as the end of 64 bits on its side.
        bool whole_ok = false;
        const double whole =
            read_in_locale<double>(text, locale, &whole_ok, qOverload<const QString &, bool *>(&QLocale::toDouble));
        if (whole_ok && std::isfinite(whole) && std::fabs(whole) >= 9223372036854775808.0) {
            if (ok != nullptr) {
                *ok = true;
            }
            return whole < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        }
    }
    if (ok != nullptr) {
        *ok = read_ok;
    }
    return number;
}

template <>
double read_shown_number<double>(const QString &text, const QLocale &locale, bool *ok)
{
    bool read_ok = false;
    const double number =
        read_in_locale<double>(text, locale, &read_ok, qOverload<const QString &, bool *>(&QLocale::toDouble));
    read_ok = read_ok && std::isfinite(number);
    if (ok != nullptr) {
        *ok = read_ok;
    }
    return read_ok ? number : 0.0;
}

qint32 step_decimals(double step)
{
    const QString text = QString::number(step, 'g', 6);
    const int point = text.indexOf(QLatin1Char('.'));
    const int exponent_at = text.indexOf(QLatin1String("e-"));
    if (exponent_at >= 0) {
        // "1e-07" gives 7 and "1.5e-05" 6: the digits after the point and
        // the places the exponent moves them, so that every step shows.
        const int fraction = point >= 0 ? exponent_at - point - 1 : 0;
        return fraction + text.mid(exponent_at + 2).toInt();
    }
    if (point >= 0) {
        return text.size() - point - 1;
    }
    // Whole steps and exponents without "-" ("1e+06").
    return 0;
}

double spin_rounding(double number, int decimals)
{
    return QString::number(number, 'f', decimals).toDouble();
}

void show_edit_mode(QLineEdit *field, bool edit_mode)
{
    field->setStyleSheet(QStringLiteral("background-color: %1").arg(edit_mode ? g_colour_edit : g_colour_normal));
}
