#ifndef QV_SCRIPTS_GRAMMAR_H
#define QV_SCRIPTS_GRAMMAR_H

#include "comm/comm_types.h"
#include "scripts/script_types.h"
#include "scripts/statement_core.h"

#include <QMap>
#include <QString>
#include <QWidget>

class QTextEdit;

// The construction values a creator hands every statement of the full
// script language; a block statement hands its own to its children.
struct SQvGrammarSetup
{
    QObject *comm = nullptr;                    // the communication object; not owned
    quint8 addr_bytes = 0;                      // register address width in bytes
    quint8 data_bytes = 0;                      // register data width in bytes
    qint32 addr_interval = 0;                   // address distance of consecutive registers
    QvAdapterParams *adapter_params = nullptr;  // the owner's map, read at each request; not owned
    QTextEdit *log_view = nullptr;              // not owned; may be null
    QString *refusal = nullptr;                 // the statements' refusal slot; not owned; may be null
};

// Base of every statement of a register script. A statement is a widget that
// is never shown. It is created and checked at parse time (set_params,
// check_params), then run once or once per loop pass: take_context with the
// outcome of the statement before, run, and at its end m_execute_finished
// with its own outcome, either at once or after the answer to the one job
// it posted (requester kind 6).
class CQvGrammar : public QWidget, public CQvStatementCore<CQvGrammar, SQvContextParam>
{
    Q_OBJECT

public:
    CQvGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
               QvAdapterParams *adapter_params, QTextEdit *log_view);
    ~CQvGrammar() override;

    // Set by a loop on each of its body statements when it starts.
    bool in_loop() const { return m_in_loop; }
    void set_in_loop(bool in_loop) { m_in_loop = in_loop; }
    qint32 addr_interval() const { return m_addr_interval; }
    // The construction values, as handed to children.
    SQvGrammarSetup setup() const;

signals:
    void m_start_comm(SQvCommQueueParam *job, bool start);
    void m_execute_finished(SQvContextParam *context);

public slots:
    void comm_on_finished(bool ok, EQvParentType requester, SQvCommRxParam *answer, void *user);
    // A child statement ended (block statements).
    virtual void grammar_on_executed(SQvContextParam *context);

protected:
    bool m_in_loop = false;
    qint32 m_addr_interval = 0;

    friend class CQvStatementCore<CQvGrammar, SQvContextParam>;
};

#endif
