#ifndef QV_WIDGETS_COMBO_BOX_H
#define QV_WIDGETS_COMBO_BOX_H

#include "widgets/control_signal.h"
#include "widgets/value_control.h"

#include <QComboBox>
#include <QString>

class CQvLineEdit;

// Drop-down list of (value, name) entries (control kinds "Value" and
// "Combo"); the chosen entry's value is the raw value. Entries come from a
// fixed list, from a formula over the raw values start..end, or both, in
// that order. A raw value that no entry has is shown through one
// placeholder entry "Reserved" at the end of the list. Lists of more than
// kWindowThreshold entries are shown through a window of kWindowSize items
// around the current entry.
class CQvComboBox : public QComboBox, public CQvValueControl
{
    Q_OBJECT

public:
    static constexpr int kWindowThreshold = 1024;
    static constexpr int kWindowSize = 20;
    static constexpr int kWindowLead = 10;
    // Above this many entries the line is writable whatever the editable flag.
    static constexpr int kWritableThreshold = 20;

    CQvComboBox(QWidget *parent, const QString &name, const QString &unit, bool editable, bool wheel, bool third_flag,
                quint32 value, const QvEntryList &entries, const QString &formula = QString(), quint16 start = 0,
                quint16 end = 0, bool is_signed = false, quint8 bits = 0);

    // Selects the entry of the value, or the "Reserved" placeholder when no
    // entry has it; always true. A value equal to the recorded one changes
    // nothing.
    bool set_value(quint32 value) override;
    bool emit_value() override;
    // Selects the entry at index of the whole list (not of the window a long
    // list is shown through), as a choice of the user would; false, and
    // nothing changed, for an index outside the list.
    bool select_entry(int index);
    void set_signal_enabled(bool enabled) override;
    bool is_signal_enabled() const;
    quint32 value() const override;

    QString name() const;
    QString unit() const;
    void set_unit(const QString &unit);
    // The current entry's name.
    QString text() const;
    void set_wheel_enabled(bool enabled);
    bool is_wheel_enabled() const;
    bool set_enabled(bool enabled);

    // Replaces the given entries (formula entries follow them); false for
    // an empty list.
    bool set_items(const QvEntryList &entries);
    // Replaces flags, initial value and entries (the list becomes the only
    // entries) and selects the initial value.
    void set_items_with(bool editable, bool wheel, bool third_flag, quint32 value, const QvEntryList &entries);
    // Rebuilds the formula entries; false (and nothing changed) for a
    // formula without "val", for end < start or an empty result.
    bool update_formula(const QString &formula, quint16 start, quint16 end);
    // Decimals to which formula results are rounded; rebuilds the formula
    // entries.
    void set_formula_decimals(quint8 decimals);

signals:
    void m_value_changed(SQvControlSignal *signal);

public slots:
    void on_changed(const QString &text);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private slots:
    void on_index_changed(int index);

private:
    bool build_formula_entries(bool at_construction);
    QString range_text() const;
    void update_min_width();
    QString ensure_entry(quint32 value);
    void refill(bool force);
    void apply_line_rule();
    void accept_typed_text();
    void connect_items();
    void disconnect_items();
    void add_item(const QPair<quint32, QString> &entry);
    bool is_windowed() const;
    int entry_at_item(int item) const;
    void fit_current_to_entries();

    bool m_wheel = false;
    bool m_signal_enabled = true;
    bool m_editable = false;
    bool m_signed = false;
    quint16 m_start = 0;
    quint16 m_end = 0;
    quint8 m_bits = 0;
    quint16 m_decimals = 0;
    quint32 m_initial_value = 0;
    qint32 m_window_offset = 0;
    qint32 m_current_index = 0;
    quint8 m_formula_decimals = 5;
    bool m_third_flag = false;
    QString m_name;
    QString m_unit;
    QString m_formula;
    QvEntryList m_entries;
    QvEntryList m_given_entries;
    QvEntryList m_formula_entries;
    CQvLineEdit *m_line = nullptr;
    SQvControlSignal m_record;
};

#endif
