/*
 * Keeps a full entry list in memory and shows all of it, or a 20-item window of it, as the items
 * of a combo box. m_current_index counts in the full list, Qt's currentIndex() in the shown items,
 * and m_window_offset is the difference. A change of selection goes through currentIndexChanged to
 * on_changed, which updates m_record and emits it; refill rebuilds the items with that connection
 * cut and records and emits by itself. Code that replaces m_entries must afterwards bring
 * m_current_index into range and call refill(true), or items and entries no longer match.
 */
#include "widgets/combo_box.h"

#include "core/convert.h"
#include "core/formula.h"
#include "core/global_consts.h"
#include "widgets/formula_helpers.h"
#include "widgets/line_edit.h"
#include "widgets/return_key.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

namespace {

const QString kReserved = QStringLiteral("Reserved");

// Fraction digits of a number text, trailing zeros not counted.
int fraction_digits(const QString &text)
{
    // Scans back from the end over zeros and stops at the point at the latest: "1.500" gives 1,
    // "2.000" and "2" give 0.
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0) {
        return 0;
    }
    int last = text.size() - 1;
    while (last > point && text.at(last) == QLatin1Char('0')) {
        --last;
    }
    return last - point;
}

bool all_names_decimal(const QvEntryList &entries)
{
    // Plain decimals such as "12", "-3.50" and "0.5" match, while "007", "+1" and "-0.5" do not.
    // An empty list counts as all decimal, so the caller tests for that first.
    static const QRegularExpression decimal(QStringLiteral("^(\\-?[1-9]\\d*|0)(\\.\\d+)?$"));
    return std::all_of(entries.cbegin(), entries.cend(),
                       [](const QPair<quint32, QString> &entry) { return decimal.match(entry.second).hasMatch(); });
}

}  // namespace

CQvComboBox::CQvComboBox(QWidget *parent, const QString &name, const QString &unit, bool editable, bool wheel,
                         bool third_flag, quint32 value, const QvEntryList &entries, const QString &formula,
                         quint16 start, quint16 end, bool is_signed, quint8 bits)
    : QComboBox(parent),
      m_wheel(wheel),
      m_editable(editable),
      m_signed(is_signed),
      m_start(start),
      m_end(end),
      m_bits(bits),
      m_initial_value(value),
      m_third_flag(third_flag),
      m_name(name),
      m_unit(unit),
      m_formula(formula),
      m_entries(entries),
      m_given_entries(entries)
{
    // Formula entries come first because building them assigns m_entries anew, which would drop a
    // placeholder added by ensure_entry, and because the range tooltip converts the names to
    // numbers, which "Reserved" is not.
    if (!m_formula.isEmpty()) {
        build_formula_entries(true);
    }
    ensure_entry(value);
    update_min_width();

    // apply_line_rule writes to m_line, so the line has to exist by then; setLineEdit passes its
    // ownership to the combo box.
    m_line = new CQvLineEdit(this, QString(), QString(), 0, 0, 8, false, false, true, false, 0, 255);
    setLineEdit(m_line);
    apply_line_rule();

    setItemDelegate(new QStyledItemDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    setMaxVisibleItems(kWindowSize);
    m_line->setFont(QFont(QStringLiteral("times"), 10, QFont::Normal));
    setFont(QFont(QStringLiteral("times"), 10, QFont::Bold));

    refill(true);
    set_value(value);
    connect_items();
}

bool CQvComboBox::build_formula_entries(bool at_construction)
{
    if (m_end < m_start) {
        return false;
    }
    const QList<double> raws = evenly_spaced_values(m_start, m_end, double(m_end) - m_start + 1);
    QStringList texts;
    texts.reserve(raws.size());
    int decimals = 0;
    for (double raw : raws) {
        double input = raw;
        // Only the formula's input is converted to signed; the entry keeps the unsigned raw number
        // as its value.
        if (m_signed && m_bits != 0) {
            input = double(to_signed_value(m_bits, quint64(raw)));
        }
        texts.append(calc_formula_value(m_formula, input, m_formula_decimals));
        decimals = qMax(decimals, fraction_digits(texts.constLast()));
    }
    m_decimals = quint16(decimals);

    // A second pass is needed because the common number of decimals is known only after all
    // results: "0.5" and "1.25" become "0.50" and "1.25". With no decimals, "3.000" is cut to "3".
    QvEntryList built;
    built.reserve(texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        const QString &text = texts.at(i);
        const QString name =
            decimals > 0 ? QString::number(text.toDouble(), 'f', decimals) : text.section(QLatin1Char('.'), 0, 0);
        built.append(qMakePair(quint32(raws.at(i)), name));
    }
    m_formula_entries = built;

    if (m_given_entries.isEmpty()) {
        m_entries = m_formula_entries;
        setToolTip(range_text());
    } else {
        m_entries = m_given_entries + m_formula_entries;
        // Given names are free text, so the range is shown only if they all read as numbers; later
        // formula updates leave the tooltip alone when there are given entries.
        if (at_construction && all_names_decimal(m_given_entries)) {
            setToolTip(range_text());
        }
    }
    return true;
}

QString CQvComboBox::range_text() const
{
    if (m_entries.isEmpty()) {
        return QString();
    }
    if (m_entries.size() == 1) {
        return g_text_left_bracket + m_entries.first().second + m_unit + g_text_right_bracket;
    }
    QList<double> numbers;
    numbers.reserve(m_entries.size());
    for (const auto &entry : m_entries) {
        numbers.append(entry.second.toDouble());
    }
    std::sort(numbers.begin(), numbers.end());
    return g_text_left_bracket + QString::number(numbers.first(), 'f', m_decimals) + m_unit + QStringLiteral(", ")
           + QString::number(numbers.last(), 'f', m_decimals) + m_unit + g_text_right_bracket;
}

void CQvComboBox::update_min_width()
{
    if (m_entries.isEmpty() || m_unit.isEmpty()) {
        return;
    }
    const QFontMetrics metrics(font());
    int width = 0;
    for (auto &entry : m_entries) {
        // This alters the names themselves: with unit "V", "12V" becomes "12". It therefore has to
        // run before refill, or the items would show other names than the entries and on_changed
        // would find no match.
        entry.second.remove(m_unit);
        width = qMax(width, metrics.boundingRect(entry.second).width());
    }
    setMinimumWidth(width);
}

QString CQvComboBox::ensure_entry(quint32 value)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first == value) {
            m_current_index = i;
            return m_entries.at(i).second;
        }
    }
    // An empty list gets no placeholder. Otherwise one placeholder is reused, so unknown values 7
    // and then 9 leave a single "Reserved" entry, now worth 9, instead of growing the list.
    if (m_entries.isEmpty()) {
        return kReserved;
    }
    if (m_entries.constLast().second == kReserved) {
        m_entries.last().first = value;
        if (count() > 0) {
            setItemData(count() - 1, QVariant::fromValue(value));
        }
    } else {
        m_entries.append(qMakePair(value, kReserved));
        addItem(kReserved, QVariant::fromValue(value));
    }
    m_current_index = m_entries.size() - 1;
    return kReserved;
}

