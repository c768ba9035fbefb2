// The custom graph page against the simulated bridge board, through the
// real communication queue, adapter and USB link: the read loop, its
// register flags, the value kinds, the address rows and the CSV record
// files (folder, header, lines, new files, busy files).

#include <QtTest>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "comm/comm_operate.h"
#include "core/convert.h"
#include "pages/custom_graph_module.h"
#include "pages/data_graph_module.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "support/comm/comm_drain.h"
#include "support/file_size_limit.h"
#include "support/comm/log_recorder.h"
#include "support/comm/sim_bridge_board.h"
#include "support/registers/chip_pages_rig.h"
#include "support/wait_until.h"
#include "widgets/dialog_seam.h"
#include "widgets/int_spin_box.h"
#include "widgets/line_edit.h"
#include "widgets/value_control.h"
#include "support/test_paths.h"

namespace {

constexpr int k_wait_ms = 10000;
constexpr quint16 k_dev = CQvChipPagesRig::k_dev_addr;

// Runs a helper that verifies and ends the test when the helper failed.
#define CHECKED_STEP(call)                                                                                             \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

QStringList lines_of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Answers every message box and counts the error boxes; while one is "open"
// the event loop runs on, as it does under a real modal box, until the
// counter has gone up by hold_counts (bounded).
struct SBoxes
{
    int errors = 0;
    int depth = 0;
    int deepest = 0;
    int hold_counts = 0;
    QStringList texts;
    // Counts something while a box is open (the board's readings).
    std::function<int()> counter;
    int counted_while_open = 0;

    SBoxes()
    {
        CQvDialogSeam::set_handler([this](const CQvDialogSeam::SRequest &request) -> QVariant {
            if (request.kind == CQvDialogSeam::EKind::Critical && request.title == QLatin1String("Error")) {
                ++errors;
                texts << request.text;
                ++depth;
                deepest = qMax(deepest, depth);
                const int before = counter ? counter() : 0;
                if (hold_counts > 0 && counter)
                    qv_wait_until([&] { return counter() - before >= hold_counts; }, k_wait_ms);
                counted_while_open += (counter ? counter() : 0) - before;
                --depth;
            }
            return int(QMessageBox::Ok);
        });
    }
    ~SBoxes() { CQvDialogSeam::set_handler({}); }
};

}  // namespace

class CQvCustomGraphModuleTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder;
    QString saved_folder;
    std::unique_ptr<CQvLogRecorder> log;
    std::unique_ptr<CQvChipPagesRig> rig;
    std::unique_ptr<QPushButton> lock_first;
    std::unique_ptr<QPushButton> lock_second;
    std::unique_ptr<CQvCustomGraphModule> page;
    // A second page on the same communication object.
    std::unique_ptr<CQvCustomGraphModule> page_b;

    CQvDataGraphModule *panel() const { return page->get_panel(); }
    CQvSimBridgeBoard *board() const { return rig->board(); }

    CQvChipRegister *reg(const QString &name) const
    {
        for (CQvChipRegister *r : rig->layout()->get_registers()) {
            if (r->get_name() == name)
                return r;
        }
        return nullptr;
    }
    // The history of the register that the page (the first one by default)
    // draws: the one its loop keeps apart.
    const QList<quint32> *drawn(const QString &name, CQvCustomGraphModule *on = nullptr) const
    {
        return reg(name)->get_loop_history(on != nullptr ? on : page.get());
    }

    void make_page(quint16 timeout = 200)
    {
        QVERIFY(rig->link());
        QVERIFY(rig->load({qv_test_data_dir() + QStringLiteral("/graph_map.xml")}));
        rig->adapter_params.insert(QStringLiteral("timeout"), timeout);
        page = std::make_unique<CQvCustomGraphModule>(2, 4, &rig->adapter_params, rig->comm(), rig->layout(),
                                                      log->global(), rig->layout()->get_register_bar(),
                                                      lock_first.get(), lock_second.get(), nullptr);
        page->resize(1200, 800);
    }

    // A second page beside the first, on the same communication object and
    // registers, without locked controls.
    void make_second_page(quint16 timeout = 200)
    {
        rig->adapter_params.insert(QStringLiteral("timeout"), timeout);
        page_b = std::make_unique<CQvCustomGraphModule>(2, 4, &rig->adapter_params, rig->comm(), rig->layout(),
                                                        log->global(), rig->layout()->get_register_bar(), nullptr,
                                                        nullptr, nullptr);
        page_b->resize(1200, 800);
    }

    // Shows `lines` address rows holding the addresses (on the first page
    // unless another is named).
    void set_rows(const QList<quint32> &addresses, CQvCustomGraphModule *on = nullptr)
    {
        CQvCustomGraphModule *graph = on != nullptr ? on : page.get();
        graph->get_line_num_box()->setValue(addresses.size());
        for (int i = 0; i < addresses.size(); ++i)
            graph->get_address_edits().at(i)->set_value(addresses.at(i));
    }

    void click_start() { panel()->get_start_button()->click(); }

    // Stop, then wait until the answer in flight has been handled.
    void stop()
    {
        if (panel()->is_refreshing())
            click_start();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        page->wait_for_record();
    }

    int reads() const { return board()->requests().size(); }

    // The page made, every register page built, the chip's CTRL holding
    // 0x1234: CTRL and its field EN (bit 0), which has a control.
    void open_ctrl(CQvChipRegister *&ctrl, CQvChipRegField *&en)
    {
        CHECKED_STEP(make_page());
        rig->build_pages();
        ctrl = reg(QStringLiteral("CTRL"));
        QVERIFY(ctrl != nullptr && !ctrl->get_fields().isEmpty());
        en = ctrl->get_fields().first();
        QVERIFY(en->get_value_control() != nullptr);
        board()->set_register_value(k_dev, 0x40, 0x1234);
    }

    // The page's one row CTRL, Start, until the loop has drawn two readings.
    void loop_on_ctrl(CQvChipRegister *ctrl)
    {
        set_rows({0x40});
        click_start();
        QVERIFY(qv_wait_until([&] { return ctrl->get_loop_history(page.get())->size() >= 2; }, k_wait_ms));
    }

    // Once EN set to 1 was written and the loop stopped: the chip, CTRL and
    // its committed value hold 0x1235, EN and its control 1, and the loop
    // drew only words the chip held.
    void check_en_written(CQvChipRegister *ctrl, CQvChipRegField *en)
    {
        QCOMPARE(board()->register_value(k_dev, 0x40), 0x1235u);
        QCOMPARE(ctrl->get_value(), 0x1235u);
        QCOMPARE(ctrl->get_last_value(), 0x1235u);
        QCOMPARE(en->get_value(), 1u);
        QCOMPARE(en->get_value_control()->value(), 1u);
        for (quint32 value : *ctrl->get_loop_history(page.get()))
            QVERIFY2(value == 0x1234u || value == 0x1235u, qPrintable(QString::number(value, 16)));
    }

    // Switches Record on, reads until the record file holds `lines` lines
    // (header included) and stops; the recording's stamp goes to `stamp`.
    void record_lines(int lines, QString *stamp = nullptr)
    {
        panel()->get_record_box()->click();
        if (stamp != nullptr)
            *stamp = panel()->get_record_time();
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(lines_of(record_file()).size() >= lines, k_wait_ms);
        stop();
    }

    QString record_file() const { return page->get_record_file(); }

