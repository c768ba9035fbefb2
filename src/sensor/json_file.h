#ifndef QV_SENSOR_JSON_FILE_H
#define QV_SENSOR_JSON_FILE_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CQvChipRegister;
class QIODevice;

// Writer of the JSON register files of the sensor tool: the registers' bus
// addresses and current values as register configuration blocks for the
// sensor software of a target platform. One save writes one or more files
// "xxx_<sensor>_0_sar_register_<letters>.json" into a folder made from the
// chosen path ("out/cfg.json" -> "out/cfg"), each with a platform block and
// one register block of at most r registers; the first file also names the
// enable data, the total register count and the chip.
//
// The files are written from fixed line templates (tab indentation, line
// feeds, no line end after the closing brace), so that their key order and
// layout stay as the target software expects; each file's text is read
// back as JSON and compared with what it stands for before anything is
// written (reads_back), and every file is written whole
// (qv_write_whole_file).
//
// The writer owns no register; the caller sets the list after
// construction and keeps the registers alive until save_file returns.
class CQvJsonFile
{
public:
    CQvJsonFile(const QString &hw_platform, const QString &soc_id, const QString &chip_name, const QString &sensor_name,
                const QString &version, quint16 addr_bits, quint16 data_bits, const QString &type,
                const QString &enable_data);

    // What save_file writes, in order (null entries are passed over).
    void set_registers(const QList<CQvChipRegister *> &registers);
    QList<CQvChipRegister *> get_registers() const { return registers; }

    // Builds the register texts from the register list, then
    // json_file_write. regs_per_file must be at least 1.
    bool save_file(const QString &path, quint32 regs_per_file);

    // Writes every file of the register texts (address, value, address,
    // value, ...) for the target path. False, with the result text
    // "Save json file failed", when regs_per_file is 0, the path gives no
    // folder, a file text does not read back as what it stands for (a
    // setting text with a quote, backslash or control character in it, two
    // registers at one address), or a file cannot be written;
    // files committed before a failing one stay on disk. On success the
    // result text names the last file.
    bool json_file_write(const QString &path, const QStringList &texts, quint32 regs_per_file);

    // The same files as bytes, in file order, without touching the disk
    // (the names are file_name(k)). False for regs_per_file 0 or a file
    // that would not read back (reads_back).
    bool build_files(const QStringList &texts, quint32 regs_per_file, QList<QByteArray> &files) const;

    // The folder of a target path: split at "/", the last part cut before
    // its first ".", joined again; created with its parents when missing.
    // An empty path leaves the folder empty; false when the folder is
    // empty or can be neither found nor made.
    static bool file_name_to_directory(const QString &path, QString &folder);

    // The platform block; then the register block of file index of a save
    // of total register texts (both without the file's braces).
    void write_platform_info(QIODevice *device) const;
    void write_reg_info(QIODevice *device, const QStringList &file_texts, quint32 index, qint64 total) const;

    // Whether the bytes of file index, read as JSON, hold exactly what the
    // file stands for: the setting texts, the entries of the first file,
    // the check sum and each register's two entries, every key once.
    bool reads_back(const QByteArray &bytes, const QStringList &file_texts, quint32 index, qint64 total) const;

    // Sum of the value texts (every second text from the second), read as
    // hexadecimal after their "0x", with 32-bit wrap-around.
    quint32 get_check_sum(const QStringList &file_texts) const;

    // Address and value texts of the register list, in list order.
    QStringList register_texts() const;
    // "xxx_<sensor>_0_sar_register_<letters>.json".
    QString file_name(quint32 index) const;
    // The letters that tell file index of a save apart, in its name and in
    // its block's key ".register_<letters>": "a" to "z" for the first 26,
    // then "aa" to "zz", "aaa" ..., so that every file of a save has a name
    // of its own made of lower-case letters.
    static QString file_letters(quint32 index);
    // Number of files for p registers, r per file: ceil(p / r), one when
    // there is no register; 0 for r = 0.
    static quint32 file_count(qint64 registers, quint32 regs_per_file);

    QString get_result_text() const { return result_text; }

private:
    quint16 addr_bits;
    quint16 data_bits;
    QString hw_platform;
    QString soc_id;
    QString chip_name;
    QString sensor_name;
    QString version;
    QString type;
    QString result_text;
    QString enable_data;
    QList<CQvChipRegister *> registers;
    QStringList reg_texts;
};

#endif
