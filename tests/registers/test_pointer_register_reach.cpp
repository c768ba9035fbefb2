// Steps on the chip's pointer-moving data register from outside the pages
// (a script statement, the quick-setting page: their address order and
// device are boxes of their own), against the simulated bridge board's DSP
// port, through the real queue, adapter and USB link, after a lost or late
// answer.
#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "registers/auto_layout.h"
#include "registers/chip_register.h"
#include "support/comm/comm_drain.h"
#include "support/comm/sim_bridge_board.h"
#include "support/registers/chip_pages_rig.h"
#include "support/test_paths.h"

#include <QTest>

#include <memory>

namespace {

constexpr int k_wait_ms = 10000;
constexpr quint16 k_dev = CQvChipPagesRig::k_dev_addr;

}  // namespace

class CQvPointerRegisterReachTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvChipPagesRig> rig;

    // A job from outside the pages (a script, the quick-setting page): one
    // step of one byte on one register, with these adapter parameters,
    // sent in turn through the register order. False when it did not end
    // or the queue did not drain in time; *good tells how it ended.
    bool run_outside_job(const QvAdapterParams &params, quint32 kind, quint32 address, bool sync_regs, bool *good)
    {
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        bool ended = false;
        connect(rig->comm(), &CQvCommOperate::m_comm_finished, &owner,
                [&](bool ok, EQvParentType parent, SQvCommRxParam *, void *) {
                    if (parent != QV_PARENT_SCRIPT)
                        return;
                    ended = true;
                    *good = ok;
                });
        auto *job = new SQvCommQueueParam;
        job->parent = QV_PARENT_SCRIPT;
        job->by_signal = 1;
        job->sync_regs = sync_regs;
        job->owner_guard = guard;
        job->adapter_params = params;
        SQvCommStep step;
        step.kind = kind;
        step.addr_bytes = 2;
        step.data_bytes = 1;
        step.count = 1;
        step.address = address;
        if (kind == QV_STEP_WRITE_REGS)
            step.data = {0x5A};
        job->steps << step;
        rig->layout()->send_in_order(job, &owner, [this](SQvCommQueueParam *ready) {
            QMetaObject::invokeMethod(rig->comm(), "start_comm", Qt::QueuedConnection,
                                      Q_ARG(SQvCommQueueParam *, ready), Q_ARG(bool, true));
        });
        return QTest::qWaitFor([&ended] { return ended; }, k_wait_ms) && qv_drain_comm(rig->comm(), k_wait_ms);
    }

private slots:
    void init() { rig = std::make_unique<CQvChipPagesRig>(); }
    void cleanup() { rig.reset(); }

    // The chip's DSP port: address register 0x104, data register 0x105 (as
    // the chip's settings name them to the queue, in the chip's address
    // order, little endian). The pointer stands at 0, DSP words 0..2 hold
    // 0x21, 0x22, 0x23. A script statement whose address box is in the
    // other byte order names 0x0501: its frame carries the bytes 05 01,
    // which the chip reads as its data register 0x105. The first answer of
    // the data register is lost or late (time-out 200 ms). The step moves
    // the pointer with every sending: it is not sent again alone; the job
    // fails and the memory holds one word written (or none read).
    void a_step_on_the_data_register_in_the_other_address_order_is_not_sent_again_alone_data()
    {
        QTest::addColumn<quint32>("kind");
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<QList<quint32>>("memory");
        for (const int delay_ms : {-1, 1000}) {
            const char *how = delay_ms < 0 ? "lost" : "late";
            QTest::addRow("write, %s", how) << quint32(QV_STEP_WRITE_REGS) << delay_ms
                                            << QList<quint32>{0x5A, 0x22, 0x23};
            QTest::addRow("read, %s", how) << quint32(QV_STEP_READ_REGS) << delay_ms
                                           << QList<quint32>{0x21, 0x22, 0x23};
        }
    }

    void a_step_on_the_data_register_in_the_other_address_order_is_not_sent_again_alone()
    {
        QFETCH(quint32, kind);
        QFETCH(int, delay_ms);
        QFETCH(QList<quint32>, memory);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/pair_dsp.xml")}));
        rig->adapter_params.insert(QStringLiteral("timeout"), 200);
        CQvSimBridgeBoard *board = rig->board();
        board->set_dsp_port(k_dev, 0x104, 0x105);
        rig->comm()->add_pointer_register(k_dev, 0x105, 0x104);
        for (quint32 address = 0; address < 3; ++address)
            board->set_dsp_word(address, quint16(0x21 + address));
        board->fault_dsp_data_answer(1, delay_ms);

        QvAdapterParams params = rig->adapter_params;
        params.insert(QStringLiteral("addr_endian"), 1);
        bool good = false;
        QVERIFY(run_outside_job(params, kind, 0x0501, false, &good));
        // The frame reached the data register.
        QVERIFY(!board->dsp_accesses().isEmpty());
        QList<quint32> words;
        for (quint32 address = 0; address < 3; ++address)
            words << board->dsp_word(address);
        QCOMPARE(words, memory);
        QCOMPARE(board->dsp_accesses().size(), 1);
        QVERIFY(!good);
    }

    // Register C (0x105) holds 0x11 and was read. A job from outside the
    // pages (a script, the quick-setting page) writes 0x5A to 0x105 as a
    // SoC command (dev_protocol 1), which carries the address as a word,
    // whatever its address order box says: the SoC word at 0x105 takes it.
    // The register record of C then holds 0x5A, in either order.
    void a_soc_register_write_lands_on_the_register_its_word_names_data()
    {
        QTest::addColumn<bool>("other_order");
        QTest::newRow("page's order") << false;
        QTest::newRow("other order") << true;
    }

    void a_soc_register_write_lands_on_the_register_its_word_names()
    {
        QFETCH(bool, other_order);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/pair_dsp.xml")}));
        rig->build_pages();
        CQvSimBridgeBoard *board = rig->board();
        board->set_register_value(k_dev, 0x105, 0x11);
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        QVERIFY(c != nullptr);
        QVERIFY(rig->single_read(c));
        QCOMPARE(c->get_last_value(), 0x11u);

        QvAdapterParams params = rig->adapter_params;
        const quint16 page_order = params.value(QStringLiteral("addr_endian"), 0);
        params.insert(QStringLiteral("addr_endian"), other_order ? quint16(page_order == 0) : page_order);
        params.insert(QStringLiteral("dev_protocol"), 1);
        bool good = false;
        QVERIFY(run_outside_job(params, QV_STEP_WRITE_REGS, 0x105, true, &good));
        QVERIFY(good);
        QCOMPARE(board->soc_word(0x105), 0x5Au);
        QCOMPARE(c->get_last_value(), 0x5Au);
    }
};

QTEST_MAIN(CQvPointerRegisterReachTest)
#include "test_pointer_register_reach.moc"
