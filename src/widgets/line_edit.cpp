#include "widgets/line_edit.h"

#include "core/convert.h"
#include "core/global_consts.h"

#include <QFocusEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QRegExp>
#include <QRegExpValidator>

#include <limits>

namespace {

// Codes of g_display_formats.
constexpr qint32 kNormal = 0;
constexpr qint32 kFloat = 1;
constexpr qint32 kDecimal = 2;
constexpr qint32 kHexadecimal = 3;
constexpr qint32 kBinary = 4;
constexpr qint32 kSignificant = 5;
constexpr qint32 kSpinNormal = 6;

// 2^bits - 1 for bits from 0 up; widths beyond 62 bits saturate.
qint64 all_ones(int bits)
{
    if (bits <= 0) {
        return 0;
    }
    if (bits >= 63) {
        return std::numeric_limits<qint64>::max();
    }
    return (qint64(1) << bits) - 1;
}

QString decimal_pattern(quint8 bits, bool is_signed)
{
    const int width = is_signed ? int(bits) - 1 : int(bits);
    const int digits = QString::number(all_ones(width)).size();
    return QStringLiteral("^") + (is_signed ? QStringLiteral("-?") : QString())
           + QStringLiteral("[0-9]{1,%1}$").arg(digits);
}

// A number as a spin box shows it in the locale: its minus sign (or "-"),
// its digits (or 0 to 9) and its decimal separator (or "/").
QString spin_number_pattern(const QLocale &locale)
{
    QString minus = QStringLiteral("-");
    if (locale.negativeSign() != QLatin1Char('-')) {
        minus += QRegExp::escape(locale.negativeSign());
    }
    QString digits = QStringLiteral("0-9");
    const QChar zero = locale.zeroDigit();
    if (zero != QLatin1Char('0')) {
        digits += zero + QStringLiteral("-") + QChar(zero.unicode() + 9);
    }
    return QStringLiteral("^([%1]?)([%2]+)([/%3]?)([%2]*)$").arg(minus, digits, QRegExp::escape(locale.decimalPoint()));
}

QString pattern_for(qint32 value_type, quint8 bits, bool is_signed, const QLocale &locale)
{
    switch (value_type) {
    case kFloat: return QStringLiteral("^-?[0-9]+[/.]?([0-9]+)?$");
    case kDecimal: return decimal_pattern(bits, is_signed);
    case kHexadecimal: return QStringLiteral("^[0-9a-fA-F]{1,%1}$").arg((int(bits) - 1) / 4 + 1);
    case kBinary: return QStringLiteral("[0-1]{1,%1}").arg(bits);
    case kSpinNormal: return spin_number_pattern(locale);
    default: return QStringLiteral(".*");
    }
}

}  // namespace

const QMap<qint32, QString> g_value_type_prefixes = {
    {kNormal, QString()},    {kFloat, QString()},       {kDecimal, QString()},    {kHexadecimal, QString()},
    {kBinary, g_bin_prefix}, {kSignificant, QString()}, {kSpinNormal, QString()},
};

CQvLineEdit::CQvLineEdit(QWidget *parent, const QString &name, const QString &unit, quint32 value, qint32 value_type,
                         quint8 bits, bool is_signed, bool select_all, bool prefix, bool range_flag, qint64 minimum,
                         qint64 maximum)
    : QLineEdit(parent)
{
    store_settings(name, unit, value, value_type, bits, is_signed, select_all, prefix, range_flag, minimum, maximum);
    m_validator = new QRegExpValidator(this);
    apply_format();
    if (m_value_type != kSpinNormal) {
        connect(this, &QLineEdit::textChanged, this, &CQvLineEdit::on_changed);
    }
    connect(this, &QLineEdit::editingFinished, this, &CQvLineEdit::on_finished);
    connect(this, &QLineEdit::returnPressed, this, &CQvLineEdit::on_finished);
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
}

void CQvLineEdit::reset_format(const QString &name, const QString &unit, quint32 value, qint32 value_type, quint8 bits,
                               bool is_signed, bool select_all, bool prefix, bool range_flag, qint64 minimum,
                               qint64 maximum)
{
    store_settings(name, unit, value, value_type, bits, is_signed, select_all, prefix, range_flag, minimum, maximum);
    QRegExpValidator *old_validator = m_validator;
    m_validator = new QRegExpValidator(this);
    apply_format();
    delete old_validator;
}

