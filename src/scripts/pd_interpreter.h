#ifndef QV_SCRIPTS_PD_INTERPRETER_H
#define QV_SCRIPTS_PD_INTERPRETER_H

#include "scripts/pd_grammar.h"
#include "scripts/script_runner.h"
#include "scripts/script_types.h"

#include <QObject>
#include <QString>

class QTextEdit;

// The interpreter of the reduced script language: delay, read, write and
// repeat, every register access a global command carrying a command frame
// with the target byte. Used as CQvInterpreter: set the target byte, parse,
// clear the stop flag, run.
class CQvPDInterpreter : public QObject, public CQvScriptRunner<CQvPDGrammar, SQvPDContextParam>
{
    Q_OBJECT

public:
    CQvPDInterpreter(QObject *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                     QvAdapterParams *adapter_params, QTextEdit *log_view);
    ~CQvPDInterpreter() override;

    // The target byte of the statements created from now on (0 until set).
    void set_target_byte(quint8 target) { m_target_byte = target; }
    quint8 target_byte() const { return m_target_byte; }

    bool parse_script(const QString &text, QString *error);
    bool parse_line(const QString &text);

    quint8 addr_bytes() const { return m_addr_bytes; }
    void set_addr_bytes(quint8 bytes) { m_addr_bytes = bytes; }
    quint8 data_bytes() const { return m_data_bytes; }
    void set_data_bytes(quint8 bytes) { m_data_bytes = bytes; }

public slots:
    void grammar_on_executed(SQvPDContextParam *context);

private:
    quint8 m_target_byte = 0;
    quint8 m_addr_bytes;
    quint8 m_data_bytes;
    QvAdapterParams *m_adapter_params;
};

#endif
