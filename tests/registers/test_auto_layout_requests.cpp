/*
 * Drives a layout loaded with two small module files and checks what it hands on to the outside.
 * Each test body builds its own CQvLayoutRig, loads the modules, presses a button or calls the
 * layout, then reads the posted jobs from rig.catcher.jobs and the messages from rig.log. One
 * group of tests looks at the jobs a read or write produces and at when the registers count as
 * committed. Others cover the look-ups by address and by name, module switching, and the way back,
 * where synchronize_registers spreads answers over registers and fields. The last test checks that
 * jobs reaching the same address keep their order.
 */
#include "layout_rig.h"
#include "comm/order_turn.h"
#include "registers/chip_fld_block.h"
#include "registers/chip_reg_group.h"
#include "registers/register_bar.h"
#include "widgets/int_spin_box.h"
#include "widgets/line_edit.h"
#include "widgets/tab.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "support/test_paths.h"

namespace {

// Plain copy of the parts of a step that the block test compares. The register list is cut down to
// its size, because which register a step names is checked separately on the step itself.
struct SStepView
{
    quint32 kind;
    quint32 address;
    quint32 count;
    QList<quint32> data;
    int registers;
};

SStepView view(const SQvCommStep &step)
{
    return SStepView{step.kind, step.address, step.count, step.data, step.registers.size()};
}

}  // namespace

// QTest runs the private slots as tests, so load() and block() stay in the plain private section.
// No state is shared between the slots, since the rig is a local of each test body.
class CQvAutoLayoutRequestsTest : public QObject
{
    Q_OBJECT

private:
    // Has to run before rig.reg(), rig.field() or block() can find anything from the two files. A
    // failing QVERIFY returns from this helper only, so the calling test carries on after a failed
    // load.
    void load(CQvLayoutRig &rig)
    {
        // Module "AMP" (two 8-bit registers A and B at 0x20 and 0x21) and
        // module "DSP" at base 0x100 with register C; field SPLIT over A and
        // B (A holds its low nibble in bits 4..7, B its high nibble in bits
        // 0..3), fields LOW (bits 0..3), HIGH (bits 4..6) and GAIN (bit 7)
        // sharing register C, and a field GAIN in both modules.
        QVERIFY(rig.load({qv_test_data_dir() + QStringLiteral("/split_amp.xml"),
                          qv_test_data_dir() + QStringLiteral("/pair_dsp.xml")}));
    }

    // Walks the module's groups in order and returns the first block with that name, or null if
    // there is none. The module itself must be loaded: for an unknown key value() gives a null
    // pointer, which is dereferenced here.
    static CQvChipFldBlock *block(CQvLayoutRig &rig, const QString &module, const QString &name)
    {
        for (CQvChipRegGroup *group : rig.layout->get_fld_map().value(module)->groups) {
            for (CQvChipFldBlock *found : group->get_blocks()) {
                if (found->get_name() == name) {
                    return found;
                }
            }
        }
        return nullptr;
    }

private slots:
    // Sends a read and then a write of one register through the button slots. Both jobs must agree
    // in everything but the step's kind and data, which is why one loop checks them.
    void single_read_and_write()
    {
        CQvLayoutRig rig;
        load(rig);
        CQvChipRegister *c = rig.reg(QStringLiteral("C"));
        // 0x5A is the value the write has to carry further down. The read before it must not bring
        // any data along.
        c->set_value(0x5A, false);
        c->read_on_clicked(false);
        // The read is gone: it no longer holds back the write after it.
        QCoreApplication::sendPostedEvents();
        c->write_on_clicked(false);
        QCOMPARE(rig.catcher.jobs.size(), 2);
        QCOMPARE(rig.catcher.starts, (QList<bool>{true, true}));
        // The index doubles as the expected step kind: job 0 comes from the read button and has
        // kind 0, job 1 comes from the write button and has kind 1.
        for (int i = 0; i < 2; ++i) {
            const SQvCommQueueParam &job = rig.catcher.jobs.at(i);
            QVERIFY(job.sync_regs);
            QVERIFY(!job.quiet && !job.no_progress && !job.no_status && !job.mute_field_signals);
            QVERIFY(!job.run_without_link && !job.run_without_chip);
            QCOMPARE(job.parent, QV_PARENT_COMM);
            QCOMPARE(job.by_signal, 0);
            QVERIFY(job.end_handler == nullptr && job.error_handler == nullptr);
            QVERIFY(job.owner == nullptr && job.user == nullptr);
            QCOMPARE(job.adapter_params, rig.adapter_params);
            QCOMPARE(job.steps.size(), 1);
            const SQvCommStep &step = job.steps.first();
            QCOMPARE(step.kind, quint32(i));
            // C's own widths (DSP has 16-bit addresses), not those of AMP,
            // the module loaded first.
            QCOMPARE(step.addr_bytes, quint8(2));
            QCOMPARE(step.data_bytes, quint8(1));
            QCOMPARE(step.delay, quint16(0));
            QCOMPARE(step.count, 1u);
            // The address already contains the base of module DSP, 0x100, so the job needs no
            // further knowledge of the module.
            QCOMPARE(step.address, 0x105u);
            QCOMPARE(step.registers, QList<CQvChipRegister *>{c});
            QVERIFY(step.word_mode);
            QCOMPARE(step.global_param.ui_protocol, quint16(3));
            QCOMPARE(step.data, i == 0 ? QList<quint32>{} : QList<quint32>{0x5A});
        }
        // Buttons of the register's box reach the layout too.
        QCOMPARE(rig.log.take().filter(QStringLiteral("Single")).size(), 2);
    }

