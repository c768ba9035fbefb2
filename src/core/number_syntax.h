#ifndef QV_CORE_NUMBER_SYNTAX_H
#define QV_CORE_NUMBER_SYNTAX_H

#include <QStringView>
#include <QtGlobal>

// The one reader of numbers in texts (scripts, configuration and layout
// files, typed fields). A number is the ASCII digits of its base, after
// a prefix where its syntax has one; any other character (a full-width or
// Arabic-Indic digit, a superscript, a letter beyond the base) makes the
// text no number, as does a value beyond the syntax's range. Pure, stateless
// and safe on any thread.
struct SQvNumberSyntax
{
    // The forms a syntax accepts. Prefixes are tried on the text as it
    // stands (after white space only with Blanks, see there).
    enum EForm : quint32 {
        Decimal = 0x001,         // 0-9
        BareHex = 0x002,         // 0-9, a-f, A-F without a prefix (not with Decimal)
        HexPrefix = 0x004,       // "0x" and hexadecimal digits of either case
        HexUpperPrefix = 0x008,  // "0X" as well
        BinPrefix = 0x010,       // "0b" and 0 or 1
        BinUpperPrefix = 0x020,  // "0B" as well
        BinLetter = 0x040,       // "b" or "B" and 0 or 1
        Negative = 0x080,        // "-" and decimal digits, at most lowest_magnitude
        // As the toolkit's number conversion reads a text: white space
        // (QChar::isSpace) before the digits (after the prefix, or at the
        // start of a text without one) and after them, and one "+" right
        // before the digits.
        Blanks = 0x100,
    };

    // What a text is to a syntax.
    enum EResult {
        Number,       // a number of the syntax
        NoNumber,     // of none of its forms
        BeyondRange,  // of one of its forms, but beyond largest (or lowest_magnitude)
    };

    quint32 forms = Decimal;
    quint64 largest = 0xFFFFFFFFu;  // the greatest value a number may have
    quint64 lowest_magnitude = 0;   // with Negative: the greatest n of "-n"

    // Reads the whole text; *value is set (as read() sets it) only for a
    // Number.
    EResult check(QStringView text, quint64 *value = nullptr) const;
    // Reads the whole text. True with *value set (a negative number as its
    // two's complement in 64 bits) when the text is a number of the syntax;
    // otherwise false with *value unchanged.
    bool read(QStringView text, quint64 *value) const;
    // The same for a 32-bit value (a negative number as its 32-bit two's
    // complement); a number beyond 32 bits is no number here.
    bool read(QStringView text, quint32 *value) const;
};

// The numbers of register scripts: decimal, "0x" and hexadecimal digits,
// "0b" and binary digits (lower-case prefixes), 32 bits.
constexpr SQvNumberSyntax g_script_number_syntax{
    SQvNumberSyntax::Decimal | SQvNumberSyntax::HexPrefix | SQvNumberSyntax::BinPrefix, 0xFFFFFFFFu, 0};

// The number forms of layout and configuration attributes (text_to_value):
// "0x"/"0X" hexadecimal, "0b"/"0B"/"b"/"B" binary, decimal, with white
// space around the digits and a "+" as the toolkit's conversion allows;
// 32 bits.
constexpr SQvNumberSyntax g_value_text_syntax{
    SQvNumberSyntax::Decimal | SQvNumberSyntax::HexPrefix | SQvNumberSyntax::HexUpperPrefix
        | SQvNumberSyntax::BinPrefix | SQvNumberSyntax::BinUpperPrefix | SQvNumberSyntax::BinLetter
        | SQvNumberSyntax::Blanks,
    0xFFFFFFFFu, 0};

#endif
