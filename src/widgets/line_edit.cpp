#include "widgets/line_edit.h"

#include "core/convert.h"
#include "core/global_consts.h"
#include "widgets/spin_box_rules.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QRegExp>
#include <QRegExpValidator>
#include <QScopedValueRollback>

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

// Digits of the longest number a field may hold in each base: the 64-bit
// range. A number of more digits than the field's maximum has is still
// taken whole, so that a commit keeps it in the range (1000 in 8 bits
// commits 255, not the 100 there was room for).
constexpr int kDecimalDigits = 20;
constexpr int kHexDigits = 16;
constexpr int kBinaryDigits = 64;

// The number of text in radix: an optional sign, the prefix (in either
// case) and at least one digit of the radix; a number beyond 64 bits reads
// as the end of 64 bits on its side. False for any other text.
bool read_digits(const QString &text, int radix, const QString &prefix, qint64 *number)
{
    int at = 0;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+'))) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    if (!prefix.isEmpty() && text.midRef(at).startsWith(prefix, Qt::CaseInsensitive)) {
        at += prefix.size();
    }
    if (at >= text.size()) {
        return false;
    }
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1u : 0u);
    quint64 magnitude = 0;
    for (; at < text.size(); ++at) {
        const ushort u = text.at(at).unicode();
        int digit = radix;
        if (u >= '0' && u <= '9') {
            digit = u - '0';
        } else if ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') {
            digit = (u | 0x20) - 'a' + 10;
        }
        if (digit >= radix) {
            return false;
        }
        magnitude = magnitude > (limit - quint64(digit)) / quint64(radix) ? limit : magnitude * radix + digit;
    }
    *number = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

QString decimal_pattern(bool is_signed)
{
    return QStringLiteral("^") + (is_signed ? QStringLiteral("-?") : QString())
           + QStringLiteral("[0-9]{1,%1}$").arg(kDecimalDigits);
}

// A number as a spin box shows it, typed in the locale or in the C form:
// any run of digits (0 to 9 and the locale's), signs, decimal and group
// marks (the locale's, "." and ","), "/" and exponent marks. Whether the
// text is a number in the locale is the commit's to tell: no character of
// a number is dropped as it is typed (1.5 in de_DE is no 15, .5 no 5).
QString spin_number_pattern(const QLocale &locale)
{
    QString marks = QStringLiteral("+/.,") + locale.negativeSign() + locale.positiveSign() + locale.decimalPoint()
                    + locale.groupSeparator();
    // '-' goes first, where the class takes it as itself.
    marks.remove(QLatin1Char('-'));
    QString digits = QStringLiteral("0-9");
    const QChar zero = locale.zeroDigit();
    if (zero != QLatin1Char('0')) {
        digits += zero + QStringLiteral("-") + QChar(zero.unicode() + 9);
    }
    const QString exponent = QStringLiteral("eE") + QRegExp::escape(QString(locale.exponential()));
    return QStringLiteral("^[-%1%2%3]*$").arg(digits, QRegExp::escape(marks), exponent);
}

QString pattern_for(qint32 value_type, bool is_signed, const QLocale &locale)
{
    switch (value_type) {
    case kFloat: return QStringLiteral("^-?[0-9]+[/.]?([0-9]+)?$");
    case kDecimal: return decimal_pattern(is_signed);
    // With the prefix the edit shows them with.
    case kHexadecimal: return QStringLiteral("^(0[xX])?[0-9a-fA-F]{1,%1}$").arg(kHexDigits);
    case kBinary: return QStringLiteral("^(0[bB])?[0-1]{1,%1}$").arg(kBinaryDigits);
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
    // Any text but the value shown by the edit itself is an entry to commit.
    connect(this, &QLineEdit::textChanged, this, [this] {
        m_typed = m_typed || m_typing_check;
        m_changed_by_history = m_history_step;
    });
    connect(this, &QLineEdit::textEdited, this, [this] { m_edited = true; });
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
        m_validator->setRegExp(QRegExp(pattern_for(m_value_type, m_signed, locale()), Qt::CaseSensitive));
    }
}

