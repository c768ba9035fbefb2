/*
 * Builds the syntax summary once, during static initialisation, and keeps it as a constant string.
 */
#include "scripts/interpreter_help.h"

#include <QStringList>

namespace {

QString help_text()
{
    // An escaped \\t shows the reader a literal \t where a body line needs its TAB; a plain \t
    // only aligns the columns.
    const QStringList lines = {
        QStringLiteral("// ********************Interpreter syntax********************"),
        QStringLiteral("// 1. Delay:\tdelay_xxx(ms)"),
        QStringLiteral("// 2. Printing:\tprint_xxx(message)"),
        QStringLiteral("// 3. Read:\t\tread_regs_xxx(address)_xxx(number)_xxx,...(compare)"),
        QStringLiteral("// 4. Write:\twrite_regs_xxx(address)_xxx(number)_xxx,...(data)"),
        QStringLiteral("// 5. Exit:\t\treturn"),
        QStringLiteral("// 6. Break:\tbreak"),
        QStringLiteral("// 7. Loop:\t\trepeat_xxx(count):"),
        QStringLiteral("//\t\t\t\t\t(\\t)..."),
        QStringLiteral("// 8. Judge:\tif_xxx(logic):"),
        QStringLiteral("//        \t\t\t(\\t)..."),
        QStringLiteral("//    \t\t\telse:"),
        QStringLiteral("//        \t\t\t(\\t)..."),
        QStringLiteral("// 9. Comment:\t// ...(comment)"),
    };
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Static objects in other source files may be constructed before this one, so their initialisers
// must not read it.
const QString interpreter_help_text = help_text();
