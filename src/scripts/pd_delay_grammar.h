#ifndef QV_SCRIPTS_PD_DELAY_GRAMMAR_H
#define QV_SCRIPTS_PD_DELAY_GRAMMAR_H

#include "scripts/pd_grammar.h"

// delay_N of the reduced language: hands a wait of N milliseconds to the
// next register access.
class CQvPDDelayGrammar : public CQvPDGrammar
{
    Q_OBJECT

public:
    CQvPDDelayGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                      QvAdapterParams *adapter_params, QTextEdit *log_view);

    bool set_params(QMap<QString, QString> *params) override;
    // False for a delay beyond 32 bits.
    bool check_params() override;
    bool execute() override;
    void reset_params();

    quint16 delay() const { return m_delay; }

private:
    quint16 m_delay = 0;  // milliseconds
    bool m_delay_fits = true;
};

#endif
