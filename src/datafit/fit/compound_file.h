#ifndef QV_DATAFIT_FIT_COMPOUND_FILE_H
#define QV_DATAFIT_FIT_COMPOUND_FILE_H

#include <QByteArray>
#include <QString>
#include <QVector>

class QFutureInterfaceBase;

// A compound file (the container of .xls workbooks: a small file system of
// fixed-size sectors chained through an allocation table, with a directory
// of named streams) read from its bytes. Every sector number, chain, size
// and index is checked against the bytes, chains are followed at most once
// per sector, and nothing is allocated beyond the size of the file, so a
// damaged or hostile file only makes open or read_stream return false.
// Pure code: no state shared between objects, safe on any thread.
class CQvCompoundFile
{
public:
    // Reads the header, the allocation tables and the directory. False with
    // a reason when the bytes are no readable compound file. Its reads look
    // at `stop` (see qv_import_stopped) as they go through the sectors, and
    // fail once the read is given up.
    bool open(const QByteArray &bytes, QString *error_text, const QFutureInterfaceBase *stop = nullptr);

    // The stream of that name among the root storage's direct children
    // (the name compared without regard to case). False with a reason when
    // there is none or its sectors cannot be read.
    bool read_stream(const QString &name, QByteArray *stream, QString *error_text) const;

private:
    struct SEntry
    {
        QString name;
        quint8 type = 0;  // 1 storage, 2 stream, 5 root
        quint32 left = 0;
        quint32 right = 0;
        quint32 child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    bool read_chain(const QVector<quint32> &table, const QByteArray &space, int unit, quint32 start, quint64 size,
                    QByteArray *out) const;
    bool read_sectors(quint32 start, quint64 size, QByteArray *out) const;
    bool read_fat(QString *error_text);
    bool read_directory(quint32 first, QString *error_text);
    bool read_mini_stream(quint32 first_mini_fat, QString *error_text);

    QByteArray m_bytes;
    QByteArray m_sectors;  // the bytes after the header, sector 0 first
    int m_sector_size = 512;
    quint32 m_sector_count = 0;
    quint32 m_mini_cutoff = 4096;
    QVector<quint32> m_fat;
    QVector<quint32> m_mini_fat;
    QByteArray m_mini_stream;
    QVector<SEntry> m_entries;
    const QFutureInterfaceBase *m_stop = nullptr;
};

#endif
