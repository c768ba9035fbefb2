// A register map whose register lies past its module's addresses, against
// the simulated bridge board: the start-up says which register is left out,
// in the log view as the other faults of a map; the register bar's Read All
// and Write All and the launcher's own writes of a field (its instant write
// and its field jobs) reach each register at its own address, and the page
// shows what the board holds.

#include "chip_config_fixture.h"

#include "registers/chip_reg_group.h"
#include "widgets/text_edit.h"
#include "widgets/value_control.h"

#include <QAtomicInt>
#include <QPushButton>

#include <algorithm>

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

    void the_start_up_reports_the_register_left_out();
    void requests_reach_each_register_at_its_own_address_data();
    void requests_reach_each_register_at_its_own_address();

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

void TestMapAddressesOnBoard::the_start_up_reports_the_register_left_out()
{
    CTestAudioLaunch *launch = fixture->start();
    QVERIFY(launch);
    const QStringList warnings{
        QStringLiteral("Register \"OVER\" at 0x100 does not fit the module's 8-bit addresses: the register is left "
                       "out."),
        QStringLiteral("Field \"SPAN\" names the register \"OVER\", which was left out: those bits of the field "
                       "are left out.")};
    for (const QString &warning : warnings) {
        QVERIFY2(CQvChipLaunchFixture::wait(
                     [&] {
                         const QStringList lines = launch->log_view->toPlainText().split(QLatin1Char('\n'));
                         return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
                             return line.contains(QLatin1String("Warning")) && line.endsWith(warning);
                         });
                     },
                     10000),
                 qPrintable(warning));
    }
    // PAST keeps TOP alone; the bar's page of PAST lists it alone.
    QVERIFY(fixture->show_module(QStringLiteral("PAST")));
    QStringList past;
    for (const CQvChipRegister *reg : launch->auto_layout->get_fld_map().value(QStringLiteral("PAST"))->registers)
        past << reg->get_name();
    QCOMPARE(past, QStringList{QStringLiteral("TOP")});
    const QList<CQvChipRegister *> on_bar = launch->auto_layout->get_register_bar()->get_module_regs();
    QCOMPARE(on_bar.size(), 1);
    QCOMPARE(on_bar.first()->get_name(), QStringLiteral("TOP"));
}

void TestMapAddressesOnBoard::requests_reach_each_register_at_its_own_address_data()
{
    QTest::addColumn<QString>("request");
    for (const char *request : {"instant write", "field job", "Read", "Write", "Read All", "Write All"})
        QTest::newRow(request) << QString::fromLatin1(request);
}

void TestMapAddressesOnBoard::requests_reach_each_register_at_its_own_address()
{
    QFETCH(QString, request);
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
    QPushButton *button = nullptr;
    if (request.contains(QLatin1String("Read")) || request.contains(QLatin1String("Write"))) {
        // The register bar of PAST: TOP changes on the page for a write,
        // on the board for a read.
        QVERIFY(fixture->show_module(QStringLiteral("PAST")));
        CQvRegisterBar *bar = launch->auto_layout->get_register_bar();
        button = request == QLatin1String("Read")        ? bar->get_read_button()
                 : request == QLatin1String("Write")     ? bar->get_write_button()
                 : request == QLatin1String("Read All")  ? bar->get_read_all_button()
                                                         : bar->get_write_all_button();
    }
    if (button != nullptr) {
        if (request.contains(QLatin1String("Read")))
            board->set_register_value(k_dev, k_top, 0x63);
        else
            fixture->base.reg(k_top)->set_value(0x63, false);
        button->click();
    } else if (request == QLatin1String("instant write")) {
        QVERIFY(span->get_value_control());
        span->set_instant_write(true);
        span->get_value_control()->set_value(0x96);
    } else {
        span->set_value(0x96);
        QVERIFY(launch->build_field_write_job({span}, true, true, nullptr, &count_end));
        QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 1, 10000);
    }
    QVERIFY(fixture->base.settle());

    // TOP takes SPAN's low bits (or the value the bar read or wrote);
    // every register of the map holds on the board what the page shows as
    // committed, and the board's VOLUME and 0x100 hold their own values.
    QCOMPARE(board->register_value(k_dev, k_top), 0x63u);
    QCOMPARE(board->register_value(k_dev, k_over), 0x04u);
    for (CQvChipRegister *reg : launch->auto_layout->get_registers()) {
        const quint32 on_board = board->register_value(k_dev, reg->get_base_addr() + reg->get_addr());
        QVERIFY2(reg->get_value() == on_board && reg->get_last_value() == on_board, qPrintable(reg->get_name()));
    }
    QCOMPARE(board->register_value(k_dev, k_volume), 0x10u);
}

QTEST_MAIN(TestMapAddressesOnBoard)
#include "test_map_addresses_on_board.moc"
