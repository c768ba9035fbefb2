/*
 * Shows one value as the checked button among several and keeps a record of it. Construction
 * creates the buttons, then connects them and checks the entry of the starting value. Later values
 * come from the program through set_value or from the user through on_clicked. Both paths update
 * m_current_value and m_record together, which matters because set_value compares with the record
 * and on_clicked with the current value. The record's text is a checked mark, "1" or "0", and not
 * the number.
 */
#include "widgets/radio_group_box.h"

#include "core/global_consts.h"
#include "widgets/radio_button.h"

#include <QGridLayout>

#include <algorithm>

CQvRadioGroupBox::CQvRadioGroupBox(QWidget *parent, const QString &name, bool checkable, qint32 columns,
                                   const Entries &entries, quint32 value)
    : CQvGroupBox(parent, QString(), QString(), true, true), m_name(name), m_current_value(value), m_columns(columns)
{
    build_buttons(checkable, entries);
    connect_buttons();
}

void CQvRadioGroupBox::build_buttons(bool checkable, const Entries &entries)
{
    // Recorded up front because check_entries_of leaves the record alone when no entry has the
    // starting value.
    m_record.value = m_current_value;
    setFont(g_font_item);
    setCheckable(checkable);
    // A checkable group starts unchecked.
    setChecked(!checkable);

    m_grid = new QGridLayout(this);
    m_grid->setVerticalSpacing(0);
    m_grid->setHorizontalSpacing(0);

    const quint32 columns = m_columns == 0 ? 1u : quint32(m_columns);
    // Six entries in 2 columns give 3 per column: rows 0 to 2 of column 0, then of column 1. With
    // fewer entries than columns this is 0, so each button starts a new column and all stand in
    // one row.
    const quint32 per_column = quint32(entries.size()) / columns;
    quint32 row = 0;
    int column = 0;
    for (const auto &entry : entries) {
        // The button's own on value is not used for the entry; the entry's value is kept beside it
        // in m_buttons. The layout gives the button its parent.
        auto *button = new CQvRadioButton(nullptr, QString(), 1, 0);
        // Set here and not through the constructor, which would replace an empty name by the
        // default text.
        button->set_text(entry.first);
        button->setToolTip(entry.first);
        m_grid->addWidget(button, int(row), column, 1, 1);
        m_buttons.append(qMakePair(button, entry.second));
        ++row;
        if (row >= per_column) {
            ++column;
            row = 0;
        }
    }
}

void CQvRadioGroupBox::connect_buttons()
{
    for (const auto &pair : qAsConst(m_buttons)) {
        connect(pair.first, SIGNAL(clicked()), this, SLOT(on_clicked()));
    }
    check_entries_of(m_current_value);
}

void CQvRadioGroupBox::check_entries_of(quint32 value)
{
    // There is no break on a match: if two entries have the value 3, both are checked and reported
    // in turn, and exclusivity leaves the later one checked.
    for (const auto &pair : qAsConst(m_buttons)) {
        if (pair.second != value) {
            continue;
        }
        m_current_value = value;
        pair.first->setChecked(true);
        m_record.value = value;
        m_record.text = QStringLiteral("1");
        if (m_signal_enabled) {
            emit m_value_changed(&m_record);
        }
    }
}

bool CQvRadioGroupBox::set_value(quint32 value)
{
    // A repeated value touches no button and reports nothing.
    if (value == m_record.value) {
        return true;
    }
    const bool found =
        std::any_of(m_buttons.cbegin(), m_buttons.cend(),
                    [value](const QPair<CQvRadioButton *, quint32> &pair) { return pair.second == value; });
    if (!found) {
        // No button stands for the value: none stays checked (a checked
        // one would show a value the chip does not hold, and a click on it
        // would change nothing), and a click then reports its own value.
        uncheck_all();
        m_current_value = value;
        m_record.value = value;
        m_record.text = QStringLiteral("0");
        return false;
    }
    check_entries_of(value);
    return true;
}

void CQvRadioGroupBox::uncheck_all()
{
    // Exclusive radio buttons cannot be unchecked one by one.
    for (const auto &pair : qAsConst(m_buttons)) {
        pair.first->setAutoExclusive(false);
    }
    for (const auto &pair : qAsConst(m_buttons)) {
        pair.first->setChecked(false);
    }
    // Without this a later click would no longer uncheck the other buttons.
    for (const auto &pair : qAsConst(m_buttons)) {
        pair.first->setAutoExclusive(true);
    }
}

bool CQvRadioGroupBox::emit_value()
{
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
    // The result is the signal flag, telling the caller whether reports are on.
    return m_signal_enabled;
}

void CQvRadioGroupBox::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

bool CQvRadioGroupBox::is_signal_enabled() const
{
    return m_signal_enabled;
}

quint32 CQvRadioGroupBox::value() const
{
    return m_record.value;
}

QString CQvRadioGroupBox::value_text() const
{
    return m_record.text;
}

QString CQvRadioGroupBox::name() const
{
    return m_name;
}

CQvRadioGroupBox::Buttons CQvRadioGroupBox::buttons() const
{
    return m_buttons;
}

void CQvRadioGroupBox::set_entries(const Entries &entries)
{
    // A shorter list would make entries.at(i) run past its end; entries beyond the last button are
    // ignored.
    if (entries.size() < m_buttons.size()) {
        return;
    }
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i].first->setText(entries.at(i).first);
        // Takes effect at the next set_value or click, as the record is not touched here.
        m_buttons[i].second = entries.at(i).second;
    }
}

void CQvRadioGroupBox::set_vertical_spacing(int pixels)
{
    m_grid->setVerticalSpacing(pixels);
}

void CQvRadioGroupBox::on_clicked()
{
    if (m_buttons.isEmpty()) {
        return;
    }
    // With no button checked the value stays 0 and taken stays the first button, whose unchecked
    // state then gives the text "0".
    quint32 value = 0;
    CQvRadioButton *taken = m_buttons.first().first;
    for (const auto &pair : qAsConst(m_buttons)) {
        if (pair.first->isChecked()) {
            value = pair.second;
            taken = pair.first;
            break;
        }
    }
    // Clicking the checked button again reports nothing, nor does moving to another entry with the
    // same value.
    if (value == m_current_value) {
        return;
    }
    m_current_value = value;
    m_record.value = value;
    m_record.text = taken->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
}
