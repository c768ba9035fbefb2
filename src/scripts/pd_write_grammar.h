#ifndef QV_SCRIPTS_PD_WRITE_GRAMMAR_H
#define QV_SCRIPTS_PD_WRITE_GRAMMAR_H

#include "scripts/pd_grammar.h"
#include "scripts/register_params.h"

// write_regs_ADDRESS_COUNT_VALUES of the reduced language: one global
// command carrying a write frame with the first COUNT values (fewer when the
// list is shorter); register i is shown at ADDRESS + i * data width.
class CQvPDWriteGrammar : public CQvPDGrammar
{
    Q_OBJECT

public:
    CQvPDWriteGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                      QvAdapterParams *adapter_params, QTextEdit *log_view);

    bool check_params() override;
    bool set_params(QMap<QString, QString> *params) override;
    void on_comm_result(bool ok, SQvCommRxParam *answer) override;
    bool execute() override;
    // Count 1, address 0, no value text, target byte 0.
    void reset_params();

    quint8 target_byte() const { return m_target_byte; }
    void set_target_byte(quint8 target) { m_target_byte = target; }
    const SQvRegisterParams &params() const { return m_params; }

private:
    quint8 m_target_byte = 0;
    SQvRegisterParams m_params;  // values: the data values
    QList<quint32> m_sent;       // the values of the posted frame
    quint32 m_sent_address = 0;  // its start address
};

#endif
