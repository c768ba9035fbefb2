/*
 * Turns a graph configuration into lists of registers and fields and serves the readings, display
 * flags, histories and record columns from them. build() comes first: it resolves addresses and
 * names through the two lookups and fills the page's records, whose history pointers lead into the
 * registers and fields themselves. A reading takes its list from registers_to_read();
 * switch_refresh_flags() holds those registers with this object as the holder, and restore_flags()
 * lets go of them again. The lists are raw pointers into the register layout, so they must be
 * built anew when that layout is replaced.
 */
#include "sensor/sensor_graph_groups.h"

#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"

#include <QHash>
#include <QPair>

namespace {

// The last n entries of a list (all of them when it is shorter).
QList<quint32> last_of(const QList<quint32> &list, int n)
{
    return list.mid(qMax(0, list.size() - n));
}

}  // namespace

// Assigning a fresh object also resets members that are added later.
void CQvSensorGraphGroups::clear()
{
    *this = CQvSensorGraphGroups();
}

bool CQvSensorGraphGroups::item_allowed(const SQvSensorStatusItem &item, const SInputs &inputs)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such levels get no bit. For level 2
    // the bit is 4: with inputs.level_mask 4, an item mask of 6 passes and one of 3 does not.
    const quint32 bit = inputs.level < 32 ? (1u << inputs.level) : 0u;
    return (bit & item.level_mask) == inputs.level_mask;
}

void CQvSensorGraphGroups::build(const SQvSensorGraphConfig &config, const SInputs &inputs, const RegLookup &regs_of,
                                 const FieldLookup &fields_of, QList<SQvGraphChartInfo> *charts,
                                 QList<SQvGraphStatusInfo> *status_records)
{
    clear();
    // Addresses and tails of every group.
    for (const SQvSensorGraphGroup &group : config.groups) {
        // With ten addresses, two field names and three channels, a per-channel group keeps
        // addresses 0 to 2 and then its tail, 8 and 9. The tail is cut from the full list, because
        // the shortened one may no longer contain it.
        QList<quint32> addresses = group.per_channel ? group.addresses.mid(0, inputs.channel_count) : group.addresses;
        if (!group.field_names.isEmpty()) {
            const QList<quint32> tail = last_of(group.addresses, group.field_names.size());
            if (group.per_channel) {
                split_addresses = tail;
                addresses += tail;
            } else if (!tail.isEmpty() && !split_addresses.contains(tail.first())) {
                split_addresses += tail;
            }
            tail_names += group.field_names;
        }
        // These two lists get an entry for every configured group, while group_regs and
        // group_fields below skip the hidden ones. With group 0 hidden, group_regs.at(0) belongs
        // to configured group 1.
        group_addresses.append(addresses);
        group_field_names.append(group.field_names);
    }
    for (const SQvSensorStatusItem &item : config.status_items) {
        if (item_allowed(item, inputs))
            status_names += item.field_names;
    }
    for (int i = 0; i < config.groups.size(); ++i) {
        if (!inputs.debug && !config.groups.at(i).shown_to_users)
            continue;
        const QList<CQvChipRegister *> regs = regs_of(group_addresses.at(i));
        group_regs.append(regs);
        group_fields.append(fields_of(group_field_names.at(i)));
        all_regs += regs;
    }
    // Needs the complete status_names from the loop above, and must come before
    // build_status_records(), which looks its lamps up in status_fields.
    status_fields = fields_of(status_names);
    status_regs = regs_of(config.status_addresses);
    split_regs = regs_of(split_addresses);
    tail_fields = fields_of(tail_names);
    if (!inputs.range_reading_off && config.first_address <= config.last_address) {
        QList<quint32> range;
        // The 64-bit counter lets the loop end when last_address is the highest 32-bit value; a
        // quint32 would wrap to 0 and go on.
        for (quint64 a = config.first_address; a <= config.last_address; ++a)
            range.append(quint32(a));
        range_regs = regs_of(range);
    }
    // Resolving the curves needs all_regs and tail_fields, so both are filled by now. Chart
    // records are appended to the caller's list, while the status records further down replace it.
    if (charts != nullptr)
        build_chart_records(config, inputs, charts);
    // Built even when the caller wants no status records, because this step also collects
    // timed_names for the lookup after it.
    QList<SQvGraphStatusInfo> records;
    build_status_records(config, inputs, &records);
    timed_fields = fields_of(timed_names);
    if (status_records != nullptr)
        *status_records = records;
}

