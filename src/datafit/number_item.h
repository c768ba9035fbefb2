#ifndef QV_DATAFIT_NUMBER_ITEM_H
#define QV_DATAFIT_NUMBER_ITEM_H

#include <QTableWidgetItem>

// A cell of the data table that the program wrote: it keeps the full number
// and shows a short text of it. An imported or calculated cell of a large
// table costs little: its text is made from the number each time it is
// asked for, not stored. Once the user types another text into the cell,
// the item holds that text like any other item and no longer stands for
// its number.
class CQvNumberItem : public QTableWidgetItem
{
public:
    static constexpr int k_type = QTableWidgetItem::UserType + 1;

    // How the text is made from the number.
    enum class EForm : quint8 {
        General6,  // 6 significant digits, as a text data file is shown ("1.23457e+06")
        Fixed6,    // 6 decimals, trailing zeros removed ("2.5")
        Given,     // a text given with the number
    };

    CQvNumberItem(double value, EForm form);
    CQvNumberItem(double value, const QString &text);

    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;
    QTableWidgetItem *clone() const override;

    // True while the cell shows the text written with its number.
    bool holds_number() const { return !m_edited; }
    double number() const { return m_value; }
    // The text the cell shows, without going through a QVariant.
    QString shown_text() const;
    // Whether that text is not empty, without making it.
    bool has_text() const
    {
        return (m_edited || m_form == EForm::Given) ? !shown_text().isEmpty() : true;
    }

    // The item as a number item, or null.
    static const CQvNumberItem *of(const QTableWidgetItem *item)
    {
        return item != nullptr && item->type() == k_type ? static_cast<const CQvNumberItem *>(item) : nullptr;
    }

private:
    CQvNumberItem(const CQvNumberItem &other) = default;

    // The two flags first: they fit into the room the base class leaves at
    // its end, which keeps a cell of a million-row table 16 bytes smaller.
    EForm m_form;
    bool m_edited = false;
    double m_value;
};

#endif
