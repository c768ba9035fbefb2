// Register maps whose modules differ in their widths, and fields whose
// segments are easy to get wrong, against the simulated bridge board: what
// the board holds after a request is compared with what was asked, and what
// the registers and fields show with what the board holds.
#include "comm/comm_operate.h"
#include "log_recorder.h"
#include "registers/auto_layout.h"
#include "registers/chip_fld_block.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "support/comm/comm_drain.h"
#include "support/comm/sim_bridge_board.h"
#include "support/registers/chip_pages_rig.h"
#include "widgets/line_edit.h"
#include "widgets/value_control.h"

#include <QPushButton>
#include <QTest>

#include "support/test_paths.h"

namespace {

constexpr int k_wait_ms = 10000;
constexpr quint16 k_dev = CQvChipPagesRig::k_dev_addr;

// Board addresses that a request with too short an address would reach.
constexpr quint32 k_narrow_n = 0x05;    // register N of NARROW
constexpr quint32 k_wide_w = 0x105;     // register W of WIDE (base 0x100)
constexpr quint32 k_twelve_t = 0x123;   // register T of TWELVE (12-bit)
constexpr quint32 k_twelve_low = 0x23;  // 0x123 cut to one byte

// Module EDGE of past_addresses.xml, 8-bit addresses: TOP_A at 0xFE, TOP_B
// at 0xFF, and OVER at 0x100, which one address byte cuts to 0x00.
constexpr quint32 k_top_a = 0xFE;
constexpr quint32 k_top_b = 0xFF;
constexpr quint32 k_over = 0x100;
constexpr quint32 k_cut_over = 0x00;

}  // namespace

class CQvRegisterMapsOnBoardTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvChipPagesRig> rig;

    // Modules NARROW (8-bit, N at 0x05, loaded first), WIDE (16-bit
    // addresses and values, W at 0x105) and TWELVE (12-bit addresses, T at
    // 0x123).
    void load_widths()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/narrow_low.xml"),
                                    qv_test_data_dir() + QStringLiteral("/wide_dsp.xml"),
                                    qv_test_data_dir() + QStringLiteral("/twelve_bit.xml")}));
        // What a too short address would hit instead.
        rig->board()->set_register_value(k_dev, k_narrow_n, 0x11);
        rig->board()->set_register_value(k_dev, k_twelve_low, 0x99);
    }