void CQvSensorGraphGroups::build_chart_records(const SQvSensorGraphConfig &config, const SInputs &inputs,
                                               QList<SQvGraphChartInfo> *charts) const
{
    for (int i = 0; i < config.charts.size(); ++i) {
        // value() gives a default group when there are fewer groups than charts; such a chart is
        // not shown to users and so appears in debug mode only.
        const SQvSensorGraphGroup group = config.groups.value(i);
        if (!inputs.debug && !group.shown_to_users)
            continue;
        SQvGraphChartInfo chart = config.charts.at(i);
        if (group.per_channel) {
            // The channels' curves, then the curves of the tail fields.
            const QList<SQvGraphCurveInfo> all = chart.curves;
            // Cut the same way as the addresses in build(), so that curves and registers match: of
            // ten curves, with three channels and two tail fields, curves 0 to 2, 8 and 9 remain.
            chart.curves = all.mid(0, inputs.channel_count);
            if (!group.field_names.isEmpty())
                chart.curves += all.mid(qMax(0, all.size() - group.field_names.size()));
        }
        // A curve finds its history by field name for kind 1 and by bus address for kind 0. For
        // another kind, or when nothing matches, the history is set to null. The record keeps a
        // pointer and not a copy, so later values show through it.
        for (SQvGraphCurveInfo &curve : chart.curves) {
            const QList<quint32> *history = nullptr;
            if (curve.source_kind == 1) {
                for (auto it = tail_fields.constBegin(); it != tail_fields.constEnd(); ++it) {
                    if (it.value() != nullptr && it.value()->get_name() == curve.source_name) {
                        history = it.value()->get_value_history();
                        break;
                    }
                }
            } else if (curve.source_kind == 0) {
                for (CQvChipRegister *reg : all_regs) {
                    if (reg != nullptr && reg->get_bus_addr() == quint32(curve.source_number)) {
                        history = reg->get_value_history();
                        break;
                    }
                }
            }
            curve.history = history;
        }
        charts->append(chart);
    }
}

void CQvSensorGraphGroups::build_status_records(const SQvSensorGraphConfig &config, const SInputs &inputs,
                                                QList<SQvGraphStatusInfo> *records)
{
    for (const SQvSensorStatusItem &item : config.status_items) {
        if (!item_allowed(item, inputs))
            continue;
        SQvGraphStatusInfo record;
        record.title = item.title;
        record.lamp_text = item.lamp_text;
        record.lamp_names = item.field_names;
        for (const QString &name : item.field_names) {
            // One history per lamp, so that lamps and histories keep their
            // positions also when a field is missing.
            CQvChipRegField *field = status_fields.value(name, nullptr);
            record.histories.append(field != nullptr ? field->get_value_history() : nullptr);
        }
        if (item.timed)
            timed_names += item.field_names;
        records->append(record);
    }
}

QList<CQvChipRegister *> CQvSensorGraphGroups::registers_to_read(int link_kind, bool range_reading_off,
                                                                 bool status_shown, const QList<quint16> &shown_charts,
                                                                 bool all_groups) const
{
    QList<CQvChipRegister *> regs;
    if (link_kind == k_link_iic || (link_kind == k_link_adb && range_reading_off)) {
        // The status registers must stay in front, as switch_refresh_flags() tells them from the
        // charted ones by position alone.
        if (status_shown)
            regs += status_regs;
        // The indexes count built groups, not configured ones; an index beyond them is skipped.
        for (quint16 index : shown_charts) {
            if (index < group_regs.size())
                regs += group_regs.at(index);
        }
        if (all_groups) {
            for (const QList<CQvChipRegister *> &group : group_regs)
                regs += group;
        }
    } else if (link_kind == k_link_adb) {
        regs = range_regs;
    }
    return regs;
}

// Takes the list as registers_to_read() gives it, with its duplicates. After unique_registers() a
// register that is both status and charted would keep only its first place and lose its need for a
// history. With status_count 2 and the list A, B, A, C, register A needs both, B only refreshing
// and C only storing.
void CQvSensorGraphGroups::switch_refresh_flags(const QList<CQvChipRegister *> &to_read, int status_count)
{
    for (const QMap<QString, CQvChipRegField *> *map : {&status_fields, &tail_fields}) {
        for (CQvChipRegField *field : *map) {
            if (field == nullptr)
                continue;
            field->set_storable(true);
            field->control_display = false;
            field->set_refreshable(false);
        }
    }
    // A register listed more than once (a status register that is also
    // charted, a register of two shown charts) is read once and takes what
    // each of its places needs: its fields follow for a lamp, its history
    // for a curve.
    QHash<CQvChipRegister *, QPair<bool, bool>> needs;  // refreshable, storable
    // A QHash has no fixed order, so this list keeps the registers in the order of their first
    // place.
    QList<CQvChipRegister *> order;
    for (int i = 0; i < to_read.size(); ++i) {
        CQvChipRegister *reg = to_read.at(i);
        if (reg == nullptr)
            continue;
        if (!needs.contains(reg))
            order << reg;
        QPair<bool, bool> &need = needs[reg];
        if (i < status_count)
            need.first = true;
        else
            need.second = true;
    }
    // The loop holds them: another loop reading one of them (the custom
    // graph's) keeps what it needs of it.
    for (CQvChipRegister *reg : qAsConst(order)) {
        const QPair<bool, bool> need = needs.value(reg);
        // The pair holds refreshable first, but the call takes storable first.
        reg->hold_for_loop(this, need.second, need.first);
    }
    for (CQvChipRegister *reg : qAsConst(split_regs)) {
        if (reg == nullptr)
            continue;
        reg->hold_for_loop(this, true, true);
    }
}

