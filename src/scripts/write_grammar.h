#ifndef QV_SCRIPTS_WRITE_GRAMMAR_H
#define QV_SCRIPTS_WRITE_GRAMMAR_H

#include "scripts/grammar.h"
#include "scripts/register_params.h"

// write_regs_ADDRESS_COUNT_VALUES: writes the first COUNT values (fewer
// when the list is shorter) to consecutive registers from ADDRESS in one job
// and logs what it wrote. A failed answer stops the run.
class CQvWriteGrammar : public CQvGrammar
{
    Q_OBJECT

public:
    CQvWriteGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                    QvAdapterParams *adapter_params, QTextEdit *log_view);

    bool check_params() override;
    bool set_params(QMap<QString, QString> *params) override;
    void on_comm_result(bool ok, SQvCommRxParam *answer) override;
    bool execute() override;
    void reset_params();

    const SQvRegisterParams &params() const { return m_params; }

private:
    SQvRegisterParams m_params;  // values: the data values
    QList<quint32> m_sent;       // the values of the posted step
    quint32 m_sent_address = 0;  // its start address
    qint32 m_word_interval = 0;  // its address distance (qv_script_word_interval)
};

#endif
