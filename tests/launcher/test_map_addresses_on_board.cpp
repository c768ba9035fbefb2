// A register map whose register lies past its module's addresses, against
// the simulated bridge board: the launcher's own writes of a field (its
// instant write and its field jobs) reach each register at its own
// address, and the page shows what the board holds.

#include "chip_config_fixture.h"

#include "registers/chip_reg_group.h"
#include "widgets/value_control.h"

#include <QAtomicInt>

namespace {

constexpr quint16 k_dev = CQvChipLaunchFixture::k_dev_addr;
constexpr quint32 k_volume = 0x00;  // NARROW's VOLUME: where 0x100 lands when cut to one byte
constexpr quint32 k_top = 0xFF;     // PAST's TOP
constexpr quint32 k_over = 0x100;   // PAST's OVER, past its 8-bit addresses

QAtomicInt g_ends;

bool count_end(void *, SQvCommRxParam *)
{
    g_ends.fetchAndAddOrdered(1);
    return true;
}

}  // namespace

class TestMapAddressesOnBoard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void field_writes_reach_each_register_at_its_own_address_data();
    void field_writes_reach_each_register_at_its_own_address();

private:
    std::unique_ptr<CQvChipConfigFixture> fixture;
};

void TestMapAddressesOnBoard::init()
{
    fixture = std::make_unique<CQvChipConfigFixture>();
    fixture->extra_files << QStringLiteral("Config/past.xml");
    g_ends = 0;
}

void TestMapAddressesOnBoard::cleanup()
{
    fixture.reset();
}

void TestMapAddressesOnBoard::field_writes_reach_each_register_at_its_own_address_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("instant write") << QStringLiteral("instant write");
    QTest::newRow("field job") << QStringLiteral("field job");
}

void TestMapAddressesOnBoard::field_writes_reach_each_register_at_its_own_address()
{
    QFETCH(QString, write);
    CTestAudioLaunch *launch = fixture->start();
    QVERIFY(launch);
    QVERIFY(fixture->build_pages());
    for (SQvAutoLayoutData *module : launch->auto_layout->get_fld_map()) {
        for (CQvChipRegGroup *group : module->groups)
            QVERIFY(group->ensure_built());
    }
    launch->started = true;
    QVERIFY(fixture->base.link());
    QVERIFY(fixture->base.settle());

    // Board and page agree at the start; the board's 0x100 is no register
    // of the chip.
    CQvSimBridgeBoard *board = fixture->base.board();
    const QMap<quint32, quint32> start{{k_volume, 0x10}, {k_top, 0x03}, {k_over, 0x04}};
    for (auto it = start.constBegin(); it != start.constEnd(); ++it)
        board->set_register_value(k_dev, it.key(), it.value());
    for (CQvChipRegister *reg : launch->auto_layout->get_registers()) {
        const quint32 address = reg->get_base_addr() + reg->get_addr();
        if (!start.contains(address))
            board->set_register_value(k_dev, address, reg->get_value());
        reg->set_value(board->register_value(k_dev, address), false);
        reg->refresh_fields(true);
    }

    CQvChipRegField *span = fixture->field(QStringLiteral("SPAN"));
    QVERIFY(span);
    if (write == QLatin1String("instant write")) {
        QVERIFY(span->get_value_control());
        span->set_instant_write(true);
        span->get_value_control()->set_value(0x96);
    } else {
        span->set_value(0x96);
        QVERIFY(launch->build_field_write_job({span}, true, true, nullptr, &count_end));
        QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 1, 10000);
    }
    QVERIFY(fixture->base.settle());

    // TOP takes SPAN's low bits; every register of the map holds on the
    // board what the page shows as committed, and the board's VOLUME
    // holds its own value.
    QCOMPARE(board->register_value(k_dev, k_top), 0x63u);
    for (CQvChipRegister *reg : launch->auto_layout->get_registers()) {
        const quint32 on_board = board->register_value(k_dev, reg->get_base_addr() + reg->get_addr());
        QVERIFY2(reg->get_value() == on_board && reg->get_last_value() == on_board, qPrintable(reg->get_name()));
    }
    QCOMPARE(board->register_value(k_dev, k_volume), 0x10u);
}

QTEST_MAIN(TestMapAddressesOnBoard)
#include "test_map_addresses_on_board.moc"
