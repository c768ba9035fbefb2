#ifndef QV_SCRIPTS_INTERPRETER_HELP_H
#define QV_SCRIPTS_INTERPRETER_HELP_H

#include <QString>

// The syntax summary put into every new script tab: 14 comment lines (each
// begins with "//", so a script still runs with it in place) joined by line
// feeds, without one after the last.
extern const QString interpreter_help_text;

#endif
