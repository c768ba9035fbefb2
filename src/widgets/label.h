#ifndef QV_WIDGETS_LABEL_H
#define QV_WIDGETS_LABEL_H

#include "widgets/control_signal.h"
#include "widgets/value_control.h"

#include <QLabel>
#include <QString>

// Read-only display of a raw value (control kind "Label"): hexadecimal,
// binary or decimal text, or, for the value type "SIGNIFICANT", the name of
// the entry that stands for the value. Entries are given as (value, name)
// pairs or computed from a formula over the raw values start..end.
//
// Formula entries: the first kPrecomputedEntries raw values from start are
// evaluated at construction; a value further up to end is evaluated when it
// is shown, by the same rule. So a 32-bit field costs no more to build than
// a narrow one.
class CQvLabel : public QLabel, public CQvValueControl
{
    Q_OBJECT

public:
    static constexpr int kPrecomputedEntries = 256;

    // Defaults give the plain number label, which shows '0'.
    explicit CQvLabel(QWidget *parent = nullptr, const QString &name = QString(),
                      const QString &value_type = QStringLiteral("Normal"), bool prefix = true, quint8 bits = 8,
                      const QvEntryList &entries = QvEntryList(), quint32 start = 0, quint32 end = 20,
                      const QString &formula = QString(), const QString &unit = QString(), bool complement = false,
                      quint32 value = 0, const QString &round = QString());

    // Records the value with the text formed for it and shows that text.
    // When no text is formed (no entry for the value, too wide for its
    // binary digits) it shows and records the value in "0x" hexadecimal
    // instead and returns false. Emits m_value_changed for a formed text
    // while the signal flag is on.
    bool set_value(quint32 value) override;
    // A label reports nothing here.
    bool emit_value() override;
    void set_signal_enabled(bool enabled) override;
    bool is_signal_enabled() const;
    quint32 value() const override;

    QString name() const;
    // Shows the recorded value again.
    void refresh();
    // Replaces the entries (formula entries too) and shows the recorded
    // value again; an empty list changes nothing.
    void set_entries(const QvEntryList &entries);

    void set_style_sheet(const QString &style_sheet);
    void set_enabled(bool enabled);

signals:
    void m_value_changed(SQvControlSignal *signal);

private:
    void build_formula_entries();
    QString formula_entry_text(quint32 raw) const;
    QString entry_name(quint32 raw) const;
    QString form_text(quint32 raw) const;

    bool m_signal_enabled = true;
    QString m_name;
    QString m_value_type;
    bool m_prefix = true;
    quint8 m_bits = 8;
    QvEntryList m_entries;
    quint32 m_start = 0;
    quint32 m_end = 0;
    QString m_formula;
    QString m_unit;
    bool m_complement = false;
    QString m_round;
    // True while the entries are formula entries: m_entries then holds the
    // raw values start, start + 1, ... in order, and the values after them
    // up to end are evaluated on demand.
    bool m_formula_entries = false;
    SQvControlSignal m_record;
};

#endif