void CQvLineEdit::install_validator()
{
    m_validator->setRegExp(QRegExp(pattern_for(m_value_type, m_signed, locale()), Qt::CaseSensitive));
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
            m_minimum = -m_maximum - 1;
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

bool CQvLineEdit::read_number(const QString &text, qint64 *number) const
{
    const QString prefix = m_value_type == kHexadecimal ? g_hex_prefix
                           : m_value_type == kBinary    ? g_bin_prefix
                                                        : QString();
    return read_digits(text, m_radix, prefix, number);
}

QString CQvLineEdit::limit_text(const QString &text, bool check_maximum, bool check_minimum) const
{
    if (!has_range()) {
        return text;
    }
    qint64 number = 0;
    if (!read_number(text, &number)) {
        return text;
    }
    if (check_maximum && number > m_maximum) {
        return QString::number(m_maximum, m_radix);
    }
    if (check_minimum && number < m_minimum) {
        return QString::number(m_minimum, m_radix);
    }
    return text;
}

bool CQvLineEdit::is_whole_number_form() const
{
    return m_whole_numbers && m_radix == 0;
}

int CQvLineEdit::whole_number_bits() const
{
    return qMin<int>(m_bits, std::numeric_limits<quint32>::digits);
}

QString CQvLineEdit::raw_to_text(quint32 value) const
{
    if (m_value_type == kDecimal && m_signed) {
        return QString::number(to_signed_value(m_bits, value));
    }
    if (is_whole_number_form()) {
        const int bits = whole_number_bits();
        return m_signed ? QString::number(to_signed_value(quint8(bits), value)) : QString::number(value);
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
    case kHexadecimal: return value_to_hex_text(m_bits, parse_text(text), m_prefix);
    case kDecimal: return QString::number(text.toLongLong(nullptr, 10));
    default: {
        // The prefix, typed in either case or not at all, in its own form.
        const QString prefix = g_value_type_prefixes.value(m_value_type);
        if (!m_prefix || prefix.isEmpty()) {
            return text;
        }
        return prefix + (text.startsWith(prefix, Qt::CaseInsensitive) ? text.mid(prefix.size()) : text);
    }
    }
}

bool CQvLineEdit::read_whole_number(const QString &text, quint32 *number) const
{
    // The number as the locale writes it (its signs, group marks and
    // digits) or in the C form, read in the C form.
    const QLocale shown = locale();
    QString digits = text.trimmed();
    QString sign;
    if (digits.startsWith(shown.negativeSign()) || digits.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    } else if (digits.startsWith(shown.positiveSign()) || digits.startsWith(QLatin1Char('+'))) {
        digits.remove(0, 1);
    }
    // One sign only ("+-5" is no number).
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
        return false;
    }
    // FLOAT text is in the C form, whose "." is a point, never a group mark.
    const QString group = shown.groupSeparator();
    if (m_value_type != kFloat && digits.contains(group) && groups_in_place(digits, shown)) {
        digits.remove(group);
    }
    const ushort zero = shown.zeroDigit().unicode();
    for (QChar &c : digits) {
        if (c.unicode() >= zero && c.unicode() <= zero + 9) {
            c = QChar(ushort('0' + (c.unicode() - zero)));
        }
    }
    qint64 read = 0;
    if (!read_digits(sign + digits, 10, QString(), &read)) {
        return false;
    }
    // Beyond the field: its nearer end. A signed field holds its negative
    // numbers as their two's complement in its bits.
    const int bits = whole_number_bits();
    if (m_signed && bits > 0) {
        const qint64 top = all_ones(bits - 1);
        *number = quint32(quint64(qBound<qint64>(-top - 1, read, top)) & quint64(all_ones(bits)));
    } else {
        *number = quint32(qBound<qint64>(0, read, all_ones(bits)));
    }
    return true;
}

quint32 CQvLineEdit::parse_text(const QString &text) const
{
    qint64 number = 0;
    if (m_radix == 0 || !read_number(text, &number)) {
        return 0;
    }
    if (m_value_type == kDecimal && m_signed) {
        // As its bits bits two's complement.
        return quint32(quint64(number) & quint64(all_ones(m_bits)));
    }
    return quint32(qBound<qint64>(0, number, std::numeric_limits<quint32>::max()));
}

