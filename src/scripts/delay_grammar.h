#ifndef QV_SCRIPTS_DELAY_GRAMMAR_H
#define QV_SCRIPTS_DELAY_GRAMMAR_H

#include "scripts/grammar.h"

// delay_N: hands a wait of N milliseconds to the next register access
// (outcome ok 1, type delay pending, its delay); it does not wait itself.
class CQvDelayGrammar : public CQvGrammar
{
    Q_OBJECT

public:
    CQvDelayGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                    QvAdapterParams *adapter_params, QTextEdit *log_view);

    bool set_params(QMap<QString, QString> *params) override;
    // False for a delay beyond 32 bits.
    bool check_params() override;
    bool execute() override;
    // Delay 0.
    void reset_params();

    quint16 delay() const { return m_delay; }

private:
    quint16 m_delay = 0;  // milliseconds
    bool m_delay_fits = true;
};

#endif