bool CQvComboBox::is_windowed() const
{
    return m_entries.size() > kWindowThreshold;
}

int CQvComboBox::entry_at_item(int item) const
{
    const int index = item + m_window_offset;
    return item >= 0 && index < m_entries.size() ? index : -1;
}

void CQvComboBox::add_item(const QPair<quint32, QString> &entry)
{
    addItem(entry.second, QVariant::fromValue(entry.first));
}

// With force false only a windowed list is rebuilt; a short one returns without touching items,
// record or signal.
void CQvComboBox::refill(bool force)
{
    m_window_offset = 0;
    if (is_windowed()) {
        // Clearing and adding items moves the current index, and with the slot connected each move
        // would record and emit a passing entry.
        disconnect_items();
        clear();
        int select = m_current_index;
        // Entry 500 of 2000 gives offset 490, items 490 to 509 and selected item 10. Entry 5 gives
        // offset 0 and item 5, and entry 1995 gives offset 1985 with only the 15 items that are
        // left.
        if (m_current_index > kWindowLead - 1) {
            m_window_offset = m_current_index - kWindowLead;
            select = kWindowLead;
        }
        const int last = qMin(m_window_offset + kWindowSize, m_entries.size());
        for (int i = m_window_offset; i < last; ++i) {
            add_item(m_entries.at(i));
        }
        setCurrentIndex(select);
    } else if (force) {
        disconnect_items();
        clear();
        for (const auto &entry : qAsConst(m_entries)) {
            add_item(entry);
        }
        setCurrentIndex(m_current_index);
    } else {
        return;
    }
    // The slot was disconnected during setCurrentIndex, so the record is taken and emitted here.
    const int index = entry_at_item(currentIndex());
    if (index >= 0 && m_entries.at(index).second == currentText()) {
        m_record.value = m_entries.at(index).first;
        m_record.text = currentText();
    }
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
    connect_items();
}

void CQvComboBox::connect_items()
{
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CQvComboBox::on_index_changed,
            Qt::UniqueConnection);
}

void CQvComboBox::disconnect_items()
{
    disconnect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CQvComboBox::on_index_changed);
}

void CQvComboBox::apply_line_rule()
{
    // The size counts formula entries and a placeholder too, so the rule depends on the list as it
    // stands at the call.
    const bool writable = m_entries.size() > kWritableThreshold || m_editable;
    m_line->setReadOnly(!writable);
    m_line->set_select_all(writable);
}

void CQvComboBox::fit_current_to_entries()
{
    // A selection keeps its position, not its value: index 3 stays 3 even if another entry now
    // sits there, and index 7 in a list cut to 5 becomes 4.
    if (!m_entries.isEmpty() && m_current_index > m_entries.size() - 1) {
        m_current_index = m_entries.size() - 1;
        m_record.value = m_entries.constLast().first;
        m_record.text = m_entries.constLast().second;
    }
}

