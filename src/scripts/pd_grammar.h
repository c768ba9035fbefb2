#ifndef QV_SCRIPTS_PD_GRAMMAR_H
#define QV_SCRIPTS_PD_GRAMMAR_H

#include "comm/comm_types.h"
#include "scripts/script_types.h"
#include "scripts/statement_core.h"

#include <QMap>
#include <QString>
#include <QWidget>

class QTextEdit;

// The construction values a creator hands every reduced statement.
struct SQvPDGrammarSetup
{
    QObject *comm = nullptr;                    // the communication object; not owned
    quint8 addr_bytes = 0;                      // register address width in bytes
    quint8 data_bytes = 0;                      // register data width in bytes
    QvAdapterParams *adapter_params = nullptr;  // the owner's map, read at each request; not owned
    QTextEdit *log_view = nullptr;              // not owned; may be null
    quint8 target_byte = 0;                     // byte 5 of the command frames
    QString *refusal = nullptr;                 // the statements' refusal slot; not owned; may be null
};

// Base of every statement of the reduced script language, the twin of
// CQvGrammar without address interval and in-loop flag: its jobs are of
// requester kind 8 and carry command frames as global commands.
class CQvPDGrammar : public QWidget, public CQvStatementCore<CQvPDGrammar, SQvPDContextParam>
{
    Q_OBJECT

public:
    CQvPDGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, QvAdapterParams *adapter_params,
                 QTextEdit *log_view);
    ~CQvPDGrammar() override;

signals:
    void m_start_comm(SQvCommQueueParam *job, bool start);
    void m_execute_finished(SQvPDContextParam *context);

public slots:
    void comm_on_finished(bool ok, EQvParentType requester, SQvCommRxParam *answer, void *user);
    virtual void grammar_on_executed(SQvPDContextParam *context);

protected:
    // The one step of a reduced read or write: a global command with module
    // 0x71, the frame's command as event, time-out 100 ms, a pass-through
    // frame on the count registers from address on.
    SQvCommStep frame_step(const QList<quint32> &frame, quint32 count, quint32 address, quint16 delay) const;

    friend class CQvStatementCore<CQvPDGrammar, SQvPDContextParam>;
};

#endif
