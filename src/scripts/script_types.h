#ifndef QV_SCRIPTS_SCRIPT_TYPES_H
#define QV_SCRIPTS_SCRIPT_TYPES_H

#include <QList>
#include <QMetaType>
#include <QtGlobal>

// Records of the register scripts: the outcome that travels from one
// statement to the next, in the full and in the reduced language, and the
// result of a read statement.

// Statement kinds of a script line (the values of g_grammar_patterns).
constexpr int QV_LINE_DELAY = 0;
constexpr int QV_LINE_PRINT = 1;
constexpr int QV_LINE_READ = 2;
constexpr int QV_LINE_WRITE = 3;
constexpr int QV_LINE_RETURN = 4;
constexpr int QV_LINE_BREAK = 5;
constexpr int QV_LINE_REPEAT = 6;
constexpr int QV_LINE_IF = 7;
constexpr int QV_LINE_ELSE = 8;
constexpr int QV_LINE_BODY = 9;

// What the receiver of a statement's outcome does next.
enum EQvContextType {
    QV_CONTEXT_CONTINUE = 0,  // go on with the next statement
    QV_CONTEXT_BREAK = 1,     // leave the loop (or the if) that holds it
    QV_CONTEXT_STOP = 2,      // end every block and the run
    QV_CONTEXT_DELAY = 3      // the next register access waits `delay` first
};

// The outcome of a statement.
struct SQvContextParam
{
    quint8 ok = 1;      // used as bool: the statement succeeded
    quint16 delay = 0;  // milliseconds, with QV_CONTEXT_DELAY
    EQvContextType type = QV_CONTEXT_CONTINUE;
};

// The reduced language's twin of EQvContextType, numbered alike.
enum EQvPDContextType {
    QV_PD_CONTEXT_CONTINUE = 0,
    QV_PD_CONTEXT_BREAK = 1,
    QV_PD_CONTEXT_STOP = 2,
    QV_PD_CONTEXT_DELAY = 3
};

// The outcome of a reduced statement.
struct SQvPDContextParam
{
    quint8 ok = 1;
    quint16 delay = 0;
    EQvPDContextType type = QV_PD_CONTEXT_CONTINUE;
};

// The registers a read statement has read. Sent by pointer; valid during
// the emission only.
struct SQvReadGrammarMsg
{
    quint32 address = 0;     // first register
    quint32 count = 0;       // number of values
    quint32 addr_bytes = 0;  // register address width in bytes
    quint32 data_bytes = 0;  // register data width in bytes
    QList<quint32> values;   // in address order
};

Q_DECLARE_METATYPE(EQvContextType)
Q_DECLARE_METATYPE(EQvPDContextType)
Q_DECLARE_METATYPE(SQvContextParam *)
Q_DECLARE_METATYPE(SQvPDContextParam *)
Q_DECLARE_METATYPE(SQvReadGrammarMsg *)

#endif
