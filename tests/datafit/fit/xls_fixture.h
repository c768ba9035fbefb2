#ifndef QV_TESTS_DATAFIT_XLS_FIXTURE_H
#define QV_TESTS_DATAFIT_XLS_FIXTURE_H

// Writes .xls workbooks for the import tests: BIFF records put together into
// a workbook stream (globals with one worksheet, then the worksheet), held
// in a compound file (version 3, 512-byte sectors; a stream shorter than
// 4096 bytes goes into the mini stream, as spreadsheet writers do).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstring>

struct SXlsFixture
{
    static QByteArray u16(quint16 v)
    {
        QByteArray b(2, '\0');
        qToLittleEndian<quint16>(v, b.data());
        return b;
    }
    static QByteArray u32(quint32 v)
    {
        QByteArray b(4, '\0');
        qToLittleEndian<quint32>(v, b.data());
        return b;
    }
    static QByteArray f64(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        QByteArray b(8, '\0');
        qToLittleEndian<quint64>(bits, b.data());
        return b;
    }
    static QByteArray record(quint16 type, const QByteArray &data)
    {
        return u16(type) + u16(quint16(data.size())) + data;
    }

    // A BIFF8 text: count, flags, then one byte (Latin-1) or two per character.
    static QByteArray text(const QString &s, bool two_bytes = true)
    {
        QByteArray b = u16(quint16(s.size())) + QByteArray(1, two_bytes ? '\1' : '\0');
        for (const QChar c : s)
            b += two_bytes ? u16(c.unicode()) : QByteArray(1, char(c.unicode()));
        return b;
    }

    // Cell records.
    static QByteArray cell(quint16 row, quint16 column) { return u16(row) + u16(column) + u16(15); }
    static QByteArray number(quint16 r, quint16 c, double v) { return record(0x0203, cell(r, c) + f64(v)); }
    static QByteArray rk(quint16 r, quint16 c, quint32 v) { return record(0x027E, cell(r, c) + u32(v)); }
    static QByteArray mulrk(quint16 r, quint16 c, const QList<quint32> &values)
    {
        QByteArray data = u16(r) + u16(c);
        for (quint32 v : values)
            data += u16(15) + u32(v);
        return record(0x00BD, data + u16(quint16(c + values.size() - 1)));
    }
    static QByteArray labelsst(quint16 r, quint16 c, quint32 index) { return record(0x00FD, cell(r, c) + u32(index)); }
    static QByteArray label(quint16 r, quint16 c, const QString &s) { return record(0x0204, cell(r, c) + text(s)); }
    // A formula with a cached number; with `kind` >= 0 a cached text (0,
    // in a STRING record after it), boolean (1), error (2) or empty text (3).
    static QByteArray formula(quint16 r, quint16 c, double v, int kind = -1, quint8 value = 0)
    {
        QByteArray result = f64(v);
        if (kind >= 0)
            result = QByteArray(1, char(kind)) + '\0' + QByteArray(1, char(value)) + QByteArray(3, '\0') + u16(0xFFFF);
        // Flags, cache, then a formula of one token (the number 1).
        return record(0x0006, cell(r, c) + result + u16(0) + u32(0) + u16(3) + QByteArray("\x1e\x01\x00", 3));
    }
    static QByteArray string(const QString &s) { return record(0x0207, text(s)); }
    static QByteArray boolerr(quint16 r, quint16 c, quint8 value, bool error)
    {
        return record(0x0205, cell(r, c) + QByteArray(1, char(value)) + QByteArray(1, error ? '\1' : '\0'));
    }
    static QByteArray dimensions(quint32 first_row, quint32 end_row, quint16 first_column, quint16 end_column)
    {
        return record(0x0200, u32(first_row) + u32(end_row) + u16(first_column) + u16(end_column) + u16(0));
    }
    static QByteArray bof(quint16 kind, bool biff5 = false)
    {
        if (biff5)
            return record(0x0809, u16(0x0500) + u16(kind) + u16(0x0DBB) + u16(0x07CC));
        return record(0x0809, u16(0x0600) + u16(kind) + u16(0x0DBB) + u16(0x07CC) + u32(0) + u32(6));
    }
    static QByteArray eof() { return record(0x000A, QByteArray()); }

    // A shared string table, cut into CONTINUE records after every `split`
    // bytes of its data when split > 0 (a text's characters that go on in a
    // CONTINUE record get a new flags byte there).
    static QByteArray sst(const QStringList &strings, int split = 0)
    {
        QList<QByteArray> pieces;
        QByteArray current = u32(quint32(strings.size())) + u32(quint32(strings.size()));
        for (const QString &s : strings) {
            QByteArray head = u16(quint16(s.size())) + QByteArray(1, '\1');
            current += head;
            for (const QChar ch : s) {
                if (split > 0 && current.size() + 2 > split) {
                    pieces.append(current);
                    current = QByteArray(1, '\1');
                }
                current += u16(ch.unicode());
            }
        }
        pieces.append(current);
        QByteArray out = record(0x00FC, pieces.first());
        for (int i = 1; i < pieces.size(); ++i)
            out += record(0x003C, pieces.at(i));
        return out;
    }

