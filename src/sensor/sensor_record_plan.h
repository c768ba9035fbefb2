#ifndef QV_SENSOR_SENSOR_RECORD_PLAN_H
#define QV_SENSOR_SENSOR_RECORD_PLAN_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CQvChipRegField;
class CQvChipRegister;

// Newest values of the registers (or fields) behind each chart, by group
// index, and of the status fields under one extra key.
using QvSensorSnapshot = QMap<quint16, QList<quint32>>;
// The cells of a snapshot that hold no value (a register or field whose
// history is empty), by key: positions in that key's values, which hold 0
// there so that every later value keeps its column.
using QvSensorEmptyCells = QMap<quint16, QSet<int>>;

// The columns of the sensor launcher's record files. One plan gives both the
// header and every line, so a value always lands under its own name:
//
//     Time, <group 0 columns>, <group 1 columns>, ..., <status columns>
//
// A group's columns are its registers in order, where a register that
// stands for fields (a split register) gives one column per field of the
// group's field map instead, in the register's field order: the order in
// which the snapshot takes the values. The status columns are the status
// fields in name order. A group (or the status) without a snapshot, or
// with fewer values than columns, fills its columns with empty cells, and
// so does a column whose history held no value.
//
// The plan is built in the GUI thread and read by the record task, which
// only reads it; it changes only while no task runs.
class CQvSensorRecordPlan
{
public:
    // Where a column takes its value from.
    struct SColumn
    {
        QString name;
        const QList<quint32> *history = nullptr;
    };

    // How group values are written (see format_record_value).
    struct SFormat
    {
        int value_bits = 0;  // width a raw value is read as signed in
        int data_bits = 32;  // with save_bit_shown: shift by data_bits - save_bit
        int save_bit = 32;
        bool save_bit_shown = false;
    };

    // The extra key of the status values: the launcher's signed 8-bit key
    // widened with its sign (-1 gives 65535).
    static quint16 widen_key(qint8 key) { return quint16(qint16(key)); }

    // A group's columns in snapshot order. A null register ends the list
    // (the group then records nothing).
    static QList<SColumn> group_columns(const QList<CQvChipRegister *> &registers,
                                        const QSet<const CQvChipRegister *> &split,
                                        const QMap<QString, CQvChipRegField *> &fields);
    // The status columns, in name order; a null field ends the list.
    static QList<SColumn> status_columns(const QMap<QString, CQvChipRegField *> &fields);

    // One value per column: the newest entry of its history, or 0 for a
    // column whose history is empty, whose position then goes to *empty.
    // No value at all (an empty list) when every history is empty.
    static QList<quint32> take_values(const QList<SColumn> &columns, QSet<int> *empty = nullptr);

    // A raw value as a whole decimal number: read as a signed number of
    // format.value_bits bits and, with the save-bit control shown, shifted
    // right arithmetically by data_bits - save_bit (taken within 0..63).
    static QString format_record_value(quint32 raw, const SFormat &format);

    void clear();
    // Groups in index order.
    void add_group(quint16 key, const QStringList &names);
    void set_status(quint16 key, const QStringList &names);

    int column_count() const;
    quint16 status_key() const { return m_status_key; }

    // "Time" and every column name, ended by "\n".
    QByteArray header() const;
    // The time text and one cell per column, ended by "\n". Status values
    // are written plainly, and only when status_shown. The empty cells of
    // the snapshot stay empty.
    QByteArray line(const QvSensorSnapshot &snapshot, const QString &time, const SFormat &format, bool status_shown,
                    const QvSensorEmptyCells &empty = QvSensorEmptyCells()) const;

private:
    struct SGroup
    {
        quint16 key = 0;
        QStringList names;
    };

    QList<SGroup> m_groups;
    quint16 m_status_key = 0xFFFF;
    QStringList m_status_names;
};

#endif
