#ifndef QV_BINFILES_FORMATS_HEX_FILE_H
#define QV_BINFILES_FORMATS_HEX_FILE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <map>

// The largest HEX file that is read: its text holds an image of some
// 90 MiB, far beyond any flash of the chips.
constexpr qint64 g_hex_max_file_bytes = qint64(256) << 20;

// Reads a firmware image in the Intel HEX text format into blocks of
// contiguous bytes keyed by their start address. Record types 00 (data),
// 01 (end of file), 02 (extended segment address: base = segment x 16),
// 04 (extended linear address) and 05 (start linear address) are checked
// (length, check sum) and used; the latest 02 or 04 record sets the base of
// the data records after it; under an 02 base a record's offset runs on
// modulo 64 KiB within the segment. Other types (03 among them) are skipped
// unread. Gaps are never filled; a record that covers an address read
// before is refused.
class CQvHexFile
{
public:
    CQvHexFile();
    ~CQvHexFile();

    // Reads the whole file (text mode: "\n" or "\r\n" line ends). True when
    // every line was accepted; false with the blocks emptied (or, when the
    // file is missing, no regular file, cannot be opened, is larger than
    // g_hex_max_file_bytes or was not read whole, unchanged) and a message.
    bool load_file(const QString &file_name);
    // The same on the file's text; file_name only names it in messages.
    bool load_text(const QByteArray &text, const QString &file_name);

    // Text of the last failure; every failure replaces it.
    QString message() const;
    // The blocks: start address -> bytes in address order (0 to 255 each),
    // built from byte_blocks on each call.
    QMap<quint32, QList<int>> blocks() const;
    const QMap<quint32, QByteArray> &byte_blocks() const;

private:
    bool read_line(const char *line, int size);
    // Puts count data bytes at address: refused past the address space or
    // over an address read before; else they go on the current block when
    // they follow it, or start a block of their own.
    bool place_data(quint64 address, const unsigned char *data, int count);
    bool fail(const char *text);

    QString m_message;
    QMap<quint32, QByteArray> m_blocks;
    // Address ranges read so far, start -> end (exclusive), touching ranges
    // joined: what a later record must stay clear of.
    std::map<quint64, quint64> m_covered;

    // State of one read.
    QString m_file_name;
    qint64 m_line = 0;
    quint64 m_upper = 0;
    // The base came from an 02 record: offsets wrap within its segment.
    bool m_segment = false;
    quint64 m_next = 0;
    quint32 m_key = 0;
};

#endif