    // Writes a field that lies in two registers and expects one job with one step per register.
    // With 0xAB, the low nibble 0xB goes to bits 4..7 of A and gives 0xB0, and the high nibble 0xA
    // goes to bits 0..3 of B and gives 0x0A.
    void block_write_over_two_registers()
    {
        CQvLayoutRig rig;
        load(rig);
        CQvChipRegField *split = rig.field(QStringLiteral("SPLIT"));
        split->set_value(0xAB);
        CQvChipFldBlock *splits = block(rig, QStringLiteral("AMP"), QStringLiteral("Split"));
        splits->write_on_clicked(false);
        QCOMPARE(rig.catcher.jobs.size(), 1);
        const SQvCommQueueParam &job = rig.catcher.jobs.first();
        QVERIFY(job.sync_regs);
        QCOMPARE(job.steps.size(), 2);
        const SStepView first = view(job.steps.at(0));
        const SStepView second = view(job.steps.at(1));
        QCOMPARE(first.kind, QV_STEP_WRITE_REGS);
        QCOMPARE(first.address, 0x20u);
        QCOMPARE(first.data, QList<quint32>{0xB0});
        // Each step names its register: the answer goes there, also where
        // another register shares the bus address.
        QCOMPARE(first.registers, 1);
        QCOMPARE(job.steps.at(0).registers, QList<CQvChipRegister *>{rig.reg(QStringLiteral("A"))});
        QCOMPARE(second.address, 0x21u);
        QCOMPARE(second.data, QList<quint32>{0x0A});
        QCOMPARE(job.steps.at(1).registers, QList<CQvChipRegister *>{rig.reg(QStringLiteral("B"))});
        const QStringList log = rig.log.take();
        QVERIFY(log.contains(QStringLiteral("0|1|Clicked the block(Split) \"Block Write\" button.")));
        QVERIFY(log.contains(QStringLiteral("3|1|Write fields: input(1).")));
        // Until the chip took the steps nothing counts as written.
        QCOMPARE(rig.reg(QStringLiteral("A"))->get_last_value(), 0u);
        QCOMPARE(rig.reg(QStringLiteral("B"))->get_last_value(), 0u);
    }

    // The flag given to write_fields is expected in the job as sync_regs, and it decides when the
    // register's last value moves: later, through synchronisation, or within the call itself.
    void fields_sharing_a_register_data()
    {
        QTest::addColumn<bool>("synchronise");
        QTest::newRow("synchronised") << true;
        QTest::newRow("committed at once") << false;
    }