bool CQvComboBox::set_value(quint32 value)
{
    if (value == m_record.value) {
        return true;
    }
    const QString name = ensure_entry(value);
    // Also after a placeholder was set: in windowed mode the window must
    // be rebuilt around it (and ensure_entry may have made the list long
    // enough to need a window).
    refill(false);
    if (m_entries.isEmpty()) {
        return true;
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first != value || m_entries.at(i).second != name) {
            continue;
        }
        // In a windowed list refill has already selected and recorded the entry, so this normally
        // does nothing more; in a short list setCurrentIndex reports through the slot.
        const int item = i - m_window_offset;
        if (item == currentIndex()) {
            // The shown item already is this entry (a reused placeholder):
            // no index change will report it, so take it over here.
            if (m_record.value != value) {
                on_changed(itemText(item));
            }
        } else {
            setCurrentIndex(item);
        }
        break;
    }
    return true;
}

bool CQvComboBox::select_entry(int index)
{
    if (index < 0 || index >= m_entries.size()) {
        return false;
    }
    if (!is_windowed()) {
        setCurrentIndex(index);
        return true;
    }
    // The window is built around the entry; the rebuild reports the value.
    m_current_index = index;
    refill(false);
    return true;
}

bool CQvComboBox::emit_value()
{
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
    return m_signal_enabled;
}

void CQvComboBox::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

bool CQvComboBox::is_signal_enabled() const
{
    return m_signal_enabled;
}

quint32 CQvComboBox::value() const
{
    return m_record.value;
}

QString CQvComboBox::name() const
{
    return m_name;
}

QString CQvComboBox::unit() const
{
    return m_unit;
}

void CQvComboBox::set_unit(const QString &unit)
{
    m_unit = unit;
}

QString CQvComboBox::text() const
{
    return m_record.text;
}

void CQvComboBox::set_wheel_enabled(bool enabled)
{
    m_wheel = enabled;
}

bool CQvComboBox::is_wheel_enabled() const
{
    return m_wheel;
}

bool CQvComboBox::set_enabled(bool enabled)
{
    setEnabled(enabled);
    return true;
}

bool CQvComboBox::set_items(const QvEntryList &entries)
{
    if (entries.isEmpty()) {
        return false;
    }
    m_given_entries = entries;
    m_entries = m_given_entries + m_formula_entries;
    fit_current_to_entries();
    apply_line_rule();
    update_min_width();
    refill(true);
    return true;
}

void CQvComboBox::set_items_with(bool editable, bool wheel, bool third_flag, quint32 value, const QvEntryList &entries)
{
    m_editable = editable;
    m_wheel = wheel;
    m_third_flag = third_flag;
    m_initial_value = value;
    m_entries = entries;
    m_given_entries = entries;
    // The entry must be found or added before refill, which selects by m_current_index.
    ensure_entry(value);
    update_min_width();
    refill(true);
    set_value(value);
    apply_line_rule();
}

bool CQvComboBox::update_formula(const QString &formula, quint16 start, quint16 end)
{
    if (formula.isEmpty() || !formula.contains(g_formula_value_word)) {
        const QByteArray line = QStringLiteral("TypeError: Update 'formula' of control [%1] with invalid value '%2'")
                                    .arg(m_name, formula)
                                    .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        return false;
    }
    m_start = start;
    m_end = end;
    m_formula = formula;
    if (!build_formula_entries(false) || m_formula_entries.isEmpty()) {
        return false;
    }
    fit_current_to_entries();
    apply_line_rule();
    refill(true);
    return true;
}

void CQvComboBox::set_formula_decimals(quint8 decimals)
{
    m_formula_decimals = decimals;
    update_formula(m_formula, m_start, m_end);
}

void CQvComboBox::on_index_changed(int index)
{
    on_changed(itemText(index));
}

void CQvComboBox::on_changed(const QString &text)
{
    // If the text is not the current entry's name the record stays, but the signal is still
    // emitted.
    const int index = entry_at_item(currentIndex());
    if (index >= 0 && m_entries.at(index).second == text) {
        m_record.value = m_entries.at(index).first;
        m_record.text = text;
    }
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
    // Brings m_current_index in line with the choice just made; with duplicate values it points to
    // the first of them.
    ensure_entry(m_record.value);
}

void CQvComboBox::accept_typed_text()
{
    const QString typed = m_line->text();
    int found = -1;
    // The full list is searched, so in a windowed list a name outside the shown items can be
    // reached by typing; of equal names the first is taken.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).second == typed) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        m_current_index = found;
    } else {
        // Unknown text is dropped: selecting the current item again puts its name back into the
        // line.
        setCurrentIndex(m_current_index - m_window_offset);
    }
    // In a windowed list this emits the value again, even on a mere loss of focus.
    refill(false);
}

void CQvComboBox::wheelEvent(QWheelEvent *event)
{
    if (m_wheel) {
        QComboBox::wheelEvent(event);
    } else {
        // An ignored event goes on to the parent, so a surrounding scroll area can still scroll.
        event->ignore();
    }
}

void CQvComboBox::keyPressEvent(QKeyEvent *event)
{
    if (is_return_key(event)) {
        accept_typed_text();
    }
    QComboBox::keyPressEvent(event);
}

void CQvComboBox::focusOutEvent(QFocusEvent *event)
{
    accept_typed_text();
    QComboBox::focusOutEvent(event);
}
