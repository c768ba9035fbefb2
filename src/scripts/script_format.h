#ifndef QV_SCRIPTS_SCRIPT_FORMAT_H
#define QV_SCRIPTS_SCRIPT_FORMAT_H

#include <QString>

// How the text of a script file is written back as the file had it: its
// encoding, its UTF-8 byte-order mark and its line end. A script that was
// never read from a file has the script encoding (script_codec.h) and line
// feeds.
struct SQvScriptFormat
{
    bool utf8 = false;                              // UTF-8, else the script encoding
    bool byte_order_mark = false;                   // ef bb bf in front (UTF-8 only)
    QString line_end = QString(QLatin1Char('\n'));  // "\n", "\r\n" or "\r"
};

#endif