    // Starting from 0xFF, LOW = 1 turns the value into 0xF1, and HIGH = 2 replaces bits 4..6,
    // which gives 0xA1. Bit 7 belongs to GAIN, which is not in the list, and keeps its one. Two
    // separate steps would be wrong here, as both fields live in the same register.
    void fields_sharing_a_register()
    {
        QFETCH(bool, synchronise);
        CQvLayoutRig rig;
        load(rig);
        CQvChipRegister *c = rig.reg(QStringLiteral("C"));
        // The all-ones start is a precondition of the expected data below: bits that belong to
        // neither field have to come out as ones.
        QCOMPARE(c->get_last_value(), 0xFFu);
        CQvChipRegField *low = rig.field(QStringLiteral("LOW"));
        CQvChipRegField *high = rig.field(QStringLiteral("HIGH"));
        low->set_value(0x1);
        high->set_value(0x2);
        QVERIFY(rig.layout->write_fields({low, high}, synchronise));
        QCOMPARE(rig.catcher.jobs.size(), 1);
        const SQvCommQueueParam &job = rig.catcher.jobs.first();
        QCOMPARE(job.sync_regs, synchronise);
        // One write of the register, carrying both fields' bits (LOW: bits
        // 0..3, HIGH: bits 4..6).
        QCOMPARE(job.steps.size(), 1);
        QCOMPARE(job.steps.at(0).address, 0x105u);
        QCOMPARE(job.steps.at(0).data, QList<quint32>{0xA1});
        // With synchronisation the old 0xFF stays committed, because no answer arrives in this
        // test. Without it the written 0xA1 counts as committed at once.
        QCOMPARE(c->get_last_value(), synchronise ? 0xFFu : 0xA1u);
    }

    void field_value_wider_than_the_field()
    {
        // Only the field's own bits reach the register.
        CQvLayoutRig rig;
        load(rig);
        CQvChipRegField *low = rig.field(QStringLiteral("LOW"));
        // 0x35 needs six bits and LOW has four, so only the 5 is used. Put into bits 0..3 of 0xFF
        // it gives 0xF5.
        low->set_value(0x35);
        QVERIFY(rig.layout->write_fields({low}, true));
        QCOMPARE(rig.catcher.jobs.first().steps.first().data, QList<quint32>{0xF5});
    }

    void refused_job_commits_nothing()
    {
        // Nobody takes the job: it is dropped and the registers keep their
        // committed values.
        CQvLayoutRig rig;
        load(rig);
        // Cuts all connections from the layout's signals, so the catcher no longer receives jobs.
        // This has to come after load() and before the write.
        QObject::disconnect(rig.layout.get(), nullptr, nullptr, nullptr);
        CQvChipRegField *low = rig.field(QStringLiteral("LOW"));
        low->set_value(0x0);
        // The result is true although nobody took the job, so callers can't read it as proof that
        // something was sent.
        QVERIFY(rig.layout->write_fields({low}, true));
        QCOMPARE(rig.catcher.jobs.size(), 0);
        QCOMPARE(rig.reg(QStringLiteral("C"))->get_last_value(), 0xFFu);
    }

    // An empty list is refused with false and posts no job, yet the call still logs its input
    // count of zero.
    void write_fields_without_fields()
    {
        CQvLayoutRig rig;
        load(rig);
        QVERIFY(!rig.layout->write_fields({}, true));
        QVERIFY(rig.catcher.jobs.isEmpty());
        QVERIFY(rig.log.take().contains(QStringLiteral("3|1|Write fields: input(0).")));
    }

    // The click on the read button is logged, but no job follows from it, unlike the block's write
    // button.
    void block_read_asks_nothing()
    {
        CQvLayoutRig rig;
        load(rig);
        block(rig, QStringLiteral("AMP"), QStringLiteral("Split"))->read_on_clicked(false);
        QVERIFY(rig.catcher.jobs.isEmpty());
        QVERIFY(rig.log.take().contains(QStringLiteral("0|1|Clicked the block(Split) \"Block Read\" button.")));
    }

