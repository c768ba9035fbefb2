#ifndef QV_SCRIPTS_PRINT_GRAMMAR_H
#define QV_SCRIPTS_PRINT_GRAMMAR_H

#include "scripts/grammar.h"

// print_TEXT: writes TEXT as a line of the log view; a pending delay passes
// on to the statement after it.
class CQvPrintGrammar : public CQvGrammar
{
    Q_OBJECT

public:
    CQvPrintGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                    QvAdapterParams *adapter_params, QTextEdit *log_view);

    bool set_params(QMap<QString, QString> *params) override;
    bool execute() override;
    // Empty text.
    void reset_params();

    QString text() const { return m_text; }

private:
    QString m_text;
};

#endif