void CQvLineEdit::store_settings(const QString &name, const QString &unit, quint32 value, qint32 value_type,
                                 quint8 bits, bool is_signed, bool select_all, bool prefix, bool range_flag,
                                 qint64 minimum, qint64 maximum)
{
    m_name = name;
    m_unit = unit;
    m_signal_enabled = true;
    m_prefix = prefix;
    m_select_all = select_all;
    m_typing_check = true;
    m_initial_value = value;
    m_value_type = value_type;
    m_bits = bits;
    m_signed = is_signed;
    m_radix = 0;
    m_minimum = 0;
    m_maximum = 0;
    m_range_flag = range_flag;
    m_given_minimum = minimum;
    m_given_maximum = maximum;
}

void CQvLineEdit::apply_format()
{
    install_validator();
    apply_range();
    set_value(m_initial_value);
}

void CQvLineEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        m_validator->setRegExp(QRegExp(pattern_for(m_value_type, m_bits, m_signed, locale()), Qt::CaseSensitive));
    }
}

void CQvLineEdit::install_validator()
{
    m_validator->setRegExp(QRegExp(pattern_for(m_value_type, m_bits, m_signed, locale()), Qt::CaseSensitive));
    setValidator(m_validator);
    switch (m_value_type) {
    case kDecimal: m_radix = 10; break;
    case kHexadecimal: m_radix = 16; break;
    case kBinary: m_radix = 2; break;
    default: break;
    }
}

void CQvLineEdit::apply_range()
{
    switch (m_value_type) {
    case kFloat:
    case kHexadecimal:
    case kBinary:
        m_minimum = 0;
        m_maximum = all_ones(m_bits);
        break;
    case kDecimal:
        if (m_signed) {
            m_maximum = all_ones(int(m_bits) - 1);
            m_minimum = -(m_maximum + 1);
        } else {
            m_minimum = 0;
            m_maximum = all_ones(m_bits);
        }
        break;
    default: break;
    }
    if (m_range_flag && m_given_minimum < m_given_maximum) {
        m_minimum = qMax(m_minimum, m_given_minimum);
        m_maximum = qMin(m_maximum, m_given_maximum);
    }
}

bool CQvLineEdit::has_range() const
{
    return m_value_type == kDecimal || m_value_type == kHexadecimal || m_value_type == kBinary;
}

qint64 CQvLineEdit::read_number(const QString &text) const
{
    if (m_value_type == kBinary) {
        const QString digits = text.startsWith(g_bin_prefix) ? text.mid(g_bin_prefix.size()) : text;
        return qint64(bin_text_to_value(digits));
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, m_radix);
    return ok ? number : 0;
}

QString CQvLineEdit::limit_text(const QString &text, bool check_maximum, bool check_minimum) const
{
    if (!has_range()) {
        return text;
    }
    const qint64 number = read_number(text);
    if (check_maximum && number > m_maximum) {
        return QString::number(m_maximum, m_radix);
    }
    if (check_minimum && number < m_minimum) {
        return QString::number(m_minimum, m_radix);
    }
    return text;
}

QString CQvLineEdit::raw_to_text(quint32 value) const
{
    if (m_value_type == kDecimal && m_signed) {
        return QString::number(to_signed_value(m_bits, value));
    }
    if (has_range()) {
        return QString::number(value, m_radix);
    }
    return QString::number(value);
}

QString CQvLineEdit::format_text(const QString &text) const
{
    switch (m_value_type) {
    case kSignificant: return text;
    case kHexadecimal: return value_to_hex_text(m_bits, text.toUInt(nullptr, 16), m_prefix);
    case kDecimal: return QString::number(text.toLongLong(nullptr, 10));
    default: {
        const QString prefix = g_value_type_prefixes.value(m_value_type);
        if (m_prefix && !text.startsWith(prefix)) {
            return prefix + text;
        }
        return text;
    }
    }
}

bool CQvLineEdit::read_whole_number(const QString &text, quint32 *number) const
{
    bool ok = false;
    const qulonglong read = text.toULongLong(&ok, 10);
    if (!ok || read > qulonglong(all_ones(m_bits))) {
        return false;
    }
    *number = quint32(read);
    return true;
}

