#ifndef QV_BINFILES_FORMATS_MONITOR_BIN_FILE_H
#define QV_BINFILES_FORMATS_MONITOR_BIN_FILE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// One row of the Temp or Vol table: 12 bytes, in memory and in the file.
struct SQvMonitorTableEntry
{
    quint16 mini = 0;
    quint16 max = 0;
    quint16 ipeak = 0;
    quint16 volume = 0;
    quint32 vmax_pct = 0;
};
static_assert(sizeof(SQvMonitorTableEntry) == 12, "a table entry is 12 bytes");

// The monitor page's settings as exchanged with the monitor data file.
struct SQvMonitorParam
{
    QString chip_name;     // written on save, compared on load
    QString data_version;  // packed on save, not read back
    quint32 monitor_time = 0;
    quint32 monitor_count = 0;
    quint32 temp_alpha = 0;
    quint32 vol_alpha = 0;
    quint32 monitor_flag = 0;
    quint32 monitor_mode = 0;
    quint32 ipeak_flag = 0;
    quint32 volume_flag = 0;
    quint32 vmax_flag = 0;
    quint32 temp_flag = 0;
    quint32 vol_flag = 0;
    quint32 temp_table_num = 0;
    quint32 vol_table_num = 0;
    QList<SQvMonitorTableEntry> temp_table;
    QList<SQvMonitorTableEntry> vol_table;
};

// The largest monitor data file that is read: tables of millions of
// entries, far more than any page lays out.
constexpr qint64 g_monitor_max_file_bytes = qint64(64) << 20;

// Format version of the monitor data file.
extern const QString g_monitor_file_version;
// Flag name -> bit number in the header's flags word.
extern const QMap<QString, int> g_monitor_flag_bits;

// Reader and writer of the monitor data file: an 84-byte little-endian
// header (check sum, format version, chip name, data version, scalar
// settings, flags word, and count, entry size and offset of each table)
// followed by the Temp and Vol tables of 12-byte entries. Shows and logs
// nothing; message holds the text of the last failure.
class CQvMonitorBinFile
{
public:
    CQvMonitorBinFile();
    ~CQvMonitorBinFile();

    QString message;

    // Writes the file through a save file: a refused or failed save leaves
    // an existing file as it was.
    bool save_file(const QString &file_name, const SQvMonitorParam &param);
    // param.chip_name is input; on true every field but chip_name and
    // data_version comes from the file, on false param is untouched. Only a
    // regular file of at most g_monitor_max_file_bytes, read whole, is
    // taken.
    bool load_file(const QString &file_name, SQvMonitorParam &param);

    // The file's bytes for param.
    bool pack_file(const SQvMonitorParam &param, QByteArray &bytes);
    // Checks and decodes the bytes of a file; file_name only names it in
    // messages.
    bool parse_file(const QByteArray &bytes, const QString &file_name, SQvMonitorParam &param);

    // The first setting in which b differs from a, as "monitor_mode 2: it
    // would read back as 1" or "Temp entry 3 ipeak ..."; empty when none
    // does. Chip name and data version are not compared, and the tables only
    // up to a's counts (an entry that either record lacks differs).
    static QString first_difference(const SQvMonitorParam &a, const SQvMonitorParam &b);

    // Sum of each dotted part shifted left by 8 * (part_count - 1 - i),
    // unmasked; 0 for more parts than part_count. One leading "v" or "V"
    // is dropped.
    static quint32 text_to_version(const QString &text, int part_count);
    // "a.b.c.d" of the bytes from the highest down, "a.b.c" when d is 0.
    static QString version_to_text(quint32 version);
};

#endif
