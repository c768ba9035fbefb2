#ifndef QV_SCRIPTS_IF_GRAMMAR_H
#define QV_SCRIPTS_IF_GRAMMAR_H

#include "scripts/child_run.h"
#include "scripts/grammar.h"

#include <QList>
#include <QMap>

// if_CONDITION: runs a read statement (CONDITION, a complete read statement
// text) and then its if branch when the read compared equal, or else its
// else branch when it has one. Branch lines hold delay, print, read, write,
// return and break. A branch statement that ends with its ok flag cleared
// (a read that compares unequal) stops the run; a break ends the if and is
// reported on, so it also leaves a loop around the if. Inside a loop the if
// keeps its statements from pass to pass; otherwise it destroys them when
// it ends.
class CQvIfGrammar : public CQvGrammar
{
    Q_OBJECT

public:
    CQvIfGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                 QvAdapterParams *adapter_params, QTextEdit *log_view);
    ~CQvIfGrammar() override;

    // Builds the condition read from the condition text.
    bool check_params() override;
    // "condition": the condition text; "if" or "else": one branch line
    // (without its TAB), which clears the statements when it is refused.
    bool set_params(QMap<QString, QString> *params) override;
    bool execute() override;
    bool waits_in_order() const override;

    bool parse_branch_line(const QString &text, const QString &branch);
    void run_next(SQvContextParam *context);
    // Outside a loop destroys the condition read and both branches; always
    // sets the branch key empty and the branch index to 0.
    void reset_branches();

    // "condition", "if" and "else".
    const QMap<QString, QList<CQvGrammar *>> &children() const { return m_children; }
    QString condition_text() const { return m_condition; }

signals:
    void m_emit_read_grammar_signal(SQvReadGrammarMsg *message);

public slots:
    void grammar_on_executed(SQvContextParam *context) override;

private:
    void end();
    void destroy_children();

    int m_branch_index = 0;
    QString m_branch_key;  // empty while the condition runs, then "if" or "else"
    QString m_condition;
    QMap<QString, QList<CQvGrammar *>> m_children;
    CQvChildRun<CQvGrammar, SQvContextParam> m_child;
};

#endif