private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        saved_folder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder->path()));
        log = std::make_unique<CQvLogRecorder>();
        rig = std::make_unique<CQvChipPagesRig>(log->global());
        board()->set_latency(5);
        lock_first = std::make_unique<QPushButton>();
        lock_second = std::make_unique<QPushButton>();
    }

    void cleanup()
    {
        page_b.reset();
        page.reset();
        rig.reset();
        log.reset();
        QDir::setCurrent(saved_folder);
        folder.reset();
    }

    void value_kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<quint32>("raw");
        QTest::addColumn<double>("drawn");
        QTest::newRow("SMART 0") << "SMART" << 0u << 32768.0;
        QTest::newRow("SMART all ones") << "SMART" << 0xFFFFFFFFu << 32767.0;
        QTest::newRow("NORMAL 0x400") << "NORMAL" << 0x400u << 1.0;
        QTest::newRow("NORMAL negative") << "NORMAL" << 0xFFFFFC00u << -1.0;
        QTest::newRow("UNSIGNED all ones") << "UNSIGNED" << 0xFFFFFFFFu << 4294967295.0;
        QTest::newRow("SIGNED all ones") << "SIGNED" << 0xFFFFFFFFu << -1.0;
    }

    void value_kinds()
    {
        QFETCH(QString, kind);
        QFETCH(quint32, raw);
        QFETCH(double, drawn);
        CQvCustomGraphModule graph(2, 4, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        QObject other;
        for (const SQvGraphConversion &conversion : custom_graph_value_kinds()) {
            if (conversion.name == kind) {
                QCOMPARE(conversion.function(&graph, raw), drawn);
                // Another owner counts as width 0.
                if (kind != QLatin1String("UNSIGNED"))
                    QCOMPARE(conversion.function(&other, raw), kind == QLatin1String("SMART") ? 32768.0 : 0.0);
                return;
            }
        }
        QFAIL("no such kind");
    }

    void the_page_is_built_with_one_chart_and_eight_rows()
    {
        log->take();
        CQvCustomGraphModule graph(2, 4, {}, nullptr, nullptr, log->global(), nullptr, nullptr, nullptr, nullptr);
        CQvDataGraphModule *p = graph.get_panel();
        QCOMPARE(p->get_shown_charts(), QList<quint16>{0});
        // The chart is shown without a "Show" line; its last eight curves
        // are deselected.
        const QStringList built = log->take();
        QCOMPARE(built.size(), 8);
        QCOMPARE(built.first(), QStringLiteral("0|1|CustomData chart deselect \"Addr8\" curve."));
        QCOMPARE(p->get_chart_infos().first().name, QStringLiteral("CustomData"));
        QCOMPARE(p->get_chart_entries().first().group->mode_text(), QStringLiteral("NORMAL"));
        QCOMPARE(p->get_left_column()->maximumWidth(), 0);
        QVERIFY(!p->get_extra_box()->isHidden());
        QCOMPARE(graph.get_address_edits().size(), 16);
        QCOMPARE(graph.get_line_num_box()->value(), 8);
        const QList<QCheckBox *> boxes = p->get_chart_entries().first().group->channel_check_boxes();
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(graph.get_address_edits().at(i)->isHidden(), i >= 8);
            QCOMPARE(boxes.at(i)->isHidden(), i >= 8);
            QCOMPARE(boxes.at(i)->isChecked(), i < 8);
        }
        QCOMPARE(graph.get_address_edits().first()->text(), QStringLiteral("0x0000"));

        graph.slot_line_num_spinbox_value_changed(3);
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(graph.get_address_labels().at(i)->isHidden(), i >= 3);
            QCOMPARE(boxes.at(i)->isChecked(), i < 3);
        }
        log->take();
        graph.slot_line_num_spinbox_value_changed(17);
        QCOMPARE(log->take(), QStringList{"0|1|The value exceeds the maximum limit. Curret value is:17. The "
                                          "maximum value is:16."});
    }

    void address_widths_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one byte") << 1 << 0xFFu << "0xFF";
        QTest::newRow("three bytes") << 3 << 0x1234u << "0x001234";
        QTest::newRow("eight bytes count as four") << 8 << 0x1234u << "0x00001234";
        QTest::newRow("no byte") << 0 << 0u << "0x";
    }

    void address_widths()
    {
        QFETCH(int, bytes);
        QFETCH(quint32, value);
        QFETCH(QString, text);
        CQvCustomGraphModule graph(2, 4, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        CQvLineEdit *edit = graph.get_address_edits().first();
        edit->set_value(0x1234);
        QCOMPARE(edit->text(), QStringLiteral("0x1234"));
        graph.modify_bits_of_addr(uchar(bytes));
        QCOMPARE(graph.get_addr_bytes(), quint8(bytes));
        QCOMPARE(edit->value(), value);
        if (bytes > 0)
            QCOMPARE(edit->text(), text);
    }

    void an_address_of_the_page_s_width_is_typed_whole_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<quint32>("value");
        QTest::newRow("two bytes") << 2 << "0x1234" << 0x1234u;
        QTest::newRow("three bytes") << 3 << "0x123456" << 0x123456u;
        QTest::newRow("four bytes") << 4 << "0x40020000" << 0x40020000u;
    }

    // A page made for addresses of three or four bytes takes every address
    // of that width.
    void an_address_of_the_page_s_width_is_typed_whole()
    {
        QFETCH(int, bytes);
        QFETCH(QString, typed);
        QFETCH(quint32, value);
        CQvCustomGraphModule graph(quint8(bytes), 4, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        CQvLineEdit *edit = graph.get_address_edits().first();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->value(), value);
    }

    void start_reads_the_shown_rows_until_stop()
    {
        make_page();
        board()->set_register_value(k_dev, 0x10, 0x400);
        board()->set_register_value(k_dev, 0x11, 0xFFFFFFFF);
        set_rows({0x10, 0x11});
        click_start();
        QVERIFY(!lock_first->isEnabled() && !lock_second->isEnabled());
        QVERIFY(!panel()->get_extra_box()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R11")->size() >= 3, k_wait_ms);
        QCOMPARE(drawn("R10")->last(), 0x400u);
        QVERIFY(reg("R10")->is_storable());
        QVERIFY(!reg("R10")->row_display);
        QVERIFY(reg("R10")->is_refreshable());

        // The chart draws NORMAL values: 0x400 >> 10 and -1 >> 10.
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->get_chart_entries().first().group->chart()->series_points(1).isEmpty(),
                                 k_wait_ms);
        CQvChart *chart = panel()->get_chart_entries().first().group->chart();
        QCOMPARE(chart->series_points(0).first().y(), 1.0);
        QCOMPARE(chart->series_points(1).first().y(), -1.0);

        // The values of the last answer are on the chart as soon as the loop
        // has ended, also when they came sooner after the last redraw than
        // the chart is redrawn.
        board()->set_register_value(k_dev, 0x10, 0x800);
        QTRY_COMPARE_WITH_TIMEOUT(drawn("R10")->last(), 0x800u, k_wait_ms);
        CHECKED_STEP(stop());
        QCOMPARE(chart->series_points(0).first().y(), 2.0);
        QVERIFY(lock_first->isEnabled() && lock_second->isEnabled());
        QVERIFY(panel()->get_extra_box()->isEnabled());
        QVERIFY(!page->is_refresh_running());
        const int after_stop = reads();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(reads(), after_stop);

        QVERIFY(page->get_row_registers().at(2) == nullptr);
        QCOMPARE(page->get_row_registers().at(0), reg("R10"));
    }

    // The engineer switches the chip's device address (the launcher's
    // settings, which the register pages read at each job) after the page
    // was made, then starts the loop. The registers now name the chip at
    // the new address: the loop reads that chip, and no value of the
    // former device lands in a register's history or value box.
    void the_loop_reads_the_device_the_registers_name_after_a_switch()
    {
        make_page();
        constexpr quint16 k_other = quint16(k_dev + 2);
        board()->set_register_value(k_dev, 0x10, 0x400);
        board()->set_register_value(k_other, 0x10, 0x123);
        rig->adapter_params.insert(QStringLiteral("dev_addr"), k_other);
        QVERIFY(rig->single_read(reg("R10")));
        QCOMPARE(reg("R10")->get_value(), 0x123u);
        set_rows({0x10});
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R10")->size() >= 2, k_wait_ms);
        CHECKED_STEP(stop());
        QVERIFY2(!drawn("R10")->contains(0x400u),
                 qPrintable(QStringLiteral("history last %1, value %2").arg(drawn("R10")->last(), 0, 16).arg(reg("R10")->get_value(), 0, 16)));
        QCOMPARE(reg("R10")->get_value(), 0x123u);
    }

    void hidden_rows_read_nothing()
    {
        make_page();
        set_rows({0x12});
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R12")->size() >= 2, k_wait_ms);
        stop();
        // No register was made for address 0 of the hidden rows.
        for (CQvChipRegister *r : rig->layout()->get_registers())
            QVERIFY2(r->get_bus_addr() != 0, qPrintable(r->get_name()));
        QVERIFY(drawn("R10")->isEmpty());
    }

    void failed_answers_keep_the_loop_going()
    {
        make_page(30);
        board()->set_register_value(k_dev, 0x13, 7);
        set_rows({0x13});
        // The first job fails after its four sendings.
        board()->drop_answers(4);
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(log->records().contains("2|1|Communication failed: Usb receiving timeout."),
                                 k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R13")->size() >= 2, k_wait_ms);
        QVERIFY(page->is_refresh_running());
        stop();
    }

    // The board goes away during a reading, or between two: the reading in
    // flight has ended but its end has not reached the page yet (this thread
    // runs no events while it waits), so the page asks for one more reading,
    // which fails or which the queue refuses.
    void a_failed_reading_while_unplugged_ends_the_loop_data()
    {
        QTest::addColumn<bool>("between_readings");
        QTest::newRow("during a reading") << false;
        QTest::newRow("between two readings") << true;
    }

    void a_failed_reading_while_unplugged_ends_the_loop()
    {
        QFETCH(bool, between_readings);
        make_page();
        CQvCommOperate *comm = rig->comm();
        board()->set_register_value(k_dev, 0x10, 0x1234);
        set_rows({0x10});
        click_start();
        QVERIFY(panel()->is_refreshing());
        QTRY_VERIFY_WITH_TIMEOUT(!drawn("R10")->isEmpty(), k_wait_ms);
        if (between_readings) {
            QVERIFY(qv_wait_without_events([&] { return comm->is_idle(); }, k_wait_ms));
            board()->unplug();
        } else {
            board()->unplug_on_next_request();
            QVERIFY(qv_wait_until([&] { return !board()->is_plugged(); }, k_wait_ms));
        }
        comm->device_on_changed(false);
        if (between_readings)
            QVERIFY(qv_wait_without_events([&] { return comm->is_device_absent(); }, k_wait_ms));
        QVERIFY(qv_wait_until([&] { return comm->is_device_absent() && comm->is_idle(); }, 30000));
        // A loop that went on would keep the queue busy and the drain would
        // fail; one that ended reads no more.
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        const int after_unplug = reads();
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(reads(), after_unplug);
        // The loop ended whole, as Stop ends it: the page and its panel both
        // hold it stopped, the address rows and the locked controls are free.
        QVERIFY(!page->is_refresh_running());
        QVERIFY(!panel()->is_refreshing());
        QVERIFY(!page->is_graph_refreshing());
        QCOMPARE(panel()->get_start_button()->text(), QStringLiteral("Start"));
        QVERIFY(panel()->get_extra_box()->isEnabled());
        QVERIFY(lock_first->isEnabled() && lock_second->isEnabled());

        // Plugged back, one click on Start reads again.
        board()->plug();
        QVERIFY(rig->link());
        board()->set_register_value(k_dev, 0x10, 0x4321);
        click_start();
        QVERIFY(panel()->is_refreshing());
        QVERIFY(page->is_refresh_running());
        QTRY_VERIFY_WITH_TIMEOUT(!drawn("R10")->isEmpty()
                                     && drawn("R10")->last() == 0x4321u,
                                 k_wait_ms);
        stop();
        QVERIFY(!page->is_refresh_running());
    }

    // Start with the board away: the queue refuses the first reading, and
    // the loop ends at once as Stop ends it.
    void start_while_unplugged_ends_the_loop_at_once()
    {
        make_page();
        CQvCommOperate *comm = rig->comm();
        set_rows({0x10});
        board()->unplug();
        comm->device_on_changed(false);
        QVERIFY(qv_wait_until([&] { return comm->is_device_absent() && comm->is_idle(); }, k_wait_ms));
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        click_start();
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QVERIFY(!page->is_refresh_running());
        QVERIFY(!panel()->is_refreshing());
        QCOMPARE(panel()->get_start_button()->text(), QStringLiteral("Start"));
        QVERIFY(panel()->get_extra_box()->isEnabled());
        QVERIFY(lock_first->isEnabled() && lock_second->isEnabled());
    }

    void a_restart_while_an_answer_is_on_its_way_runs_one_loop()
    {
        make_page();
        board()->set_latency(40);
        set_rows({0x10});
        const int before = reads();
        click_start();
        click_start();
        click_start();
        // A request of the loop is with the board, its answer on its way.
        QTRY_VERIFY_WITH_TIMEOUT(reads() > before, k_wait_ms);
        click_start();
        click_start();
        QVERIFY(page->is_refresh_running());
        const int restarted = reads();
        QTRY_VERIFY_WITH_TIMEOUT(reads() >= restarted + 5, k_wait_ms);
        // Every loop keeps one job with the queue: after Stop the board
        // answers each loop's job once more. One loop leaves at most one
        // (more loops would keep the queue busy).
        click_start();
        const int at_stop = reads();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY2(reads() - at_stop <= 1, qPrintable(QString::number(reads() - at_stop)));
        stop();
    }

    // Two pages read and record over one communication object at once;
    // both hear of every end of a page's reading. Each takes the ends of its
    // own readings only: its loop goes on, and its chart, its registers and
    // its record file hold its own rows' values, one line per reading.
    void two_pages_on_one_queue_keep_to_their_own_readings_data()
    {
        QTest::addColumn<bool>("second_later");
        QTest::newRow("started together") << false;
        QTest::newRow("the second while the first reads") << true;
    }

    void two_pages_on_one_queue_keep_to_their_own_readings()
    {
        QFETCH(bool, second_later);
        make_page();
        make_second_page();
        struct SPage
        {
            CQvCustomGraphModule *graph;
            QList<quint32> addresses;
            QList<quint32> values;
        };
        const QList<SPage> pages{{page.get(), {0x10, 0x11}, {0x400, 0x800}},
                                 {page_b.get(), {0x12, 0x13}, {0xC00, 0x1000}}};
        for (const SPage &p : pages) {
            for (int i = 0; i < p.addresses.size(); ++i)
                board()->set_register_value(k_dev, p.addresses.at(i), p.values.at(i));
            set_rows(p.addresses, p.graph);
            p.graph->get_panel()->get_record_box()->click();
        }
        // The page that reads the address draws it.
        const auto history = [&](quint32 address) {
            return rig->reg_at(address)->get_loop_history(address < 0x12 ? page.get() : page_b.get());
        };
        page->get_panel()->get_start_button()->click();
        if (second_later)
            QTRY_VERIFY_WITH_TIMEOUT(history(0x10)->size() >= 5, k_wait_ms);
        page_b->get_panel()->get_start_button()->click();
        for (quint32 address : {0x10u, 0x11u, 0x12u, 0x13u}) {
            QTRY_VERIFY2_WITH_TIMEOUT(history(address)->size() >= 5,
                                      qPrintable(QString::number(history(address)->size())), k_wait_ms);
        }
        for (const SPage &p : pages)
            p.graph->get_panel()->get_start_button()->click();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY(page->get_record_file() != page_b->get_record_file());

        for (const SPage &p : pages) {
            p.graph->wait_for_record();
            const QString which = QStringLiteral("page of 0x%1: ").arg(p.addresses.first(), 0, 16);
            QString cells;
            for (int i = 0; i < p.addresses.size(); ++i) {
                const QList<quint32> &values = *history(p.addresses.at(i));
                QVERIFY2(values.count(p.values.at(i)) == values.size(), qPrintable(which + QString::number(i)));
                const QVector<QPointF> points =
                    p.graph->get_panel()->get_chart_entries().first().group->chart()->series_points(i);
                QVERIFY2(!points.isEmpty(), qPrintable(which + QString::number(i)));
                for (const QPointF &point : points)
                    QVERIFY2(point.y() == double(p.values.at(i) >> 10), qPrintable(which + QString::number(point.y())));
                cells += QLatin1Char(',') + QString::number(p.values.at(i));
            }
            const QStringList lines = lines_of(p.graph->get_record_file());
            QVERIFY2(!lines.isEmpty(), qPrintable(which + p.graph->get_record_file()));
            QCOMPARE(lines.first(), QStringLiteral("Time,0x%1,0x%2")
                                        .arg(p.addresses.at(0), 4, 16, QLatin1Char('0'))
                                        .arg(p.addresses.at(1), 4, 16, QLatin1Char('0')));
            for (int i = 1; i < lines.size(); ++i) {
                QVERIFY2(lines.at(i).endsWith(cells) && lines.at(i).count(QLatin1Char(',')) == 2,
                         qPrintable(which + lines.at(i)));
            }
            // One line per reading of the page's own.
            QCOMPARE(lines.size() - 1, history(p.addresses.first())->size());
        }
    }

    // The first page has stopped and its answers are in; the second one
    // reads, and the queue is busy with it. Clear on the first page empties
    // its chart all the same: no answer of its own will come to do it.
    void clear_on_a_stopped_page_beside_a_reading_one()
    {
        make_page();
        make_second_page(2000);
        set_rows({0x10});
        set_rows({0x12}, page_b.get());
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R10")->size() >= 2, k_wait_ms);
        CHECKED_STEP(stop());
        CQvChart *chart = panel()->get_chart_entries().first().group->chart();
        QVERIFY(!chart->series_points(0).isEmpty());

        // The second page's first reading is held at the board.
        board()->delay_next_answer(1000);
        const int before = reads();
        page_b->get_panel()->get_start_button()->click();
        QVERIFY(qv_wait_until([&] { return reads() > before; }, k_wait_ms));
        QVERIFY(!rig->comm()->is_idle());
        panel()->get_clear_button()->click();
        page_b->get_panel()->get_start_button()->click();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY(!drawn("R12", page_b.get())->isEmpty());
        QVERIFY(chart->series_points(0).isEmpty());
        QVERIFY(drawn("R10")->isEmpty());
    }

    void leaving_and_entering_the_tab()
    {
        make_page();
        set_rows({0x10});
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R10")->size() >= 2, k_wait_ms);

        page->tab_on_left();
        QVERIFY(!reg("R10")->is_storable());
        QVERIFY(reg("R10")->row_display);
        QVERIFY(reg("R10")->is_refreshable());
        QVERIFY(!page->is_refresh_running());
        QVERIFY(lock_first->isEnabled());
        // The address rows stay locked while the panel still refreshes.
        QVERIFY(!panel()->get_extra_box()->isEnabled());
        QVERIFY(page->is_graph_refreshing());
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        const int left = reads();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(reads(), left);

        page->tab_on_entered();
        QVERIFY(reg("R10")->is_storable());
        QVERIFY(!reg("R10")->row_display);
        QVERIFY(page->is_refresh_running());
        QVERIFY(!lock_first->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(reads() > left + 3, k_wait_ms);
        stop();
    }

    // The loop is started again on another row: the register of the row
    // left behind shows new values on the register pages again and keeps
    // no history, before the tab is left and after.
    void a_register_no_longer_read_gets_its_flags_back()
    {
        make_page();
        set_rows({0x10});
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R10")->size() >= 2, k_wait_ms);
        stop();
        page->get_address_edits().first()->set_value(0x11);
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R11")->size() >= 2, k_wait_ms);
        QVERIFY(reg("R11")->is_storable() && !reg("R11")->row_display);
        QVERIFY(!reg("R10")->is_storable());
        QVERIFY(reg("R10")->row_display);
        QVERIFY(reg("R10")->is_refreshable());
        stop();
        page->tab_on_left();
        for (const QString &name : {QStringLiteral("R10"), QStringLiteral("R11")}) {
            QVERIFY2(!reg(name)->is_storable() && reg(name)->row_display && reg(name)->is_refreshable(),
                     qPrintable(name));
        }
    }

    // The tab is left (or the row changed) after the loop read new values
    // into a register whose box did not follow them: from then on the box
    // shows the value the register holds, the one a Write sends.
    void the_register_box_shows_the_values_read_once_the_loop_lets_go_data()
    {
        QTest::addColumn<bool>("by_tab");
        QTest::newRow("tab left") << true;
        QTest::newRow("row changed") << false;
    }

    void the_register_box_shows_the_values_read_once_the_loop_lets_go()
    {
        QFETCH(bool, by_tab);
        make_page();
        rig->build_pages();
        CQvChipRegister *ctrl = reg(QStringLiteral("CTRL"));
        QVERIFY(ctrl != nullptr && ctrl->get_value_box() != nullptr);
        board()->set_register_value(k_dev, 0x40, 0x1235);
        set_rows({0x40});
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(ctrl->get_loop_history(page.get())->size() >= 2, k_wait_ms);
        stop();
        if (by_tab) {
            page->tab_on_left();
        } else {
            page->get_address_edits().first()->set_value(0x11);
            click_start();
            QTRY_VERIFY_WITH_TIMEOUT(drawn("R11")->size() >= 1, k_wait_ms);
            stop();
        }
        QCOMPARE(ctrl->get_value(), 0x1235u);
        QCOMPARE(text_to_value(ctrl->get_value_box()->text()), 0x1235u);
        QCOMPARE(ctrl->get_fields().first()->get_value(), 1u);
    }

    // EN (CTRL bit 0) set on its control while the loop reads CTRL (board
    // 0x1234), no write: the answers after the edit do not undo it, nor
    // make it the chip's. Stop leaves it a change of the page, the tab
    // left too, and the register's Single Write sends it.
    void an_edit_during_the_loop_stays_a_change_until_written_data()
    {
        QTest::addColumn<bool>("leave_tab");
        QTest::addColumn<bool>("write");
        QTest::newRow("edit, readings, Stop") << false << false;
        QTest::newRow("edit, readings, Stop, tab left") << true << false;
        QTest::newRow("edit, readings, Stop, Single Write") << false << true;
    }

    void an_edit_during_the_loop_stays_a_change_until_written()
    {
        QFETCH(bool, leave_tab);
        QFETCH(bool, write);
        CQvChipRegister *ctrl = nullptr;
        CQvChipRegField *en = nullptr;
        CHECKED_STEP(open_ctrl(ctrl, en));
        CHECKED_STEP(loop_on_ctrl(ctrl));

        en->get_value_control()->set_value(1);
        const int seen = ctrl->get_loop_history(page.get())->size();
        QVERIFY(qv_wait_until([&] { return ctrl->get_loop_history(page.get())->size() >= seen + 2; }, k_wait_ms));
        CHECKED_STEP(stop());
        if (leave_tab)
            page->tab_on_left();
        if (write)
            QVERIFY(rig->single_write(ctrl));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));

        const quint32 chip = write ? 0x1235u : 0x1234u;
        QCOMPARE(board()->register_value(k_dev, 0x40), chip);
        QCOMPARE(ctrl->get_value(), 0x1235u);
        QCOMPARE(ctrl->get_last_value(), chip);
        QCOMPARE(en->get_value(), 1u);
        QCOMPARE(en->get_last_value(), chip & 1u);
        QCOMPARE(en->get_value_control()->value(), 1u);
    }

    // CTRL (board 0x1234) read by the loop; EN set to 1 and written while
    // the loop reads it (Single Write or a field write), on a quick board,
    // a slow one, and one whose answer to the write comes later than the
    // wait: the chip takes 0x1235, the page and its committed value say
    // so, and the loop's history holds only what the chip answered, ending
    // on the value written.
    void a_write_while_the_loop_reads_the_register_lands_data()
    {
        QTest::addColumn<int>("latency");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("late_write_answer");
        for (int latency : {5, 60}) {
            for (bool single : {true, false}) {
                QTest::addRow("%s, latency %d", single ? "Single Write" : "field write", latency)
                    << latency << single << false;
            }
        }
        QTest::newRow("Single Write, its answer late") << 5 << true << true;
        QTest::newRow("field write, its answer late") << 5 << false << true;
    }

    void a_write_while_the_loop_reads_the_register_lands()
    {
        QFETCH(int, latency);
        QFETCH(bool, single);
        QFETCH(bool, late_write_answer);
        CQvChipRegister *ctrl = nullptr;
        CQvChipRegField *en = nullptr;
        CHECKED_STEP(open_ctrl(ctrl, en));
        board()->set_latency(latency);
        CHECKED_STEP(loop_on_ctrl(ctrl));
        const QList<quint32> *history = ctrl->get_loop_history(page.get());

        en->get_value_control()->set_value(1);
        QCOMPARE(ctrl->get_value(), 0x1235u);
        if (late_write_answer) {
            // The next answer (the loop's reading on its way, or the
            // write's) comes later than the wait.
            board()->delay_next_answer(400);
        }
        if (single)
            ctrl->write_on_clicked(false);
        else
            QVERIFY(rig->layout()->write_fields({en}, true));
        QVERIFY(qv_wait_until([&] { return board()->register_value(k_dev, 0x40) == 0x1235u; }, k_wait_ms));
        const int seen = history->size();
        QVERIFY(qv_wait_until([&] { return history->size() >= seen + 3; }, k_wait_ms));
        CHECKED_STEP(stop());
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));

        CHECKED_STEP(check_en_written(ctrl, en));
        QCOMPARE(history->last(), 0x1235u);
        QVERIFY(!page->is_refresh_running());
    }

    // CTRL (board 0x1234) read by the loop; EN set to 1 and Single Write
    // clicked, the answer to the write or to the loop's next reading lost,
    // broken or unreadable: the chip ends holding 0x1235 (a write sent
    // again writes the same word), and once the loop has read it the page,
    // its committed value and the field say 0x1235; the loop reads on, and
    // its history holds only what the chip answered.
    void a_write_whose_answer_or_a_reading_s_goes_wrong_while_the_loop_reads_data()
    {
        QTest::addColumn<bool>("write_answer");
        QTest::addColumn<int>("fault");
        const QList<QPair<const char *, EQvSimAnswerFault>> faults{{"lost", EQvSimAnswerFault::Lost},
                                                                 {"flipped", EQvSimAnswerFault::FlippedByte},
                                                                 {"garbled", EQvSimAnswerFault::Garbled}};
        for (bool write_answer : {true, false}) {
            for (const auto &fault : faults) {
                QTest::addRow("%s answer %s", write_answer ? "write" : "reading", fault.first)
                    << write_answer << int(fault.second);
            }
        }
    }

    void a_write_whose_answer_or_a_reading_s_goes_wrong_while_the_loop_reads()
    {
        QFETCH(bool, write_answer);
        QFETCH(int, fault);
        CQvChipRegister *ctrl = nullptr;
        CQvChipRegField *en = nullptr;
        CHECKED_STEP(open_ctrl(ctrl, en));
        board()->set_latency(20);
        CHECKED_STEP(loop_on_ctrl(ctrl));
        const QList<quint32> *history = ctrl->get_loop_history(page.get());

        en->get_value_control()->set_value(1);
        board()->fault_next_answer_to(0x10, write_answer ? 0x11 : 0x01, EQvSimAnswerFault(fault));
        ctrl->write_on_clicked(false);
        QVERIFY(qv_wait_until([&] { return board()->register_value(k_dev, 0x40) == 0x1235u; }, k_wait_ms));
        QVERIFY(qv_wait_until([&] { return !history->isEmpty() && history->last() == 0x1235u; }, k_wait_ms));
        const int seen = history->size();
        QVERIFY(qv_wait_until([&] { return history->size() >= seen + 2; }, k_wait_ms));
        QVERIFY(page->is_refresh_running());
        CHECKED_STEP(stop());
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));

        CHECKED_STEP(check_en_written(ctrl, en));
        QCOMPARE(en->get_last_value(), 1u);
        QVERIFY(!page->is_refresh_running());
    }

    void clear_while_reading_empties_the_histories_at_the_next_answer()
    {
        make_page();
        set_rows({0x10});
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R10")->size() >= 20, k_wait_ms);
        panel()->get_clear_button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R10")->size() < 10, k_wait_ms);
        stop();
        // With the queue idle the charts are cleared at once.
        panel()->get_clear_button()->click();
        QVERIFY(panel()->get_chart_entries().first().group->chart()->series_points(0).isEmpty());
    }

    // Stop, and Clear before the last answer has reached the page (with
    // the queue still busy, or with the answer already queued here): once
    // it has, the chart is empty, as the user asked.
    void a_clear_right_after_stop_leaves_the_chart_empty_data()
    {
        QTest::addColumn<bool>("answer_queued");
        QTest::newRow("queue still busy") << false;
        QTest::newRow("answer queued here") << true;
    }

    void a_clear_right_after_stop_leaves_the_chart_empty()
    {
        QFETCH(bool, answer_queued);
        make_page();
        set_rows({0x10});
        board()->set_latency(40);
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(drawn("R10")->size() >= 2, k_wait_ms);
        click_start();
        if (answer_queued)
            QVERIFY(qv_wait_without_events([&] { return rig->comm()->is_idle(); }, k_wait_ms));
        panel()->get_clear_button()->click();
        stop();
        QVERIFY(panel()->get_chart_entries().first().group->chart()->series_points(0).isEmpty());
    }

    void record_files_data()
    {
        QTest::addColumn<int>("save_bit");
        QTest::addColumn<quint32>("first");
        QTest::addColumn<quint32>("second");
        QTest::addColumn<QString>("values");
        QTest::newRow("save bit 32") << 32 << 0xFFFFFFFFu << 5u << ",-1,5";
        QTest::newRow("save bit 24") << 24 << 0x12345u << 0xFFFFFF00u << ",291,-1";
    }

    void record_files()
    {
        QFETCH(int, save_bit);
        QFETCH(quint32, first);
        QFETCH(quint32, second);
        QFETCH(QString, values);
        make_page();
        board()->set_register_value(k_dev, 0x10, first);
        board()->set_register_value(k_dev, 0x11, second);
        set_rows({0x10, 0x11});
        panel()->get_save_bit_box()->setValue(save_bit);
        QString stamp;
        CHECKED_STEP(record_lines(4, &stamp));

        const QString record_folder = QStringLiteral("./Record/custom_graph_data_record_") + stamp;
        QCOMPARE(page->get_record_folder(), record_folder);
        QCOMPARE(record_file(),
                 record_folder + QStringLiteral("/custom_graph_data_record_") + stamp + QStringLiteral(".csv"));
        QCOMPARE(panel()->get_record_label()->text(), record_folder);
        QCOMPARE(panel()->get_record_label()->styleSheet(), QStringLiteral("color: Black"));
        const QStringList lines = lines_of(record_file());
        QCOMPARE(lines.first(), QStringLiteral("Time,0x0010,0x0011"));
        const QRegularExpression line("^\\d\\d:\\d\\d:\\d\\d:\\d{3}" + QRegularExpression::escape(values) + "$");
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(line.match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
        QCOMPARE(page->get_rows_in_file(), quint32(lines.size() - 1));
    }

    void other_rows_start_a_file_of_their_own_data()
    {
        QTest::addColumn<quint32>("address");
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("value");
        QTest::newRow("other address") << 0x11u << 2 << "Time,0x0011"
                                       << ",17";
        QTest::newRow("other address width") << 0x10u << 1 << "Time,0x10"
                                             << ",16";
    }

    // Record stays on while the loop is stopped, a row is changed and the
    // loop started again: the values of the new rows never stand under the
    // old header.
    void other_rows_start_a_file_of_their_own()
    {
        QFETCH(quint32, address);
        QFETCH(int, addr_bytes);
        QFETCH(QString, header);
        QFETCH(QString, value);
        make_page();
        board()->set_register_value(k_dev, 0x10, 16);
        board()->set_register_value(k_dev, 0x11, 17);
        set_rows({0x10});
        QString stamp;
        CHECKED_STEP(record_lines(3, &stamp));
        const QString first = record_file();

        page->modify_bits_of_addr(uchar(addr_bytes));
        page->get_address_edits().first()->set_value(address);
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(record_file() != first && lines_of(record_file()).size() >= 3, k_wait_ms);
        stop();
        QCOMPARE(panel()->get_record_time(), stamp);

        const auto check_file = [](const QString &path, const QString &head, const QString &cell) {
            const QStringList lines = lines_of(path);
            QVERIFY(lines.size() >= 2);
            QCOMPARE(lines.first(), head);
            for (int i = 1; i < lines.size(); ++i)
                QVERIFY2(lines.at(i).endsWith(cell) && lines.at(i).count(QLatin1Char(',')) == 1,
                         qPrintable(path + QLatin1Char(':') + lines.at(i)));
        };
        CHECKED_STEP(check_file(first, QStringLiteral("Time,0x0010"), QStringLiteral(",16")));
        CHECKED_STEP(check_file(record_file(), header, value));
        QCOMPARE(QFileInfo(record_file()).absolutePath(), QFileInfo(first).absolutePath());
        QCOMPARE(page->get_rows_in_file(), quint32(lines_of(record_file()).size() - 1));
    }

    // A reading of row 0x10 is with the board (its answer 60 ms late) when
    // the loop is stopped, the row set to 0x11 and the loop started again:
    // the reading stays in the file of its own row, and the file of 0x11
    // holds only readings of 0x11. After a new recording has begun, the
    // reading belongs to none of its files.
    void a_reading_in_flight_at_a_restart_stays_in_its_own_file_data()
    {
        QTest::addColumn<bool>("new_recording");
        QTest::newRow("same recording") << false;
        QTest::newRow("new recording") << true;
    }

    void a_reading_in_flight_at_a_restart_stays_in_its_own_file()
    {
        QFETCH(bool, new_recording);
        make_page();
        board()->set_register_value(k_dev, 0x10, 16);
        board()->set_register_value(k_dev, 0x11, 17);
        set_rows({0x10});
        panel()->get_record_box()->click();
        const QString first_stamp = panel()->get_record_time();
        board()->set_latency(60);
        const int before = reads();
        click_start();
        // The reading is with the board; its end cannot reach the page
        // while no event runs here.
        QVERIFY(qv_wait_without_events([&] { return reads() > before; }, k_wait_ms));
        click_start();
        if (new_recording) {
            panel()->get_record_box()->click();
            QVERIFY(qv_wait_without_events(
                [&] { return panel()->get_current_time_text() != first_stamp; }, 3000));
            panel()->get_record_box()->click();
        }
        page->get_address_edits().first()->set_value(0x11);
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(record_file().contains(panel()->get_record_time())
                                     && lines_of(record_file()).size() >= 3,
                                 k_wait_ms);
        stop();

        // Every file of both recordings: its header and the one value each
        // of its lines may hold.
        QMap<QString, QString> cells{{QStringLiteral("Time,0x0010"), QStringLiteral(",16")},
                                     {QStringLiteral("Time,0x0011"), QStringLiteral(",17")}};
        QStringList files;
        for (const QString &stamp : {first_stamp, panel()->get_record_time()}) {
            const QDir dir(QStringLiteral("./Record/custom_graph_data_record_") + stamp);
            for (const QString &name : dir.entryList(QDir::Files))
                files << dir.filePath(name);
        }
        files.removeDuplicates();
        QStringList headers;
        for (const QString &path : qAsConst(files)) {
            const QStringList lines = lines_of(path);
            QVERIFY(lines.size() >= 2);
            QVERIFY2(cells.contains(lines.first()), qPrintable(path + QLatin1Char(':') + lines.first()));
            headers << lines.first();
            for (int i = 1; i < lines.size(); ++i) {
                QVERIFY2(lines.at(i).endsWith(cells.value(lines.first())) && lines.at(i).count(QLatin1Char(',')) == 1,
                         qPrintable(path + QLatin1Char(':') + lines.at(i)));
            }
        }
        // The reading in flight was the first of 0x10: it is recorded
        // unless a new recording has begun since.
        headers.sort();
        const QStringList expected =
            new_recording ? QStringList{"Time,0x0011"} : QStringList{"Time,0x0010", "Time,0x0011"};
        QCOMPARE(headers, expected);
    }

    // The tab is left while a reading is with the board: the register keeps
    // no history from then on, but the reading asked for before still lands
    // whole. Every line of the file is a reading of the register's history,
    // and no line is one the history did not take.
    void a_reading_that_ends_after_the_tab_was_left_adds_no_line()
    {
        make_page();
        board()->set_register_value(k_dev, 0x10, 1);
        set_rows({0x10});
        panel()->get_record_box()->click();
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(lines_of(record_file()).size() >= 3, k_wait_ms);
        // The reading under way ends in the queue; its end waits here.
        QVERIFY(qv_wait_without_events([&] { return rig->comm()->is_idle(); }, k_wait_ms));
        board()->delay_next_answer(300);
        const int before = reads();
        // Its end is handled and the next reading reaches the board.
        QTRY_VERIFY_WITH_TIMEOUT(reads() > before, k_wait_ms);
        page->tab_on_left();
        stop();
        QCOMPARE(lines_of(record_file()).size() - 1, drawn("R10")->size());
    }

    void a_missing_register_gives_an_empty_cell()
    {
        make_page();
        rig->layout()->set_create_missing(false);
        board()->set_register_value(k_dev, 0x10, 1);
        board()->set_register_value(k_dev, 0x12, 3);
        set_rows({0x10, 0x99, 0x12});
        CHECKED_STEP(record_lines(3));
        const QStringList lines = lines_of(record_file());
        QCOMPARE(lines.first(), QStringLiteral("Time,0x0010,0x0099,0x0012"));
        QVERIFY2(lines.at(1).endsWith(",1,,3"), qPrintable(lines.at(1)));
        // Address 0x12's values stay under its own header on the chart too.
        const SQvGraphChartEntry &entry = panel()->get_chart_entries().first();
        QVERIFY(entry.histories.at(1) == nullptr);
        QCOMPARE(entry.histories.at(2), drawn("R12"));
        QCOMPARE(entry.group->chart()->series_points(2).first().y(), 0.0);
        QVERIFY(entry.group->chart()->series_points(1).isEmpty());
    }

    void a_full_file_is_followed_by_a_new_one()
    {
        make_page();
        set_rows({0x10});
        QString stamp;
        CHECKED_STEP(record_lines(2, &stamp));
        const QString full = record_file();
        const int lines_before = lines_of(full).size();
        // The next file is named after the current second: let it differ
        // from the stamp.
        QTRY_VERIFY_WITH_TIMEOUT(panel()->get_current_time_text() != stamp, 3000);

        page->set_rows_in_file(CQvCustomGraphModule::k_rows_per_file - 1);
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(record_file() != full && lines_of(record_file()).size() >= 2, k_wait_ms);
        stop();
        // The 600000th append still went to the full file, the next one not.
        QCOMPARE(lines_of(full).size(), lines_before + 1);
        QCOMPARE(QFileInfo(record_file()).absolutePath(), QFileInfo(full).absolutePath());
        QCOMPARE(lines_of(record_file()).first(), QStringLiteral("Time,0x0010"));
        QCOMPARE(page->get_rows_in_file(), quint32(lines_of(record_file()).size() - 1));
    }

    // Record is switched off and on within one second, with a reading ended
    // while it was off or none: the recording goes on in its file, whose
    // count is the file's (the next file starts at 600000 lines of it).
    void recording_off_and_on_within_a_second_continues_the_file_data()
    {
        QTest::addColumn<bool>("reading_while_off");
        QTest::newRow("no reading while off") << false;
        QTest::newRow("a reading while off") << true;
    }

    void recording_off_and_on_within_a_second_continues_the_file()
    {
        QFETCH(bool, reading_while_off);
        make_page();
        set_rows({0x10});
        click_start();
        QString stamp;
        QString file;
        // Off and on must fall into one second; try again the rare time they
        // do not.
        for (int attempt = 0; attempt < 3; ++attempt) {
            panel()->get_record_box()->click();
            stamp = panel()->get_record_time();
            // The file of this recording (after a retry the last one's is
            // still named until a line of this one was written).
            QTRY_VERIFY_WITH_TIMEOUT(record_file().contains(stamp) && lines_of(record_file()).size() >= 2,
                                     k_wait_ms);
            file = record_file();
            panel()->get_record_box()->click();
            if (reading_while_off) {
                const int before = reads();
                QVERIFY(qv_wait_until([&] { return reads() >= before + 2; }, k_wait_ms));
            }
            panel()->get_record_box()->click();
            if (panel()->get_record_time() == stamp)
                break;
            panel()->get_record_box()->click();
        }
        QCOMPARE(panel()->get_record_time(), stamp);
        const int before = lines_of(file).size();
        QTRY_VERIFY_WITH_TIMEOUT(lines_of(file).size() >= before + 2, k_wait_ms);
        stop();
        QCOMPARE(record_file(), file);
        QCOMPARE(lines_of(file).count(QStringLiteral("Time,0x0010")), 1);
        QCOMPARE(QDir(page->get_record_folder()).entryList(QDir::Files).size(), 1);
        QCOMPARE(page->get_rows_in_file(), quint32(lines_of(file).size() - 1));
    }

    // Another recording (another page or another copy of the program,
    // switched on in the same second) already has the file that the stamp
    // names, or something else stands there: the page records into a file
    // of its own, under the next number, with its own header, and leaves
    // the other file alone.
    void a_recording_never_writes_into_another_recordings_file_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("another recording's file") << "file";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link that leads nowhere") << "link";
    }

    void a_recording_never_writes_into_another_recordings_file()
    {
        QFETCH(QString, blocker);
        SBoxes boxes;
        make_page();
        board()->set_register_value(k_dev, 0x10, 16);
        set_rows({0x10});
        panel()->get_record_box()->click();
        const QString stamp = panel()->get_record_time();
        const QString record_folder = QStringLiteral("./Record/custom_graph_data_record_") + stamp;
        const QString taken = record_folder + QStringLiteral("/custom_graph_data_record_") + stamp + QStringLiteral(".csv");
        const QByteArray theirs("Time,0x0020,0x0021\n10:00:00:000,1,2\n");
        QVERIFY(QDir().mkpath(record_folder));
        if (blocker == QLatin1String("file")) {
            QFile other(taken);
            QVERIFY(other.open(QIODevice::WriteOnly) && other.write(theirs) == theirs.size());
        } else if (blocker == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(taken));
        } else {
            QVERIFY(QFile::link(QStringLiteral("elsewhere.csv"), taken));
        }
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(lines_of(record_file()).size() >= 3, k_wait_ms);
        stop();

        const QString own = record_folder + QStringLiteral("/custom_graph_data_record_") + stamp + QStringLiteral("_2.csv");
        QCOMPARE(QFileInfo(record_file()).absoluteFilePath(), QFileInfo(own).absoluteFilePath());
        const QStringList lines = lines_of(own);
        QCOMPARE(lines.first(), QStringLiteral("Time,0x0010"));
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(lines.at(i).endsWith(QLatin1String(",16")) && lines.at(i).count(QLatin1Char(',')) == 1,
                     qPrintable(lines.at(i)));
        QCOMPARE(page->get_rows_in_file(), quint32(lines.size() - 1));
        if (blocker == QLatin1String("file")) {
            QFile other(taken);
            QVERIFY(other.open(QIODevice::ReadOnly));
            QCOMPARE(other.readAll(), theirs);
        }
        QVERIFY(!QFile::exists(record_folder + QStringLiteral("/elsewhere.csv")));
        QCOMPARE(boxes.errors, 0);
    }

    void a_new_recording_starts_its_file_with_a_count_of_its_own()
    {
        make_page();
        set_rows({0x10});
        QString first_stamp;
        CHECKED_STEP(record_lines(2, &first_stamp));
        page->set_rows_in_file(CQvCustomGraphModule::k_rows_per_file);

        // Off and on again in a later second, with no answer in between.
        panel()->get_record_box()->click();
        QTRY_VERIFY_WITH_TIMEOUT(panel()->get_current_time_text() != first_stamp, 3000);
        panel()->get_record_box()->click();
        const QString stamp = panel()->get_record_time();
        QVERIFY(stamp != first_stamp);
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(page->get_record_folder().endsWith(stamp) && lines_of(record_file()).size() >= 3,
                                 k_wait_ms);
        stop();
        // The full count of the last recording opened no second file here.
        QCOMPARE(QDir(page->get_record_folder()).entryList(QDir::Files),
                 QStringList{QStringLiteral("custom_graph_data_record_") + stamp + QStringLiteral(".csv")});
    }

    void changing_the_number_of_lines_stops_recording()
    {
        make_page();
        panel()->get_record_box()->click();
        QVERIFY(!panel()->get_record_time().isEmpty());
        page->get_line_num_box()->setValue(4);
        QVERIFY(!panel()->get_record_box()->isChecked());
        QVERIFY(panel()->get_record_time().isEmpty());
    }

    void a_busy_file_shows_one_box_at_a_time()
    {
        SBoxes boxes;
        make_page();
        set_rows({0x10});
        CHECKED_STEP(record_lines(2));
        // Something else holds the file's name now.
        const QString path = record_file();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));

        boxes.hold_counts = 10;
        boxes.counter = [this] { return reads(); };
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(boxes.errors >= 1, k_wait_ms);
        // The loop read on while the box was open, and no second box came.
        QVERIFY2(boxes.counted_while_open > 3, qPrintable(QString::number(boxes.counted_while_open)));
        QCOMPARE(boxes.deepest, 1);
        // Boxes after Stop are answered at once (no reading would end them).
        boxes.hold_counts = 0;
        stop();
        QCOMPARE(boxes.texts.first(),
                 QStringLiteral("Failed to save data because the file was opened \"%1\".").arg(path));
    }

    void a_write_that_fails_leaves_the_file_as_it_was()
    {
        SBoxes boxes;
        make_page();
        set_rows({0x10});
        CHECKED_STEP(record_lines(2));
        QFile file(record_file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        // The next line finds room for a few bytes only.
        CQvFileSizeLimit disk(rlim_t(before.size() + 4));
        QVERIFY(disk.ok());
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(boxes.errors >= 1, k_wait_ms);
        stop();
        disk.lift();

        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // The file of a recording starts with its header: after first lines
    // that a full disk took (the file is left empty), and in a folder made
    // again after it vanished during the recording.
    void every_file_starts_with_its_header_data()
    {
        QTest::addColumn<bool>("full_disk");
        QTest::newRow("first lines lost to a full disk") << true;
        QTest::newRow("folder gone during the recording") << false;
    }

    void every_file_starts_with_its_header()
    {
        QFETCH(bool, full_disk);
        SBoxes boxes;
        make_page();
        set_rows({0x10, 0x11});
        if (full_disk) {
            CQvFileSizeLimit disk(0);
            QVERIFY(disk.ok());
            panel()->get_record_box()->click();
            click_start();
            QTRY_VERIFY_WITH_TIMEOUT(boxes.errors >= 1, k_wait_ms);
            stop();
        } else {
            CHECKED_STEP(record_lines(2));
            QVERIFY(QDir(page->get_record_folder()).removeRecursively());
        }
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(lines_of(record_file()).size() >= 3, k_wait_ms);
        stop();
        const QStringList lines = lines_of(record_file());
        QCOMPARE(lines.first(), QStringLiteral("Time,0x0010,0x0011"));
        QCOMPARE(lines.count(QStringLiteral("Time,0x0010,0x0011")), 1);
        for (const QString &line : lines)
            QCOMPARE(line.count(QLatin1Char(',')), 2);
        QCOMPARE(page->get_rows_in_file(), quint32(lines.size() - 1));
    }

    void a_page_destroyed_while_recording_waits_for_its_task()
    {
        make_page();
        set_rows({0x10, 0x11, 0x12, 0x13});
        panel()->get_record_box()->click();
        click_start();
        QTRY_VERIFY_WITH_TIMEOUT(lines_of(record_file()).size() >= 3, k_wait_ms);
        const QString path = record_file();
        page.reset();
        const QStringList lines = lines_of(path);
        for (int i = 1; i < lines.size(); ++i)
            QCOMPARE(lines.at(i).count(QLatin1Char(',')), 4);
    }
};

QTEST_MAIN(CQvCustomGraphModuleTest)
#include "test_custom_graph_module.moc"