    // Results come back in the order of the addresses asked for, which the checks by index rely
    // on. 0x21 and 0x105 are known as B and C, while 0x1A belongs to no register and gets a new
    // one in the middle of the list.
    void registers_by_address()
    {
        CQvLayoutRig rig;
        load(rig);
        // Taken before the look-up, because the look-up itself can lengthen the register list.
        const int loaded = rig.layout->get_registers().size();
        const QList<CQvChipRegister *> found = rig.layout->get_regs_by_addr({0x21, 0x1A, 0x105});
        QCOMPARE(found.size(), 3);
        QCOMPARE(found.at(0), rig.reg(QStringLiteral("B")));
        QCOMPARE(found.at(2), rig.reg(QStringLiteral("C")));
        CQvChipRegister *made = found.at(1);
        QCOMPARE(made->get_name(), QStringLiteral("REG_0x1A"));
        // A register made by a look-up is marked as such and is not refreshable. It is appended at
        // the end of the layout's list, so existing positions don't shift.
        QVERIFY(made->is_auto_created());
        QVERIFY(!made->is_refreshable());
        QCOMPARE(made->get_bus_addr(), 0x1Au);
        QCOMPARE(made->get_addr_bits(), quint8(8));
        QCOMPARE(rig.layout->get_registers().size(), loaded + 1);
        QCOMPARE(rig.layout->get_registers().last(), made);
        // Made once.
        QCOMPARE(rig.layout->get_regs_by_addr({0x1A}), QList<CQvChipRegister *>{made});
        QCOMPARE(rig.layout->get_registers().size(), loaded + 1);
        QVERIFY(rig.log.take().contains(QStringLiteral("3|1|Checked registers memory: input(3) output(3).")));

        // With creation off, an unknown address is left out instead of leaving a gap. The result
        // is shorter than the input and positions no longer match: A was asked for second but
        // stands first.
        rig.layout->set_create_missing(false);
        QCOMPARE(rig.layout->get_regs_by_addr({0x77, 0x20}), QList<CQvChipRegister *>{rig.reg(QStringLiteral("A"))});
        QVERIFY(rig.log.take().contains(QStringLiteral("3|1|Checked registers memory: input(2) output(1).")));
    }

    // The answer follows the order of the names asked for, so C comes before A although A's module
    // was loaded first. The unknown name gets its own log line and is skipped, which the final
    // counts show as 3 in and 2 out.
    void registers_by_name()
    {
        CQvLayoutRig rig;
        load(rig);
        const QList<CQvChipRegister *> found =
            rig.layout->get_regs_by_name({QStringLiteral("C"), QStringLiteral("NONE"), QStringLiteral("A")});
        QCOMPARE(found, (QList<CQvChipRegister *>{rig.reg(QStringLiteral("C")), rig.reg(QStringLiteral("A"))}));
        const QStringList log = rig.log.take();
        QVERIFY(log.contains(QStringLiteral("1|1|Checked register name not exist: input[NONE].")));
        QVERIFY(log.contains(QStringLiteral("3|1|Checked registers memory: input(3) output(2).")));
    }

    void fields_by_name()
    {
        CQvLayoutRig rig;
        load(rig);
        // Both modules end their field list with a GAIN. The pointers taken from these lists are
        // what tells the two fields of the same name apart.
        const SQvAutoLayoutData *dsp = rig.layout->get_fld_map().value(QStringLiteral("DSP"));
        const SQvAutoLayoutData *amp = rig.layout->get_fld_map().value(QStringLiteral("AMP"));
        // Modules in name order: DSP's GAIN replaces AMP's while not every
        // name is found.
        QMap<QString, CQvChipRegField *> found =
            rig.layout->get_flds_by_name({QStringLiteral("GAIN"), QStringLiteral("NONE")});
        QCOMPARE(found.value(QStringLiteral("GAIN")), dsp->fields.last());
        QCOMPARE(found.size(), 1);
        // Every name found in DSP before its GAIN: AMP's stays.
        found = rig.layout->get_flds_by_name({QStringLiteral("GAIN"), QStringLiteral("HIGH")});
        QCOMPARE(found.value(QStringLiteral("GAIN")), amp->fields.last());
        // Relies on DSP listing its fields as LOW, HIGH, GAIN. If HIGH came after GAIN, the walk
        // would pass DSP's GAIN first and the case would turn into the one above.
        QCOMPARE(found.value(QStringLiteral("HIGH")), dsp->fields.at(1));
        // Found in AMP before DSP was reached: the walk stops there.
        found = rig.layout->get_flds_by_name({QStringLiteral("GAIN")});
        QCOMPARE(found.value(QStringLiteral("GAIN")), amp->fields.last());
        QVERIFY(rig.log.take().contains(QStringLiteral("3|1|Checked fields memory: input(1) output(1).")));
    }

