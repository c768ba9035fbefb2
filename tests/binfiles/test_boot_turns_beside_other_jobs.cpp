// The place a bootloader-page operation of several jobs holds in the order
// of the chip's registers, against the engineer's jobs made beside it on
// addresses the operation reaches: through the real queue, adapter and USB
// link, with the simulated bridge board and the register pages of the same
// chip.
#include "boot_page_fixture.h"

#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "scripts/interpreter.h"
#include "support/comm/sim_bridge_board.h"
#include "support/registers/chip_pages_rig.h"
#include "widgets/value_control.h"

#include <QTextEdit>

#include <memory>

namespace {

constexpr quint16 k_dev = CQvChipPagesRig::k_dev_addr;
using QvPairs = QList<QPair<quint32, quint32>>;
constexpr int k_wait = 15000;

// The register requests the board took at address, each word of a run of
// several on its own, in order: "R" for a read, "W" and the value written
// (upper-case hex).
QString requests_at(const CQvSimBridgeBoard &board, quint32 address)
{
    QStringList found;
    for (const SQvSimBridgeRequest &request : board.requests()) {
        if (request.boot || request.command != 0x10 || (request.sub_command != 0x01 && request.sub_command != 0x11))
            continue;
        const QByteArray &p = request.payload;
        if (p.size() < 10)
            continue;
        const bool write = request.sub_command == 0x11;
        const int addr_bytes = quint8(p.at(2));
        const int data_bytes = quint8(p.at(3));
        const quint32 count = quint8(p.at(4)) | (quint32(quint8(p.at(5))) << 8);
        quint32 first = 0;
        for (int i = addr_bytes - 1; i >= 0; --i)
            first = (first << 8) | quint8(p.at(6 + i));
        if (address < first || address - first >= count)
            continue;
        const int at = 10 + int(address - first) * data_bytes;
        quint32 value = 0;
        for (int i = data_bytes - 1; write && i >= 0 && at + i < p.size(); --i)
            value = (value << 8) | quint8(p.at(at + i));
        found << (write ? QStringLiteral("W") + QString::number(value, 16).toUpper() : QStringLiteral("R"));
    }
    return found.join(' ');
}

}  // namespace

class TestBootTurnsBesideOtherJobs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvChipPagesRig> rig;
    std::unique_ptr<CTestBootPage> page;
    QTextEdit view;
    std::unique_ptr<CQvInterpreter> script;

    // Module DSP at base 0x100: register C (0x105, one byte) with fields
    // LOW, HIGH, GAIN; the chip holds 0x80 at C and the page read it; a
    // bootloader page on the same queue and adapter parameters (two address
    // bytes, one data byte); the board answers latency_ms late.
    bool set_up(int latency_ms)
    {
        const QString maps = qv_source_dir() + QStringLiteral("/tests/registers/data/pair_dsp.xml");
        if (!rig->link_and_load({maps}))
            return false;
        rig->build_pages();
        rig->board()->set_register_value(k_dev, 0x105, 0x80);
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        if (c == nullptr || !rig->single_read(c) || c->get_last_value() != 0x80u)
            return false;
        page = std::make_unique<CTestBootPage>(nullptr, false, true, 2, 1, 42, "User", "0.1.0", "QVM32",
                                               boot_layout_path(), QString(), rig->log()->global(), rig->comm(),
                                               &rig->adapter_params, boot_image_areas());
        script = std::make_unique<CQvInterpreter>(nullptr, rig->comm(), 2, 1, 1, &rig->adapter_params, &view);
        rig->board()->clear_history();
        rig->board()->set_latency(latency_ms);
        return true;
    }

    bool run_script(const QString &text)
    {
        QString error;
        if (!script->parse_script(text, &error))
            return false;
        script->set_stop_flag(false);
        return script->run_script();
    }

    // A register-pair file: 0x106 = 0x11 (on no page: its register is made
    // when this pair's answer comes), C = 0x77, 0x106 = 0x22; once the
    // register at 0x106 was made, a script writes 0x33 there and waits
    // behind the file.
    bool file_with_a_script_write_behind_it()
    {
        page->write_pairs({{0x106, 0x11}, {0x105, 0x77}, {0x106, 0x22}});
        if (!wait_for([&]() { return rig->reg_at(0x106) != nullptr; }, k_wait)
            || !run_script(QStringLiteral("write_regs_0x106_1_0x33")))
            return false;
        if (rig->reg_at(0x106)->may_send_now(false)) {
            qWarning("the script's write did not wait for the file");
            return false;
        }
        return true;
    }

    // The engineer sets LOW to value on the register page and writes the
    // field (the write may wait for its turn).
    bool low_clicked(quint32 value)
    {
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        low->get_value_control()->set_value(value);
        return rig->layout()->write_fields({low}, true);
    }

    bool all_done() const
    {
        return wait_for([&]() { return !page->is_busy() && !script->is_running(); }, k_wait)
               && qv_drain_comm(rig->comm(), k_wait);
    }

