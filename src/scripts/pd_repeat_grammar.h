#ifndef QV_SCRIPTS_PD_REPEAT_GRAMMAR_H
#define QV_SCRIPTS_PD_REPEAT_GRAMMAR_H

#include "scripts/loop_body.h"
#include "scripts/pd_grammar.h"

// repeat_N: of the reduced language: runs its body of delay, read and write
// lines (one TAB deep) N times, N kept in 16 bits. A stop ends the loop and
// the run. The loop runs once: it clears its body when it ends.
class CQvPDRepeatGrammar : public CQvPDGrammar
{
    Q_OBJECT

public:
    CQvPDRepeatGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                       QvAdapterParams *adapter_params, QTextEdit *log_view);
    ~CQvPDRepeatGrammar() override;

    bool check_params() override;
    // "count": the passes (low 16 bits); "repeat": one body line (without its
    // first TAB), which clears the body when it is refused.
    bool set_params(QMap<QString, QString> *params) override;
    bool execute() override;
    bool waits_in_order() const override;

    bool parse_body_line(const QString &text);
    void run_next(SQvPDContextParam *context);
    void clear_body();
    // Block key empty, body index 0, no passes left, target byte 0.
    void reset_params();

    quint8 target_byte() const { return m_target_byte; }
    void set_target_byte(quint8 target) { m_target_byte = target; }
    const QList<CQvPDGrammar *> &body() const { return m_loop.statements(); }
    quint16 remaining_passes() const { return static_cast<quint16>(m_loop.remaining()); }

public slots:
    void grammar_on_executed(SQvPDContextParam *context) override;

private:
    QString m_block_key;  // stays empty: the reduced body has no blocks
    quint8 m_target_byte = 0;
    CQvLoopBody<CQvPDGrammar, SQvPDContextParam> m_loop;
};

#endif
