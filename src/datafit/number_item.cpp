/*
 * Answers display and edit reads from the number until a differing text is written, after which
 * the text stored by the base class takes over.
 */
#include "datafit/number_item.h"

#include "datafit/fit/number_text.h"

// Given without a text would show an empty cell, so Fixed6 replaces it.
CQvNumberItem::CQvNumberItem(double value, EForm form)
    : QTableWidgetItem(k_type), m_form(form == EForm::Given ? EForm::Fixed6 : form), m_value(value)
{
}

CQvNumberItem::CQvNumberItem(double value, const QString &text)
    : QTableWidgetItem(k_type), m_form(EForm::Given), m_value(value)
{
    // Calling the base class stores the text without marking the cell as edited.
    QTableWidgetItem::setData(Qt::DisplayRole, text);
}

QString CQvNumberItem::shown_text() const
{
    if (m_edited || m_form == EForm::Given)
        return QTableWidgetItem::data(Qt::DisplayRole).toString();
    return m_form == EForm::General6 ? general_number_text(m_value) : fixed_number_text(m_value);
}

QVariant CQvNumberItem::data(int role) const
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && !m_edited && m_form != EForm::Given)
        return shown_text();
    return QTableWidgetItem::data(role);
}

void CQvNumberItem::setData(int role, const QVariant &value)
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && !m_edited) {
        // The same text again keeps the number behind it.
        if (value.toString() == shown_text())
            return;
        // Nothing clears this flag, so retyping the original text later does not bring the number
        // back.
        m_edited = true;
    }
    QTableWidgetItem::setData(role, value);
}

QTableWidgetItem *CQvNumberItem::clone() const
{
    return new CQvNumberItem(*this);
}