void CQvSensorGraphGroups::restore_flags(const QList<CQvChipRegister *> &to_read)
{
    // The loop lets go of them: those another loop still holds keep what
    // it needs of them.
    for (CQvChipRegister *reg : qAsConst(status_regs)) {
        if (reg != nullptr)
            reg->let_go_for_loop(this);
    }
    for (CQvChipRegField *field : qAsConst(status_fields)) {
        if (field == nullptr)
            continue;
        field->set_refreshable(false);
        field->control_display = true;
        field->set_storable(false);
    }
    // Runs after the status fields, so a field found in both maps ends up refreshable.
    for (CQvChipRegField *field : qAsConst(tail_fields)) {
        if (field == nullptr)
            continue;
        field->control_display = true;
        field->set_storable(false);
        field->set_refreshable(true);
    }
    for (CQvChipRegister *reg : qAsConst(split_regs)) {
        if (reg == nullptr)
            continue;
        reg->let_go_for_loop(this);
        // Covers all fields of a split register, also those in neither of the two maps.
        const QList<CQvChipRegField *> fields = reg->get_fields();
        for (CQvChipRegField *field : fields) {
            if (field != nullptr)
                field->control_display = true;
        }
    }
    for (CQvChipRegister *reg : to_read) {
        if (reg != nullptr)
            reg->let_go_for_loop(this);
    }
}

QList<CQvChipRegister *> CQvSensorGraphGroups::unique_registers(const QList<CQvChipRegister *> &regs)
{
    QList<CQvChipRegister *> unique;
    QSet<CQvChipRegister *> seen;
    // The set answers whether a register was seen, and the list keeps the order. Null entries are
    // dropped.
    for (CQvChipRegister *reg : regs) {
        if (reg != nullptr && !seen.contains(reg)) {
            seen.insert(reg);
            unique << reg;
        }
    }
    return unique;
}

void CQvSensorGraphGroups::clear_histories()
{
    // One Clear of all the charted registers.
    QList<CQvChipRegister *> charted;
    for (const QList<CQvChipRegister *> &group : qAsConst(group_regs))
        charted << group;
    // A register charted in several groups is handed over once. The tail fields have histories of
    // their own, which are emptied separately below.
    CQvChipRegister::clear_value_histories(unique_registers(charted));
    for (CQvChipRegField *field : qAsConst(tail_fields)) {
        if (field != nullptr)
            field->clear_value_history();
    }
}

QSet<const CQvChipRegister *> CQvSensorGraphGroups::split_set() const
{
    QSet<const CQvChipRegister *> set;
    for (const CQvChipRegister *reg : split_regs)
        set.insert(reg);
    return set;
}

QList<CQvSensorRecordPlan::SColumn> CQvSensorGraphGroups::group_columns(int index) const
{
    if (index < 0 || index >= group_regs.size())
        return {};
    // Uses the same column function as build_record_plan(), so that the values taken line up with
    // the column names in the plan. A change to the columns has to reach both.
    return CQvSensorRecordPlan::group_columns(group_regs.at(index), split_set(), group_fields.value(index));
}

void CQvSensorGraphGroups::build_record_plan(CQvSensorRecordPlan *plan, quint16 status_key) const
{
    if (plan == nullptr)
        return;
    plan->clear();
    const QSet<const CQvChipRegister *> split = split_set();
    for (int i = 0; i < group_regs.size(); ++i) {
        QStringList names;
        for (const auto &column : CQvSensorRecordPlan::group_columns(group_regs.at(i), split, group_fields.at(i)))
            names << column.name;
        // The key is the index of the built group, the same one that take_group_values() expects.
        plan->add_group(quint16(i), names);
    }
    QStringList names;
    for (const auto &column : CQvSensorRecordPlan::status_columns(status_fields))
        names << column.name;
    plan->set_status(status_key, names);
}

QList<quint32> CQvSensorGraphGroups::take_group_values(int index, QSet<int> *empty) const
{
    return CQvSensorRecordPlan::take_values(group_columns(index), empty);
}

QList<quint32> CQvSensorGraphGroups::take_status_values(QSet<int> *empty) const
{
    // Relies on the same status_columns() call that names the status columns in
    // build_record_plan().
    return CQvSensorRecordPlan::take_values(CQvSensorRecordPlan::status_columns(status_fields), empty);
}

int CQvSensorGraphGroups::record_value_bits() const
{
    // Looks at the very first entry only: an empty first group gives 0 even when later groups have
    // registers.
    if (group_regs.isEmpty() || group_regs.first().isEmpty() || group_regs.first().first() == nullptr)
        return 0;
    return group_regs.first().first()->get_data_bits();
}
