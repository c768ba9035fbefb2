#ifndef QV_SCRIPTS_INTERPRETER_H
#define QV_SCRIPTS_INTERPRETER_H

#include "scripts/grammar.h"
#include "scripts/script_runner.h"
#include "scripts/script_types.h"

#include <QObject>
#include <QString>

class QTextEdit;

// Turns the text of a register script into statements and runs them one
// after another on the GUI thread, each started when the one before has
// reported its end. The run writes a start and an end banner into the log
// view that the statements write their lines into.
//
// Calling order: parse_script; when it returns true, clear the stop flag and
// call run_script. Every run ends with finish_script, which leaves the
// interpreter empty and ready for the next parse. Both refuse while a run is
// in progress.
class CQvInterpreter : public QObject, public CQvScriptRunner<CQvGrammar, SQvContextParam>
{
    Q_OBJECT

public:
    CQvInterpreter(QObject *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                   QvAdapterParams *adapter_params, QTextEdit *log_view);
    ~CQvInterpreter() override;

    // Builds the statement list. On the first bad line the error text (when
    // given) becomes "Syntax error: line-%0.", the run ends (end banner) and
    // the result is false. A read or write whose address or value does not
    // fit the register's widths is refused the same way with a text that
    // names its line, the statement and the number.
    bool parse_script(const QString &text, QString *error);
    // Handles one prepared line.
    bool parse_line(const QString &text);

    // Widths and interval given to the statements created from now on.
    quint8 addr_bytes() const { return m_addr_bytes; }
    void set_addr_bytes(quint8 bytes) { m_addr_bytes = bytes; }
    quint8 data_bytes() const { return m_data_bytes; }
    void set_data_bytes(quint8 bytes) { m_data_bytes = bytes; }
    qint32 addr_interval() const { return m_addr_interval; }
    void set_addr_interval(qint32 interval) { m_addr_interval = interval; }

signals:
    // The result of every read of the script except the conditions of ifs.
    void m_emit_read_grammer_signal(SQvReadGrammarMsg *message);

public slots:
    // A top-level statement has ended.
    void grammar_on_executed(SQvContextParam *context);

private:
    quint8 m_addr_bytes;
    quint8 m_data_bytes;
    qint32 m_addr_interval;
    QvAdapterParams *m_adapter_params;
};

#endif
