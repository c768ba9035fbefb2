#ifndef QV_SCRIPTS_REGISTER_LINES_H
#define QV_SCRIPTS_REGISTER_LINES_H

#include <QList>
#include <QStringList>
#include <QtGlobal>

// The log lines of the read and write statements. Register i of a statement
// has the address start + i * step, computed in 32 bits; addresses are shown
// with addr_bytes * 8 bits and values with data_bytes * 8 bits, "0x" and
// upper-case hexadecimal digits.

// The part of a value that a request carries in bytes bytes: its low
// 8 * bytes bits (4 bytes and more carry all 32). The chip gets this part
// only, so this is what the lines show.
quint32 qv_width_value(quint32 value, int bytes);

// One line per value: "Read: %0=%1", a blank, then "(Equal)" or "(Not equal
// to %0)" when there is exactly one compare value per register read, else
// nothing. all_equal, when given, becomes false when a compared value
// differs.
QStringList qv_script_read_lines(quint32 start, quint32 step, quint8 addr_bytes, quint8 data_bytes,
                                 const QList<quint32> &values, const QList<quint32> &compares, bool *all_equal);

// One line "Write: %0=%1" per value written.
QStringList qv_script_write_lines(quint32 start, quint32 step, quint8 addr_bytes, quint8 data_bytes,
                                  const QList<quint32> &values);

#endif
