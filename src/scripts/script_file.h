#ifndef QV_SCRIPTS_SCRIPT_FILE_H
#define QV_SCRIPTS_SCRIPT_FILE_H

#include "core/file_identity.h"
#include "scripts/script_format.h"

#include <QString>

class CQvTextEdit;
class CQvTextHighlight;

// Text of the path of a script that was never saved.
inline const QString g_script_new_file = QStringLiteral("new file");

// One script open in a tab of the quick-setting page's editor, from the
// tab's opening to its closing. The editor is the tab's page; the record
// deletes it when the tab closes (the highlighter goes with it).
struct SQvScriptFile
{
    bool modified = false;             // changed since opening or saving ("*" before the title)
    QString path = g_script_new_file;  // absolute file path, or "new file"
    // The file itself, as it was when it was read or written last: the tab
    // keeps it when the file is moved or renamed on disk.
    SQvFileIdentity identity;
    CQvTextEdit *editor = nullptr;
    CQvTextHighlight *highlighter = nullptr;
    SQvScriptFormat format;  // how the file is written: its lines as last read or written, else the script encoding with LF
};

#endif
