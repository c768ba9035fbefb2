/*
 * Declares the statement that ends a script; it has no parameters of its own, so set_params takes
 * any map that is not null.
 */
#ifndef QV_SCRIPTS_FINISH_GRAMMAR_H
#define QV_SCRIPTS_FINISH_GRAMMAR_H

#include "scripts/grammar.h"

// return: ends the whole script (outcome type stop).
class CQvFinishGrammar : public CQvGrammar
{
    Q_OBJECT

public:
    CQvFinishGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                     QvAdapterParams *adapter_params, QTextEdit *log_view);

    bool set_params(QMap<QString, QString> *params) override;
    bool execute() override;
};

#endif