    // Covers the two ways into a switch, the tab's index and the direct call, and the two refused
    // indexes on either side of the valid range 0..1.
    void switching_modules()
    {
        CQvLayoutRig rig;
        load(rig);
        CQvRegisterBar *bar = rig.layout->get_register_bar();
        QCOMPARE(bar->get_current_module(), QStringLiteral("AMP"));
        // Right after loading the bar already names AMP, but the layout's own current module is
        // still empty. It is filled by the first switch.
        QVERIFY(rig.layout->get_current_module().registers.isEmpty());
        rig.layout->get_module_tab()->setCurrentIndex(1);
        QCOMPARE(bar->get_current_module(), QStringLiteral("DSP"));
        QCOMPARE(rig.layout->get_current_module().registers, QList<CQvChipRegister *>{rig.reg(QStringLiteral("C"))});
        // Drops what was logged so far, since the next comparison expects exactly one line.
        rig.log.take();
        rig.layout->module_on_changed(-1);
        QCOMPARE(rig.log.take(), QStringList{QStringLiteral("1|1|Failed to switch module: illegal module index(-1).")});
        // Two modules are loaded, so 2 is the first index past the end. After a refused switch DSP
        // has to stay current.
        QVERIFY(!rig.layout->switch_module(2));
        QCOMPARE(bar->get_current_module(), QStringLiteral("DSP"));
    }

    // The prefix block is set before the modules are loaded, and the bar's read sequence must
    // still begin with it. It shows up as a write step at 0xF0 in front of the reads. A null list
    // is refused and doesn't stop a later valid one.
    void prefix_blocks_reach_the_bar()
    {
        CQvLayoutRig rig;
        SQvRegBlock prefix;
        prefix.reg_count = 1;
        prefix.start_addr = 0xF0;
        prefix.data = {0x01};
        QList<SQvRegBlock *> blocks{&prefix};
        QVERIFY(!rig.layout->set_all_regs(nullptr));
        QVERIFY(rig.layout->set_all_regs(&blocks));
        load(rig);
        const QList<SQvCommStep> steps = rig.layout->get_register_bar()->get_read_steps();
        QCOMPARE(steps.first().address, 0xF0u);
        QCOMPARE(steps.first().kind, QV_STEP_WRITE_REGS);
    }

    // The rows differ in where the target registers come from: the step's own register list, a
    // start address with a count, or the entries of a list read.
    void synchronisation_data()
    {
        QTest::addColumn<quint32>("kind");
        QTest::addColumn<bool>("by_address");
        QTest::newRow("read, listed registers") << QV_STEP_READ_REGS << false;
        QTest::newRow("read, by address") << QV_STEP_READ_REGS << true;
        QTest::newRow("write, by address") << QV_STEP_WRITE_REGS << true;
        QTest::newRow("list read") << QV_STEP_READ_LIST << true;
    }

    // Feeds two words, 0x3C and 0x81, through synchronize_registers and expects them in A and B as
    // both current and last value, whichever way the step names its targets.
    void synchronisation()
    {
        QFETCH(quint32, kind);
        QFETCH(bool, by_address);
        CQvLayoutRig rig;
        load(rig);
        // With creation off, an address worked out wrongly finds nothing instead of quietly
        // getting a register of its own.
        rig.layout->set_create_missing(false);
        CQvChipRegister *a = rig.reg(QStringLiteral("A"));
        CQvChipRegister *b = rig.reg(QStringLiteral("B"));
        SQvRegSyncRecord record;
        record.step.kind = kind;
        if (kind == QV_STEP_READ_LIST) {
            // A list read has no common start address; each entry brings its own, here 0x20 and
            // 0x21.
            record.step.entry_count = 2;
            record.step.entries = {SQvRegListEntry{1, 0x20}, SQvRegListEntry{1, 0x21}};
        } else {
            record.step.address = 0x20;
            record.step.count = 2;
        }
        if (!by_address) {
            record.step.registers = {a, b};
        }
        if (kind == QV_STEP_WRITE_REGS) {
            // For a write the values to commit are those in the step itself. The answer is left
            // untouched in this row.
            record.step.data = {0x3C, 0x81};
        } else {
            record.answer.ok = true;
            record.answer.len = 2;
            record.answer.data[0] = 0x3C;
            record.answer.data[1] = 0x81;
            record.answer.data[2] = 0x99;  // beyond the answer's words
        }
        rig.layout->synchronize_registers(record, 1);
        QCOMPARE(a->get_value(), 0x3Cu);
        QCOMPARE(a->get_last_value(), 0x3Cu);
        QCOMPARE(b->get_value(), 0x81u);
        QCOMPARE(b->get_last_value(), 0x81u);
        // The fields follow: SPLIT = A bits 4..7 and B bits 0..3 above them.
        QCOMPARE(rig.field(QStringLiteral("SPLIT"))->get_value(), 0x13u);
        QCOMPARE(rig.field(QStringLiteral("GAIN"))->get_last_value(), 0x2u);
    }

