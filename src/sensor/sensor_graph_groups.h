#ifndef QV_SENSOR_SENSOR_GRAPH_GROUPS_H
#define QV_SENSOR_SENSOR_GRAPH_GROUPS_H

#include "pages/graph_types.h"
#include "sensor/sensor_graph_config.h"
#include "sensor/sensor_record_plan.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class CQvChipRegField;
class CQvChipRegister;

// The register groups behind the sensor launcher's charts and status lamps,
// built from the graph configuration: which registers and fields each chart
// reads, which registers stand for fields (the groups' tails), the status
// fields of the lamps, and the chart and lamp records for the data graph
// page. Also the register choice of a reading and the switching of the
// register model's display flags while the graph refreshes.
//
// The registers and fields belong to the register layout; the lookups
// given to build find them. GUI thread.
class CQvSensorGraphGroups
{
public:
    // Registers of bus addresses (an address without register gives none),
    // and fields by name (an entry per name found).
    using RegLookup = std::function<QList<CQvChipRegister *>(const QList<quint32> &)>;
    using FieldLookup = std::function<QMap<QString, CQvChipRegField *>(const QStringList &)>;

    struct SInputs
    {
        quint8 channel_count = 0;
        bool debug = false;
        quint8 level = 0;        // user level
        quint32 level_mask = 0;  // 1 << level, or 0 for an unknown user mode
        bool range_reading_off = false;
    };

    // Link kinds of the register choice.
    static constexpr int k_link_iic = 0;
    static constexpr int k_link_adb = 2;

    void clear();

    // Builds every list and map from the configuration and writes the chart
    // and lamp records for the page.
    void build(const SQvSensorGraphConfig &config, const SInputs &inputs, const RegLookup &regs_of,
               const FieldLookup &fields_of, QList<SQvGraphChartInfo> *charts,
               QList<SQvGraphStatusInfo> *status_records);

    // A status item is seen at the user level.
    static bool item_allowed(const SQvSensorStatusItem &item, const SInputs &inputs);

    // The registers one reading reads, by link kind: over IIC (and over adb
    // with range reading off) the status registers when the lamps are shown,
    // the registers of each shown chart's group and, for all groups, of
    // every group; over adb with range reading on the range registers;
    // nothing over other links.
    QList<CQvChipRegister *> registers_to_read(int link_kind, bool range_reading_off, bool status_shown,
                                               const QList<quint16> &shown_charts, bool all_groups) const;

    // Display flags while the graph refreshes: the first status_count
    // registers to read refresh their pages without history, the others
    // keep histories only (a register in both places does both); split
    // registers both; status and tail fields keep histories without
    // following on the page.
    void switch_refresh_flags(const QList<CQvChipRegister *> &to_read, int status_count);
    // The registers of a list, each once, in the order of their first
    // place (what one reading reads).
    static QList<CQvChipRegister *> unique_registers(const QList<CQvChipRegister *> &regs);
    // Everything back to following the reads on the register pages, with
    // no history kept.
    void restore_flags(const QList<CQvChipRegister *> &to_read);
    // Empties the histories of every group register and every tail field.
    void clear_histories();

    // The record columns: every built group by index, then the status
    // fields under status_key.
    void build_record_plan(CQvSensorRecordPlan *plan, quint16 status_key) const;
    // The values of group index (its registers in snapshot order); empty for
    // an index without group. The cells without a value go to *empty
    // (CQvSensorRecordPlan::take_values).
    QList<quint32> take_group_values(int index, QSet<int> *empty = nullptr) const;
    QList<quint32> take_status_values(QSet<int> *empty = nullptr) const;
    // Data width in bits of the first register of the first group, 0
    // without one.
    int record_value_bits() const;

    // Per built group: registers, field map, address list and field names.
    QList<QList<CQvChipRegister *>> group_regs;
    QList<QMap<QString, CQvChipRegField *>> group_fields;
    QList<QList<quint32>> group_addresses;
    QList<QStringList> group_field_names;
    // Every group register, in group order.
    QList<CQvChipRegister *> all_regs;
    QList<quint32> split_addresses;
    QList<CQvChipRegister *> split_regs;
    QStringList tail_names;
    QMap<QString, CQvChipRegField *> tail_fields;
    QStringList status_names;
    QMap<QString, CQvChipRegField *> status_fields;
    QList<CQvChipRegister *> status_regs;
    QList<CQvChipRegister *> range_regs;
    // Fields of the timed status items (one lamp timer each).
    QStringList timed_names;
    QMap<QString, CQvChipRegField *> timed_fields;

    // The split registers as a set.
    QSet<const CQvChipRegister *> split_set() const;

private:
    void build_chart_records(const SQvSensorGraphConfig &config, const SInputs &inputs,
                             QList<SQvGraphChartInfo> *charts) const;
    void build_status_records(const SQvSensorGraphConfig &config, const SInputs &inputs,
                              QList<SQvGraphStatusInfo> *records);
    QList<CQvSensorRecordPlan::SColumn> group_columns(int index) const;
};

#endif
