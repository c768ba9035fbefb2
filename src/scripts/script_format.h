#ifndef QV_SCRIPTS_SCRIPT_FORMAT_H
#define QV_SCRIPTS_SCRIPT_FORMAT_H

#include "scripts/script_line.h"

#include <QList>
#include <QString>

// How the text of a script file is written back as the file had it: its
// encoding, its UTF-8 byte-order mark, its lines with their own bytes and
// line ends, and the line end of lines that are new. A script that was
// never read from a file has the script encoding (script_codec.h), no lines
// and line feeds.
struct SQvScriptFormat
{
    bool utf8 = false;                              // UTF-8, else the script encoding
    bool byte_order_mark = false;                   // ef bb bf in front (UTF-8 only)
    QString line_end = QString(QLatin1Char('\n'));  // "\n", "\r\n" or "\r": the end of a new line
    QList<SQvScriptLine> lines;                     // the file as last read or written
};

#endif
