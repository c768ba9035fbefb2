#ifndef QV_SCRIPTS_REPEAT_GRAMMAR_H
#define QV_SCRIPTS_REPEAT_GRAMMAR_H

#include "scripts/grammar.h"
#include "scripts/loop_body.h"

// repeat_N: runs its TAB-indented body N times. The body holds delay, print,
// read, write, return, break and if statements (an if with its else and its
// branch lines, one TAB deeper); no loop. A break leaves the loop and the
// script goes on after it; a stop ends the loop and the run. The loop runs
// once: it clears its body when it ends.
class CQvRepeatGrammar : public CQvGrammar
{
    Q_OBJECT

public:
    CQvRepeatGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                     QvAdapterParams *adapter_params, QTextEdit *log_view);
    ~CQvRepeatGrammar() override;

    bool check_params() override;
    // "count": the passes; "repeat": one body line (without its first TAB),
    // which clears the body when it is refused.
    bool set_params(QMap<QString, QString> *params) override;
    bool execute() override;
    bool waits_in_order() const override;

    bool parse_body_line(const QString &text);
    void run_next(SQvContextParam *context);
    // Destroys the body: body index 0, no passes left.
    void clear_body();
    // Body key empty, body index 0, no passes left.
    void reset_params();

    const QList<CQvGrammar *> &body() const { return m_loop.statements(); }
    quint32 remaining_passes() const { return m_loop.remaining(); }

signals:
    void m_emit_read_grammar_signal(SQvReadGrammarMsg *message);

public slots:
    void grammar_on_executed(SQvContextParam *context) override;

private:
    QString m_body_key;  // empty, "if" or "else"
    CQvLoopBody<CQvGrammar, SQvContextParam> m_loop;
};

#endif
