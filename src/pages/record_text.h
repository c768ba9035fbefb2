#ifndef QV_PAGES_RECORD_TEXT_H
#define QV_PAGES_RECORD_TEXT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// Names and texts of the CSV record files that the graph pages write: one
// folder per recording, named after the moment recording was switched on,
// holding comma-separated UTF-8 files with a header line. Pure functions,
// any thread.

// The folder of one recording, "<root>\<word><part><stamp>", as a local
// path ("./Record/custom_graph_data_record_20240102_030405").
QString record_folder_path(const QString &root, const QString &word, const QString &part, const QString &stamp);

// A file of that folder, "<folder>\<word><part><stamp><suffix>", as a
// local path.
QString record_file_path(const QString &folder, const QString &word, const QString &part, const QString &stamp,
                         const QString &suffix);

// One recorded value as a whole decimal number: the raw value read as a
// signed number of data_bits bits, shifted right arithmetically by
// (data_bits - save_bit) when save_bit_shown (a save bit at or above the
// width shifts nothing).
QString record_value_text(quint32 raw, int data_bits, int save_bit, bool save_bit_shown);

// "Time" and one column per address ("0x" and two upper-case hexadecimal
// digits per address byte), ended by "\n".
QByteArray address_record_header(const QList<quint32> &addresses, int addr_bits);

// The time text and one cell per value (an empty cell where a value is
// missing), ended by "\n".
QByteArray address_record_line(const QString &time, const QList<std::optional<quint32>> &values, int data_bits,
                               int save_bit, bool save_bit_shown);

#endif
