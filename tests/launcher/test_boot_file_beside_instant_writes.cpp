// A chip launcher's instant write of a field, made while a bootloader page
// on the launcher's queue runs a register-pair file over the same register,
// against the simulated bridge board.

#include "chip_launch_fixture.h"

#include "binfiles/boot_loader_moudle.h"
#include "support/test_paths.h"
#include "widgets/value_control.h"

namespace {

constexpr quint16 k_dev = CQvChipLaunchFixture::k_dev_addr;

// The values the board took at the one-byte register at address, in order
// (upper-case hex).
QString writes_at(CQvSimBridgeBoard *board, quint32 address)
{
    QStringList found;
    for (const SQvSimBridgeRequest &request : board->requests()) {
        if (request.boot || request.command != 0x10 || request.sub_command != 0x11 || request.payload.size() < 11)
            continue;
        const QByteArray &p = request.payload;
        if (quint8(p.at(2)) != 1 || quint8(p.at(6)) != address)
            continue;
        found << QString::number(quint8(p.at(10)), 16).toUpper();
    }
    return found.join(' ');
}

}  // namespace

class TestBootFileBesideInstantWrites : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fixture = std::make_unique<CQvChipLaunchFixture>();
        seam = std::make_unique<SQvSeamScript>();
        seam->install();
        launch = fixture->start();
        QVERIFY(launch);
    }

    void cleanup()
    {
        page.reset();
        fixture.reset();
        seam.reset();
    }

    // GAIN (0x12) holds 0x03 and the page knows it; LEVEL (bits 2 to 5)
    // writes itself when its control changes. The board answers 150 ms
    // late. A bootloader page on the launcher's queue loads a register-pair
    // file that writes GAIN twice (0x40, then 0x41); while the first pair is
    // on its way, the engineer turns LEVEL to 9. The instant write goes
    // after the file's last pair and builds on it: 0x41 with LEVEL 9 is
    // 0x65, on the chip and the page. (Sending GAIN's page value with the
    // engineer's bits taken off by the file's later answer sends 0x41 and
    // loses the turn of the knob.)
    void an_instant_write_made_while_a_pair_file_runs_keeps_the_engineer_s_bits()
    {
        QVERIFY(launch->build_register_page());
        QVERIFY(launch->init_splitter());
        launch->show();
        QVERIFY(fixture->wait([&] { return fixture->field("LEVEL")->get_value_control() != nullptr; }));
        QVERIFY(fixture->link());
        QVERIFY(fixture->settle());
        CQvChipRegister *gain = fixture->reg(0x12);
        fixture->board()->set_register_value(k_dev, 0x12, 0x03);
        gain->set_value(0x03, false);
        gain->set_last_value(0x03);
        gain->refresh_fields(true);
        fixture->field("LEVEL")->set_instant_write(true);
        fixture->board()->clear_history();
        fixture->board()->set_latency(150);

        page = std::make_unique<CQvBootLoaderMoudle>(
            nullptr, false, true, 1, 1, 42, "User", "0.1.0", "QVM32",
            qv_source_dir() + QStringLiteral("/tests/binfiles/data/boot_layout.xml"), QString(),
            launch->global_function, launch->comm, &launch->adapter_params, QList<SQvBootImageArea>());
        page->write_pairs({{0x12, 0x40}, {0x12, 0x41}});
        QVERIFY(page->is_busy());
        QVERIFY(fixture->wait([&] { return fixture->board()->request_count() > 0; }));

        fixture->field("LEVEL")->get_value_control()->set_value(9);
        QVERIFY(fixture->wait([&] { return !page->is_busy(); }));
        QVERIFY(fixture->settle());
        QCOMPARE(writes_at(fixture->board(), 0x12), QStringLiteral("40 41 65"));
        QCOMPARE(fixture->board()->register_value(k_dev, 0x12), 0x65u);
        QCOMPARE(gain->get_last_value(), 0x65u);
    }

private:
    std::unique_ptr<CQvChipLaunchFixture> fixture;
    std::unique_ptr<SQvSeamScript> seam;
    std::unique_ptr<CQvBootLoaderMoudle> page;
    CTestAudioLaunch *launch = nullptr;
};

QTEST_MAIN(TestBootFileBesideInstantWrites)
#include "test_boot_file_beside_instant_writes.moc"
