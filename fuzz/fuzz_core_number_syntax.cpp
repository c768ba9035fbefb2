// Feeds arbitrary text to the reader of numbers in texts, in the syntaxes
// the parsers use. What must hold: an accepted text is made of ASCII
// characters only (white space aside where the syntax allows blanks) and
// its value lies in the syntax's range; decimal text reads as the
// toolkit's own conversion reads it; and every value, written in each form
// the program writes numbers in, reads back as itself.
#include "core/convert.h"
#include "core/number_syntax.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An unsigned decimal number of 32 bits, nothing around it.
constexpr SQvNumberSyntax k_decimal{SQvNumberSyntax::Decimal, 0xFFFFFFFFu, 0};

const SQvNumberSyntax k_syntaxes[] = {
    g_script_number_syntax,
    g_value_text_syntax,
    k_decimal,
    {SQvNumberSyntax::Decimal | SQvNumberSyntax::HexPrefix | SQvNumberSyntax::HexUpperPrefix
         | SQvNumberSyntax::BinPrefix | SQvNumberSyntax::BinUpperPrefix | SQvNumberSyntax::BinLetter
         | SQvNumberSyntax::Negative,
     0xFFFFFFFFu, 0x80000000u},
    {SQvNumberSyntax::BareHex, 0x10FFFFu, 0},
    {SQvNumberSyntax::Decimal | SQvNumberSyntax::Blanks, ~quint64(0), 0},
};

// Whether an accepted text holds only what its syntax may hold.
bool plain(const QString &text, const SQvNumberSyntax &syntax)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        if (!(syntax.forms & SQvNumberSyntax::Blanks) || !c.isSpace())
            return false;
    }
    return true;
}

void read_back(quint32 value)
{
    QStringList texts{QString::number(value), value_to_bin_text(32, value, true)};
    for (int bits : {0, 8, 16, 24, 32})
        texts << value_to_hex_text(bits, value, true);
    for (const SQvNumberSyntax &syntax : {g_script_number_syntax, g_value_text_syntax, k_syntaxes[3]}) {
        for (const QString &text : texts) {
            quint32 read = ~value;
            check(syntax.read(text, &read) && read == value);
        }
    }
    quint32 read = ~value;
    check(k_decimal.read(QString::number(value), &read) && read == value);
    check(text_to_value(texts.at(0)) == value && text_to_value(texts.at(1)) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    for (const SQvNumberSyntax &syntax : k_syntaxes) {
        quint64 value = 0;
        if (!syntax.read(text, &value))
            continue;
        check(plain(text, syntax));
        const bool negative = (syntax.forms & SQvNumberSyntax::Negative) && text.startsWith(QLatin1Char('-'));
        check(negative ? quint64(0) - value <= syntax.lowest_magnitude : value <= syntax.largest);
    }

    // Decimal text with the toolkit's blanks and plus reads as it reads.
    bool qt_ok = false;
    const qulonglong qt_value = text.toULongLong(&qt_ok, 10);
    quint64 value = 0;
    const bool ok = k_syntaxes[5].read(text, &value);
    check(ok == qt_ok && (!ok || value == qt_value));

    quint32 number = 0;
    for (size_t i = 0; i < size && i < sizeof number; ++i)
        number = (number << 8) | data[i];
    read_back(number);
    return 0;
}