    void synchronisation_keeps_values_at_their_addresses()
    {
        // 0x22 has no register: B still gets the value read at 0x21 and
        // nothing is made for 0x22.
        CQvLayoutRig rig;
        load(rig);
        rig.layout->set_create_missing(false);
        SQvRegSyncRecord record;
        record.step.kind = QV_STEP_READ_REGS;
        // The read covers 0x1F, 0x20 and 0x21, and the first of them has no register. Its word
        // 0x11 must be dropped, so that 0x22 goes to A and 0x33 to B. Pairing the words with the
        // shorter list of found registers would shift them and put 0x11 into A.
        record.step.address = 0x1F;
        record.step.count = 3;
        record.answer.ok = true;
        record.answer.len = 3;
        record.answer.data[0] = 0x11;
        record.answer.data[1] = 0x22;
        record.answer.data[2] = 0x33;
        const int before = rig.layout->get_registers().size();
        rig.layout->synchronize_registers(record, 1);
        QCOMPARE(rig.reg(QStringLiteral("A"))->get_value(), 0x22u);
        QCOMPARE(rig.reg(QStringLiteral("B"))->get_value(), 0x33u);
        QCOMPARE(rig.layout->get_registers().size(), before);
        QVERIFY(rig.log.take().contains(QStringLiteral("3|1|Checked registers memory: input(3) output(2).")));

        // With create-missing on, the unknown address gets its register.
        rig.layout->set_create_missing(true);
        // The same record again: this time 0x1F gets a register, which takes the first word that
        // was dropped before.
        rig.layout->synchronize_registers(record, 1);
        QCOMPARE(rig.layout->get_registers().last()->get_name(), QStringLiteral("REG_0x1F"));
        QCOMPARE(rig.layout->get_registers().last()->get_value(), 0x11u);
    }

    // The step names register A and the answer holds a word, but the kind is neither a register
    // read nor a write, so A has to stay at zero.
    void synchronisation_of_other_kinds_writes_nothing()
    {
        CQvLayoutRig rig;
        load(rig);
        SQvRegSyncRecord record;
        record.step.kind = QV_STEP_CONTROL_GLOBAL;
        record.step.registers = {rig.reg(QStringLiteral("A"))};
        record.answer.len = 1;
        record.answer.data[0] = 0x77;
        rig.layout->synchronize_registers(record, 1);
        QCOMPARE(rig.reg(QStringLiteral("A"))->get_value(), 0u);
    }

    void muted_synchronisation_data()
    {
        QTest::addColumn<bool>("emit_field_signals");
        QTest::newRow("signals") << true;
        QTest::newRow("muted") << false;
    }

    void muted_synchronisation()
    {
        // The field controls report the read values only when the job does
        // not mute them, and they report again afterwards either way.
        QFETCH(bool, emit_field_signals);
        CQvLayoutRig rig;
        load(rig);
        CQvChipRegField *low = rig.field(QStringLiteral("LOW"));
        // Build the page so that the fields have controls.
        QVERIFY(rig.layout->get_fld_map().value(QStringLiteral("DSP"))->groups.first()->get_content_box() != nullptr);
        QSignalSpy reports(low, &CQvChipRegField::m_fld_changed);
        SQvRegSyncRecord record;
        record.emit_field_signals = emit_field_signals;
        record.step.kind = QV_STEP_READ_REGS;
        record.step.registers = {rig.reg(QStringLiteral("C"))};
        record.answer.len = 1;
        record.answer.data[0] = 0x07;
        rig.layout->synchronize_registers(record, 1);
        QCOMPARE(reports.size(), emit_field_signals ? 1 : 0);
        // Muting concerns the report only; the control shows the new value in both rows.
        QCOMPARE(qobject_cast<CQvIntSpinBox *>(low->get_control())->value(), 7);
        reports.clear();
        // A change after the synchronisation must report exactly once in both rows, which shows
        // that the mute doesn't outlast the job.
        qobject_cast<CQvIntSpinBox *>(low->get_control())->set_value(3);
        QCOMPARE(reports.size(), 1);
    }

