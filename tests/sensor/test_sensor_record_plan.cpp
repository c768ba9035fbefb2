// Columns of the sensor launcher's record files: one plan for the header
// and the lines, group values written signed with the save-bit shift.

#include <QtTest>

#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "sensor/sensor_record_plan.h"

#include <memory>
#include <vector>

namespace {

// Registers and fields with value histories, owned together.
struct SModel
{
    std::vector<std::unique_ptr<CQvChipRegister>> regs;
    std::vector<std::unique_ptr<CQvChipRegField>> fields;

    CQvChipRegister *reg(const QString &name, QList<quint32> history)
    {
        regs.push_back(std::make_unique<CQvChipRegister>(nullptr, nullptr, false, QString(), QString()));
        CQvChipRegister *r = regs.back().get();
        r->set_name(name);
        r->set_data_bits(32);
        r->set_value_history(history);
        return r;
    }

    // A field of a register belongs to it; one without register to the model.
    CQvChipRegField *field(CQvChipRegister *owner, const QString &name, QList<quint32> history)
    {
        auto *f = new CQvChipRegField(nullptr, nullptr);
        f->set_name(name);
        f->set_value_history(history);
        if (owner != nullptr)
            owner->add_field(f);
        else
            fields.emplace_back(f);
        return f;
    }
};

QStringList names_of(const QList<CQvSensorRecordPlan::SColumn> &columns)
{
    QStringList names;
    for (const auto &column : columns)
        names << column.name;
    return names;
}

}  // namespace

class CQvSensorRecordPlanTest : public QObject
{
    Q_OBJECT

private slots:
    void record_values_data()
    {
        QTest::addColumn<quint32>("raw");
        QTest::addColumn<int>("value_bits");
        QTest::addColumn<int>("data_bits");
        QTest::addColumn<int>("save_bit");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("save bit 24 of 32") << 0x12345u << 32 << 32 << 24 << true << "291";
        QTest::newRow("save bit control hidden") << 0x12345u << 32 << 32 << 24 << false << "74565";
        QTest::newRow("negative, shifted toward minus infinity") << 0xFFFFFF00u << 32 << 32 << 28 << true << "-16";
        QTest::newRow("read as signed in the register's width") << 0xFFFFu << 16 << 32 << 32 << true << "-1";
        QTest::newRow("save bit above the data bits shifts nothing") << 0x7Fu << 32 << 16 << 24 << true << "127";
        QTest::newRow("shift of 64 or more is 63") << 0x80000000u << 32 << 200 << 0 << true << "-1";
        QTest::newRow("shift of 64 or more is 63, positive") << 0x7FFFFFFFu << 32 << 64 << 0 << true << "0";
        QTest::newRow("no register width") << 0x7Fu << 0 << 32 << 32 << false << "0";
    }

    void record_values()
    {
        QFETCH(quint32, raw);
        QFETCH(int, value_bits);
        QFETCH(int, data_bits);
        QFETCH(int, save_bit);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        CQvSensorRecordPlan::SFormat format;
        format.value_bits = value_bits;
        format.data_bits = data_bits;
        format.save_bit = save_bit;
        format.save_bit_shown = shown;
        QCOMPARE(CQvSensorRecordPlan::format_record_value(raw, format), text);
    }

    void extra_key_is_widened_with_its_sign()
    {
        QCOMPARE(CQvSensorRecordPlan::widen_key(-1), quint16(65535));
        QCOMPARE(CQvSensorRecordPlan::widen_key(-128), quint16(65408));
        QCOMPARE(CQvSensorRecordPlan::widen_key(5), quint16(5));
    }

    void group_columns_follow_the_snapshot_order()
    {
        SModel m;
        CQvChipRegister *a = m.reg(QStringLiteral("A"), {1});
        CQvChipRegister *tail = m.reg(QStringLiteral("TAIL"), {0xFF});
        CQvChipRegister *b = m.reg(QStringLiteral("B"), {2});
        CQvChipRegField *f1 = m.field(tail, QStringLiteral("F1"), {10});
        CQvChipRegField *f_other = m.field(tail, QStringLiteral("OTHER"), {99});
        CQvChipRegField *f2 = m.field(tail, QStringLiteral("F2"), {20});
        Q_UNUSED(f_other);
        // The field map is by name; the columns follow the register's fields.
        const QMap<QString, CQvChipRegField *> map{{QStringLiteral("F2"), f2}, {QStringLiteral("F1"), f1}};
        const auto columns = CQvSensorRecordPlan::group_columns({a, tail, b}, {tail}, map);
        QCOMPARE(names_of(columns), (QStringList{"A", "F1", "F2", "B"}));
        QCOMPARE(CQvSensorRecordPlan::take_values(columns), (QList<quint32>{1, 10, 20, 2}));
        // Without the split mark the register is a column of its own.
        QCOMPARE(names_of(CQvSensorRecordPlan::group_columns({a, tail}, {}, map)), (QStringList{"A", "TAIL"}));
        // A missing register ends the group.
        QVERIFY(CQvSensorRecordPlan::group_columns({a, nullptr, b}, {}, map).isEmpty());
        // An empty history gives an empty cell: the values after it keep
        // their columns.
        a->clear_value_history();
        QSet<int> empty;
        QCOMPARE(CQvSensorRecordPlan::take_values(columns, &empty), (QList<quint32>{0, 10, 20, 2}));
        QCOMPARE(empty, QSet<int>{0});
        CQvSensorRecordPlan plan;
        plan.add_group(3, names_of(columns));
        CQvSensorRecordPlan::SFormat format;
        format.value_bits = 32;
        QCOMPARE(plan.line({{3, CQvSensorRecordPlan::take_values(columns)}}, QStringLiteral("t"), format, true,
                           {{3, empty}}),
                 QByteArray("t,,10,20,2\n"));
        // No value at all is no snapshot.
        for (CQvChipRegister *reg : {a, b})
            reg->clear_value_history();
        for (CQvChipRegField *field : {f1, f2})
            field->clear_value_history();
        QVERIFY(CQvSensorRecordPlan::take_values(columns, &empty).isEmpty());
        QVERIFY(empty.isEmpty());
    }