    // The workbook stream: globals (BOF, `globals`, the sheet entry, `shared`
    // and EOF), then the worksheet (BOF, `cells`, EOF).
    static QByteArray workbook(const QByteArray &cells, const QByteArray &shared = QByteArray(),
                               const QByteArray &globals = QByteArray(), bool biff5 = false)
    {
        auto with_offset = [&](quint32 offset) {
            const QByteArray name = biff5 ? QByteArray("\x04"
                                                       "Data")
                                          : QByteArray("\x04\x00"
                                                       "Data",
                                                       6);
            return bof(0x0005, biff5) + globals + record(0x0085, u32(offset) + QByteArray(2, '\0') + name) + shared
                   + eof();
        };
        const QByteArray head = with_offset(0);
        return with_offset(quint32(head.size())) + bof(0x0010, biff5) + cells + eof();
    }

    // A compound file holding one stream.
    static QByteArray compound_file(const QByteArray &stream, const QString &name = QStringLiteral("Workbook"))
    {
        constexpr int sector = 512;
        const quint32 end = 0xFFFFFFFE, free = 0xFFFFFFFF, fat_mark = 0xFFFFFFFD;
        const bool mini = stream.size() < 4096;
        auto padded = [](QByteArray b) {
            b.append(QByteArray((sector - b.size() % sector) % sector, '\0'));
            return b;
        };
        // Sector 0 the allocation table, 1 the directory, then (mini) the
        // mini table and the mini stream, or the stream itself.
        QList<quint32> fat{fat_mark, end};
        QByteArray data;
        QByteArray mini_table;
        quint32 root_start = end, root_size = 0, mini_table_start = end, mini_table_count = 0, stream_start = 0;
        auto chain = [&](int first, int count) {
            for (int i = 0; i < count; ++i)
                fat.append(i + 1 < count ? quint32(first + i + 1) : end);
        };
        if (mini) {
            const int units = (stream.size() + 63) / 64;
            for (int i = 0; i < units; ++i)
                mini_table += u32(i + 1 < units ? quint32(i + 1) : end);
            mini_table = padded(mini_table);
            mini_table_start = 2;
            mini_table_count = quint32(mini_table.size() / sector);
            chain(2, int(mini_table_count));
            QByteArray mini_stream = stream;
            mini_stream.append(QByteArray((64 - stream.size() % 64) % 64, '\0'));
            root_start = quint32(2 + mini_table_count);
            root_size = quint32(mini_stream.size());
            mini_stream = padded(mini_stream);
            chain(int(root_start), mini_stream.size() / sector);
            data = mini_table + mini_stream;
        } else {
            stream_start = 2;
            const QByteArray body = padded(stream);
            chain(2, body.size() / sector);
            data = body;
        }
        while (fat.size() < 128)
            fat.append(free);
        QByteArray fat_bytes;
        for (quint32 v : fat)
            fat_bytes += u32(v);

        QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        header += QByteArray(16, '\0') + u16(0x003E) + u16(3) + u16(0xFFFE) + u16(9) + u16(6) + QByteArray(6, '\0');
        header += u32(0) + u32(1) + u32(1) + u32(0) + u32(4096) + u32(mini_table_start) + u32(mini_table_count)
                  + u32(end) + u32(0) + u32(0);
        for (int i = 1; i < 109; ++i)
            header += u32(free);

        auto entry = [&](const QString &entry_name, quint8 type, quint32 child, quint32 start, quint32 size) {
            QByteArray e;
            for (const QChar ch : entry_name)
                e += u16(ch.unicode());
            e += u16(0);
            const quint16 name_bytes = quint16(e.size());
            e.append(QByteArray(64 - e.size(), '\0'));
            e += u16(name_bytes) + QByteArray(1, char(type)) + QByteArray(1, '\1') + u32(free) + u32(free) + u32(child);
            e += QByteArray(36, '\0') + u32(start) + u32(size) + u32(0);
            return e;
        };
        QByteArray directory = entry(QStringLiteral("Root Entry"), 5, 1, root_start, root_size)
                               + entry(name, 2, free, mini ? 0 : stream_start, quint32(stream.size()));
        directory = padded(directory);
        return header + fat_bytes + directory + data;
    }

    // The whole file: a workbook of these cells in a compound file.
    static QByteArray file(const QByteArray &cells, const QByteArray &shared = QByteArray(),
                           const QByteArray &globals = QByteArray())
    {
        return compound_file(workbook(cells, shared, globals));
    }
};

#endif
