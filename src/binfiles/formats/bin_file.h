#ifndef QV_BINFILES_FORMATS_BIN_FILE_H
#define QV_BINFILES_FORMATS_BIN_FILE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Field name -> [byte width, encoding code] of one header version. The
// tens digit of the code is the kind (0 check sum, 1 unsigned integer,
// 2 version numbers, 3 text, 4 zero fill), the units digit the byte order
// (0 little, 1 big).
typedef QMap<QString, QList<int>> bin_header_dict;

// Data types of container items.
constexpr qint32 g_bin_type_regs = 0x00;
constexpr qint32 g_bin_type_reg_block = 0x10;
constexpr qint32 g_bin_type_data = 0x12;
constexpr qint32 g_bin_type_soc_app = 0x21;
constexpr qint32 g_bin_type_total = 0x2000;

// The largest container file that is read: far beyond any register map or
// application image, far below what the header's 32-bit lengths could
// name, and small enough that its values fit in memory several times.
constexpr qint64 g_bin_max_file_bytes = qint64(64) << 20;

// The header version this program writes, and the data types it accepts.
extern const QString g_bin_header_version;
extern const QList<int> g_bin_valid_types;

// A header as values, fields in layout order. Integer fields hold the
// stored unsigned 32-bit value as is; the check sum is never kept.
struct SQvBinHeader
{
    QString header_ver;
    qint32 data_type = 0;
    qint32 data_ver = 0;
    qint32 data_len = 0;
    QString ui_ver;
    QString ui_chip_model;
    qint32 addr_bytes = 0;
    qint32 data_bytes = 0;
    qint32 dev_addr = 0;
    QString reserved;
};

// One item as loaded; bin_name stays empty while the item is refused.
struct SQvBinItem
{
    QString bin_name;
    QStringList valid_chip_lst;
    qint32 reg_addr_bytes = 0;
    qint32 reg_bytes = 0;
    SQvBinHeader header;
    QByteArray data;  // body bytes after the header
    QString header_version;
    qint32 header_size = 0;
};

// An item being built for a save: header values, the body (the packed item
// once packed) and whether the save map asked for a total bin.
struct SQvBinPackRecord
{
    SQvBinHeader header;
    QByteArray data;
    bool total = false;
};

// The bin container: one item per file, a 60-byte "v1.0.0" header and a
// body laid out by the header's data type (register pairs or a SoC
// application image). Reads and writes files, validates loaded items, and
// tracks the data versions of what was loaded. Every operation leaves its
// outcome text in message; callers show it after a failure.
class CQvBinFile
{
public:
    CQvBinFile();
    ~CQvBinFile();

    QString message;

    // --- header ---
    // Dictionary of a header version; empty (with a message) when the
    // version is not supported.
    bin_header_dict header_dictionary(const QString &version);
    quint64 header_size(const bin_header_dict &dict);
    int field_width(const QString &name, const bin_header_dict &dict) const;
    // Wrapping 32-bit byte sum as width little-endian bytes.
    QByteArray check_sum_bytes(const QByteArray &bytes, int width);
    bool verify_check_sum(const QByteArray &item, const bin_header_dict &dict);
    // type "num": dotted numbers, one byte each ("big" puts the first last);
    // type "ascii": one byte per character, zero-padded. Empty on failure,
    // also for a number that is no decimal number from 0 to 255 (its byte
    // would read back as another number).
    QByteArray version_to_bytes(const QString &text, int width, const QString &endian, const QString &type);
    QString bytes_to_version(const QByteArray &bytes, int width, const QString &endian, const QString &type);
    QString read_header_version(const QByteArray &item);
    SQvBinHeader parse_header(const bin_header_dict &dict, const QByteArray &bytes);
    QByteArray pack_header(const bin_header_dict &dict, const SQvBinHeader &header);
    QByteArray pack_item(const SQvBinHeader &header, const QByteArray &body);
    bool validate_item(const SQvBinItem &item);

    // --- files ---
    // Reads "bin_name" and decodes it with load_bin_data.
    bool load_bin(QVariantMap &param);
    // Checks and decodes the bytes of one container file; param as for
    // load_bin (its "bin_name" names the file in messages).
    bool load_bin_data(const QByteArray &bytes, QVariantMap &param);
    // Builds the item with build_bin and writes it through a save file, so
    // a failed save leaves an existing file as it was.
    bool save_bin(const QString &file_name, const QString &ui_version, const QString &chip_name,
                  const QMap<int, QVariantMap> &items);
    // The bytes save_bin would write. The item of the highest data type of
    // items wins; a map holding the total type builds nothing, and neither
    // does a chip name the header cannot keep whole (more than 16
    // characters, or one that is no Latin-1 character other than zero).
    bool build_bin(const QString &ui_version, const QString &chip_name, const QMap<int, QVariantMap> &items,
                   QByteArray &item);
    // Current data versions by header version and data type, or an empty
    // map when what was loaded differs from them.
    QMap<QString, QMap<int, int>> compare_data_version();
    // The whole file; a file beyond g_bin_max_file_bytes is refused with a
    // message that says so, and bytes stay as they were on every failure.
    bool read_file(const QString &file_name, QByteArray &bytes);
    bool write_file(const QString &file_name, const QByteArray &bytes);

    int data_version() const;
    void set_data_version(int version);
    void set_any_data_version(bool any);
    bool check_type_list(const QList<int> &types);
    bool get_bin_param(const QString &key, const QVariantMap &param, QVariant &value);

private:
    bool read_item(const QByteArray &bytes, const QVariantMap &param, SQvBinItem &item);
    bool header_from_map(const QVariantMap &values, SQvBinHeader &header);
    bool make_pack_record(int data_type, const QVariantMap &values, SQvBinPackRecord &record);
    void record_loaded_version(const QString &header_version, int data_type, int data_version);
    bool validate_header_ver(const SQvBinItem &item);

    QMap<QString, bin_header_dict> m_dicts;
    QStringList m_field_names;
    QString m_header_version;
    bin_header_dict m_dict;
    bool m_any_data_version = false;
    int m_data_version = 1;
    QMap<QString, QMap<int, int>> m_loaded_versions;
};

#endif