quint32 CQvLineEdit::parse_text(const QString &text) const
{
    if (m_radix == 0) {
        return 0;
    }
    QString digits = text;
    const QString prefix = g_value_type_prefixes.value(m_value_type);
    if (!prefix.isEmpty() && digits.startsWith(prefix)) {
        digits = digits.mid(digits.indexOf(prefix) + prefix.size());
    }
    if (m_value_type == kDecimal && m_signed) {
        bool ok = false;
        const qint64 number = digits.toLongLong(&ok, 10);
        return ok ? quint32(quint64(number) & quint64(all_ones(m_bits))) : 0;
    }
    return digits.toUInt(nullptr, m_radix);
}

void CQvLineEdit::show_unchecked(const QString &text)
{
    m_typing_check = false;
    setText(text);
    m_typing_check = true;
}

bool CQvLineEdit::set_value(quint32 value)
{
    m_typed = false;
    m_record.value = value;
    m_record.text = format_text(raw_to_text(value));
    setText(m_record.text);
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
        emit m_edit_finished(m_record.text);
    }
    return true;
}

bool CQvLineEdit::hold_value(quint32 value)
{
    if (!m_typed) {
        return set_value(value);
    }
    m_record.value = value;
    m_record.text = format_text(raw_to_text(value));
    return true;
}

bool CQvLineEdit::emit_value()
{
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
    return m_signal_enabled;
}

void CQvLineEdit::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

bool CQvLineEdit::is_signal_enabled() const
{
    return m_signal_enabled;
}

quint32 CQvLineEdit::value() const
{
    return m_record.value;
}

QString CQvLineEdit::name() const
{
    return m_name;
}

QString CQvLineEdit::unit() const
{
    return m_unit;
}

QString CQvLineEdit::value_text() const
{
    return m_record.text;
}

void CQvLineEdit::set_shown_text(const QString &text)
{
    m_typed = false;
    setText(text);
    m_record.text = text;
}

void CQvLineEdit::set_minimum(qint32 minimum)
{
    m_minimum = minimum;
}

void CQvLineEdit::set_maximum(qint32 maximum)
{
    m_maximum = maximum;
}

qint32 CQvLineEdit::minimum() const
{
    return qint32(quint32(quint64(m_minimum) & 0xFFFFFFFFu));
}

qint32 CQvLineEdit::maximum() const
{
    return qint32(quint32(quint64(m_maximum) & 0xFFFFFFFFu));
}

void CQvLineEdit::set_select_all(bool select_all)
{
    m_select_all = select_all;
}

bool CQvLineEdit::is_select_all() const
{
    return m_select_all;
}

void CQvLineEdit::set_bits(quint8 bits)
{
    m_bits = bits;
}

bool CQvLineEdit::set_enabled(bool enabled)
{
    setEnabled(enabled);
    return true;
}

void CQvLineEdit::on_changed(const QString &text)
{
    if (!m_typing_check) {
        return;
    }
    const QString limited = limit_text(text, true, false);
    if (limited != text) {
        setText(limited);
    }
}

void CQvLineEdit::commit_typed()
{
    on_finished();
}

void CQvLineEdit::on_finished()
{
    // Text the field's own pattern takes only as a start of a number
    // (empty, a lone sign or point) commits nothing: the value held shows
    // again. A spin box's text field (its number and unit) is the box's to
    // commit.
    m_typed = false;
    QString typed = text();
    int position = cursorPosition();
    quint32 whole = 0;
    if (typed.isEmpty()
        || (m_value_type != kSpinNormal && validator() == m_validator
            && m_validator->validate(typed, position) != QValidator::Acceptable)
        || (m_whole_numbers && m_radix == 0 && !read_whole_number(typed, &whole))) {
        show_unchecked(m_record.text);
        return;
    }
    const bool as_whole = m_whole_numbers && m_radix == 0;
    const QString committed = as_whole ? QString::number(whole) : limit_text(text(), false, true);
    if (committed != text()) {
        setText(committed);
    }
    const quint32 raw = as_whole ? whole : parse_text(committed);
    if (committed == m_record.text) {
        return;
    }
    show_unchecked(format_text(committed));
    m_record.value = raw;
    m_record.text = text();
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
        emit m_edit_finished(m_record.text);
    }
}

void CQvLineEdit::mousePressEvent(QMouseEvent *event)
{
    emit m_set_focus();
    if (m_select_all) {
        selectAll();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CQvLineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (m_signal_enabled) {
        emit m_double_clicked(true);
    }
}

void CQvLineEdit::focusOutEvent(QFocusEvent *event)
{
    on_finished();
    QLineEdit::focusOutEvent(event);
}