    // The record of a run whose tail fields sit on the first group, with a
    // second group, and status names whose item order differs from their
    // name order: every value is under its own name.
    void header_and_lines_share_one_plan()
    {
        SModel m;
        CQvChipRegister *ch0 = m.reg(QStringLiteral("CH0"), {100});
        CQvChipRegister *ch1 = m.reg(QStringLiteral("CH1"), {0xFFFFFFFF});
        CQvChipRegister *tail = m.reg(QStringLiteral("TAIL"), {0});
        CQvChipRegField *touch = m.field(tail, QStringLiteral("TOUCH"), {1});
        CQvChipRegField *prox = m.field(tail, QStringLiteral("PROX"), {0});
        CQvChipRegister *noise = m.reg(QStringLiteral("NOISE"), {7});
        CQvChipRegField *zeta = m.field(nullptr, QStringLiteral("ZETA_STATE"), {3});
        CQvChipRegField *alpha = m.field(nullptr, QStringLiteral("ALPHA_STATE"), {4});

        const auto group0 = CQvSensorRecordPlan::group_columns(
            {ch0, ch1, tail}, {tail}, {{QStringLiteral("TOUCH"), touch}, {QStringLiteral("PROX"), prox}});
        const auto group1 = CQvSensorRecordPlan::group_columns({noise}, {tail}, {});
        const auto status = CQvSensorRecordPlan::status_columns(
            {{QStringLiteral("ZETA_STATE"), zeta}, {QStringLiteral("ALPHA_STATE"), alpha}});

        CQvSensorRecordPlan plan;
        plan.add_group(0, names_of(group0));
        plan.add_group(1, names_of(group1));
        plan.set_status(CQvSensorRecordPlan::widen_key(-1), names_of(status));
        QCOMPARE(plan.column_count(), 7);
        QCOMPARE(plan.header(), QByteArray("Time,CH0,CH1,TOUCH,PROX,NOISE,ALPHA_STATE,ZETA_STATE\n"));

        CQvSensorRecordPlan::SFormat format;
        format.value_bits = 32;
        QvSensorSnapshot snapshot;
        snapshot.insert(0, CQvSensorRecordPlan::take_values(group0));
        snapshot.insert(1, CQvSensorRecordPlan::take_values(group1));
        snapshot.insert(65535, CQvSensorRecordPlan::take_values(status));
        QCOMPARE(plan.line(snapshot, QStringLiteral("10:00:00:000"), format, true),
                 QByteArray("10:00:00:000,100,-1,1,0,7,4,3\n"));

        // A group without snapshot and hidden lamps keep their cells empty.
        snapshot.remove(0);
        QCOMPARE(plan.line(snapshot, QStringLiteral("t"), format, false), QByteArray("t,,,,,7,,\n"));
        // A group with fewer values than columns pads at the end.
        snapshot.insert(0, {5});
        QCOMPARE(plan.line(snapshot, QStringLiteral("t"), format, true), QByteArray("t,5,,,,7,4,3\n"));
        // Status values are plain numbers, not shifted or signed.
        format.save_bit_shown = true;
        format.data_bits = 32;
        format.save_bit = 24;
        snapshot.insert(0, {0x12345});
        snapshot.insert(65535, {0xFFFFFFFF, 0x12345});
        QCOMPARE(plan.line(snapshot, QStringLiteral("t"), format, true), QByteArray("t,291,,,,0,4294967295,74565\n"));

        plan.clear();
        QCOMPARE(plan.header(), QByteArray("Time\n"));
        QCOMPARE(plan.line(snapshot, QStringLiteral("t"), format, true), QByteArray("t\n"));
    }
};

QTEST_GUILESS_MAIN(CQvSensorRecordPlanTest)
#include "test_sensor_record_plan.moc"
