// Feeds arbitrary text to the expression evaluator: it must end on every
// input without a crash, a sanitizer report or a hang.
#include "core/formula.h"

#include <QString>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The evaluator reports errors on standard output; nobody reads them
    // here, and writing them would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    calc_expression(text);
    calc_formula_value(text, -1234.5, 3);
    calc_formula_value(text, 4294967295.0, 0);
    return 0;
}
