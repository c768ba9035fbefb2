#ifndef QV_SCRIPTS_SCRIPT_LOG_H
#define QV_SCRIPTS_SCRIPT_LOG_H

#include "core/log_operate.h"

#include <QString>

class QTextEdit;

// The lines of a running script go straight into the log view of its owner,
// time-stamped, and reach no log file.

// Begins the banner written when a run starts (followed by the time).
extern const QString g_script_start_banner;
// Begins the banner written when a run ends (followed by the time).
extern const QString g_script_end_banner;

// The current local time as the script lines show it: "hh:mm:ss:zzz".
QString qv_script_time_text();

// Appends a paragraph "hh:mm:ss:zzz", a blank and the text, red for
// level Error and black otherwise. The text is shown as written, never read
// as markup. Nothing happens without a view.
void qv_script_log_line(QTextEdit *view, const QString &text, EQvLogType level);

// Appends a paragraph of the banner text followed by the current time.
void qv_script_banner(QTextEdit *view, const QString &banner);

#endif
