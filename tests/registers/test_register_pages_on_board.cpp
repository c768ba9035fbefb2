// The register pages against the simulated bridge board, through the real
// communication queue, adapter and USB link, with a launcher's part played
// by the rig in tests/support.
#include "comm/comm_operate.h"
#include "comm/job_owner.h"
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
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/value_control.h"

#include <QElapsedTimer>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include "support/test_paths.h"

#include <functional>
#include <memory>

namespace {

constexpr int k_wait_ms = 10000;
constexpr quint16 k_dev = CQvChipPagesRig::k_dev_addr;

// Queued calls on context's thread, one posting the next, for 300 ms of
// run; the last one calls then.
void hop_then(QObject *context, const std::shared_ptr<QElapsedTimer> &run, const std::function<void()> &then)
{
    QMetaObject::invokeMethod(
        context,
        [context, run, then]() {
            if (run->elapsed() < 300)
                hop_then(context, run, then);
            else
                then();
        },
        Qt::QueuedConnection);
}

// The register requests the board took that reach a register of one data
// byte: "R" for a read, "W" and the value written (upper-case hexadecimal).
QStringList requests_at(const CQvSimBridgeBoard &board, quint32 address)
{
    QStringList found;
    for (const SQvSimBridgeRequest &request : board.requests()) {
        const QByteArray &p = request.payload;
        if (request.boot || request.command != 0x10 || (request.sub_command != 0x01 && request.sub_command != 0x11)
            || p.size() < 10)
            continue;
        const quint32 count = quint8(p.at(4)) | (quint32(quint8(p.at(5))) << 8);
        quint32 first = 0;
        for (int k = 0; k < 4; ++k)
            first |= quint32(quint8(p.at(6 + k))) << (8 * k);
        if (address < first || address >= first + count)
            continue;
        if (request.sub_command == 0x01) {
            found << QStringLiteral("R");
            continue;
        }
        const int at = 10 + int(address - first);
        found << QStringLiteral("W") + QString::number(p.size() > at ? quint8(p.at(at)) : 0, 16).toUpper();
    }
    return found;
}

}  // namespace

class CQvRegisterPagesOnBoardTest : public QObject
{
    Q_OBJECT

private:
    // The bar's Write All where the page has one, else its Write; waits for
    // the queue to drain.
    bool write_all_from_the_bar()
    {
        CQvRegisterBar *bar = rig->layout()->get_register_bar();
        if (bar->get_write_all_button() != nullptr)
            bar->get_write_all_button()->click();
        else
            bar->click_write();
        return qv_drain_comm(rig->comm());
    }

    // The chip register 0x105 holds value, and both objects at its address
    // show it as committed.
    bool both_hold_what_the_chip_holds(CQvChipRegister *c, CQvChipRegister *m, quint32 value)
    {
        const quint32 chip = rig->board()->register_value(k_dev, 0x105);
        bool same = chip == value;
        for (CQvChipRegister *reg : {c, m}) {
            if (reg->get_value() != value || reg->get_last_value() != value)
                same = false;
        }
        if (!same)
            qWarning("chip 0x%X, C 0x%X (committed 0x%X), M 0x%X (committed 0x%X), expected 0x%X", chip,
                     c->get_value(), c->get_last_value(), m->get_value(), m->get_last_value(), value);
        return same;
    }

    // Posts a job of parent's with the one step, built where the registers
    // cannot be seen (a script statement, the quick-setting page:
    // CQvJobOrder), with these adapter parameters, owned by owner. True
    // once it went out (it did not wait for its turn); it does not wait for
    // its end.
    // (more: steps after it in the same job)
    bool post_outside_job(QObject *owner, const std::shared_ptr<CQvJobOwner> &guard, EQvParentType parent,
                          const SQvCommStep &step, const QvAdapterParams &params, const QList<SQvCommStep> &more = {})
    {
        auto *job = new SQvCommQueueParam;
        job->parent = parent;
        job->by_signal = 1;
        job->owner_guard = guard;
        job->adapter_params = params;
        job->steps << step << more;
        // A job that waits for its turn goes out after this returned.
        const auto sent = std::make_shared<bool>(false);
        rig->layout()->send_in_order(job, owner, [this, sent](SQvCommQueueParam *ready) {
            *sent = true;
            QMetaObject::invokeMethod(rig->comm(), "start_comm", Qt::QueuedConnection,
                                      Q_ARG(SQvCommQueueParam *, ready), Q_ARG(bool, true));
        });
        return *sent;
    }

    // One step of kind at address (two address bytes) in words of
    // data_bytes.
    static SQvCommStep one_step(quint32 kind, quint32 address, const QList<quint32> &data, quint8 data_bytes)
    {
        SQvCommStep step;
        step.kind = kind;
        step.addr_bytes = 2;
        step.data_bytes = data_bytes;
        step.count = 1;
        step.address = address;
        step.data = data;
        return step;
    }

    // Sends one step of one-byte data at address as a job built where the
    // registers cannot be seen (a script statement: CQvJobOrder) and waits
    // for its end.
    bool send_from_outside(quint32 kind, quint32 address, const QList<quint32> &data)
    {
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        bool ended = false;
        connect(rig->comm(), &CQvCommOperate::m_comm_finished, &owner,
                [&ended](bool, EQvParentType parent, SQvCommRxParam *, void *) {
                    ended = ended || parent == QV_PARENT_SCRIPT;
                });
        post_outside_job(&owner, guard, QV_PARENT_SCRIPT, one_step(kind, address, data, 1), rig->adapter_params);
        if (!QTest::qWaitFor([&ended] { return ended; }, k_wait_ms))
            return false;
        return qv_drain_comm(rig->comm());
    }

    // Posts one step at address as a job built where the registers cannot
    // be seen (a script statement, the quick-setting page: CQvJobOrder), in
    // words of data_bytes and in byte order data_endian, owned by owner; it
    // does not wait.
    void post_from_outside(QObject *owner, const std::shared_ptr<CQvJobOwner> &guard, quint32 kind, quint32 address,
                           const QList<quint32> &data, quint8 data_bytes, quint16 data_endian, int dev_addr = -1,
                           int addr_endian = -1)
    {
        QvAdapterParams params = rig->adapter_params;
        params.insert(QStringLiteral("data_endian"), data_endian);
        if (dev_addr >= 0)
            params.insert(QStringLiteral("dev_addr"), quint16(dev_addr));
        if (addr_endian >= 0)
            params.insert(QStringLiteral("addr_endian"), quint16(addr_endian));
        post_outside_job(owner, guard, QV_PARENT_SCRIPT, one_step(kind, address, data, data_bytes), params);
    }

    // Posts a write frame of the reduced script language that puts 0x3F in
    // B (0x21): a pass-through frame (a global command that names the one
    // register it reaches), as post_outside_job posts it; timeout: how long
    // it waits for its answer.
    // (address: the register it names instead of B)
    bool post_pass_through_frame(QObject *owner, const std::shared_ptr<CQvJobOwner> &guard, quint16 timeout,
                                 quint32 address = 0x21)
    {
        return post_pass_through_frame_with(owner, guard, timeout, address, {}, {});
    }
    // The frame with steps of the same job before and after it.
    bool post_pass_through_frame_with(QObject *owner, const std::shared_ptr<CQvJobOwner> &guard, quint16 timeout,
                                      quint32 address, const QList<SQvCommStep> &before,
                                      const QList<SQvCommStep> &after)
    {
        SQvCommStep frame;
        frame.kind = QV_STEP_CONTROL_GLOBAL;
        frame.pass_through = true;
        frame.word_mode = true;
        frame.addr_bytes = 1;
        frame.data_bytes = 1;
        frame.count = 1;
        frame.address = address;
        for (int i = 0; i < 48; ++i)
            frame.data << 0;
        frame.data[0] = 0x60;
        frame.data[7] = 1;
        frame.data[10] = address & 0xFFu;
        frame.data[14] = 0x3F;
        frame.global_param.ui_protocol = 3;
        frame.global_param.module = 0x71;
        frame.global_param.event = 0x60;
        frame.global_param.timeout = timeout;
        if (before.isEmpty())
            return post_outside_job(owner, guard, QV_PARENT_PD_SCRIPT, frame, rig->adapter_params, after);
        return post_outside_job(owner, guard, QV_PARENT_PD_SCRIPT, before.first(), rig->adapter_params,
                                before.mid(1) + QList<SQvCommStep>{frame} + after);
    }

    // Posts the frame (answered: its answer comes, else it is lost) on a
    // board that answers 300 ms late, and waits until it reached the board,
    // which then holds 0x3F at address as the chip does once it took the
    // frame; the frame's answer is still to come.
    bool frame_on_its_way(QObject *owner, const std::shared_ptr<CQvJobOwner> &guard, bool answered,
                          quint32 address = 0x21)
    {
        if (answered)
            rig->board()->set_reply(0x71, 0x60, 0x60, QByteArray(39, '\0'));
        rig->board()->set_latency(300);
        if (!post_pass_through_frame(owner, guard, answered ? 5000 : 200, address)
            || !QTest::qWaitFor([this] { return !rig->board()->requests().isEmpty(); }, k_wait_ms))
            return false;
        rig->board()->set_register_value(k_dev, address, 0x3F);
        return true;
    }

    // C (8 bits, module DSP, field LOW in bits 0..3) and W (16 bits, module
    // WIDE), two objects that name one bus address, 0x105, loaded and the
    // pages built; the chip holds 0x1234 there and W was read.
    struct SWidePair
    {
        CQvChipRegister *c = nullptr;
        CQvChipRegister *w = nullptr;
        CQvChipRegField *low = nullptr;
    };
    bool load_wide_pair(SWidePair *pair)
    {
        if (!rig->link_and_load({qv_test_data_dir() + QStringLiteral("/pair_dsp.xml"),
                                 qv_test_data_dir() + QStringLiteral("/wide_dsp.xml")}))
            return false;
        rig->build_pages();
        pair->c = rig->reg(QStringLiteral("C"));
        pair->w = rig->reg(QStringLiteral("W"));
        pair->low = rig->field(QStringLiteral("LOW"));
        if (pair->c == nullptr || pair->w == nullptr || pair->low == nullptr)
            return false;
        rig->board()->set_register_value(k_dev, 0x105, 0x1234);
        return rig->single_read(pair->w);
    }

    std::unique_ptr<CQvChipPagesRig> rig;

    // A job of the launcher's, by signal, that reads count registers of one
    // address byte from address and writes their answers into the pages.
    SQvCommQueueParam *launcher_read_job(quint32 address, quint32 count)
    {
        auto *job = new SQvCommQueueParam;
        job->parent = QV_PARENT_LAUNCHER;
        job->by_signal = 1;
        job->sync_regs = true;
        job->adapter_params = rig->adapter_params;
        SQvCommStep step;
        step.addr_bytes = 1;
        step.data_bytes = 1;
        step.count = count;
        step.address = address;
        job->steps << step;
        return job;
    }

    // Hands job to the queue as a launcher does.
    bool start_job(SQvCommQueueParam *job)
    {
        return QMetaObject::invokeMethod(rig->comm(), "start_comm", Qt::QueuedConnection,
                                         Q_ARG(SQvCommQueueParam *, job), Q_ARG(bool, true));
    }

    // The first group page of a module, filled.
    CQvChipRegGroup *page(const QString &module) const
    {
        CQvChipRegGroup *group = rig->layout()->get_fld_map().value(module)->groups.first();
        group->get_content_box();
        return group;
    }

    // Module "AMP": registers A (0x20) and B (0x21), field SPLIT over both
    // (A bits 4..7 are its low nibble, B bits 0..3 its high one), GAIN in
    // B bits 6..7; module "DSP" at base 0x100: register C (default 0xFF)
    // with fields LOW, HIGH and GAIN.
    void load_maps()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/split_amp.xml"),
                                    qv_test_data_dir() + QStringLiteral("/pair_dsp.xml")}));
    }

    // C and M, two objects of the maps that name one chip register, 0x105,
    // and C's field LOW: loaded, the pages built, the chip at 0x80 and
    // both objects read from it; then the board's history is cleared and
    // it answers 20 ms late, so that jobs overlap what the engineer does.
    struct SSharedAddress
    {
        CQvChipRegister *c = nullptr;
        CQvChipRegister *m = nullptr;
        CQvChipRegField *low = nullptr;
    };
    bool load_shared_address(const QStringList &maps, SSharedAddress *shared)
    {
        QStringList paths;
        for (const QString &map : maps)
            paths << qv_test_data_dir() + QLatin1Char('/') + map;
        if (!rig->link_and_load(paths))
            return false;
        rig->build_pages();
        shared->c = rig->reg(QStringLiteral("C"));
        shared->m = rig->reg(QStringLiteral("M"));
        shared->low = rig->field(QStringLiteral("LOW"));
        if (shared->c == nullptr || shared->m == nullptr || shared->low == nullptr || shared->c == shared->m)
            return false;
        rig->board()->set_register_value(k_dev, 0x105, 0x80);
        if (!rig->single_read(shared->c) || !rig->single_read(shared->m))
            return false;
        if (shared->c->get_last_value() != 0x80u || shared->m->get_last_value() != 0x80u)
            return false;
        rig->board()->clear_history();
        rig->board()->set_latency(20);
        return true;
    }

    // B (0x21, module AMP, GAIN in bits 6..7) and its field GAIN: the maps
    // loaded, the pages built, the chip at 0x00 there and B read from it.
    struct SGainAtZero
    {
        CQvChipRegister *b = nullptr;
        CQvChipRegField *gain = nullptr;
    };
    bool load_b_read_at_zero(SGainAtZero *amp)
    {
        load_maps();
        if (QTest::currentTestFailed())
            return false;
        rig->build_pages();
        amp->b = rig->reg(QStringLiteral("B"));
        amp->gain = rig->field(QStringLiteral("GAIN"));
        if (amp->b == nullptr || amp->gain == nullptr)
            return false;
        rig->board()->set_register_value(k_dev, 0x21, 0x00);
        return rig->single_read(amp->b) && amp->b->get_last_value() == 0x00u;
    }

