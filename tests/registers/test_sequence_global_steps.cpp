// A launcher's sequence (Connect, Reset, a command) whose global command
// step carries the count and first-register numbers a sensor file's
// "offset_num" and "init_position" give every step, against the register
// pages, through the real queue, adapter and USB link, with the simulated
// bridge board.
#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "log_recorder.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "support/comm/comm_drain.h"
#include "support/comm/sim_bridge_board.h"
#include "support/registers/chip_pages_rig.h"
#include "support/test_paths.h"
#include "widgets/value_control.h"

#include <QTest>

#include <memory>

namespace {

constexpr int k_wait_ms = 10000;
constexpr quint16 k_dev = CQvChipPagesRig::k_dev_addr;

}  // namespace

class CQvSequenceGlobalStepsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvChipPagesRig> rig;

private slots:
    void init() { rig = std::make_unique<CQvChipPagesRig>(); }
    void cleanup() { rig.reset(); }

    // Register ID (0x00, EN in bits 0..3, MODE in 4..7) holds 0x50 and was
    // read. A sequence of the launcher sends a global command to the
    // bridge (module 0x20, event 0x01, one data word 1; the file names no
    // register, so its step's first register is 0 and its count the one
    // word), which the board answers. A global command reaches the bridge
    // or the chip by module and event, not by register numbers: the
    // engineer then sets EN to 3 and writes it; the write goes out, built
    // on what the chip holds (0x53).
    void a_global_command_of_a_sequence_leaves_the_registers_known()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/sys_zero.xml")}));
        rig->build_pages();
        CQvSimBridgeBoard *board = rig->board();
        board->set_register_value(k_dev, 0x00, 0x50);
        CQvChipRegister *id = rig->reg(QStringLiteral("ID"));
        QVERIFY(id != nullptr);
        QVERIFY(rig->single_read(id));
        QCOMPARE(id->get_last_value(), 0x50u);
        board->set_reply(0x20, 0x01, 0x11, QByteArray::fromHex("aabb"));

        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        bool ended = false;
        bool good = false;
        connect(rig->comm(), &CQvCommOperate::m_comm_finished, &owner,
                [&](bool ok, EQvParentType parent, SQvCommRxParam *, void *) {
                    if (parent != QV_PARENT_LAUNCHER)
                        return;
                    ended = true;
                    good = ok;
                });
        auto *sequence = new SQvCommQueueParam;
        sequence->parent = QV_PARENT_LAUNCHER;
        sequence->by_signal = 1;
        sequence->sync_regs = true;
        sequence->owner_guard = guard;
        sequence->adapter_params = rig->adapter_params;
        SQvCommStep step;
        step.kind = QV_STEP_CONTROL_GLOBAL;
        step.addr_bytes = 2;
        step.data_bytes = 1;
        step.address = 0;
        step.count = 1;
        step.data = {1};
        step.global_param.module = 0x20;
        step.global_param.event = 0x01;
        step.global_param.timeout = 100;
        sequence->steps << step;
        rig->layout()->send_in_turn(sequence, &owner, [this](SQvCommQueueParam *ready) {
            QMetaObject::invokeMethod(rig->comm(), "start_comm", Qt::QueuedConnection,
                                      Q_ARG(SQvCommQueueParam *, ready), Q_ARG(bool, true));
        });
        QVERIFY(QTest::qWaitFor([&ended] { return ended; }, k_wait_ms));
        QVERIFY(good);
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));

        CQvChipRegField *en = rig->field(QStringLiteral("EN"));
        en->get_value_control()->set_value(3);
        rig->layout()->write_fields({en}, true);
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        for (const QString &line : rig->log()->records()) {
            if (line.contains(QStringLiteral("Failed to write")))
                qWarning("%s", qPrintable(line));
        }
        QCOMPARE(board->register_value(k_dev, 0x00), 0x53u);
        QCOMPARE(id->get_last_value(), 0x53u);
    }
};

QTEST_MAIN(CQvSequenceGlobalStepsTest)
#include "test_sequence_global_steps.moc"
