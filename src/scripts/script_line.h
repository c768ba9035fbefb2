#ifndef QV_SCRIPTS_SCRIPT_LINE_H
#define QV_SCRIPTS_SCRIPT_LINE_H

#include <QByteArray>
#include <QString>

// One line of a script file as it was read or last written: the text the
// editor shows, and the bytes that stand for it in the file.
struct SQvScriptLine
{
    QString text;      // no line end in it
    QByteArray bytes;  // the line's bytes, its end left out
    QByteArray end;    // the bytes that end it ("\r\n", "\n", "\r" ...); empty for the last line
};

#endif
