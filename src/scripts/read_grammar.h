#ifndef QV_SCRIPTS_READ_GRAMMAR_H
#define QV_SCRIPTS_READ_GRAMMAR_H

#include "scripts/grammar.h"
#include "scripts/register_params.h"

// read_regs_ADDRESS_COUNT_VALUES: reads COUNT registers (1 to 5) from
// ADDRESS in one job, writes one line per register read and compares the
// values with VALUES when there is one per register. A difference clears
// the outcome's ok flag, a failed answer stops the run. The values also go
// out as m_emit_read_grammar_comm. Also the condition of an if.
class CQvReadGrammar : public CQvGrammar
{
    Q_OBJECT

public:
    CQvReadGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                   QvAdapterParams *adapter_params, QTextEdit *log_view);

    bool check_params() override;
    bool set_params(QMap<QString, QString> *params) override;
    void on_comm_result(bool ok, SQvCommRxParam *answer) override;
    bool execute() override;
    void reset_params();

    const SQvRegisterParams &params() const { return m_params; }

signals:
    void m_emit_read_grammar_comm(SQvReadGrammarMsg *message);

private:
    SQvRegisterParams m_params;  // values: the compare values
    qint32 m_word_interval = 0;  // of the posted step (qv_script_word_interval)
};

#endif