private slots:
    void init() { rig = std::make_unique<CQvChipPagesRig>(); }

    void cleanup()
    {
        script.reset();
        page.reset();
        rig.reset();
        view.clear();
    }

    // The board answers 150 ms late; registers missing from the pages are
    // made when an answer reaches them, as in the launchers. The engineer
    // loads a register-pair file on the bootloader page that writes 0x106
    // (an address no page shows) after a pair on C, or twice; while the
    // file's first pair is on its way (no register at 0x106 yet: no answer
    // reached it), the engineer runs a script that writes 0x33 to 0x106.
    // The engineer's write was made after the file began: it goes to the
    // chip after the file's last pair there, and the chip ends at 0x33, as
    // the script says. (Sent at once, it lands between the file's pairs and
    // the file's later pair undoes it; with a page-select or pointer
    // register at 0x106, the file's later pairs land where the script put
    // the pointer.)
    void a_script_write_made_while_a_pair_file_runs_on_an_address_without_a_register_data()
    {
        QTest::addColumn<QvPairs>("pairs");
        QTest::addColumn<bool>("made_first");
        QTest::addColumn<QString>("requests");
        QTest::newRow("after a pair on C") << QvPairs{{0x105, 0x77}, {0x106, 0x22}} << false
                                           << QStringLiteral("W22 W33");
        QTest::newRow("written twice by the file")
            << QvPairs{{0x106, 0x11}, {0x106, 0x22}} << false << QStringLiteral("W11 W22 W33");
        // Held: a page (the custom graph's rows, a loaded register file)
        // made the register before the script's write.
        QTest::newRow("register made by a page first")
            << QvPairs{{0x105, 0x77}, {0x106, 0x22}} << true << QStringLiteral("W22 W33");
    }

    void a_script_write_made_while_a_pair_file_runs_on_an_address_without_a_register()
    {
        QFETCH(QvPairs, pairs);
        QFETCH(bool, made_first);
        QFETCH(QString, requests);
        QVERIFY(set_up(150));
        page->write_pairs(pairs);
        QVERIFY(page->is_busy());
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        QVERIFY(rig->reg_at(0x106) == nullptr);
        if (made_first)
            QCOMPARE(rig->layout()->get_regs_by_addr({0x106}).size(), 1);
        QVERIFY(run_script(QStringLiteral("write_regs_0x106_1_0x33")));
        QVERIFY(all_done());
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QVERIFY2(view.toPlainText().contains(QStringLiteral("0x0106=0x33")), qPrintable(view.toPlainText()));
        QCOMPARE(requests_at(*rig->board(), 0x106), requests);
        QCOMPARE(rig->board()->register_value(k_dev, 0x106), 0x33u);
        QCOMPARE(rig->reg_at(0x106)->get_last_value(), 0x33u);
    }

    // The board answers 150 ms late. The engineer loads a register-pair
    // file that writes C twice (0x50, then 0x60) with a pair on a register
    // no page shows between them; while the first pair is on its way, the
    // engineer writes C another way: sets C to 0x0A on the page (typed, or
    // from a loaded register file) and clicks Single Write, or the register
    // bar's Write; or runs a script that writes 0x0A. The write goes after the file's last pair on C and
    // the chip ends at 0x0A, as the page shows. (The file's later pair,
    // built after the typing, must not take the typed value off the page
    // for the write to send.)
    void a_write_of_c_made_while_a_pair_file_runs_goes_after_it_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"single write", "bar write", "script write"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void a_write_of_c_made_while_a_pair_file_runs_goes_after_it()
    {
        QFETCH(QString, how);
        QVERIFY(set_up(150));
        page->write_pairs({{0x105, 0x50}, {0x200, 0x11}, {0x105, 0x60}});
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        if (how == QLatin1String("script write")) {
            QVERIFY(run_script(QStringLiteral("write_regs_0x105_1_0x0A")));
        } else {
            // Set on the page, as a typed value or a loaded register file
            // sets it: the engineer's.
            QVERIFY(c->set_value(0x0A, true));
            if (how == QLatin1String("single write"))
                c->write_on_clicked(false);
            else
                rig->layout()->get_register_bar()->write_request(false);
        }
        QVERIFY(all_done());
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(requests_at(*rig->board(), 0x105), QStringLiteral("W50 W60 WA"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x0Au);
        QCOMPARE(c->get_last_value(), 0x0Au);
    }

    // The board answers 150 ms late. The engineer loads a register-pair
    // file that writes C twice (0x50, then 0x60) with a pair on a register
    // no page shows between them; while its first pair is on its way, the
    // engineer sets C to 0x0A and clicks Single Write or the bar's Write
    // (it waits behind the file), then changes the page again and writes
    // nothing: C typed 0x0B, or LOW (bits 0..3) set to 0xC, HIGH (bits
    // 4..6) to 3 or GAIN (bit 7) to 1. The held write sends the value of
    // its click, 0x0A; the later change stays on the page, unwritten.
    void a_held_write_of_c_sends_the_value_of_its_click_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("later");
        QTest::addColumn<quint32>("page_value");
        const QList<QPair<QString, quint32>> laters{{QStringLiteral("typed"), 0x0Bu},
                                                    {QStringLiteral("LOW"), 0x0Cu},
                                                    {QStringLiteral("HIGH"), 0x3Au},
                                                    {QStringLiteral("GAIN"), 0x8Au}};
        for (const char *how : {"single write", "bar write"}) {
            for (const auto &[later, value] : laters)
                QTest::newRow(qPrintable(QStringLiteral("%1, then %2").arg(QLatin1String(how), later)))
                    << QString::fromLatin1(how) << later << value;
        }
    }

    void a_held_write_of_c_sends_the_value_of_its_click()
    {
        QFETCH(QString, how);
        QFETCH(QString, later);
        QFETCH(quint32, page_value);
        QVERIFY(set_up(150));
        page->write_pairs({{0x105, 0x50}, {0x200, 0x11}, {0x105, 0x60}});
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        QVERIFY(c->set_value(0x0A, true));
        c->refresh_fields(false);
        if (how == QLatin1String("single write"))
            c->write_on_clicked(false);
        else
            rig->layout()->get_register_bar()->write_request(false);
        if (later == QLatin1String("typed")) {
            QVERIFY(c->set_value(0x0B, true));
        } else {
            const quint32 value = later == QLatin1String("LOW") ? 0xC : later == QLatin1String("HIGH") ? 3 : 1;
            rig->field(later)->get_value_control()->set_value(value);
        }
        QCOMPARE(c->get_value(), page_value);
        QVERIFY(all_done());
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(requests_at(*rig->board(), 0x105), QStringLiteral("W50 W60 WA"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x0Au);
        QCOMPARE(c->get_last_value(), 0x0Au);
        QCOMPARE(c->get_value(), page_value);
    }

    // The board answers 150 ms late. While a register-pair file writes C
    // twice (0x50, then 0x60), the engineer changes one field of C on the
    // page at a bit boundary (or the whole register; C held 0x80) and
    // writes nothing.
    // The file's later pair, built after the change, leaves it the
    // engineer's: the chip holds 0x60, and the page shows 0x60 with the
    // changed bits, as a change not written.
    void an_unwritten_edit_made_while_a_pair_file_runs_stands_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<quint32>("page_value");
        QTest::newRow("LOW = 0xF") << QStringLiteral("LOW") << 0xFu << 0x6Fu;
        QTest::newRow("HIGH = 7") << QStringLiteral("HIGH") << 7u << 0x70u;
        QTest::newRow("HIGH = 2") << QStringLiteral("HIGH") << 2u << 0x20u;
        QTest::newRow("LOW = 1") << QStringLiteral("LOW") << 1u << 0x61u;
        QTest::newRow("typed 0x9C") << QStringLiteral("typed") << 0x9Cu << 0x9Cu;
    }

    void an_unwritten_edit_made_while_a_pair_file_runs_stands()
    {
        QFETCH(QString, what);
        QFETCH(quint32, value);
        QFETCH(quint32, page_value);
        QVERIFY(set_up(150));
        page->write_pairs({{0x105, 0x50}, {0x200, 0x11}, {0x105, 0x60}});
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        if (what == QLatin1String("typed"))
            QVERIFY(c->set_value(value, true));
        else
            rig->field(what)->get_value_control()->set_value(value);
        QVERIFY(all_done());
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(requests_at(*rig->board(), 0x105), QStringLiteral("W50 W60"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x60u);
        QCOMPARE(c->get_last_value(), 0x60u);
        QCOMPARE(c->get_value(), page_value);
    }

    // Two register objects at C's address (0x105): M of a second module, or
    // M beside C in one module. The board answers 150 ms late; while a
    // register-pair file writes 0x105 twice (0x50, then 0x60), the engineer
    // changes the register through one of them (LOW of C = 0xF, MALL of M
    // = 0x3C, 0x9C typed into M) and writes nothing. The chip ends at 0x60;
    // both objects hold 0x60 committed and show the change, unwritten.
    void an_edit_on_either_object_at_one_address_stands_through_a_pair_file_data()
    {
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<quint32>("page_value");
        const QList<QPair<const char *, QStringList>> layouts{
            {"two modules", {QStringLiteral("pair_dsp.xml"), QStringLiteral("mix_shared.xml")}},
            {"one module", {QStringLiteral("twice_shared.xml")}}};
        for (const auto &[name, maps] : layouts) {
            QTest::addRow("%s, LOW of C", name) << maps << QStringLiteral("LOW") << 0x6Fu;
            QTest::addRow("%s, MALL of M", name) << maps << QStringLiteral("MALL") << 0x3Cu;
            QTest::addRow("%s, typed into M", name) << maps << QStringLiteral("typed") << 0x9Cu;
        }
    }

    void an_edit_on_either_object_at_one_address_stands_through_a_pair_file()
    {
        QFETCH(QStringList, maps);
        QFETCH(QString, edit);
        QFETCH(quint32, page_value);
        QStringList paths;
        for (const QString &map : maps)
            paths << qv_source_dir() + QStringLiteral("/tests/registers/data/") + map;
        QVERIFY(rig->link_and_load(paths));
        rig->build_pages();
        rig->board()->set_register_value(k_dev, 0x105, 0x80);
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegister *m = rig->reg(QStringLiteral("M"));
        QVERIFY(c != nullptr && m != nullptr && rig->single_read(c));
        QCOMPARE(m->get_last_value(), 0x80u);
        page = std::make_unique<CTestBootPage>(nullptr, false, true, 2, 1, 42, "User", "0.1.0", "QVM32",
                                               boot_layout_path(), QString(), rig->log()->global(), rig->comm(),
                                               &rig->adapter_params, boot_image_areas());
        script = std::make_unique<CQvInterpreter>(nullptr, rig->comm(), 2, 1, 1, &rig->adapter_params, &view);
        rig->board()->clear_history();
        rig->board()->set_latency(150);
        page->write_pairs({{0x105, 0x50}, {0x200, 0x11}, {0x105, 0x60}});
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        if (edit == QLatin1String("typed")) {
            QVERIFY(m->set_value(0x9C, true));
            m->refresh_fields(false);
        } else {
            rig->field(edit)->get_value_control()->set_value(edit == QLatin1String("LOW") ? 0xF : 0x3C);
        }
        QVERIFY(all_done());
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(requests_at(*rig->board(), 0x105), QStringLiteral("W50 W60"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x60u);
        QCOMPARE(c->get_last_value(), 0x60u);
        QCOMPARE(m->get_last_value(), 0x60u);
        QCOMPARE(c->get_value(), page_value);
        QCOMPARE(m->get_value(), page_value);
    }

    // The board answers 20 ms late. A register-pair file writes 80
    // addresses no page shows (0x300 on), then 0x300 again (0xAA): the
    // order keeps many entries of its own. While its first pair is on its
    // way, a script writes 0x55 to 0x300 or to 0x34F: it goes after the
    // file's pairs there.
    void a_script_write_behind_a_file_of_many_addresses_goes_after_it_data()
    {
        QTest::addColumn<quint32>("address");
        QTest::addColumn<QString>("requests");
        QTest::newRow("0x300, written twice by the file") << 0x300u << QStringLiteral("W0 WAA W55");
        QTest::newRow("0x34F") << 0x34Fu << QStringLiteral("W4F W55");
    }

    void a_script_write_behind_a_file_of_many_addresses_goes_after_it()
    {
        QFETCH(quint32, address);
        QFETCH(QString, requests);
        QVERIFY(set_up(20));
        QvPairs pairs;
        for (quint32 i = 0; i < 80; ++i)
            pairs.append({0x300 + i, i});
        pairs.append({0x300, 0xAA});
        page->write_pairs(pairs);
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        QVERIFY(run_script(QStringLiteral("write_regs_0x%1_1_0x55").arg(address, 0, 16)));
        QVERIFY(wait_for([&]() { return !page->is_busy() && !script->is_running(); }, 60000));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(requests_at(*rig->board(), address), requests);
        QCOMPARE(rig->board()->register_value(k_dev, address), 0x55u);
    }

    // The board answers 150 ms late. While a register-pair file writes C
    // twice (0x50, then 0x60), the engineer reads C (Single Read, the bar's
    // Read, a script's read): the read waits behind the file. LOW (bits
    // 0..3) is changed to 0xF on the page, before the read was clicked (a
    // script's read leaves it) or after, and not written. The chip ends at
    // 0x60; the page shows 0x6F, the change not written.
    void an_edit_stands_through_a_read_held_behind_a_pair_file_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("edit_first");
        for (const char *reader : {"single read", "bar read", "script read"})
            QTest::addRow("%s, edit after the click", reader) << QString::fromLatin1(reader) << false;
        QTest::newRow("script read, edit before it") << QStringLiteral("script read") << true;
    }

    void an_edit_stands_through_a_read_held_behind_a_pair_file()
    {
        QFETCH(QString, reader);
        QFETCH(bool, edit_first);
        QVERIFY(set_up(150));
        page->write_pairs({{0x105, 0x50}, {0x200, 0x11}, {0x105, 0x60}});
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        const auto edit = [&]() { rig->field(QStringLiteral("LOW"))->get_value_control()->set_value(0xF); };
        if (edit_first)
            edit();
        if (reader == QLatin1String("single read"))
            c->read_on_clicked(false);
        else if (reader == QLatin1String("bar read"))
            rig->layout()->get_register_bar()->read_request(false);
        else
            QVERIFY(run_script(QStringLiteral("read_regs_0x105_1_0x60")));
        if (!edit_first)
            edit();
        QVERIFY(all_done());
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(requests_at(*rig->board(), 0x105), QStringLiteral("W50 W60 R"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x60u);
        QCOMPARE(c->get_last_value(), 0x60u);
        QCOMPARE(c->get_value(), 0x6Fu);
    }

    // The board answers 150 ms late; a register-pair file runs with a
    // script's write waiting behind it (file_with_a_script_write_behind_it).
    // The file then ends early: once its pair on C went out, a pair fails
    // (its answers go missing until the queue gives up), or the bootloader
    // page is closed. The file's place on the register it reached late goes with
    // it: the script's write goes out after what the file sent, the script
    // ends, and the chip and the page end at 0x33.
    void a_file_that_ends_early_lets_go_of_a_register_it_made_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"pair fails", "page closed"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void a_file_that_ends_early_lets_go_of_a_register_it_made()
    {
        QFETCH(QString, how);
        QVERIFY(set_up(150));
        QVERIFY(file_with_a_script_write_behind_it());
        if (how == QLatin1String("pair fails")) {
            // Once the pair on C went out.
            QVERIFY(wait_for([&]() { return rig->board()->request_count() > 1; }, k_wait));
            rig->board()->drop_answers(4);
        } else {
            page.reset();
        }
        QVERIFY2(wait_for([&]() { return (page == nullptr || !page->is_busy()) && !script->is_running(); }, k_wait),
                 "the file or the script never ended");
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        QVERIFY(rig->reg_at(0x106)->may_send_now(true));
        QVERIFY2(view.toPlainText().contains(QStringLiteral("0x0106=0x33")), qPrintable(view.toPlainText()));
        // What the file sent there before it ended, then the script's.
        const QStringList requests = requests_at(*rig->board(), 0x106).split(' ');
        QCOMPARE(requests.first(), QStringLiteral("W11"));
        QCOMPARE(requests.last(), QStringLiteral("W33"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x106), 0x33u);
        QCOMPARE(rig->reg_at(0x106)->get_last_value(), 0x33u);
        if (page != nullptr)
            QCOMPARE(page->pane_count(QStringLiteral("Write pairs stopped")), 1);
    }

    // The board answers 150 ms late; a register-pair file runs with a
    // script's write waiting behind it (file_with_a_script_write_behind_it).
    // The link goes (the board is unplugged, or the link is reset as
    // Disconnect does) or the chip connection is cleared. Nothing waits for ever: the file ends
    // (a stopped line), the script ends with what happened to its write,
    // and the page is free for the next operation.
    void every_job_ends_when_the_link_goes_under_a_file_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"unplugged", "link reset", "chip connection cleared"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void every_job_ends_when_the_link_goes_under_a_file()
    {
        QFETCH(QString, how);
        QVERIFY(set_up(150));
        QVERIFY(file_with_a_script_write_behind_it());
        if (how == QLatin1String("unplugged"))
            rig->board()->unplug();
        else if (how == QLatin1String("link reset"))
            rig->comm()->reset(false);
        else
            rig->comm()->set_chip_connected(false);
        const bool ended = wait_for([&]() { return !page->is_busy() && !script->is_running(); }, k_wait);
        QVERIFY2(ended, qPrintable(QStringLiteral("page busy %1, script running %2; script: %3")
                                       .arg(page->is_busy())
                                       .arg(script->is_running())
                                       .arg(view.toPlainText())));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        QVERIFY(!page->is_board_busy());
        QCOMPARE(page->pane_count(QStringLiteral("Write pairs stopped")), 1);
        QVERIFY(rig->reg_at(0x106)->may_send_now(false));
        const QString said = view.toPlainText();
        QVERIFY2(said.contains(QStringLiteral("0x0106=0x33")) || said.contains(QStringLiteral("Error")), qPrintable(said));
        QVERIFY(!requests_at(*rig->board(), 0x106).endsWith(QStringLiteral("W22")));
    }

    // The board answers 150 ms late. The engineer loads a register-pair
    // file that writes C six times; while its first pair is on its way, a
    // script writes 0x0A into C (it waits behind the file), and the engineer
    // stops the script. The script ends without waiting for the file, its
    // write never reaches the chip (nor does the log say it did), and the
    // file goes on to its end.
    void a_script_stopped_while_it_waits_behind_a_file_ends_at_once()
    {
        QVERIFY(set_up(150));
        page->write_pairs({{0x105, 0x51}, {0x105, 0x52}, {0x105, 0x53}, {0x105, 0x54}, {0x105, 0x55}, {0x105, 0x56}});
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        QVERIFY(run_script(QStringLiteral("write_regs_0x105_1_0x0A")));
        QVERIFY2(!rig->reg(QStringLiteral("C"))->may_send_now(false), "the script's write did not wait for the file");
        script->set_stop_flag(true);
        QVERIFY(wait_for([&]() { return !script->is_running(); }, k_wait));
        QVERIFY2(page->is_busy(), "the stopped script waited for the file's end");
        QVERIFY(all_done());
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(requests_at(*rig->board(), 0x105), QStringLiteral("W51 W52 W53 W54 W55 W56"));
        QVERIFY2(!view.toPlainText().contains(QStringLiteral("=0x0A")), qPrintable(view.toPlainText()));
        QCOMPARE(rig->reg(QStringLiteral("C"))->get_last_value(), 0x56u);
    }

    // The board answers 150 ms late. The engineer loads a register-pair
    // file that writes C twice (0x50, then 0x60) with a pair on a register
    // no page shows between them; while the first pair is on its way, the
    // engineer writes LOW = 3, runs a script that writes 0x0A into C, then
    // writes LOW = 5. After the file, the chip takes them in the order they
    // were made, each built on what the one before left: 0x63, 0x0A, 0x05.
    void writes_made_while_a_pair_file_runs_go_after_it_in_their_order()
    {
        QVERIFY(set_up(150));
        page->write_pairs({{0x105, 0x50}, {0x200, 0x11}, {0x105, 0x60}});
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        QVERIFY(low_clicked(3));
        QVERIFY(run_script(QStringLiteral("write_regs_0x105_1_0x0A")));
        QVERIFY(low_clicked(5));
        QVERIFY(all_done());
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(requests_at(*rig->board(), 0x105), QStringLiteral("W50 W60 W63 WA W5"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x05u);
        QCOMPARE(rig->reg(QStringLiteral("C"))->get_last_value(), 0x05u);
    }

    // The board answers 150 ms late. The engineer writes LOW = 1 and LOW =
    // 2 (the second waits for the first's answer), then runs a script that
    // writes C and 0x106 (0x90, 0x33): it waits its turn on C behind the
    // field writes. Then the engineer loads a register-pair file that puts
    // 0x22 into 0x106 (no register there yet). The file was loaded after
    // the script's write: the chip takes them in that order and ends at the
    // file's 0x22.
    void a_pair_file_loaded_after_a_waiting_script_write_goes_after_it()
    {
        QVERIFY(set_up(150));
        QVERIFY(low_clicked(1) && low_clicked(2));
        QVERIFY(run_script(QStringLiteral("write_regs_0x105_2_0x90,0x33")));
        QVERIFY(rig->reg_at(0x106) == nullptr);
        page->write_pairs({{0x106, 0x22}});
        QVERIFY(all_done());
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(requests_at(*rig->board(), 0x105), QStringLiteral("W81 W82 W90"));
        QCOMPARE(requests_at(*rig->board(), 0x106), QStringLiteral("W33 W22"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x106), 0x22u);
    }
};

QTEST_MAIN(TestBootTurnsBesideOtherJobs)
#include "test_boot_turns_beside_other_jobs.moc"
