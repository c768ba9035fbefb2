#ifndef QV_CORE_PAIR_TEXT_BUILDER_H
#define QV_CORE_PAIR_TEXT_BUILDER_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Writing side of the register pair text files read by parse_pair_lines: one
// line "0x<address>,0x<value>\n" per register, each number with two
// upper-case hexadecimal digits per byte of its width.

// One register to write: bus address and value with their widths in bits
// (rounded up to whole bytes).
struct SQvPairTextEntry
{
    quint32 addr = 0;
    quint32 value = 0;
    int addr_bits = 8;
    int data_bits = 8;
};

// How the lines are framed.
//  - tag_mode: every line (registers and extras) becomes
//    tag_prefix + line + tag_suffix; the suffix follows the line end.
//  - block_mode (ignored in tag mode): header first, then each register line
//    as a tab, the pair and ",\n", then "}\n"; extras are never indented.
struct SQvPairTextFormat
{
    bool tag_mode = false;
    QString tag_prefix;
    QString tag_suffix;
    bool block_mode = false;
    QString header;
};

// The whole file as UTF-8 bytes: the registers in order, then the extras.
QByteArray build_pair_text(const QList<SQvPairTextEntry> &regs, const QList<SQvPairTextEntry> &extras,
                           const SQvPairTextFormat &format);

#endif
