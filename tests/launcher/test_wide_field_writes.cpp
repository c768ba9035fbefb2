// The launcher's field writes to a register of a module wider than the one
// loaded first, against the simulated bridge board: the board must hold
// the whole register that the page shows.

#include "chip_config_fixture.h"

#include "registers/chip_reg_group.h"
#include "widgets/value_control.h"

#include <QAtomicInt>

namespace {

constexpr quint16 k_dev = CQvChipLaunchFixture::k_dev_addr;
constexpr quint32 k_coef_a = 0x10;  // 32-bit register of WIDE (16-bit addresses)

QAtomicInt g_ends;

bool count_end(void *, SQvCommRxParam *)
{
    g_ends.fetchAndAddOrdered(1);
    return true;
}

}  // namespace

class TestWideFieldWrites : public QObject
{
    Q_OBJECT

private slots:
    void field_write_reaches_the_whole_register_data();
    void field_write_reaches_the_whole_register();
};

void TestWideFieldWrites::field_write_reaches_the_whole_register_data()
{
    QTest::addColumn<bool>("instant");
    QTest::newRow("instant write of the control") << true;
    QTest::newRow("field write job") << false;
}

void TestWideFieldWrites::field_write_reaches_the_whole_register()
{
    QFETCH(bool, instant);
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    QVERIFY(fixture.build_pages());
    for (CQvChipRegGroup *group : launch->auto_layout->get_fld_map().value(QStringLiteral("WIDE"))->groups)
        QVERIFY(group->ensure_built());
    QVERIFY(fixture.base.link());
    QVERIFY(fixture.base.settle());
    g_ends = 0;

    // The chip and the page hold 0xCAFE0000; COEF_A_VAL is its bits 0..15.
    CQvChipRegister *coef = fixture.reg(k_coef_a);
    CQvChipRegField *field = fixture.field(QStringLiteral("COEF_A_VAL"));
    fixture.base.board()->set_register_value(k_dev, k_coef_a, 0xCAFE0000u);
    coef->set_value(0xCAFE0000u, false);
    coef->set_last_value(0xCAFE0000u);
    coef->refresh_fields(true);
    fixture.base.board()->clear_history();

    if (instant) {
        field->set_instant_write(true);
        QVERIFY(field->get_value_control() != nullptr);
        field->get_value_control()->set_value(0xBEEF);
        QCOMPARE(coef->get_value(), 0xCAFEBEEFu);
    } else {
        field->set_value(0xBEEF);
        QVERIFY(launch->build_field_write_job({field}, true, true, nullptr, &count_end));
        QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 1, 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(fixture.base.board()->register_value(k_dev, k_coef_a), 0xCAFEBEEFu, 10000);
    QVERIFY(fixture.base.settle());
    QCOMPARE(coef->get_value(), 0xCAFEBEEFu);
    QCOMPARE(coef->get_last_value(), 0xCAFEBEEFu);
    // One write, of the register's two address bytes and four data bytes.
    int writes = 0;
    for (const SQvSimBridgeRequest &request : fixture.base.board()->requests()) {
        if (request.boot || request.command != 0x10 || request.sub_command != 0x11)
            continue;
        ++writes;
        QCOMPARE(int(quint8(request.payload.at(2))), 2);
        QCOMPARE(int(quint8(request.payload.at(3))), 4);
    }
    QCOMPARE(writes, 1);
}

QTEST_MAIN(TestWideFieldWrites)
#include "test_wide_field_writes.moc"
