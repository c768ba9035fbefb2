#ifndef QV_SCRIPTS_BREAK_GRAMMAR_H
#define QV_SCRIPTS_BREAK_GRAMMAR_H

#include "scripts/grammar.h"

// break: leaves the loop, or the if, that holds it (outcome type break);
// passed over at the top level.
class CQvBreakGrammar : public CQvGrammar
{
    Q_OBJECT

public:
    CQvBreakGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                    QvAdapterParams *adapter_params, QTextEdit *log_view);

    bool set_params(QMap<QString, QString> *params) override;
    bool execute() override;
};

#endif
