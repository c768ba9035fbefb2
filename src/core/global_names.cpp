/*
 * Builds the table that maps each script-line pattern to its statement number; QMap sorts by
 * pattern text, so the order written here has no effect on iteration.
 */
#include "core/global_names.h"

QMap<QString, int> build_grammar_patterns()
{
    // Bare alternatives, so each use must sit inside a group, as (%0) and (%1) do; otherwise the
    // bars would split the whole pattern.
    const QString number = QStringLiteral("[0-9]+|0x[a-fA-F0-9]+|0b[0-1]+");
    const QString read = QStringLiteral("^read_regs_(%0)_(%1)_([0-9a-fA-FxXbB,]*)$")
                             .replace(QStringLiteral("%0"), number)
                             .replace(QStringLiteral("%1"), number);
    const QString write = QStringLiteral("^write_regs_(%0)_(%1)_([0-9a-fA-FxXbB,]*)$")
                              .replace(QStringLiteral("%0"), number)
                              .replace(QStringLiteral("%1"), number);
    const QString if_pattern = QStringLiteral("^if_([%0]+):$").replace(QStringLiteral("%0"), QStringLiteral("\\w,"));
    return {
        {QStringLiteral("^delay_([0-9]+)$"), 0},
        {QStringLiteral("^print_(.*)$"), 1},
        {read, 2},
        {write, 3},
        {QStringLiteral("return"), 4},
        {QStringLiteral("break"), 5},
        {QStringLiteral("^repeat_([0-9]+):$"), 6},
        {if_pattern, 7},
        {QStringLiteral("else:"), 8},
        {QStringLiteral("^\t(.*)$"), 9},
    };
}