private slots:
    void init() { rig = std::make_unique<CQvChipPagesRig>(); }

    void cleanup() { rig.reset(); }

    void single_read_reaches_the_controls()
    {
        load_maps();
        page(QStringLiteral("AMP"));
        rig->board()->set_register_value(k_dev, 0x21, 0x8C);
        CQvChipRegister *b = rig->reg(QStringLiteral("B"));
        b->read_on_clicked(false);
        QTRY_COMPARE_WITH_TIMEOUT(b->get_value(), 0x8Cu, k_wait_ms);
        QCOMPARE(rig->applied_records, 1);
        QCOMPARE(b->get_last_value(), 0x8Cu);
        QCOMPARE(b->get_value_edit()->text(), QStringLiteral("8C"));
        // GAIN = bits 6..7 of 0x8C; SPLIT's high nibble = 0xC.
        auto *gain = qobject_cast<CQvIntSpinBox *>(rig->field(QStringLiteral("GAIN"))->get_control());
        QCOMPARE(gain->value(), 2);
        QCOMPARE(qobject_cast<CQvIntSpinBox *>(rig->field(QStringLiteral("SPLIT"))->get_control())->value(), 0xC0);
    }

    void single_write_reaches_the_chip()
    {
        load_maps();
        CQvChipRegister *a = rig->reg(QStringLiteral("A"));
        a->set_value(0x5A, false);
        a->write_on_clicked(false);
        QTRY_COMPARE_WITH_TIMEOUT(rig->board()->register_value(k_dev, 0x20), 0x5Au, k_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(a->get_last_value(), 0x5Au, k_wait_ms);
    }

    // SPLIT (A bits 4..7, B bits 0..3) set to 0x5A on the page, chip and
    // page at 0x00: a Single Write or a Single Read of one of its registers
    // answers that register only. The field commits what the chip holds of
    // each register (the other one's share is still 0) and stays shown as
    // changed until the other register is answered too.
    void a_field_over_two_registers_commits_each_register_as_answered_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("first");
        QTest::addColumn<quint32>("value");  // the field once the first register is answered
        QTest::addColumn<quint32>("last");
        QTest::addColumn<quint32>("end");  // value and last once both are
        QTest::newRow("Single Write of A") << true << QStringLiteral("A") << 0x5Au << 0x0Au << 0x5Au;
        QTest::newRow("Single Write of B") << true << QStringLiteral("B") << 0x5Au << 0x50u << 0x5Au;
        QTest::newRow("Single Read of A") << false << QStringLiteral("A") << 0x50u << 0x00u << 0x00u;
        QTest::newRow("Single Read of B") << false << QStringLiteral("B") << 0x0Au << 0x00u << 0x00u;
    }

    void a_field_over_two_registers_commits_each_register_as_answered()
    {
        QFETCH(bool, write);
        QFETCH(QString, first);
        QFETCH(quint32, value);
        QFETCH(quint32, last);
        QFETCH(quint32, end);
        load_maps();
        page(QStringLiteral("AMP"));
        CQvChipRegField *split = rig->field(QStringLiteral("SPLIT"));
        split->get_value_control()->set_value(0x5A);
        QCOMPARE(rig->reg(QStringLiteral("A"))->get_value(), 0xA0u);
        QCOMPARE(rig->reg(QStringLiteral("B"))->get_value(), 0x05u);
        const QString second = first == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
        const auto answer = [&](const QString &name) {
            return write ? rig->single_write(rig->reg(name)) : rig->single_read(rig->reg(name));
        };

        QVERIFY(answer(first));
        QCOMPARE(split->get_value(), value);
        QCOMPARE(split->get_last_value(), last);
        QCOMPARE(split->get_value_control()->value(), value);
        QCOMPARE(split->get_value_label()->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));

        QVERIFY(answer(second));
        QCOMPARE(split->get_value(), end);
        QCOMPARE(split->get_last_value(), end);
        QCOMPARE(split->get_value_label()->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
        QCOMPARE(rig->board()->register_value(k_dev, 0x20), write ? 0xA0u : 0x00u);
        QCOMPARE(rig->board()->register_value(k_dev, 0x21), write ? 0x05u : 0x00u);
    }

    void block_write_reaches_the_chip()
    {
        load_maps();
        page(QStringLiteral("AMP"));
        rig->field(QStringLiteral("SPLIT"))->set_value(0xAB);
        CQvChipFldBlock *split =
            rig->layout()->get_fld_map().value(QStringLiteral("AMP"))->groups.first()->get_blocks().first();
        split->write_on_clicked(false);
        QTRY_COMPARE_WITH_TIMEOUT(rig->applied_records, 2, k_wait_ms);
        QCOMPARE(rig->board()->register_value(k_dev, 0x20), 0xB0u);
        QCOMPARE(rig->board()->register_value(k_dev, 0x21), 0x0Au);
        QCOMPARE(rig->reg(QStringLiteral("A"))->get_last_value(), 0xB0u);
        QCOMPARE(rig->reg(QStringLiteral("B"))->get_last_value(), 0x0Au);
    }

    // Two Block Writes of fields of C, the second made before the chip took
    // the first: the second carries the first's bits too.
    void block_writes_back_to_back_build_on_each_other()
    {
        load_maps();
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        rig->board()->set_register_value(k_dev, 0x105, 0xFF);
        rig->field(QStringLiteral("LOW"))->set_value(0x3);
        rig->field(QStringLiteral("HIGH"))->set_value(0x5);
        QVERIFY(rig->layout()->write_fields({rig->field(QStringLiteral("LOW"))}, true));
        QVERIFY(rig->layout()->write_fields({rig->field(QStringLiteral("HIGH"))}, true));
        QTRY_COMPARE_WITH_TIMEOUT(rig->applied_records, 2, k_wait_ms);
        // LOW 3 in bits 0..3, HIGH 5 in bits 4..6, GAIN's bit 7 kept.
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0xD3u);
        QCOMPARE(c->get_value(), 0xD3u);
        QCOMPARE(c->get_last_value(), 0xD3u);
        QCOMPARE(rig->field(QStringLiteral("LOW"))->get_value(), 0x3u);
    }

    // Register C (LOW bits 0..3, HIGH bits 4..6), chip and
    // page at 0x00: the engineer types LOW = 3 and writes the whole register
    // (Single Write, the bar's Write, Write All or its prefix form), then at
    // once types HIGH = 5 and writes HIGH's bits. The second job builds on
    // what the chip holds once the first one ended: the chip ends at 0x53,
    // and so does the page. When none of the first write's tries is known
    // to have gone out or not ("lost": each report fails on the host side)
    // the page cannot tell LOW's bits on the chip, which HIGH's write would
    // build on: it is refused (read the register first), and the page keeps
    // LOW = 3 and HIGH = 5 as changes of its own.
    void a_write_built_behind_a_whole_register_write_builds_on_it_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("lost");
        QTest::newRow("Single Write") << QStringLiteral("single") << false;
        QTest::newRow("bar Write") << QStringLiteral("bar") << false;
        QTest::newRow("bar Write All") << QStringLiteral("all") << false;
        QTest::newRow("Write All with a prefix") << QStringLiteral("prefix") << false;
        QTest::newRow("Single Write, lost") << QStringLiteral("single") << true;
        QTest::newRow("bar Write, lost") << QStringLiteral("bar") << true;
    }

    void a_write_built_behind_a_whole_register_write_builds_on_it()
    {
        QFETCH(QString, first);
        QFETCH(bool, lost);
        const quint32 chip = lost ? 0x00u : 0x53u;
        load_maps();
        page(QStringLiteral("DSP"));
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        CQvChipRegField *high = rig->field(QStringLiteral("HIGH"));
        rig->board()->set_register_value(k_dev, 0x105, 0x00);
        QVERIFY(rig->single_read(c));
        QCOMPARE(c->get_last_value(), 0x00u);
        CQvRegisterBar *bar = rig->layout()->get_register_bar();
        QVERIFY(rig->layout()->switch_module(rig->layout()->get_shown_modules().indexOf(QStringLiteral("DSP"))));
        SQvRegBlock prefix;
        prefix.reg_count = 1;
        prefix.start_addr = 0x30;
        prefix.data = {0x11};
        QList<SQvRegBlock *> prefix_blocks{&prefix};

        low->get_value_control()->set_value(3);
        QCOMPARE(c->get_value(), 0x03u);
        // Every try of the first write (one report each) is lost.
        if (lost)
            rig->board()->fail_writes(4);
        if (first == QLatin1String("single")) {
            c->write_on_clicked(false);
        } else if (first == QLatin1String("bar")) {
            bar->click_write();
        } else if (first == QLatin1String("all")) {
            bar->get_write_all_button()->click();
        } else {
            bar->write_all_with_prefix(&prefix_blocks);
        }
        high->get_value_control()->set_value(5);
        QCOMPARE(c->get_value(), 0x53u);
        QVERIFY(rig->layout()->write_fields({high}, true));
        QVERIFY(qv_drain_comm(rig->comm()));

        QCOMPARE(rig->board()->register_value(k_dev, 0x105), chip);
        QCOMPARE(c->get_value(), 0x53u);
        QCOMPARE(c->get_last_value(), chip);
        QCOMPARE(low->get_value(), 0x3u);
        QCOMPARE(low->get_last_value(), chip & 0xFu);
        QCOMPARE(low->get_value_control()->value(), 0x3u);
        QCOMPARE(high->get_value(), 0x5u);
        QCOMPARE(high->get_last_value(), chip >> 4);
        QCOMPARE(c->get_unknown_bits(), lost ? 0x03u : 0u);
        if (first == QLatin1String("prefix"))
            QCOMPARE(rig->board()->register_value(k_dev, 0x30), 0x11u);
    }

    // C and M name one chip register, 0x105 (C in module DSP and M in
    // module MIX, or both in one module), which holds 0x80 on a slow board. Jobs on either take one order and see
    // what is on its way to the other: LOW (C bits 0..3) written as 1 and
    // then 2 (the second waits for the first), then 0x77 typed into M and
    // Single Write goes last; LOW = 2 written while M's Single Write (0x77)
    // or Single Read is on its way builds on what it sends or reads. Both
    // objects end at what the chip holds, committed.
    void registers_at_one_address_keep_one_order_data()
    {
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<quint32>("chip");
        QTest::addColumn<QStringList>("requests");
        const QList<std::pair<const char *, QStringList>> maps{
            {"two modules", {QStringLiteral("pair_dsp.xml"), QStringLiteral("mix_shared.xml")}},
            {"one module", {QStringLiteral("twice_shared.xml")}}};
        for (const auto &[name, files] : maps) {
            QTest::addRow("%s, held field write, then Single Write of M", name)
                << files << QStringLiteral("held") << 0x77u << QStringList{"W81", "W82", "W77"};
            QTest::addRow("%s, field write during Single Write of M", name)
                << files << QStringLiteral("write") << 0x72u << QStringList{"W77", "W72"};
            QTest::addRow("%s, field write during Single Read of M", name)
                << files << QStringLiteral("read") << 0x82u << QStringList{"R", "W82"};
            QTest::addRow("%s, field write during a job's write of 0x77 at the address", name)
                << files << QStringLiteral("address write") << 0x72u << QStringList{"W77", "W72"};
            QTest::addRow("%s, field write during a job's read at the address", name)
                << files << QStringLiteral("address read") << 0x82u << QStringList{"R", "W82"};
        }
    }

    void registers_at_one_address_keep_one_order()
    {
        QFETCH(QStringList, maps);
        QFETCH(QString, sequence);
        QFETCH(quint32, chip);
        QFETCH(QStringList, requests);
        SSharedAddress shared;
        QVERIFY(load_shared_address(maps, &shared));
        CQvChipRegister *c = shared.c;
        CQvChipRegister *m = shared.m;
        CQvChipRegField *low = shared.low;
        const auto write_low = [&](quint32 value) {
            low->get_value_control()->set_value(value);
            QVERIFY(rig->layout()->write_fields({low}, true));
        };
        const auto single_write_m = [&]() {
            SQvControlSignal typed;
            typed.value = 0x77;
            m->refresh_field(&typed);
            m->write_on_clicked(false);
        };
        // A job whose step names no register, as the launchers' sequences
        // and commands send them.
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        const auto address_job = [&](bool write) {
            auto *job = new SQvCommQueueParam;
            job->parent = QV_PARENT_LAUNCHER;
            job->by_signal = 1;
            job->sync_regs = true;
            job->owner_guard = guard;
            job->adapter_params = rig->adapter_params;
            SQvCommStep step;
            step.kind = write ? QV_STEP_WRITE_REGS : QV_STEP_READ_REGS;
            step.addr_bytes = 2;
            step.data_bytes = 1;
            step.count = 1;
            step.address = 0x105;
            if (write)
                step.data = {0x77};
            job->steps << step;
            rig->layout()->send_in_turn(job, &owner, [this](SQvCommQueueParam *ready) {
                QMetaObject::invokeMethod(rig->comm(), "start_comm", Qt::QueuedConnection,
                                          Q_ARG(SQvCommQueueParam *, ready), Q_ARG(bool, true));
            });
        };
        if (sequence.startsWith(QLatin1String("address"))) {
            address_job(sequence == QLatin1String("address write"));
            write_low(2);
        } else if (sequence == QLatin1String("held")) {
            write_low(1);
            write_low(2);
            single_write_m();
        } else {
            if (sequence == QLatin1String("write"))
                single_write_m();
            else
                m->read_on_clicked(false);
            write_low(2);
        }
        QVERIFY(qv_drain_comm(rig->comm()));

        QCOMPARE(requests_at(*rig->board(), 0x105), requests);
        QVERIFY(both_hold_what_the_chip_holds(c, m, chip));
        QCOMPARE(low->get_value(), chip & 0xFu);
        QCOMPARE(low->get_last_value(), chip & 0xFu);
    }

    // C and M name one chip register, 0x105, which holds 0x80. The engineer
    // changes one of them on the page without writing it (LOW = 0xF on C, or
    // 0x77 typed into M), then writes both from the bar: Write All (C and M
    // in two modules) or Write (both in the current module). The chip takes
    // the change, whichever of the two objects holds it, and both objects
    // show it, committed.
    void an_unwritten_change_at_a_shared_address_data()
    {
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<quint32>("chip");
        const QStringList two{QStringLiteral("pair_dsp.xml"), QStringLiteral("mix_shared.xml")};
        const QStringList one{QStringLiteral("twice_shared.xml")};
        QTest::newRow("two modules, C changed, Write All") << two << QStringLiteral("C") << 0x8Fu;
        QTest::newRow("two modules, M changed, Write All") << two << QStringLiteral("M") << 0x77u;
        QTest::newRow("one module, C changed, Write") << one << QStringLiteral("C") << 0x8Fu;
        QTest::newRow("one module, M changed, Write") << one << QStringLiteral("M") << 0x77u;
    }

    void an_unwritten_change_at_a_shared_address()
    {
        QFETCH(QStringList, maps);
        QFETCH(QString, changed);
        QFETCH(quint32, chip);
        SSharedAddress shared;
        QVERIFY(load_shared_address(maps, &shared));
        CQvChipRegister *c = shared.c;
        CQvChipRegister *m = shared.m;
        CQvChipRegField *low = shared.low;
        CQvChipRegister *edited = changed == QLatin1String("C") ? c : m;
        if (edited == c) {
            low->get_value_control()->set_value(0xF);
        } else {
            SQvControlSignal typed;
            typed.value = 0x77;
            m->refresh_field(&typed);
        }
        QCOMPARE(edited->get_value(), chip);
        QVERIFY(write_all_from_the_bar());

        QVERIFY(both_hold_what_the_chip_holds(c, m, chip));
    }

    // C (default 0xFF) and M (default 0x00) name one chip register, 0x105,
    // of the same direction: the page holds one value for it. Before any
    // read the engineer sets LOW (C bits 0..3) to 3 and writes from the bar
    // (Write All over two modules, Write of the one module). Both objects
    // show one value, and the chip takes the value C showed.
    void registers_at_one_address_start_from_one_value_data()
    {
        QTest::addColumn<QStringList>("maps");
        QTest::newRow("two modules, Write All") << QStringList{QStringLiteral("pair_dsp.xml"),
                                                               QStringLiteral("mix_shared.xml")};
        QTest::newRow("one module, Write") << QStringList{QStringLiteral("twice_shared.xml")};
    }

    void registers_at_one_address_start_from_one_value()
    {
        QFETCH(QStringList, maps);
        QStringList paths;
        for (const QString &map : maps)
            paths << qv_test_data_dir() + QLatin1Char('/') + map;
        QVERIFY(rig->link_and_load(paths));
        rig->build_pages();
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegister *m = rig->reg(QStringLiteral("M"));
        QVERIFY(c != nullptr && m != nullptr && c != m && c->shares_page_with(m));
        // Reset to defaults too writes one value.
        QCOMPARE(m->get_default(), c->get_default());
        rig->board()->set_register_value(k_dev, 0x105, 0x5A);

        rig->field(QStringLiteral("LOW"))->get_value_control()->set_value(3);
        const quint32 shown = c->get_value();
        QCOMPARE(shown & 0xFu, 0x3u);
        QVERIFY(write_all_from_the_bar());

        QVERIFY(both_hold_what_the_chip_holds(c, m, shown));
    }

    // STATUS (read only) and CMD (write only) share the bus address 0x105:
    // what a read answers is STATUS, what a write sends is CMD. The chip's
    // status reads 0xA7; after a Single Read of STATUS, GO (CMD bits 4..7)
    // is written as 5. The field write builds on what CMD was last sent
    // (its default 0x00), not on the status bits, and CMD shows what it
    // sent; STATUS keeps what the chip answered.
    void a_read_only_and_a_write_only_register_at_one_address()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/split_shared.xml")}));
        rig->build_pages();
        CQvChipRegister *status = rig->reg(QStringLiteral("STATUS"));
        CQvChipRegister *cmd = rig->reg(QStringLiteral("CMD"));
        CQvChipRegField *go = rig->field(QStringLiteral("GO"));
        QVERIFY(status != nullptr && cmd != nullptr && go != nullptr && status != cmd);
        QVERIFY(status->is_readable() && !status->is_writable());
        QVERIFY(!cmd->is_readable() && cmd->is_writable());
        rig->board()->set_register_value(k_dev, 0x105, 0xA7);
        QVERIFY(rig->single_read(status));
        QCOMPARE(status->get_last_value(), 0xA7u);
        rig->board()->clear_history();
        go->get_value_control()->set_value(5);
        QVERIFY(rig->layout()->write_fields({go}, true));
        QVERIFY(qv_drain_comm(rig->comm()));

        QCOMPARE(requests_at(*rig->board(), 0x105), QStringList{"W50"});
        QCOMPARE(cmd->get_last_value(), 0x50u);
        // What CMD was sent is no status the chip answered.
        QCOMPARE(status->get_last_value(), 0xA7u);
    }

    // CMD, write only, alone at 0x105 (GO bits 4..7, ARG bits 0..3), last
    // written 0x00. A job built where the registers cannot be seen (a script
    // statement, the quick-setting page: CQvJobOrder) reads the address, and
    // the bus answers 0xA7: no register of the map reads there, so the
    // answer is no value of CMD. GO = 5 written afterwards builds on what
    // CMD was last sent, as beside a read-only register at its address.
    void a_read_at_a_write_only_address_is_no_value_of_it()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/command_only.xml")}));
        rig->build_pages();
        CQvChipRegister *cmd = rig->reg(QStringLiteral("CMD"));
        CQvChipRegField *go = rig->field(QStringLiteral("GO"));
        QVERIFY(cmd != nullptr && go != nullptr && !cmd->is_readable());
        rig->board()->set_register_value(k_dev, 0x105, 0xA7);
        QVERIFY(send_from_outside(QV_STEP_READ_REGS, 0x105, {}));

        go->get_value_control()->set_value(5);
        QVERIFY(rig->layout()->write_fields({go}, true));
        QVERIFY(qv_drain_comm(rig->comm()));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x50u);
        QCOMPARE(cmd->get_last_value(), 0x50u);
    }

    // STATUS, read only, alone at 0x105, last read 0x00. A job built where
    // the registers cannot be seen writes 0x33 to the address: what a write
    // sent is no value of a register that is only read.
    void a_write_at_a_read_only_address_is_no_value_of_it()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/status_only.xml")}));
        rig->build_pages();
        CQvChipRegister *status = rig->reg(QStringLiteral("STATUS"));
        QVERIFY(status != nullptr && !status->is_writable());
        QVERIFY(send_from_outside(QV_STEP_WRITE_REGS, 0x105, {0x33}));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x33u);
        QCOMPARE(status->get_last_value(), 0x00u);
        QCOMPARE(status->get_value(), 0x00u);
    }


    // The launcher names its chip 0x134; the built-in frames carry the low
    // byte of the number, so the board's device 0x34 takes every request.
    // The quick-setting page holds the number in one byte (0x34). C (0x105)
    // holds 0x80: LOW (C bits 0..3) is written as 1 and then 2 (the second
    // waits for the first), then the quick-setting page writes 0x77 at the
    // address. Both numbers reach the same chip register, so the page's
    // write goes last and the page shows what the chip holds.
    void a_quick_setting_write_takes_its_turn_on_the_device_the_frame_reaches()
    {
        rig->adapter_params.insert(QStringLiteral("dev_addr"), 0x134);
        load_maps();
        rig->build_pages();
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        rig->board()->set_register_value(k_dev, 0x105, 0x80);
        QVERIFY(rig->single_read(c));
        QCOMPARE(c->get_last_value(), 0x80u);
        rig->board()->clear_history();
        rig->board()->set_latency(20);
        for (quint32 value : {1u, 2u}) {
            low->get_value_control()->set_value(value);
            QVERIFY(rig->layout()->write_fields({low}, true));
        }
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        post_from_outside(&owner, guard, QV_STEP_WRITE_REGS, 0x105, {0x77}, 1,
                          rig->adapter_params.value(QStringLiteral("data_endian"), 0), quint8(0x134));
        QVERIFY(qv_drain_comm(rig->comm()));

        QCOMPARE(requests_at(*rig->board(), 0x105), (QStringList{"W81", "W82", "W77"}));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x77u);
        QCOMPARE(c->get_last_value(), 0x77u);
    }

    // The chip reads a two-byte address in its own byte order (the page's).
    // A job from outside the pages (a script, the quick-setting page, whose
    // address order is a box of its own) that sends 0x105 in the other order
    // reaches the chip's register 0x501. C (0x105) holds 0x80 and was read;
    // 0x501 holds 0x11. Whatever that job reads or writes is no value of C:
    // C keeps 0x80, committed, as the chip's 0x105 does.
    void a_job_in_another_address_order_is_no_value_of_the_register_data()
    {
        QTest::addColumn<quint32>("kind");
        QTest::newRow("read") << quint32(QV_STEP_READ_REGS);
        QTest::newRow("write of 0x77") << quint32(QV_STEP_WRITE_REGS);
    }

    void a_job_in_another_address_order_is_no_value_of_the_register()
    {
        QFETCH(quint32, kind);
        load_maps();
        rig->build_pages();
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        QVERIFY(c != nullptr && c->get_addr_bytes() == 2);
        rig->board()->set_register_value(k_dev, 0x105, 0x80);
        rig->board()->set_register_value(k_dev, 0x501, 0x11);
        QVERIFY(rig->single_read(c));
        QCOMPARE(c->get_last_value(), 0x80u);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        const quint16 page_addr_order = rig->adapter_params.value(QStringLiteral("addr_endian"), 0);
        const QList<quint32> data = kind == QV_STEP_WRITE_REGS ? QList<quint32>{0x77} : QList<quint32>{};
        post_from_outside(&owner, guard, kind, 0x105, data, 1,
                          rig->adapter_params.value(QStringLiteral("data_endian"), 0), -1, page_addr_order == 0 ? 1 : 0);
        QVERIFY(qv_drain_comm(rig->comm()));

        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x80u);
        QCOMPARE(c->get_last_value(), 0x80u);
        QCOMPARE(c->get_value(), 0x80u);
    }

    // C (8 bits, module DSP, field LOW in bits 0..3) and W (16 bits, module
    // WIDE) name one bus address, 0x105, which holds 0x1234; both were read.
    // While a write of 0x5678 in words of two bytes is on its way there
    // (W's Single Write, or one from outside the pages), the engineer sets
    // LOW to 2 and writes it. The page cannot tell what that write left in
    // C's byte (it says "read it"): the field write is not built on C's
    // byte from before (0x34, which would send 0x32); it builds on what the
    // chip holds, or fails.
    void a_field_write_is_not_built_on_a_byte_a_wider_write_changed_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("Single Write of W") << QStringLiteral("W");
        QTest::newRow("a two-byte write from outside") << QStringLiteral("outside");
    }

    void a_field_write_is_not_built_on_a_byte_a_wider_write_changed()
    {
        QFETCH(QString, writer);
        SWidePair pair;
        QVERIFY(load_wide_pair(&pair));
        CQvChipRegister *c = pair.c;
        CQvChipRegister *w = pair.w;
        CQvChipRegField *low = pair.low;
        QVERIFY(rig->single_read(c));
        QCOMPARE(c->get_last_value(), 0x34u);
        rig->board()->clear_history();
        rig->board()->set_latency(20);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        if (writer == QLatin1String("W")) {
            SQvControlSignal typed;
            typed.value = 0x5678;
            w->refresh_field(&typed);
            w->write_on_clicked(false);
        } else {
            post_from_outside(&owner, guard, QV_STEP_WRITE_REGS, 0x105, {0x5678}, 2,
                              rig->adapter_params.value(QStringLiteral("data_endian"), 0));
        }
        low->get_value_control()->set_value(2);
        rig->layout()->write_fields({low}, true);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x105);
        QCOMPARE(requests.first(), QStringLiteral("W78"));
        QVERIFY2(!requests.contains(QStringLiteral("W32")), qPrintable(requests.join(QLatin1Char(' '))));
    }

    // C (8 bits, module DSP, fields LOW in bits 0..3, HIGH in 4..6) and W
    // (16 bits, module WIDE) name one bus address, 0x105, which holds
    // 0x1234; both were read. A write of 0x5678 in words of two bytes from
    // outside the pages changed C's byte to 0x78 in a way the page says it
    // cannot tell ("read it"). The engineer then sets LOW to 2 and sends C
    // by a path that writes the whole register from the page: no write
    // built on C's byte from before (0x34, which sends 0x32 and puts HIGH
    // back to 3) reaches the chip; it builds on what the chip holds (0x72)
    // or fails. A value of C the engineer typed whole (0x9A) is built on
    // nothing from before: it goes out.
    void no_whole_register_write_is_built_on_a_byte_the_page_cannot_tell_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("typed_whole");
        QTest::newRow("Single Write") << QStringLiteral("single") << false;
        QTest::newRow("bar Write") << QStringLiteral("bar") << false;
        QTest::newRow("Single Write of a value typed whole") << QStringLiteral("single") << true;
    }

    void no_whole_register_write_is_built_on_a_byte_the_page_cannot_tell()
    {
        QFETCH(QString, path);
        QFETCH(bool, typed_whole);
        SWidePair pair;
        QVERIFY(load_wide_pair(&pair));
        CQvChipRegister *c = pair.c;
        CQvChipRegField *low = pair.low;
        QVERIFY(rig->single_read(c));
        QCOMPARE(c->get_last_value(), 0x34u);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        post_from_outside(&owner, guard, QV_STEP_WRITE_REGS, 0x105, {0x5678}, 2,
                          rig->adapter_params.value(QStringLiteral("data_endian"), 0));
        QVERIFY(qv_drain_comm(rig->comm()));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x5678u);
        rig->board()->clear_history();

        if (typed_whole) {
            c->set_value(0x9A, true);
        } else {
            low->get_value_control()->set_value(2);
        }
        if (path == QLatin1String("single")) {
            c->write_on_clicked(false);
        } else {
            QVERIFY(rig->layout()->switch_module(rig->layout()->get_shown_modules().indexOf(QStringLiteral("DSP"))));
            rig->layout()->get_register_bar()->click_write();
        }
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x105);
        QVERIFY2(!requests.contains(QStringLiteral("W32")), qPrintable(requests.join(QLatin1Char(' '))));
        QCOMPARE(requests.contains(QStringLiteral("W9A")), typed_whole);
    }

    // B (0x21, module AMP, field GAIN in bits 6..7) holds 0x00 and was
    // read. A write statement of the reduced script language writes 0x3F
    // there in a pass-through frame of its own (a global command that
    // names the register it reaches; the page sees no value in its answer,
    // and the board here takes the frame as the chip would). The page
    // cannot tell what B holds now: GAIN = 1 written after it is not built
    // on 0x00 (0x40, which clears the frame's bits); it builds on what the
    // chip holds (0x7F) or fails.
    void no_field_write_is_built_on_a_register_a_pass_through_frame_wrote()
    {
        SGainAtZero amp;
        QVERIFY(load_b_read_at_zero(&amp));
        CQvChipRegField *gain = amp.gain;
        rig->board()->clear_history();
        rig->board()->set_reply(0x71, 0x60, 0x60, QByteArray(39, '\0'));

        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        bool ended = false;
        bool good = false;
        connect(rig->comm(), &CQvCommOperate::m_comm_finished, &owner,
                [&](bool ok, EQvParentType parent, SQvCommRxParam *, void *) {
                    if (parent == QV_PARENT_PD_SCRIPT) {
                        ended = true;
                        good = ok;
                    }
                });
        QVERIFY(post_pass_through_frame(&owner, guard, 1000));
        QVERIFY(QTest::qWaitFor([&ended] { return ended; }, k_wait_ms));
        QVERIFY2(good, qPrintable(rig->log()->records().join(QLatin1Char('\n'))));
        QVERIFY(qv_drain_comm(rig->comm()));
        // What the chip did with the frame.
        rig->board()->set_register_value(k_dev, 0x21, 0x3F);

        gain->get_value_control()->set_value(1);
        rig->layout()->write_fields({gain}, true);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x21);
        QVERIFY2(!requests.contains(QStringLiteral("W40")), qPrintable(requests.join(QLatin1Char(' '))));
    }

    // B (0x21, GAIN in bits 6..7) holds 0x00 and was read; the board
    // answers slowly. A reduced-script write frame of 0x3F to B is on its
    // way (the board takes it as the chip would) when the engineer sets
    // GAIN = 1 and writes it by one of the paths that build on B's value.
    // The write waits for the frame's answer, or for the end of the frame's
    // job where the answer never comes, after which the page cannot tell
    // what B holds: it is not built on 0x00 (0x40, which clears the frame's
    // bits on the chip). A value of B typed whole once the frame went out
    // is built on nothing from before: its Single Write goes out.
    void a_write_clicked_while_a_pass_through_frame_is_on_its_way_is_not_built_on_the_old_value_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("answered");
        for (const bool answered : {true, false}) {
            const char *answer = answered ? "answered" : "answer lost";
            QTest::addRow("field write, %s", answer) << QStringLiteral("field") << answered;
            QTest::addRow("Single Write, %s", answer) << QStringLiteral("single") << answered;
            QTest::addRow("bar Write, %s", answer) << QStringLiteral("bar") << answered;
            QTest::addRow("bar Write All, %s", answer) << QStringLiteral("all") << answered;
            QTest::addRow("Single Write of a value typed whole, %s", answer)
                << QStringLiteral("typed whole") << answered;
        }
    }

    void a_write_clicked_while_a_pass_through_frame_is_on_its_way_is_not_built_on_the_old_value()
    {
        QFETCH(QString, path);
        QFETCH(bool, answered);
        SGainAtZero amp;
        QVERIFY(load_b_read_at_zero(&amp));
        CQvChipRegister *b = amp.b;
        CQvChipRegField *gain = amp.gain;
        QVERIFY(rig->layout()->switch_module(rig->layout()->get_shown_modules().indexOf(QStringLiteral("AMP"))));
        rig->board()->clear_history();

        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        // The frame reaches the board; its answer is still to come.
        QVERIFY(frame_on_its_way(&owner, guard, answered));

        const bool typed_whole = path == QLatin1String("typed whole");
        if (typed_whole)
            b->set_value(0x9A, true);
        else
            gain->get_value_control()->set_value(1);
        if (path == QLatin1String("field"))
            rig->layout()->write_fields({gain}, true);
        else if (path == QLatin1String("bar"))
            rig->layout()->get_register_bar()->click_write();
        else if (path == QLatin1String("all"))
            QVERIFY(write_all_from_the_bar());
        else
            b->write_on_clicked(false);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x21);
        const QString seen = requests.join(QLatin1Char(' ')) + QStringLiteral(" chip 0x")
                             + QString::number(rig->board()->register_value(k_dev, 0x21), 16);
        QVERIFY2(!requests.contains(QStringLiteral("W40")), qPrintable(seen));
        QVERIFY2(requests.contains(QStringLiteral("W9A")) == typed_whole, qPrintable(seen));
        // Without its answer the frame's job ended, and the page said that
        // it cannot tell what B holds.
        const QStringList said = rig->log()->records().filter(QStringLiteral("has no answer the page hears of"));
        QCOMPARE(said.isEmpty(), answered);
    }

    // B (0x21, GAIN in bits 6..7) holds 0x00 and was read; the board
    // answers slowly. A reduced-script write frame of 0x3F to B is on its
    // way (the board takes it as the chip would) when the engineer reads B,
    // by Single Read or by a read statement from outside the pages: the
    // read goes out after the frame and answers 0x3F, so the page knows B
    // again. GAIN = 1 written after that builds on it (0x7F) and is not
    // refused, whether the frame's own answer came or was lost.
    void a_read_after_a_pass_through_frame_makes_its_register_known_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("answered");
        for (const bool answered : {true, false}) {
            const char *answer = answered ? "frame answered" : "frame answer lost";
            QTest::addRow("Single Read, %s", answer) << QStringLiteral("single") << answered;
            QTest::addRow("read from outside, %s", answer) << QStringLiteral("outside") << answered;
        }
    }

    void a_read_after_a_pass_through_frame_makes_its_register_known()
    {
        QFETCH(QString, read);
        QFETCH(bool, answered);
        SGainAtZero amp;
        QVERIFY(load_b_read_at_zero(&amp));
        CQvChipRegister *b = amp.b;
        CQvChipRegField *gain = amp.gain;
        rig->board()->clear_history();

        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        QVERIFY(frame_on_its_way(&owner, guard, answered));

        if (read == QLatin1String("single"))
            b->read_on_clicked(false);
        else
            post_from_outside(&owner, guard, QV_STEP_READ_REGS, 0x21, {}, 1,
                              rig->adapter_params.value(QStringLiteral("data_endian"), 0));
        QVERIFY(qv_drain_comm(rig->comm()));
        QVERIFY(QTest::qWaitFor([this] { return requests_at(*rig->board(), 0x21).contains(QStringLiteral("R")); },
                                k_wait_ms));
        QVERIFY(qv_drain_comm(rig->comm()));
        QTRY_COMPARE_WITH_TIMEOUT(b->get_last_value(), 0x3Fu, k_wait_ms);

        gain->get_value_control()->set_value(1);
        rig->layout()->write_fields({gain}, true);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x21);
        const QStringList refused = rig->log()->records().filter(QStringLiteral("Failed to write"));
        const QString seen = requests.join(QLatin1Char(' ')) + QStringLiteral(" chip 0x")
                             + QString::number(rig->board()->register_value(k_dev, 0x21), 16) + QLatin1Char('\n')
                             + refused.join(QLatin1Char('\n'));
        QVERIFY2(refused.isEmpty(), qPrintable(seen));
        QVERIFY2(requests.contains(QStringLiteral("W7F")), qPrintable(seen));
    }

    // B (0x21) holds 0x00 and was read. The engineer types B's value whole
    // (0x9A) and does not write it yet; a reduced-script write frame of 0x3F
    // to B then goes out and is answered (or its answer is lost). The
    // page's value of B is the engineer's in every bit and built on nothing
    // the chip held: Single Write sends it whole (the chip ends 0x9A), and
    // the typed value is not refused with advice to read B (a read would
    // put the chip's value over it).
    void a_value_typed_whole_before_a_pass_through_frame_is_still_written_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("frame answered") << true;
        QTest::newRow("frame answer lost") << false;
    }

    void a_value_typed_whole_before_a_pass_through_frame_is_still_written()
    {
        QFETCH(bool, answered);
        SGainAtZero amp;
        QVERIFY(load_b_read_at_zero(&amp));
        CQvChipRegister *b = amp.b;
        rig->board()->clear_history();
        if (answered)
            rig->board()->set_reply(0x71, 0x60, 0x60, QByteArray(39, '\0'));
        b->set_value(0x9A, true);

        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        QVERIFY(post_pass_through_frame(&owner, guard, answered ? 5000 : 200));
        QVERIFY(qv_drain_comm(rig->comm()));
        rig->board()->set_register_value(k_dev, 0x21, 0x3F);

        b->write_on_clicked(false);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList refused = rig->log()->records().filter(QStringLiteral("Failed to write"));
        const QString seen = requests_at(*rig->board(), 0x21).join(QLatin1Char(' ')) + QStringLiteral(" chip 0x")
                             + QString::number(rig->board()->register_value(k_dev, 0x21), 16) + QLatin1Char('\n')
                             + refused.join(QLatin1Char('\n'));
        QVERIFY2(refused.isEmpty(), qPrintable(seen));
        QCOMPARE(rig->board()->register_value(k_dev, 0x21), 0x9Au);
    }

    // C (0x105, 8 bits: LOW in bits 0..3, HIGH in 4..6, GAIN in 7; the
    // 16-bit W names the same address) holds 0x34 and was read. Between the
    // engineer's edits of C, writes whose result the page cannot tell reach
    // 0x105: reduced-script frames of 0x3F, answered or with their answer
    // lost, or a write in words of two bytes from outside the pages. Then
    // Single Write of C. What the engineer set on the page and did not
    // write is the engineer's, whether set before such a write or after it:
    // where it covers every bit of C (a value typed whole, or LOW = 2,
    // HIGH = 5 and GAIN = 1), the page's value goes out (0x9A, 0xD2). Where
    // a bit was not set (GAIN), or where the edit was written (answered
    // before the frame, or while the frame was on its way), the page's
    // value is in part the chip's from before, and the write is refused.
    void bits_the_engineer_set_and_did_not_write_outlast_writes_the_page_cannot_tell_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("sent");
        const auto steps = [](const char *list) { return QString::fromLatin1(list).split(QLatin1Char(' ')); };
        QTest::newRow("typed, two frames") << steps("typed frame frame") << QStringLiteral("W9A");
        QTest::newRow("typed, frame, frame answer lost") << steps("typed frame lost") << QStringLiteral("W9A");
        QTest::newRow("frame, typed, frame answer lost") << steps("frame typed lost") << QStringLiteral("W9A");
        QTest::newRow("LOW, frame, HIGH and GAIN, frame answer lost")
            << steps("low frame high gain lost") << QStringLiteral("WD2");
        QTest::newRow("LOW, frame, HIGH, frame answer lost: GAIN not set")
            << steps("low frame high lost") << QString();
        QTest::newRow("typed, a write in words of two bytes") << steps("typed wide") << QStringLiteral("W9A");
        // W (16 bits, same address) typed whole shares its edit with C's
        // page value: every bit of C is then the engineer's as well.
        QTest::newRow("W typed whole, C typed whole, a write in words of two bytes")
            << steps("wtyped typed wide") << QStringLiteral("W9A");
        QTest::newRow("W typed whole, a write in words of two bytes, C typed whole")
            << steps("wtyped wide typed") << QStringLiteral("W9A");
        QTest::newRow("typed and written, frame") << steps("typed write frame") << QString();
        QTest::newRow("typed, frame while its write is on its way") << steps("typed write+frame") << QString();
        // W's Single Write carries C's page value (its low byte) to the
        // chip: the engineer's bits of C are written by it as by C's own.
        QTest::newRow("typed, W written, frame") << steps("typed wwrite frame") << QString();
        QTest::newRow("W typed whole and written, frame") << steps("wtyped wwrite frame") << QString();
    }

    void bits_the_engineer_set_and_did_not_write_outlast_writes_the_page_cannot_tell()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, sent);
        SWidePair pair;
        QVERIFY(load_wide_pair(&pair));
        CQvChipRegister *c = pair.c;
        QVERIFY(rig->single_read(c));
        QCOMPARE(c->get_last_value(), 0x34u);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        // A frame, with its answer or without.
        const auto frame = [&](bool answered) {
            if (answered)
                rig->board()->reply_once(0x71, 0x60, 0x60, QByteArray(39, '\0'));
            return post_pass_through_frame(&owner, guard, answered ? 5000 : 200, 0x105);
        };
        const QMap<QString, quint32> fields{{QStringLiteral("low"), 2}, {QStringLiteral("high"), 5},
                                            {QStringLiteral("gain"), 1}};
        for (const QString &step : qAsConst(steps)) {
            bool chip_changed = false;
            if (step == QLatin1String("typed")) {
                c->set_value(0x9A, true);
            } else if (step == QLatin1String("wtyped")) {
                pair.w->set_value(0x5678, true);
            } else if (fields.contains(step)) {
                rig->field(step.toUpper())->get_value_control()->set_value(fields.value(step));
            } else if (step == QLatin1String("write") || step == QLatin1String("write+frame")) {
                c->write_on_clicked(false);
                chip_changed = step != QLatin1String("write");
                QVERIFY(!chip_changed || frame(true));
            } else if (step == QLatin1String("wwrite")) {
                pair.w->write_on_clicked(false);
            } else if (step == QLatin1String("wide")) {
                post_from_outside(&owner, guard, QV_STEP_WRITE_REGS, 0x105, {0x5678}, 2,
                                  rig->adapter_params.value(QStringLiteral("data_endian"), 0));
            } else {
                QVERIFY(frame(step == QLatin1String("frame")));
                chip_changed = true;
            }
            QVERIFY(qv_drain_comm(rig->comm()));
            if (chip_changed)
                rig->board()->set_register_value(k_dev, 0x105, 0x3F);
        }
        rig->board()->clear_history();
        const int logged = rig->log()->records().size();

        c->write_on_clicked(false);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x105);
        const QStringList refused = rig->log()->records().mid(logged).filter(QStringLiteral("Failed to write"));
        const QString seen = requests.join(QLatin1Char(' ')) + QLatin1Char('\n') + refused.join(QLatin1Char('\n'));
        QVERIFY2(requests == (sent.isEmpty() ? QStringList() : QStringList{sent}), qPrintable(seen));
        QVERIFY2(refused.isEmpty() != sent.isEmpty(), qPrintable(seen));
    }

    // C (8 bits, field LOW in bits 0..3) and the 16-bit W name 0x105, which
    // holds 0x1234; both were read, and the board answers slowly. A Single
    // Write of C is on its way and a write of LOW waits for its answer; a
    // write of 0x1111 in words of two bytes from outside the pages (a script
    // statement) waits behind it for its turn. Meanwhile the engineer edits
    // the register. The outside write's answer is W's value except where the
    // engineer changed it while the write waited: that edit stands on the
    // page as a change of the engineer's, and a Single Write of W sends it.
    void an_edit_made_while_an_outside_write_waits_stands_in_the_wider_register_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<quint32>("page");
        QTest::addColumn<quint32>("changes");
        QTest::newRow("W typed whole") << QStringLiteral("W") << 0x5678u << 0xFFFFu;
        QTest::newRow("W's field set") << QStringLiteral("W_VAL") << 0x5678u << 0xFFFFu;
        QTest::newRow("C typed whole") << QStringLiteral("C") << 0x119Au << 0xFFu;
    }

    void an_edit_made_while_an_outside_write_waits_stands_in_the_wider_register()
    {
        QFETCH(QString, edit);
        QFETCH(quint32, page);
        QFETCH(quint32, changes);
        SWidePair pair;
        QVERIFY(load_wide_pair(&pair));
        CQvChipRegister *c = pair.c;
        CQvChipRegister *w = pair.w;
        QVERIFY(rig->single_read(c));
        rig->board()->set_latency(100);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        c->write_on_clicked(false);
        pair.low->get_value_control()->set_value(2);
        rig->layout()->write_fields({pair.low}, true);
        QVERIFY(!post_outside_job(&owner, guard, QV_PARENT_SCRIPT, one_step(QV_STEP_WRITE_REGS, 0x105, {0x1111}, 2),
                                  rig->adapter_params));
        if (edit == QLatin1String("W"))
            w->set_value(0x5678, true);
        else if (edit == QLatin1String("C"))
            c->set_value(0x9A, true);
        else
            rig->field(edit)->get_value_control()->set_value(0x5678);
        QVERIFY(qv_drain_comm(rig->comm()));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x1111u);
        QCOMPARE(w->get_last_value(), 0x1111u);

        QCOMPARE(w->get_value(), page);
        QCOMPARE(w->get_page_changes(), changes);
        w->write_on_clicked(false);
        QVERIFY(qv_drain_comm(rig->comm()));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), page);
    }

    // C (0x105, LOW in bits 0..3) holds 0x34 and was read. A write of 0xC0
    // from outside the pages (a script statement) reaches the chip, which
    // takes it, but none of its answers comes back (the queue's resends
    // too): its job fails. The page cannot tell what C holds now, as after
    // a pass-through frame without an answer. LOW = 2 written after it by
    // a path that builds on C's value is not built on 0x34 (0x32, which
    // clears the statement's bits on the chip): it builds on what the chip
    // holds or fails.
    void no_write_is_built_on_a_register_an_outside_write_without_an_answer_reached_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("field write") << QStringLiteral("field");
        QTest::newRow("Single Write") << QStringLiteral("single");
        QTest::newRow("bar Write") << QStringLiteral("bar");
    }

    void no_write_is_built_on_a_register_an_outside_write_without_an_answer_reached()
    {
        QFETCH(QString, path);
        load_maps();
        rig->build_pages();
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        QVERIFY(c != nullptr && low != nullptr);
        rig->board()->set_register_value(k_dev, 0x105, 0x34);
        QVERIFY(rig->single_read(c));
        QVERIFY(rig->layout()->switch_module(rig->layout()->get_shown_modules().indexOf(QStringLiteral("DSP"))));
        rig->adapter_params.insert(QStringLiteral("timeout"), 50);
        rig->board()->drop_answers(20);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        bool ended = false;
        bool good = true;
        connect(rig->comm(), &CQvCommOperate::m_comm_finished, &owner,
                [&](bool ok, EQvParentType parent, SQvCommRxParam *, void *) {
                    if (parent == QV_PARENT_SCRIPT) {
                        ended = true;
                        good = ok;
                    }
                });
        post_from_outside(&owner, guard, QV_STEP_WRITE_REGS, 0x105, {0xC0}, 1,
                          rig->adapter_params.value(QStringLiteral("data_endian"), 0));
        QVERIFY(QTest::qWaitFor([&ended] { return ended; }, k_wait_ms));
        QVERIFY(qv_drain_comm(rig->comm()));
        QVERIFY(!good);
        rig->board()->drop_answers(0);
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0xC0u);
        rig->board()->clear_history();

        low->get_value_control()->set_value(2);
        if (path == QLatin1String("field"))
            rig->layout()->write_fields({low}, true);
        else if (path == QLatin1String("bar"))
            rig->layout()->get_register_bar()->click_write();
        else
            c->write_on_clicked(false);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x105);
        const QString seen = requests.join(QLatin1Char(' ')) + QStringLiteral(" chip 0x")
                             + QString::number(rig->board()->register_value(k_dev, 0x105), 16);
        QVERIFY2(!requests.contains(QStringLiteral("W32")), qPrintable(seen));
    }

    // C and M name one chip register, 0x105, which holds 0x80 and was read
    // through both. A reduced-script write frame of 0x3F to 0x105 is on its
    // way (the board takes it as the chip would) when the engineer acts on
    // one of the two objects and writes through the other (or the same):
    // a value typed whole goes out (0x9A); a field set on C (LOW = 2) is
    // not built on 0x80 (0x82 would clear the frame's bits).
    void a_pass_through_frame_holds_both_objects_at_its_address_data()
    {
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answered");
        const QList<std::pair<const char *, QStringList>> maps{
            {"two modules", {QStringLiteral("pair_dsp.xml"), QStringLiteral("mix_shared.xml")}},
            {"one module", {QStringLiteral("twice_shared.xml")}}};
        for (const auto &[name, files] : maps) {
            for (const bool answered : {true, false}) {
                const char *answer = answered ? "answered" : "answer lost";
                QTest::addRow("%s, C typed whole, Single Write of M, %s", name, answer)
                    << files << QStringLiteral("typed C write M") << answered;
                QTest::addRow("%s, M typed whole, Single Write of C, %s", name, answer)
                    << files << QStringLiteral("typed M write C") << answered;
                QTest::addRow("%s, LOW set, field write, %s", name, answer)
                    << files << QStringLiteral("field") << answered;
                QTest::addRow("%s, LOW set, Single Write of M, %s", name, answer)
                    << files << QStringLiteral("field write M") << answered;
            }
        }
    }

    void a_pass_through_frame_holds_both_objects_at_its_address()
    {
        QFETCH(QStringList, maps);
        QFETCH(QString, action);
        QFETCH(bool, answered);
        SSharedAddress shared;
        QVERIFY(load_shared_address(maps, &shared));
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        QVERIFY(frame_on_its_way(&owner, guard, answered, 0x105));

        const bool typed = action.startsWith(QLatin1String("typed"));
        if (action == QLatin1String("typed C write M")) {
            shared.c->set_value(0x9A, true);
            shared.m->write_on_clicked(false);
        } else if (action == QLatin1String("typed M write C")) {
            shared.m->set_value(0x9A, true);
            shared.c->write_on_clicked(false);
        } else {
            shared.low->get_value_control()->set_value(2);
            if (action == QLatin1String("field"))
                rig->layout()->write_fields({shared.low}, true);
            else
                shared.m->write_on_clicked(false);
        }
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x105);
        const QString seen = requests.join(QLatin1Char(' ')) + QStringLiteral(" chip 0x")
                             + QString::number(rig->board()->register_value(k_dev, 0x105), 16);
        QVERIFY2(!requests.contains(QStringLiteral("W82")), qPrintable(seen));
        QVERIFY2(requests.contains(QStringLiteral("W9A")) == typed, qPrintable(seen));
        if (typed) {
            QCOMPARE(shared.c->get_last_value(), 0x9Au);
            QCOMPARE(shared.m->get_last_value(), 0x9Au);
        }
    }

    // C (0x105; LOW bits 0..3, HIGH bits 4..6, GAIN bit 7) holds 0x80 and
    // was read. A reduced-script write frame of 0x3F to C was answered (or
    // its answer lost): the page cannot tell what C holds. The engineer then
    // sets fields of C and writes them. Set in every bit (LOW = 2, HIGH = 5,
    // GAIN = 0) the page's value is the engineer's whole and its Single
    // Write goes out (0x52); with HIGH left as it was a Single Write or a
    // Block Write of the fields would carry bits of 0x80 the chip may no
    // longer hold and is refused.
    void fields_set_in_every_bit_after_a_pass_through_frame_are_written_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("every_bit");
        QTest::addColumn<bool>("answered");
        for (const bool answered : {true, false}) {
            const char *answer = answered ? "frame answered" : "frame answer lost";
            QTest::addRow("Single Write, every bit set, %s", answer) << QStringLiteral("single") << true << answered;
            QTest::addRow("Single Write, HIGH not set, %s", answer) << QStringLiteral("single") << false << answered;
            QTest::addRow("Block Write, HIGH not set, %s", answer) << QStringLiteral("block") << false << answered;
        }
    }

    void fields_set_in_every_bit_after_a_pass_through_frame_are_written()
    {
        QFETCH(QString, path);
        QFETCH(bool, every_bit);
        QFETCH(bool, answered);
        // Module DSP alone: GAIN is C's.
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/pair_dsp.xml")}));
        rig->build_pages();
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        CQvChipRegField *high = rig->field(QStringLiteral("HIGH"));
        CQvChipRegField *gain = rig->field(QStringLiteral("GAIN"));
        QVERIFY(c != nullptr && low != nullptr && high != nullptr && gain != nullptr);
        rig->board()->set_register_value(k_dev, 0x105, 0x80);
        QVERIFY(rig->single_read(c));
        rig->board()->clear_history();
        if (answered)
            rig->board()->set_reply(0x71, 0x60, 0x60, QByteArray(39, '\0'));
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        QVERIFY(post_pass_through_frame(&owner, guard, answered ? 5000 : 200, 0x105));
        QVERIFY(qv_drain_comm(rig->comm()));
        rig->board()->set_register_value(k_dev, 0x105, 0x3F);

        low->get_value_control()->set_value(2);
        if (every_bit)
            high->get_value_control()->set_value(5);
        gain->get_value_control()->set_value(0);
        if (path == QLatin1String("block"))
            rig->layout()->write_fields({low, high, gain}, true);
        else
            c->write_on_clicked(false);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x105);
        const QStringList refused = rig->log()->records().filter(QStringLiteral("Failed to write"));
        const QString seen = requests.join(QLatin1Char(' ')) + QStringLiteral(" chip 0x")
                             + QString::number(rig->board()->register_value(k_dev, 0x105), 16) + QLatin1Char('\n')
                             + refused.join(QLatin1Char('\n'));
        QVERIFY2(!requests.contains(QStringLiteral("W2")), qPrintable(seen));
        if (every_bit) {
            QVERIFY2(refused.isEmpty(), qPrintable(seen));
            QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x52u);
        } else {
            QVERIFY2(requests.isEmpty(), qPrintable(seen));
            QVERIFY2(!refused.isEmpty(), qPrintable(seen));
        }
    }

    // B (0x21, GAIN in bits 6..7) holds 0x00 and was read. One job from
    // outside the pages sends a reduced-script write frame of 0x3F to B and
    // a write of 0x15 to B, in either order (the board takes the frame as
    // the chip would). Frame first: the write tells what B holds (0x15), and
    // GAIN = 1 written after the job builds on it (0x55). Write first: the
    // page cannot tell what B holds, and GAIN = 1 is built neither on 0x00
    // (0x40) nor on 0x15 (0x55).
    void a_write_in_the_job_of_a_pass_through_frame_settles_in_its_order_data()
    {
        QTest::addColumn<bool>("frame_first");
        QTest::newRow("frame, then write") << true;
        QTest::newRow("write, then frame") << false;
    }

    void a_write_in_the_job_of_a_pass_through_frame_settles_in_its_order()
    {
        QFETCH(bool, frame_first);
        SGainAtZero amp;
        QVERIFY(load_b_read_at_zero(&amp));
        CQvChipRegField *gain = amp.gain;
        rig->board()->clear_history();
        rig->board()->set_reply(0x71, 0x60, 0x60, QByteArray(39, '\0'));
        rig->board()->set_latency(100);

        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        const SQvCommStep write = one_step(QV_STEP_WRITE_REGS, 0x21, {0x15}, 1);
        if (frame_first)
            post_pass_through_frame_with(&owner, guard, 5000, 0x21, {}, {write});
        else
            post_pass_through_frame_with(&owner, guard, 5000, 0x21, {write}, {});
        QVERIFY(QTest::qWaitFor([this] { return !rig->board()->requests().isEmpty(); }, k_wait_ms));
        QVERIFY(qv_drain_comm(rig->comm()));
        QTRY_VERIFY_WITH_TIMEOUT(requests_at(*rig->board(), 0x21).contains(QStringLiteral("W15")), k_wait_ms);
        // What the chip holds after the job.
        rig->board()->set_register_value(k_dev, 0x21, frame_first ? 0x15 : 0x3F);
        rig->board()->set_latency(0);

        gain->get_value_control()->set_value(1);
        rig->layout()->write_fields({gain}, true);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x21);
        const QString seen = requests.join(QLatin1Char(' ')) + QStringLiteral(" chip 0x")
                             + QString::number(rig->board()->register_value(k_dev, 0x21), 16);
        QVERIFY2(!requests.contains(QStringLiteral("W40")), qPrintable(seen));
        QVERIFY2(requests.contains(QStringLiteral("W55")) == frame_first, qPrintable(seen));
    }

    // C (8 bits, field LOW in bits 0..3) at 0x105 holds 0x80 and was read.
    // A write of 0x77 in words of one byte from outside the pages (the
    // quick-setting page, whose data byte order is a box of its own) with
    // the other data byte order than the page's: a word of one byte is the
    // same in either order, and the chip holds 0x77. The page takes it as
    // C's value, and a field write after it builds on it (LOW = 2: 0x72).
    void a_one_byte_word_in_either_byte_order_is_the_register_value()
    {
        load_maps();
        rig->build_pages();
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        QVERIFY(c != nullptr && low != nullptr && c->get_data_bytes() == 1);
        rig->board()->set_register_value(k_dev, 0x105, 0x80);
        QVERIFY(rig->single_read(c));
        QCOMPARE(c->get_last_value(), 0x80u);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        const quint16 page_order = rig->adapter_params.value(QStringLiteral("data_endian"), 0);
        post_from_outside(&owner, guard, QV_STEP_WRITE_REGS, 0x105, {0x77}, 1, page_order == 0 ? 1 : 0);
        QVERIFY(qv_drain_comm(rig->comm()));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x77u);

        low->get_value_control()->set_value(2);
        rig->layout()->write_fields({low}, true);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList refused = rig->log()->records().filter(QStringLiteral("cannot tell"));
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x72u);
        QCOMPARE(c->get_last_value(), 0x72u);
    }

    // C (8 bits, module DSP) and W (16 bits, module WIDE) name one bus
    // address, 0x105, which holds 0x1234 on the board; W was read. A read in
    // bytes there (C's, or one from outside the pages) answers 0x34: that
    // is no value of the 16-bit W, which keeps 0x1234 committed.
    void a_read_in_bytes_is_no_value_of_a_wider_object_at_its_address_data()
    {
        QTest::addColumn<QString>("job");
        QTest::newRow("Single Read of C") << QStringLiteral("read C");
        QTest::newRow("a one-byte read from outside") << QStringLiteral("outside read");
    }

    void a_read_in_bytes_is_no_value_of_a_wider_object_at_its_address()
    {
        QFETCH(QString, job);
        SWidePair pair;
        QVERIFY(load_wide_pair(&pair));
        CQvChipRegister *c = pair.c;
        CQvChipRegister *w = pair.w;
        QVERIFY(c->get_data_bytes() == 1 && w->get_data_bytes() == 2);
        QCOMPARE(w->get_last_value(), 0x1234u);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        const quint16 page_order = rig->adapter_params.value(QStringLiteral("data_endian"), 0);
        if (job == QLatin1String("read C")) {
            QVERIFY(rig->single_read(c));
        } else {
            post_from_outside(&owner, guard, QV_STEP_READ_REGS, 0x105, {}, 1, page_order);
        }
        QVERIFY(qv_drain_comm(rig->comm()));

        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x1234u);
        QCOMPARE(w->get_last_value(), 0x1234u);
        QCOMPARE(w->get_value(), 0x1234u);
    }

    // The same Single Write of LOW = 3, but the chip did not take it: the
    // queue refused it, or it failed on a silent chip (an unplug or a reset
    // of the queue mid-way: test_chip_values_on_board). HIGH's write then builds on what the chip last
    // took (0x00), and the page keeps LOW = 3 as a change of its own, shown
    // as changed, for a later write to send. A write that went out to a
    // silent chip may have reached it: the page cannot tell LOW's bits
    // there, and HIGH's write, which would build on them, is refused; the
    // page's value of the whole register, which carries LOW, still goes.
    void a_write_that_was_not_taken_leaves_its_change_standing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("refused") << QStringLiteral("refused");
        QTest::newRow("chip silent") << QStringLiteral("silent");
    }

    void a_write_that_was_not_taken_leaves_its_change_standing()
    {
        QFETCH(QString, fault);
        load_maps();
        page(QStringLiteral("DSP"));
        rig->adapter_params.insert(QStringLiteral("timeout"), 30);
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        CQvChipRegField *high = rig->field(QStringLiteral("HIGH"));
        rig->board()->set_register_value(k_dev, 0x105, 0x00);
        QVERIFY(rig->single_read(c));

        low->get_value_control()->set_value(3);
        if (fault == QLatin1String("refused")) {
            rig->comm()->set_chip_connected(false);
        } else {
            rig->board()->set_device_absent(k_dev, true);
        }
        c->write_on_clicked(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig->comm()->is_idle(), k_wait_ms);
        QVERIFY(qv_drain_comm(rig->comm()));
        rig->board()->set_device_absent(k_dev, false);
        rig->comm()->set_chip_connected(true);
        QCOMPARE(c->get_last_value(), 0x00u);
        QCOMPARE(c->get_value(), 0x03u);
        const bool went_out = fault == QLatin1String("silent");
        QCOMPARE(c->get_unknown_bits(), went_out ? 0x03u : 0u);

        high->get_value_control()->set_value(5);
        QVERIFY(rig->layout()->write_fields({high}, true));
        QVERIFY(qv_drain_comm(rig->comm()));

        const quint32 chip = went_out ? 0x00u : 0x50u;
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), chip);
        QCOMPARE(c->get_last_value(), chip);
        QCOMPARE(c->get_value(), 0x53u);
        QCOMPARE(low->get_value(), 0x3u);
        QCOMPARE(low->get_last_value(), 0x0u);
        QCOMPARE(low->get_value_control()->value(), 0x3u);
        QCOMPARE(high->get_value(), 0x5u);
        QCOMPARE(high->get_last_value(), chip >> 4);

        // A later write sends the change.
        QVERIFY(rig->single_write(c));
        QVERIFY(qv_drain_comm(rig->comm()));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x53u);
        QCOMPARE(c->get_last_value(), 0x53u);
        QCOMPARE(low->get_last_value(), 0x3u);
    }

    // Three writes of LOW (register C, bits 0..3) on a slow board, each
    // asked for before the one before it was answered, by Block Write or by
    // Single Write of what the page shows: each waits for the answer of the
    // one before it, and one drain waits for them all, also for the last,
    // which the answer of the second wakes after the queue was seen idle.
    void writes_behind_writes_reach_the_chip_in_one_drain_data()
    {
        QTest::addColumn<bool>("block");
        QTest::newRow("Block Write") << true;
        QTest::newRow("Single Write") << false;
    }

    void writes_behind_writes_reach_the_chip_in_one_drain()
    {
        QFETCH(bool, block);
        load_maps();
        page(QStringLiteral("DSP"));
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        rig->board()->set_register_value(k_dev, 0x105, 0x00);
        QVERIFY(rig->single_read(c));
        rig->board()->set_latency(20);

        for (quint32 value : {1u, 2u, 3u}) {
            low->get_value_control()->set_value(value);
            if (block) {
                QVERIFY(rig->layout()->write_fields({low}, true));
            } else {
                c->write_on_clicked(false);
            }
        }
        QVERIFY(qv_drain_comm(rig->comm()));

        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x03u);
        QCOMPARE(c->get_value(), 0x03u);
        QCOMPARE(c->get_last_value(), 0x03u);
        QCOMPARE(low->get_last_value(), 0x3u);
    }

    // A write woken on this thread by a queued call after the queue fell
    // idle, as a write held for an answer is, behind a run of queued calls
    // that lasts many of the drain's rounds: the drain waits for it too.
    void a_drain_waits_for_a_write_woken_after_the_queue_fell_idle()
    {
        load_maps();
        page(QStringLiteral("DSP"));
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        rig->board()->set_register_value(k_dev, 0x105, 0x00);
        QVERIFY(rig->single_read(c));

        auto run = std::make_shared<QElapsedTimer>();
        run->start();
        hop_then(this, run, [c = QPointer<CQvChipRegister>(c), low = QPointer<CQvChipRegField>(low)]() {
            if (c.isNull() || low.isNull())
                return;
            low->get_value_control()->set_value(6);
            c->write_on_clicked(false);
        });
        QVERIFY(qv_drain_comm(rig->comm()));

        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x06u);
        QCOMPARE(c->get_last_value(), 0x06u);
    }

    // Two jobs on register C (LOW bits 0..3, HIGH 4..6, GAIN 7) on a slow
    // board, the second asked for while the first is on its way. The page
    // last read C as 0x00; the chip has since been set to 0x80 behind the
    // page's back (a script statement's write, which no register hears of).
    // Each action ends as the engineer meant it on what the chip holds when
    // the action goes out: a read shows the chip, a field write changes only
    // its field's bits of what the chip holds (a read on its way tells what
    // that is), a Write sends what the page shows.
    void two_jobs_on_a_register_end_at_the_last_action_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<quint32>("chip");
        QTest::addColumn<quint32>("shown");  // value and last value of C
        QTest::newRow("Single Read, then Block Write") << "read" << "block" << 0x83u << 0x83u;
        QTest::newRow("bar Read, then Block Write") << "bar read" << "block" << 0x83u << 0x83u;
        QTest::newRow("Read All, then Block Write") << "read all" << "block" << 0x83u << 0x83u;
        QTest::newRow("Single Read, then Single Write") << "read" << "single" << 0x83u << 0x83u;
        QTest::newRow("bar Read, then bar Write") << "bar read" << "bar write" << 0x83u << 0x83u;
        QTest::newRow("Block Write, then Single Read") << "block" << "read" << 0x03u << 0x03u;
        QTest::newRow("Single Write, then bar Read") << "single" << "bar read" << 0x03u << 0x03u;
        QTest::newRow("Block Write, then Block Write") << "block" << "block" << 0x05u << 0x05u;
        QTest::newRow("Single Write, then Block Write") << "single" << "block" << 0x05u << 0x05u;
        QTest::newRow("Block Write, then Single Write") << "block" << "single" << 0x05u << 0x05u;
        QTest::newRow("bar Write, then Block Write") << "bar write" << "block" << 0x05u << 0x05u;
        QTest::newRow("Block Write, then Write All") << "block" << "write all" << 0x05u << 0x05u;
    }

    void two_jobs_on_a_register_end_at_the_last_action()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(quint32, chip);
        QFETCH(quint32, shown);
        load_maps();
        page(QStringLiteral("DSP"));
        QVERIFY(rig->layout()->switch_module(rig->layout()->get_shown_modules().indexOf(QStringLiteral("DSP"))));
        CQvRegisterBar *bar = rig->layout()->get_register_bar();
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        rig->board()->set_register_value(k_dev, 0x105, 0x00);
        QVERIFY(rig->single_read(c));
        rig->board()->set_register_value(k_dev, 0x105, 0x80);
        rig->board()->set_latency(20);

        // Writes set LOW first: 3 for the first action, 5 for the second.
        const auto act = [&](const QString &action, quint32 value) {
            if (action == QLatin1String("read")) {
                c->read_on_clicked(false);
            } else if (action == QLatin1String("bar read")) {
                bar->click_read();
            } else if (action == QLatin1String("read all")) {
                bar->get_read_all_button()->click();
            } else {
                low->get_value_control()->set_value(value);
                if (action == QLatin1String("block"))
                    QVERIFY(rig->layout()->write_fields({low}, true));
                else if (action == QLatin1String("single"))
                    c->write_on_clicked(false);
                else if (action == QLatin1String("bar write"))
                    bar->click_write();
                else
                    bar->get_write_all_button()->click();
            }
        };
        act(first, 3);
        act(second, first.contains(QLatin1String("read")) ? 3 : 5);
        QVERIFY(qv_drain_comm(rig->comm()));

        QCOMPARE(rig->board()->register_value(k_dev, 0x105), chip);
        QCOMPARE(c->get_value(), shown);
        QCOMPARE(c->get_last_value(), shown);
        QCOMPARE(low->get_value_control()->value(), shown & 0xFu);
    }

    void refused_block_write_commits_nothing()
    {
        load_maps();
        rig->comm()->set_chip_connected(false);
        rig->field(QStringLiteral("LOW"))->set_value(0x3);
        QVERIFY(rig->layout()->write_fields({rig->field(QStringLiteral("LOW"))}, true));
        QTRY_VERIFY_WITH_TIMEOUT(
            rig->log()->records().contains(
                QStringLiteral("1|1|Failed to add communication to the queue(0): chip connection not established.")),
            k_wait_ms);
        QCOMPARE(rig->reg(QStringLiteral("C"))->get_last_value(), 0xFFu);
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0u);
    }

    // Register C (0x105) is the data register of the chip's DSP port, 0x104
    // its address register, as the chip's settings name them to the queue.
    // A Single Write or Read of C, or the bar's Write or Read, is a job without
    // the address write: when its answer is lost or late it is not sent
    // again alone (the value would land twice, or the page would show the
    // next word); the job fails and says so, and nothing is committed.
    void a_register_that_moves_a_pointer_is_not_sent_again_alone_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<QList<quint32>>("memory");
        const QList<quint32> written{0x5A, 0x22, 0x23};
        const QList<quint32> untouched{0x21, 0x22, 0x23};
        // Late: against the time-out of 200 ms.
        for (const int delay_ms : {-1, 1000}) {
            const char *how = delay_ms < 0 ? "lost" : "late";
            QTest::addRow("Single Write, %s", how) << "Single Write" << delay_ms << written;
            QTest::addRow("bar Write, %s", how) << "bar Write" << delay_ms << written;
            QTest::addRow("Single Read, %s", how) << "Single Read" << delay_ms << untouched;
            QTest::addRow("bar Read, %s", how) << "bar Read" << delay_ms << untouched;
        }
    }

    void a_register_that_moves_a_pointer_is_not_sent_again_alone()
    {
        QFETCH(QString, action);
        QFETCH(int, delay_ms);
        QFETCH(QList<quint32>, memory);
        load_maps();
        rig->adapter_params.insert(QStringLiteral("timeout"), 200);
        CQvSimBridgeBoard *board = rig->board();
        board->set_dsp_port(k_dev, 0x104, 0x105);
        rig->comm()->add_pointer_register(k_dev, 0x105, 0x104);
        for (quint32 address = 0; address < 3; ++address)
            board->set_dsp_word(address, quint16(0x21 + address));
        page(QStringLiteral("DSP"));
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        board->fault_dsp_data_answer(1, delay_ms);
        CQvRegisterBar *bar = rig->layout()->get_register_bar();
        QVERIFY(rig->layout()->switch_module(rig->layout()->get_shown_modules().indexOf(QStringLiteral("DSP"))));
        if (action.endsWith("Write"))
            c->set_value(0x5A, false);
        if (action == "Single Read")
            c->read_on_clicked(false);
        else if (action == "Single Write")
            c->write_on_clicked(false);
        else if (action == "bar Read")
            bar->click_read();
        else
            bar->click_write();
        QTRY_VERIFY_WITH_TIMEOUT(
            rig->log()->records().contains(
                "2|1|Communication failed: step 1 of 1 may not be sent again without the step it depends on, which "
                "its job does not hold."),
            k_wait_ms);
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QList<quint32> words;
        for (quint32 address = 0; address < 3; ++address)
            words << board->dsp_word(address);
        QCOMPARE(words, memory);
        // Nothing the chip may not hold is committed.
        QCOMPARE(c->get_last_value(), 0xFFu);
        if (action.startsWith("bar"))
            QTRY_COMPARE_WITH_TIMEOUT(rig->bar_results, QList<bool>{false}, k_wait_ms);
    }

    // P (0x104) is the address register of the chip's DSP port, C (0x105)
    // its data register, R (0x106) a plain register between them in a
    // Block Write (PTR, MODE, WORD: one step each, in that order). The
    // engineer set TRIM (R's bits 4..7) and did not write it. When the data
    // step's answer is lost the queue sends the job again from P, so R's
    // write goes out a second time. Whatever happens to the data step, R's
    // page keeps TRIM as the engineer's change, and the chip holds MODE.
    void an_edit_stands_when_a_step_is_sent_again_from_the_pointer_data()
    {
        // How the first answer of the data register comes (0: in time).
        QTest::addColumn<int>("delay_ms");
        QTest::newRow("every answer in time") << 0;
        QTest::newRow("the data answer lost once") << -1;
        QTest::newRow("the data answer late once") << 1000;
    }

    void an_edit_stands_when_a_step_is_sent_again_from_the_pointer()
    {
        QFETCH(int, delay_ms);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/pointer_block.xml")}));
        rig->build_pages();
        rig->adapter_params.insert(QStringLiteral("timeout"), 200);
        CQvSimBridgeBoard *board = rig->board();
        board->set_dsp_port(k_dev, 0x104, 0x105);
        rig->comm()->add_pointer_register(k_dev, 0x105, 0x104);
        CQvChipRegister *r = rig->reg(QStringLiteral("R"));
        QVERIFY(r != nullptr);
        QVERIFY(rig->single_read(r));
        QCOMPARE(r->get_value(), 0u);
        rig->field(QStringLiteral("TRIM"))->get_value_control()->set_value(0xA);
        QCOMPARE(r->get_value(), 0xA0u);
        rig->field(QStringLiteral("PTR"))->get_value_control()->set_value(2);
        rig->field(QStringLiteral("MODE"))->get_value_control()->set_value(5);
        rig->field(QStringLiteral("WORD"))->get_value_control()->set_value(0x5A);
        if (delay_ms != 0)
            board->fault_dsp_data_answer(1, delay_ms);
        QVERIFY(rig->layout()->write_fields({rig->field(QStringLiteral("PTR")), rig->field(QStringLiteral("MODE")),
                                             rig->field(QStringLiteral("WORD"))},
                                            true));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(board->register_value(k_dev, 0x106), 0x05u);
        QCOMPARE(r->get_last_value(), 0x05u);
        // A lost or late data answer sent the job again from the address.
        int addresses = 0;
        for (const SQvSimDspAccess &access : board->dsp_accesses())
            addresses += access.kind == 'A' ? 1 : 0;
        QVERIFY(delay_ms != 0 ? addresses >= 2 : addresses == 1);
        QCOMPARE(r->get_value(), 0xA5u);
        QCOMPARE(rig->field(QStringLiteral("TRIM"))->get_value(), 0xAu);
        QCOMPARE(r->get_page_changes() & 0xF0u, 0xF0u);
    }

    // P (0x104) sets the pointer of the chip's DSP port, C (0x105) is its
    // data register, R (0x106) a plain register that holds 0. One job, a
    // launcher's sequence of its own words (map pointer_twice.xml), writes
    // P, then R twice (0x05, then 0xA5), then C. C's answer is lost, so the
    // queue sends the job again from P: R takes 0x05 again, and the board is
    // pulled out right after it, before R's answer. The chip holds 0x05; the
    // page may not show 0xA5, the first pass's value, as what the chip
    // holds. (A Block Write writes each register once.)
    void a_register_written_twice_before_the_pointer_step_is_not_taken_as_its_last_word()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/pointer_twice.xml")}));
        rig->build_pages();
        rig->adapter_params.insert(QStringLiteral("timeout"), 200);
        CQvSimBridgeBoard *board = rig->board();
        board->set_dsp_port(k_dev, 0x104, 0x105);
        rig->comm()->add_pointer_register(k_dev, 0x105, 0x104);
        CQvChipRegister *r = rig->reg(QStringLiteral("R"));
        QVERIFY(r != nullptr);
        QVERIFY(rig->single_read(r));
        QCOMPARE(r->get_last_value(), 0u);
        board->clear_history();
        board->fault_dsp_data_answer(1, -1);
        // P, R, R, C (its answer lost), P, the link's probe for the lost
        // answer, P again, R: then the board is gone.
        board->unplug_after_reports(8);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        auto *sequence = new SQvCommQueueParam;
        sequence->parent = QV_PARENT_LAUNCHER;
        sequence->by_signal = 1;
        sequence->sync_regs = true;
        sequence->owner_guard = guard;
        sequence->adapter_params = rig->adapter_params;
        sequence->steps = {one_step(QV_STEP_WRITE_REGS, 0x104, {2}, 1), one_step(QV_STEP_WRITE_REGS, 0x106, {0x05}, 1),
                           one_step(QV_STEP_WRITE_REGS, 0x106, {0xA5}, 1),
                           one_step(QV_STEP_WRITE_REGS, 0x105, {0x5A}, 1)};
        rig->layout()->send_in_turn(sequence, &owner, [this](SQvCommQueueParam *ready) {
            QMetaObject::invokeMethod(rig->comm(), "start_comm", Qt::QueuedConnection,
                                      Q_ARG(SQvCommQueueParam *, ready), Q_ARG(bool, true));
        });
        QVERIFY(QTest::qWaitFor([board] { return !board->is_plugged(); }, k_wait_ms));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(requests_at(*board, 0x106), (QStringList{QStringLiteral("W5"), QStringLiteral("WA5"),
                                                          QStringLiteral("W5")}));
        QCOMPARE(board->register_value(k_dev, 0x106), 0x05u);
        const QString seen = QStringLiteral("R 0x%1, committed 0x%2, unknown %3")
                                 .arg(QString::number(r->get_value(), 16), QString::number(r->get_last_value(), 16))
                                 .arg(r->is_value_unknown());
        QVERIFY2(r->is_value_unknown() || r->get_last_value() == 0x05u, qPrintable(seen));
    }

    // R (0x106, MODE in bits 0..3, TRIM in bits 4..7) holds 0 and was read.
    // The engineer sets MODE on the page and does not write it. A write
    // from outside the pages (a script statement) reaches the chip, which
    // takes it, but none of its answers comes back; its word differs from
    // R's committed value only in MODE's bits. Then the engineer writes
    // TRIM = 0xA by a field write: it changes TRIM's bits of what the chip
    // holds (or fails, asking for a read), so it never sends MODE = 0, which
    // clears the statement's bits on the chip and is not what the engineer
    // set either.
    void a_field_write_keeps_an_unanswered_write_under_an_unwritten_edit_data()
    {
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<quint32>("outside");
        QTest::newRow("edit 7, outside 0x03") << 7u << 0x03u;
        QTest::newRow("edit 0xF, outside 0x0F") << 0xFu << 0x0Fu;
    }

    void a_field_write_keeps_an_unanswered_write_under_an_unwritten_edit()
    {
        QFETCH(quint32, mode);
        QFETCH(quint32, outside);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/pointer_block.xml")}));
        rig->build_pages();
        CQvChipRegister *r = rig->reg(QStringLiteral("R"));
        CQvChipRegField *trim = rig->field(QStringLiteral("TRIM"));
        QVERIFY(r != nullptr && trim != nullptr);
        QVERIFY(rig->single_read(r));
        QCOMPARE(r->get_last_value(), 0u);
        rig->field(QStringLiteral("MODE"))->get_value_control()->set_value(mode);
        QCOMPARE(r->get_value(), mode);
        rig->adapter_params.insert(QStringLiteral("timeout"), 50);
        rig->board()->drop_answers(20);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        bool ended = false;
        connect(rig->comm(), &CQvCommOperate::m_comm_finished, &owner,
                [&ended](bool, EQvParentType parent, SQvCommRxParam *, void *) {
                    ended = ended || parent == QV_PARENT_SCRIPT;
                });
        post_from_outside(&owner, guard, QV_STEP_WRITE_REGS, 0x106, {outside}, 1,
                          rig->adapter_params.value(QStringLiteral("data_endian"), 0));
        QVERIFY(QTest::qWaitFor([&ended] { return ended; }, k_wait_ms));
        QVERIFY(qv_drain_comm(rig->comm()));
        rig->board()->drop_answers(0);
        QCOMPARE(rig->board()->register_value(k_dev, 0x106), outside);
        rig->board()->clear_history();

        trim->get_value_control()->set_value(0xA);
        rig->layout()->write_fields({trim}, true);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QStringList requests = requests_at(*rig->board(), 0x106);
        const QString seen = requests.join(QLatin1Char(' ')) + QStringLiteral(" chip 0x")
                             + QString::number(rig->board()->register_value(k_dev, 0x106), 16);
        QVERIFY2(!requests.contains(QStringLiteral("WA0")), qPrintable(seen));
    }

    // R (0x106, MODE in bits 0..3, TRIM in bits 4..7, map pointer_twice.xml)
    // holds 0 and was read. A write from outside the pages (a script
    // statement) reaches the chip but none of its answers comes back: the
    // page cannot tell the bits where its word differs from 0. Then one job
    // writes fields of R (a Block Write of the engineer's settings, in the
    // order given): the first field covers every bit the page cannot tell,
    // and the next is built on the word of the first. No step is built on a
    // bit the page cannot tell, so the job goes out and the chip holds what
    // the engineer set. Where the first field leaves such a bit outside its
    // own, its step would carry it: the job is refused whole (read the
    // register first), sends nothing and is not handed to the queue.
    void fields_that_cover_the_unknown_bits_in_one_job_are_written_data()
    {
        QTest::addColumn<quint32>("outside");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<quint32>("chip");
        QTest::addColumn<bool>("refused");
        QTest::newRow("MODE alone, outside 0x03") << 0x03u << QStringList{"MODE"} << 0x05u << false;
        QTest::newRow("MODE then TRIM, outside 0x03") << 0x03u << QStringList{"MODE", "TRIM"} << 0xA5u << false;
        QTest::newRow("TRIM then MODE, outside 0x30") << 0x30u << QStringList{"TRIM", "MODE"} << 0xA5u << false;
        QTest::newRow("TRIM alone, outside 0x03") << 0x03u << QStringList{"TRIM"} << 0x03u << true;
        QTest::newRow("TRIM then MODE, outside 0x03") << 0x03u << QStringList{"TRIM", "MODE"} << 0x03u << true;
    }

    void fields_that_cover_the_unknown_bits_in_one_job_are_written()
    {
        QFETCH(quint32, outside);
        QFETCH(QStringList, fields);
        QFETCH(quint32, chip);
        QFETCH(bool, refused);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/pointer_twice.xml")}));
        rig->build_pages();
        CQvChipRegister *r = rig->reg(QStringLiteral("R"));
        QVERIFY(r != nullptr);
        QVERIFY(rig->single_read(r));
        QCOMPARE(r->get_last_value(), 0u);
        rig->adapter_params.insert(QStringLiteral("timeout"), 50);
        rig->board()->drop_answers(20);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        bool ended = false;
        connect(rig->comm(), &CQvCommOperate::m_comm_finished, &owner,
                [&ended](bool, EQvParentType parent, SQvCommRxParam *, void *) {
                    ended = ended || parent == QV_PARENT_SCRIPT;
                });
        post_from_outside(&owner, guard, QV_STEP_WRITE_REGS, 0x106, {outside}, 1,
                          rig->adapter_params.value(QStringLiteral("data_endian"), 0));
        QVERIFY(QTest::qWaitFor([&ended] { return ended; }, k_wait_ms));
        QVERIFY(qv_drain_comm(rig->comm()));
        rig->board()->drop_answers(0);
        QCOMPARE(rig->board()->register_value(k_dev, 0x106), outside);

        QList<CQvChipRegField *> written;
        for (const QString &name : fields) {
            CQvChipRegField *field = rig->field(name);
            QVERIFY(field != nullptr);
            field->get_value_control()->set_value(name == QLatin1String("MODE") ? 5 : 0xA);
            written << field;
        }
        rig->layout()->write_fields(written, true);
        QVERIFY(qv_drain_comm(rig->comm()));

        const QString seen = QStringLiteral("chip 0x%1, R 0x%2 (committed 0x%3), log: %4")
                                 .arg(QString::number(rig->board()->register_value(k_dev, 0x106), 16),
                                      QString::number(r->get_value(), 16), QString::number(r->get_last_value(), 16),
                                      rig->log()->records().join(QStringLiteral(" / ")).right(400));
        QVERIFY2(rig->board()->register_value(k_dev, 0x106) == chip, qPrintable(seen));
        QVERIFY2(r->get_last_value() == (refused ? 0u : chip), qPrintable(seen));
        QVERIFY2(r->get_unknown_bits() == (refused ? outside : 0u), qPrintable(seen));
        QVERIFY2(rig->log()->records().filter(QStringLiteral("read the register first")).isEmpty() != refused,
                 qPrintable(seen));
        QVERIFY2(rig->log()->records().filter(QStringLiteral("Failed to add communication")).isEmpty(),
                 qPrintable(seen));
    }

    // A field job sent while a write it builds on is still on its way
    // waits for it; when that write gets no answer, the job is built on
    // what the page can tell by then, or refused. The board drops the
    // answers of the first write's
    // every sending (the queue sends a step four times at most).
    void a_field_job_held_behind_a_write_without_an_answer_carries_no_unknown_bit_data()
    {
        QTest::addColumn<bool>("outside_first");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<quint32>("chip");
        QTest::addColumn<bool>("refused");
        QTest::newRow("outside 0x03, TRIM") << true << QStringList{"TRIM"} << 0x03u << true;
        QTest::newRow("outside 0x03, TRIM then MODE") << true << QStringList{"TRIM", "MODE"} << 0x03u << true;
        QTest::newRow("outside 0x03, MODE then TRIM") << true << QStringList{"MODE", "TRIM"} << 0xA5u << false;
        QTest::newRow("field MODE, TRIM") << false << QStringList{"TRIM"} << 0x05u << true;
        QTest::newRow("field MODE, MODE then TRIM") << false << QStringList{"MODE", "TRIM"} << 0xA5u << false;
    }

    void a_field_job_held_behind_a_write_without_an_answer_carries_no_unknown_bit()
    {
        QFETCH(bool, outside_first);
        QFETCH(QStringList, fields);
        QFETCH(quint32, chip);
        QFETCH(bool, refused);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/pointer_twice.xml")}));
        rig->build_pages();
        CQvChipRegister *r = rig->reg(QStringLiteral("R"));
        QVERIFY(r != nullptr);
        QVERIFY(rig->single_read(r));
        QCOMPARE(r->get_last_value(), 0u);
        rig->adapter_params.insert(QStringLiteral("timeout"), 50);
        rig->board()->drop_answers(4);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        if (outside_first) {
            post_from_outside(&owner, guard, QV_STEP_WRITE_REGS, 0x106, {0x03u}, 1,
                              rig->adapter_params.value(QStringLiteral("data_endian"), 0));
        } else {
            CQvChipRegField *mode = rig->field(QStringLiteral("MODE"));
            QVERIFY(mode != nullptr);
            mode->get_value_control()->set_value(5);
            QVERIFY(rig->layout()->write_fields({mode}, true));
        }
        // At once, while that write is on its way.
        QList<CQvChipRegField *> written;
        for (const QString &name : fields) {
            CQvChipRegField *field = rig->field(name);
            QVERIFY(field != nullptr);
            field->get_value_control()->set_value(name == QLatin1String("MODE") ? 5 : 0xA);
            written << field;
        }
        QVERIFY(rig->layout()->write_fields(written, true));
        const auto seen = [this, r] {
            return QStringLiteral("chip 0x%1, R 0x%2 (committed 0x%3, unknown 0x%4), log: %5")
                .arg(QString::number(rig->board()->register_value(k_dev, 0x106), 16),
                     QString::number(r->get_value(), 16), QString::number(r->get_last_value(), 16),
                     QString::number(r->get_unknown_bits(), 16),
                     rig->log()->records().join(QStringLiteral(" / ")).right(600));
        };
        // The held job goes out, or is refused, once the write before it
        // was given up.
        const bool settled = QTest::qWaitFor(
            [this, chip, refused] {
                return refused ? !rig->log()->records().filter(QStringLiteral("read the register first")).isEmpty()
                               : rig->board()->register_value(k_dev, 0x106) == chip;
            },
            4 * k_wait_ms);
        QVERIFY(qv_drain_comm(rig->comm()));
        rig->board()->drop_answers(0);
        QVERIFY2(settled, qPrintable(seen()));
        QVERIFY2(rig->board()->register_value(k_dev, 0x106) == chip, qPrintable(seen()));
        QVERIFY2(r->get_last_value() == (refused ? 0u : chip), qPrintable(seen()));
    }

    void read_all_from_the_bar()
    {
        load_maps();
        rig->board()->set_register_value(k_dev, 0x20, 0x11);
        rig->board()->set_register_value(k_dev, 0x21, 0x22);
        rig->board()->set_register_value(k_dev, 0x105, 0x33);
        // With DSP current the bar takes its widths; Read All reads every
        // module in its own (AMP with one address byte, DSP with two).
        QVERIFY(rig->layout()->switch_module(rig->layout()->get_shown_modules().indexOf(QStringLiteral("DSP"))));
        CQvRegisterBar *bar = rig->layout()->get_register_bar();
        QCOMPARE(bar->get_addr_bytes(), quint16(2));
        bar->get_read_all_button()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig->bar_results, QList<bool>{true}, k_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig->reg(QStringLiteral("C"))->get_value(), 0x33u, k_wait_ms);
        QCOMPARE(rig->reg(QStringLiteral("A"))->get_value(), 0x11u);
        QCOMPARE(rig->reg(QStringLiteral("B"))->get_value(), 0x22u);
        QCOMPARE(rig->reg(QStringLiteral("B"))->get_last_value(), 0x22u);
        // The bar's box shows it once its page is made.
        QCOMPARE(bar->get_value_boxes().size(), 3);
        QCOMPARE(rig->reg(QStringLiteral("A"))->get_value_edit()->text(), QStringLiteral("11"));
    }

    void bar_results_data()
    {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<QList<bool>>("results");
        QTest::newRow("good") << QStringLiteral("good") << QList<bool>{true};
        QTest::newRow("chip silent") << QStringLiteral("silent") << QList<bool>{false};
        QTest::newRow("refused") << QStringLiteral("refused") << QList<bool>{};
    }

    void bar_results()
    {
        QFETCH(QString, case_name);
        QFETCH(QList<bool>, results);
        load_maps();
        // A silent chip fails each of the four sendings after 30 ms.
        rig->adapter_params.insert(QStringLiteral("timeout"), 30);
        if (case_name == QStringLiteral("silent")) {
            rig->board()->set_device_absent(k_dev, true);
        } else if (case_name == QStringLiteral("refused")) {
            rig->comm()->set_chip_connected(false);
        }
        CQvRegisterBar *bar = rig->layout()->get_register_bar();
        bar->click_write();
        if (results.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(
                rig->log()->records().filter(QStringLiteral("Failed to add communication")).size() == 1, k_wait_ms);
            QTRY_VERIFY_WITH_TIMEOUT(rig->comm()->is_idle(), k_wait_ms);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig->bar_results, results, k_wait_ms);
        QVERIFY(rig->bar_results == results);
    }

    void by_signal_job_writes_registers_before_it_ends()
    {
        load_maps();
        rig->board()->set_register_value(k_dev, 0x20, 0x44);
        rig->board()->set_register_value(k_dev, 0x21, 0x55);
        QList<quint32> seen_at_end;
        QObject context;
        connect(rig->comm(), &CQvCommOperate::m_comm_finished, &context,
                [&](bool ok, EQvParentType parent, SQvCommRxParam *, void *) {
                    if (ok && parent == QV_PARENT_LAUNCHER) {
                        seen_at_end << rig->reg(QStringLiteral("A"))->get_value()
                                    << rig->reg(QStringLiteral("B"))->get_value();
                    }
                });
        SQvCommQueueParam *job = launcher_read_job(0x20, 2);
        job->mute_field_signals = true;
        QVERIFY(start_job(job));
        QTRY_COMPARE_WITH_TIMEOUT(seen_at_end, (QList<quint32>{0x44, 0x55}), k_wait_ms);
        // Written by the communication object, not through a record.
        QCOMPARE(rig->applied_records, 0);
    }

    // The registers of a quiet job's answers are written after the queue
    // fell idle (in the GUI thread); their changes are not logged either.
    void quiet_synchronisation_logs_nothing_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::newRow("quiet job") << true;
        QTest::newRow("job with logging") << false;
    }

    void quiet_synchronisation_logs_nothing()
    {
        QFETCH(bool, quiet);
        load_maps();
        rig->board()->set_register_value(k_dev, 0x21, 0x8C);
        CQvChipRegister *b = rig->reg(QStringLiteral("B"));
        QVERIFY(b != nullptr);
        SQvCommQueueParam *job = launcher_read_job(0x21, 1);
        job->quiet = quiet;
        rig->log()->take();
        QVERIFY(start_job(job));
        QTRY_COMPARE_WITH_TIMEOUT(b->get_value(), 0x8Cu, k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(rig->comm()->is_idle(), k_wait_ms);
        QCoreApplication::processEvents();
        bool modified = false;
        for (const QString &line : rig->log()->take())
            modified = modified || line.contains(QStringLiteral("Modified register \"B"));
        QCOMPARE(modified, !quiet);
        // Logging is back for everyone afterwards.
        QVERIFY(rig->comm()->is_idle());
        QVERIFY(rig->log()->global()->log_enabled.load());
    }
};

QTEST_MAIN(CQvRegisterPagesOnBoardTest)
#include "test_register_pages_on_board.moc"