void CQvLineEdit::show_unchecked(const QString &text)
{
    m_typing_check = false;
    setText(text);
    m_typing_check = true;
    hold_shown_text();
}

void CQvLineEdit::hold_shown_text()
{
    m_reading_held = false;
    m_held_text = text();
    m_changed_by_history = false;
    m_edited = false;
}

bool CQvLineEdit::held_text_brought_back() const
{
    return m_changed_by_history && text() == m_held_text;
}

bool CQvLineEdit::typed_by_hand() const
{
    return m_edited && !held_text_brought_back();
}

void CQvLineEdit::undo()
{
    const QScopedValueRollback<bool> step(m_history_step, true);
    QLineEdit::undo();
}

void CQvLineEdit::redo()
{
    const QScopedValueRollback<bool> step(m_history_step, true);
    QLineEdit::redo();
}

void CQvLineEdit::keyPressEvent(QKeyEvent *event)
{
    const bool history = event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
    const QScopedValueRollback<bool> step(m_history_step, m_history_step || history);
    QLineEdit::keyPressEvent(event);
}

bool CQvLineEdit::set_value(quint32 value)
{
    m_typed = false;
    m_record.value = value;
    m_record.text = format_text(raw_to_text(value));
    // The value held shows whole, beyond the bounds of typing too.
    show_unchecked(m_record.text);
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
        emit m_edit_finished(m_record.text);
    }
    return true;
}

bool CQvLineEdit::has_entry() const
{
    // Text set by a spin box holding the edit is unmodified and still an
    // entry of the box's.
    return typed_by_hand() || (m_typed && !held_text_brought_back() && text() != m_record.text);
}

bool CQvLineEdit::hold_value(quint32 value)
{
    if (!has_entry()) {
        return set_value(value);
    }
    m_record.value = value;
    m_record.text = format_text(raw_to_text(value));
    m_reading_held = true;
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
    show_unchecked(text);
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

void CQvLineEdit::set_whole_numbers(bool on)
{
    m_whole_numbers = on;
    if (!has_entry()) {
        // The value held, in the form whole numbers show.
        m_record.text = format_text(raw_to_text(m_record.value));
        show_unchecked(m_record.text);
    }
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
    // The text of the value held, or the held text brought back by an undo
    // while a reading waits behind it, is no entry: it stays whole, beyond
    // the bounds too.
    if (!m_typing_check || text == m_record.text || (m_history_step && text == m_held_text)) {
        return;
    }
    const QString limited = limit_text(text, true, false);
    if (limited != text) {
        setText(limited);
        // Still the user's typing, not the text the edit was set to.
        setModified(true);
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
    // commit. Without an entry since the value was shown there is nothing
    // to commit: the value held stays, beyond the bounds too.
    if (m_popup_focus_out) {
        return;
    }
    const bool entry = has_entry();
    m_typed = false;
    QString typed = text();
    if (entry_taken_back(this, m_reading_held)) {
        // The entry was taken back after a reading was held behind it: the
        // reading shows, nothing is sent.
        show_unchecked(m_record.text);
        return;
    }
    if (!entry || typed == m_record.text) {
        // No entry, or the text held typed again: nothing changes, and the
        // text shown is the held text.
        hold_shown_text();
        return;
    }
    int position = cursorPosition();
    quint32 whole = 0;
    if (typed.isEmpty()
        || (m_value_type != kSpinNormal && validator() == m_validator
            && m_validator->validate(typed, position) != QValidator::Acceptable)
        || (is_whole_number_form() && !read_whole_number(typed, &whole))) {
        show_unchecked(m_record.text);
        return;
    }
    const bool as_whole = is_whole_number_form();
    const QString committed = as_whole ? raw_to_text(whole) : limit_text(text(), false, true);
    const quint32 raw = as_whole ? whole : parse_text(committed);
    if (committed == m_record.text) {
        show_unchecked(committed);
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
    // A popup (the edit's context menu, any menu) taking the focus ends no
    // entry: the typing goes on when it closes. QLineEdit reports editing
    // finished for it too; that report commits nothing either.
    m_popup_focus_out = !focus_loss_ends_entry(event);
    on_finished();
    QLineEdit::focusOutEvent(event);
    m_popup_focus_out = false;
}