    // The order of the jobs at an address no register object names (0x300;
    // the layout makes registers where answers reach): first an operation
    // holds its place there (a pair file's), or a job waits there (a
    // script's write of C and 0x300, behind an operation on C); then a
    // later job reaches 0x300, a script's write or a page's read of 0x2FF
    // and 0x300, also once a register was made there meanwhile. The later
    // job goes out after the first one, never before it.
    void a_job_at_an_address_without_a_register_keeps_its_turn_data()
    {
        QTest::addColumn<bool>("first_waits");
        QTest::addColumn<bool>("script");
        QTest::addColumn<bool>("made_meanwhile");
        // Crosses the three flags into eight rows. The row name spells out the combination, so a
        // failing one can be told from its name.
        for (bool first_waits : {false, true})
            for (bool script : {true, false})
                for (bool made : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2%3")
                                                 .arg(first_waits ? "a job waits" : "an operation holds",
                                                      script ? "a script's write" : "a page's read",
                                                      made ? ", register made" : "")))
                        << first_waits << script << made;
    }

    void a_job_at_an_address_without_a_register_keeps_its_turn()
    {
        QFETCH(bool, first_waits);
        QFETCH(bool, script);
        QFETCH(bool, made_meanwhile);
        CQvLayoutRig rig;
        load(rig);
        // A job of one step on two-byte addresses and one-byte words, or of
        // two, the first one on also_first.
        const auto job_of = [&rig](quint32 kind, quint32 address, quint32 count, quint32 also_first = 0) {
            auto *job = new SQvCommQueueParam;
            job->adapter_params = rig.adapter_params;
            for (quint32 at : {also_first, address}) {
                SQvCommStep step;
                step.kind = kind;
                step.address = at;
                step.count = count;
                step.addr_bytes = 2;
                step.data_bytes = 1;
                // The kind is part of the loop condition, so a read step gets no data and a write
                // gets count words, starting at 0x11.
                for (quint32 k = 0; kind == QV_STEP_WRITE_REGS && k < count; ++k)
                    step.data.append(0x11 + k);
                if (at != 0)
                    job->steps.append(step);
            }
            return job;
        };
        QStringList posted;
        // Makes the callback that runs when a job's turn has come. It notes the name and deletes
        // the job it was given. The name is captured by value because the callback may run after
        // the full expression that created it, while posted is shared by reference and has to
        // outlive the calls.
        const auto post_as = [&posted](const QString &name) {
            return [&posted, name](SQvCommQueueParam *ready) {
                posted << name;
                delete ready;
            };
        };
        QObject context;
        // Describes what the turn is to cover: C at 0x105 if the first job is to wait behind it,
        // otherwise 0x300 itself.
        std::unique_ptr<SQvCommQueueParam> reach(job_of(QV_STEP_WRITE_REGS, first_waits ? 0x105 : 0x300, 1));
        std::unique_ptr<CQvOrderTurn> turn = rig.layout->hold_turn(*reach);
        QVERIFY(turn != nullptr);
        if (first_waits) {
            // This job touches 0x105, where the turn is held, and 0x300. It has to wait for the
            // first address and thereby also keeps its place at the second.
            rig.layout->send_in_order(job_of(QV_STEP_WRITE_REGS, 0x300, 1, 0x105), &context,
                                      post_as(QStringLiteral("first")));
        } else {
            // Here the operation sends its own job inside its turn and gives up ownership of it
            // through release().
            turn->send_in_turn(reach.release(), &context, post_as(QStringLiteral("first")));
        }
        // Creates the register object while the place at 0x300 is already taken. The order has to
        // survive this, so it can't depend on whether a register existed when the place was taken.
        if (made_meanwhile)
            QCOMPARE(rig.layout->get_regs_by_addr({0x300}).size(), 1);
        if (script)
            rig.layout->send_in_order(job_of(QV_STEP_WRITE_REGS, 0x300, 1), &context, post_as(QStringLiteral("later")));
        else
            rig.layout->send_in_turn(job_of(QV_STEP_READ_REGS, 0x2FF, 2), &context, post_as(QStringLiteral("later")));
        // Checked while the turn is still held. The first job may already be out at this point,
        // the later one may not.
        QVERIFY2(!posted.contains(QStringLiteral("later")), "the later job went out at once");
        // Ends the operation, after which the waiting jobs can go out one after the other. The
        // comparison below keeps the event loop running until both names are there or the time is
        // up.
        turn.reset();
        QTRY_COMPARE_WITH_TIMEOUT(posted, (QStringList{QStringLiteral("first"), QStringLiteral("later")}), 5000);
    }
};

QTEST_MAIN(CQvAutoLayoutRequestsTest)
#include "test_auto_layout_requests.moc"
