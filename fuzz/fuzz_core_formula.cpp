// Feeds arbitrary text to the expression evaluator: it must end on every
// input without a crash, a sanitizer report or a hang. The first bytes,
// taken as a double, must come back from the text that a value takes in a
// formula, evaluated (a number printed and read again).
#include "core/formula.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

    double value = 0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        if (std::isfinite(value) && calc_expression(formula_number_text(value)) != value)
            std::abort();
    }
    return 0;
}