private slots:
    void init() { rig = std::make_unique<CQvChipPagesRig>(); }

    void cleanup() { rig.reset(); }

    // Single Read, Single Write and Block Write go out with the widths of
    // the register they are for, not those of the module loaded first.
    void single_requests_carry_the_register_widths_data()
    {
        QTest::addColumn<quint32>("address");
        QTest::addColumn<QString>("request");
        QTest::addColumn<quint32>("value");

        QTest::newRow("16-bit module, write") << k_wide_w << "write" << 0x1234u;
        QTest::newRow("16-bit module, read") << k_wide_w << "read" << 0xBEEFu;
        QTest::newRow("16-bit module, block write") << k_wide_w << "block" << 0xABCDu;
        QTest::newRow("12-bit addresses, write") << k_twelve_t << "write" << 0x5Au;
        QTest::newRow("12-bit addresses, read") << k_twelve_t << "read" << 0x66u;
        QTest::newRow("12-bit addresses, block write") << k_twelve_t << "block" << 0x3Cu;
        QTest::newRow("narrow module, write") << k_narrow_n << "write" << 0x5Au;
    }

    void single_requests_carry_the_register_widths()
    {
        QFETCH(quint32, address);
        QFETCH(QString, request);
        QFETCH(quint32, value);
        load_widths();
        CQvChipRegister *target = rig->reg_at(address);
        QVERIFY(target != nullptr);
        const quint32 narrow_before = rig->board()->register_value(k_dev, k_narrow_n);
        if (request == QLatin1String("read")) {
            rig->board()->set_register_value(k_dev, address, value);
            QVERIFY(rig->single_read(target));
            QCOMPARE(target->get_value(), value);
            QCOMPARE(target->get_fields().first()->get_value(), value);
        } else {
            if (request == QLatin1String("write")) {
                target->set_value(value, false);
                target->write_on_clicked(false);
            } else {
                target->get_fields().first()->set_value(value);
                QVERIFY(rig->layout()->write_fields(target->get_fields(), true));
            }
            QTRY_COMPARE_WITH_TIMEOUT(rig->applied_records, 1, k_wait_ms);
            QCOMPARE(rig->board()->register_value(k_dev, address), value);
            QCOMPARE(target->get_last_value(), value);
        }
        // Nothing reached the registers that a cut address names.
        if (address != k_narrow_n) {
            QCOMPARE(rig->board()->register_value(k_dev, k_narrow_n), narrow_before);
        }
        QCOMPARE(rig->board()->register_value(k_dev, k_twelve_low), 0x99u);
    }

    // The register bar's four buttons, with each module current: every
    // register is read and written at its own address with its own widths.
    void bar_requests_carry_each_module_widths_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<quint32>>("reached");

        const QList<quint32> all{k_narrow_n, k_wide_w, k_twelve_t};
        for (const QString &current : {QStringLiteral("NARROW"), QStringLiteral("WIDE"), QStringLiteral("TWELVE")}) {
            QTest::addRow("Read All, %s current", qPrintable(current)) << current << "Read All" << all;
            QTest::addRow("Write All, %s current", qPrintable(current)) << current << "Write All" << all;
        }
        QTest::newRow("Write of the 12-bit module") << "TWELVE"
                                                    << "Write" << QList<quint32>{k_twelve_t};
        QTest::newRow("Read of the 12-bit module") << "TWELVE"
                                                   << "Read" << QList<quint32>{k_twelve_t};
        QTest::newRow("Write of the 16-bit module") << "WIDE"
                                                    << "Write" << QList<quint32>{k_wide_w};
    }

    void bar_requests_carry_each_module_widths()
    {
        QFETCH(QString, current);
        QFETCH(QString, button);
        QFETCH(QList<quint32>, reached);
        load_widths();
        CQvAutoLayout *layout = rig->layout();
        QVERIFY(layout->switch_module(layout->get_shown_modules().indexOf(current)));
        CQvRegisterBar *bar = layout->get_register_bar();

        // What the registers hold and what the board holds, each different.
        const QMap<quint32, quint32> cached{{k_narrow_n, 0x5A}, {k_wide_w, 0x1234}, {k_twelve_t, 0x66}};
        const QMap<quint32, quint32> on_board{{k_narrow_n, 0x11}, {k_wide_w, 0xBEEF}, {k_twelve_t, 0x77}};
        for (auto it = cached.constBegin(); it != cached.constEnd(); ++it) {
            rig->reg_at(it.key())->set_value(it.value(), false);
            rig->board()->set_register_value(k_dev, it.key(), on_board.value(it.key()));
        }
        const bool write = button.startsWith(QLatin1String("Write"));
        QPushButton *pressed = button == QLatin1String("Read All")    ? bar->get_read_all_button()
                               : button == QLatin1String("Write All") ? bar->get_write_all_button()
                               : write                                ? bar->get_write_button()
                                                                      : bar->get_read_button();
        pressed->click();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(rig->bar_results, QList<bool>{true});

        for (auto it = cached.constBegin(); it != cached.constEnd(); ++it) {
            const quint32 address = it.key();
            const bool in_request = reached.contains(address);
            const quint32 board_value = rig->board()->register_value(k_dev, address);
            const quint32 shown = rig->reg_at(address)->get_value();
            if (write) {
                QCOMPARE(board_value, in_request ? cached.value(address) : on_board.value(address));
                QCOMPARE(shown, cached.value(address));
            } else {
                QCOMPARE(board_value, on_board.value(address));
                QCOMPARE(shown, in_request ? on_board.value(address) : cached.value(address));
            }
        }
        QCOMPARE(rig->board()->register_value(k_dev, k_twelve_low), 0x99u);
    }

    // Every way a request of the register pages is built, on a module of
    // 8-bit addresses whose map puts OVER at 0x100: each register shown is
    // read and written at its own address, and the chip's register 0x00,
    // which no register of the map names, is never reached.
    void a_register_past_the_address_width_never_reaches_the_chip_data()
    {
        QTest::addColumn<QString>("request");
        for (const char *request : {"Single Read", "Read", "Read All", "Read All with prefix", "Single Write", "Write",
                                    "Write All", "Write All with prefix", "Block Write", "field job"}) {
            QTest::newRow(request) << QString::fromLatin1(request);
        }
    }

    void a_register_past_the_address_width_never_reaches_the_chip()
    {
        QFETCH(QString, request);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/past_addresses.xml"),
                                    qv_test_data_dir() + QStringLiteral("/narrow_low.xml")}));
        rig->build_pages();
        CQvAutoLayout *layout = rig->layout();
        QVERIFY(layout->switch_module(layout->get_shown_modules().indexOf(QStringLiteral("EDGE"))));
        CQvRegisterBar *bar = layout->get_register_bar();

        // The page starts from what the board holds; the board's 0x00 holds
        // what no register of the map shows.
        const QMap<quint32, quint32> start{
            {k_cut_over, 0x11}, {k_narrow_n, 0x55}, {k_top_a, 0x22}, {k_top_b, 0x33}, {k_over, 0x44}};
        for (auto it = start.constBegin(); it != start.constEnd(); ++it) {
            rig->board()->set_register_value(k_dev, it.key(), it.value());
            if (CQvChipRegister *reg = rig->reg_at(it.key())) {
                reg->set_value(it.value(), false);
                reg->refresh_fields(true);
            }
        }
        const QList<CQvChipRegister *> edge = layout->get_fld_map().value(QStringLiteral("EDGE"))->registers;
        const QMap<quint32, quint32> changed{{k_top_a, 0xA1}, {k_top_b, 0xB2}, {k_over, 0xC3}};
        const bool read = request.contains(QLatin1String("Read"));
        for (auto it = changed.constBegin(); it != changed.constEnd(); ++it) {
            CQvChipRegister *reg = rig->reg_at(it.key());
            if (reg != nullptr && read) {
                rig->board()->set_register_value(k_dev, it.key(), it.value());
            } else if (reg != nullptr) {
                reg->set_value(it.value(), false);
            }
        }
        SQvRegBlock prefix;
        prefix.reg_count = 1;
        prefix.start_addr = k_narrow_n;
        prefix.regs = {rig->reg_at(k_narrow_n)};
        QList<SQvRegBlock *> prefix_blocks{&prefix};

        if (request.startsWith(QLatin1String("Single"))) {
            for (CQvChipRegister *reg : edge) {
                QVERIFY(read ? rig->single_read(reg) : rig->single_write(reg));
            }
        } else if (request == QLatin1String("Block Write") || request == QLatin1String("field job")) {
            // The changed register values were for the other requests:
            // here the fields change.
            for (CQvChipRegister *reg : edge) {
                reg->set_value(reg->get_last_value(), false);
            }
            rig->field(QStringLiteral("SPAN"))->set_value(0x96);
            rig->field(QStringLiteral("OVER_HIGH"))->set_value(0xC);
            if (request == QLatin1String("Block Write")) {
                rig->field(QStringLiteral("A_VAL"))->set_value(0xA1);
                rig->field(QStringLiteral("B_LOW"))->set_value(0x2);
                CQvChipFldBlock *block =
                    layout->get_fld_map().value(QStringLiteral("EDGE"))->groups.first()->get_blocks().first();
                block->write_on_clicked(false);
            } else {
                QVERIFY(layout->write_fields(
                    {rig->field(QStringLiteral("SPAN")), rig->field(QStringLiteral("OVER_HIGH"))}, true));
            }
        } else {
            if (request == QLatin1String("Read")) {
                bar->get_read_button()->click();
            } else if (request == QLatin1String("Write")) {
                bar->get_write_button()->click();
            } else if (request == QLatin1String("Read All")) {
                bar->get_read_all_button()->click();
            } else if (request == QLatin1String("Write All")) {
                bar->get_write_all_button()->click();
            } else if (request == QLatin1String("Read All with prefix")) {
                bar->read_all_with_prefix(&prefix_blocks);
            } else {
                bar->write_all_with_prefix(&prefix_blocks);
            }
        }
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        const bool by_bar = !request.startsWith(QLatin1String("Single")) && request != QLatin1String("Block Write")
                            && request != QLatin1String("field job");
        QCOMPARE(rig->bar_results, by_bar ? QList<bool>{true} : QList<bool>{});

        // Every address against the register that shows it: the board holds
        // what the page shows as committed, and what no register shows is
        // as it was.
        for (auto it = start.constBegin(); it != start.constEnd(); ++it) {
            const quint32 on_board = rig->board()->register_value(k_dev, it.key());
            CQvChipRegister *reg = rig->reg_at(it.key());
            if (reg == nullptr) {
                QCOMPARE(on_board, it.value());
                continue;
            }
            QCOMPARE(reg->get_value(), on_board);
            QCOMPARE(reg->get_last_value(), on_board);
        }
        QCOMPARE(rig->board()->register_value(k_dev, k_cut_over), 0x11u);
    }

    // A register made for an address that the layout's widths cannot carry
    // (a graph page's row of a module with longer addresses, say) is not
    // read at the address that one byte leaves of it.
    void a_register_made_past_the_address_width_is_not_read_elsewhere()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/narrow_low.xml")}));
        CQvAutoLayout *layout = rig->layout();
        const QList<CQvChipRegister *> regs = layout->get_regs_by_addr({k_narrow_n, 0x1FF});
        QCOMPARE(regs.size(), 2);
        CQvChipRegister *made = regs.last();
        QVERIFY(made->is_auto_created());
        QCOMPARE(made->get_addr_bits(), quint8(8));
        QVERIFY(rig->log()->take().contains(QStringLiteral(
            "1|1|Register 0x1FF does not fit the module's 8-bit addresses: it is never read or written.")));
        rig->board()->set_register_value(k_dev, k_narrow_n, 0x55);
        rig->board()->set_register_value(k_dev, 0xFF, 0x77);
        rig->board()->set_register_value(k_dev, 0x1FF, 0x88);

        auto *job = new SQvCommQueueParam;
        job->sync_regs = true;
        job->adapter_params = rig->adapter_params;
        job->steps = layout->get_register_bar()->build_read_steps(regs);
        CQvCommOperate *comm = rig->comm();
        QMetaObject::invokeMethod(
            comm, [comm, job] { comm->start_comm(job, true); }, Qt::QueuedConnection);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(rig->reg_at(k_narrow_n)->get_value(), 0x55u);
        // Never asked for: it keeps what it had.
        QCOMPARE(made->get_value(), 0u);
    }

    // A field with two runs of bits in one register (TWIN: bits 0..3 and
    // 6..7 of R1, bits 4..5 from R2) reads and writes both runs.
    void field_with_two_runs_in_one_register()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/field_segments.xml")}));
        rig->build_pages();
        CQvChipRegField *twin = rig->field(QStringLiteral("TWIN"));
        rig->board()->set_register_value(k_dev, 0x30, 0xCA);
        rig->board()->set_register_value(k_dev, 0x31, 0x02);
        QVERIFY(rig->single_read(rig->reg_at(0x30)));
        QVERIFY(rig->single_read(rig->reg_at(0x31)));
        // 0xCA: bits 0..3 0xA, bits 6..7 3; 0x02: bits 0..1 2.
        QCOMPARE(twin->get_value(), 0xEAu);
        QCOMPARE(twin->get_value_control()->value(), 0xEAu);
        // Read again in the other order: the same value.
        QVERIFY(rig->single_read(rig->reg_at(0x30)));
        QCOMPARE(twin->get_value(), 0xEAu);

        twin->set_value(0x96);
        QVERIFY(rig->layout()->write_fields({twin}, true));
        // Three reads, then one write of each register: R1 takes both runs
        // in one word.
        QTRY_COMPARE_WITH_TIMEOUT(rig->applied_records, 5, k_wait_ms);
        QCOMPARE(rig->board()->register_value(k_dev, 0x30), 0x86u);
        QCOMPARE(rig->board()->register_value(k_dev, 0x31), 0x01u);
        QCOMPARE(twin->get_value_control()->value(), 0x96u);
    }

    // MISS names a register the file lacks in its first segment: the
    // loader says so, and the segment after it stays with its register
    // (R3 bits 0..3 carry MISS bits 4..7), beside NEIGH (R3 bits 4..7).
    void segment_naming_a_missing_register()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/field_segments.xml")}));
        QVERIFY(rig->log()->records().contains(
            QStringLiteral("1|1|Field \"MISS\" names the register \"GHOST\" that the register configuration file "
                           "does not describe: those bits of the field are left out.")));
        rig->build_pages();
        CQvChipRegField *miss = rig->field(QStringLiteral("MISS"));
        CQvChipRegField *neigh = rig->field(QStringLiteral("NEIGH"));
        QVERIFY(miss->get_value_control() != nullptr);

        rig->board()->set_register_value(k_dev, 0x32, 0xC0);
        QVERIFY(rig->single_read(rig->reg_at(0x32)));
        QCOMPARE(neigh->get_value(), 0xCu);
        miss->set_value(0xAB);
        QVERIFY(rig->layout()->write_fields({miss}, true));
        QTRY_COMPARE_WITH_TIMEOUT(rig->applied_records, 2, k_wait_ms);
        QCOMPARE(rig->board()->register_value(k_dev, 0x32), 0xCAu);
        QCOMPARE(neigh->get_value(), 0xCu);

        rig->board()->set_register_value(k_dev, 0x32, 0x5D);
        QVERIFY(rig->single_read(rig->reg_at(0x32)));
        QCOMPARE(miss->get_value(), 0xDBu);  // bits 0..3 are nobody's: kept
        QCOMPARE(miss->get_value_control()->value(), 0xDBu);
        QCOMPARE(neigh->get_value(), 0x5u);
    }

    // HIGH runs past its 8-bit register GAIN (bits 2..13), beside LOW in
    // bits 0..1: an edit of HIGH changes only GAIN's own bits, on the page
    // as on the chip, and the register never holds more than 8 bits.
    void a_field_past_its_register_changes_only_the_register_bits_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<quint32>("gain");

        for (const QString &request : {QStringLiteral("control, Single Write"), QStringLiteral("control, bar Write"),
                                       QStringLiteral("Block Write")}) {
            QTest::addRow("%s, fits", qPrintable(request)) << request << 0x5u << 0x17u;
            QTest::addRow("%s, bits past the register", qPrintable(request)) << request << 0xABCu << 0xF3u;
        }
    }

    void a_field_past_its_register_changes_only_the_register_bits()
    {
        QFETCH(QString, request);
        QFETCH(quint32, value);
        QFETCH(quint32, gain);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/past_width.xml")}));
        QVERIFY(rig->log()->records().contains(QStringLiteral(
            "2|1|Field \"HIGH\" does not fit in the register \"GAIN\": bits 2-13 of a register of 8 bits.")));
        rig->build_pages();
        CQvChipRegister *reg = rig->reg(QStringLiteral("GAIN"));
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        CQvChipRegField *high = rig->field(QStringLiteral("HIGH"));
        rig->board()->set_register_value(k_dev, 0x50, 0x03);
        QVERIFY(rig->single_read(reg));
        QCOMPARE(low->get_value(), 0x3u);

        if (request == QLatin1String("Block Write")) {
            high->set_value(value);
            QVERIFY(rig->layout()->write_fields({high}, true));
            QTRY_COMPARE_WITH_TIMEOUT(rig->applied_records, 2, k_wait_ms);
        } else {
            high->get_value_control()->set_value(value);
            // The page shows what the register holds.
            QCOMPARE(reg->get_value(), gain);
            QCOMPARE(reg->get_value_box()->value(), gain);
            if (request == QLatin1String("control, Single Write")) {
                QVERIFY(rig->single_write(reg));
            } else {
                rig->layout()->get_register_bar()->click_write();
                QTRY_COMPARE_WITH_TIMEOUT(rig->bar_results, QList<bool>{true}, k_wait_ms);
                QTRY_COMPARE_WITH_TIMEOUT(rig->applied_records, 2, k_wait_ms);
            }
        }
        QCOMPARE(rig->board()->register_value(k_dev, 0x50), gain);
        QCOMPARE(reg->get_value(), gain);
        QCOMPARE(reg->get_last_value(), gain);
        QCOMPARE(low->get_value(), 0x3u);
        QCOMPARE(low->get_value_control()->value(), 0x3u);

        // Read back, HIGH shows the bits the register has of it.
        QVERIFY(rig->single_read(reg));
        QCOMPARE(high->get_value(), gain >> 2);
        QCOMPARE(high->get_value_control()->value(), gain >> 2);
        QCOMPARE(low->get_value(), 0x3u);
    }

    // Two registers named SAME (0x40, 0x41): DUPF writes the later one, so
    // only the later one's reads reach it.
    void field_in_a_register_name_that_two_registers_carry()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/field_segments.xml")}));
        rig->build_pages();
        CQvChipRegField *dup = rig->field(QStringLiteral("DUPF"));
        rig->board()->set_register_value(k_dev, 0x40, 0x11);
        rig->board()->set_register_value(k_dev, 0x41, 0x22);
        QVERIFY(rig->single_read(rig->reg_at(0x41)));
        QVERIFY(rig->single_read(rig->reg_at(0x40)));
        QCOMPARE(dup->get_value(), 0x22u);
        QCOMPARE(dup->get_value_control()->value(), 0x22u);

        dup->set_value(0x5C);
        QVERIFY(rig->layout()->write_fields({dup}, true));
        QTRY_COMPARE_WITH_TIMEOUT(rig->applied_records, 3, k_wait_ms);
        QCOMPARE(rig->board()->register_value(k_dev, 0x41), 0x5Cu);
        QCOMPARE(rig->board()->register_value(k_dev, 0x40), 0x11u);
    }
};

QTEST_MAIN(CQvRegisterMapsOnBoardTest)
#include "test_register_maps_on_board.moc"
