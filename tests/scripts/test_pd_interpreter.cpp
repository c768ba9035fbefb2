/*
 * Runs short scripts through an interpreter whose communication jobs land in a catcher instead of
 * on hardware, so a test can inspect each posted frame and feed the answer back by hand. A test
 * parses and starts a script, then alternates between waiting for a job and answering it until the
 * interpreter stops running. The outcome is read from the text lines in the view, which stand
 * between Started and Finished. The catcher keeps the jobs of a rig's earlier runs, so job counts
 * and indexes are cumulative within a test.
 */
#include "job_catcher.h"
#include "script_view.h"

#include "scripts/pd_frame.h"
#include "scripts/pd_interpreter.h"
#include "support/wait_until.h"

#include <QTextEdit>
#include <QtTest>

namespace {

// Pads the head with zeros up to size; a head longer than size is kept whole. For example,
// frame({0x61}, 38) gives 0x61 followed by 37 zeros.
QList<quint32> frame(std::initializer_list<quint32> head, int size)
{
    QList<quint32> bytes(head);
    while (bytes.size() < size)
        bytes.append(0);
    return bytes;
}

// A reduced interpreter with widths 1/1 and target byte 2 whose jobs a test
// answers by hand.
struct SQvPDRig
{
    // The view, catcher and parameters stand before the interpreter because it takes their
    // addresses. Members are destroyed in reverse order, so the interpreter goes first and these
    // outlive it.
    QTextEdit view;
    CQvJobCatcher comm;
    QvAdapterParams params{{QStringLiteral("dev_addr"), 0x34}};
    CQvPDInterpreter interpreter{nullptr, &comm, 1, 1, &params, &view};
    QString error;

    SQvPDRig() { interpreter.set_target_byte(2); }

    // Returns false with the message in error if the text does not parse; otherwise returns what
    // run_script returns. It can be called again on the same rig for another script.
    bool start(const QString &text)
    {
        if (!interpreter.parse_script(text, &error))
            return false;
        // Cleared between parsing and running, so the start does not depend on how an earlier run
        // left the flag.
        interpreter.set_stop_flag(false);
        return interpreter.run_script();
    }
    bool wait_jobs(int count)
    {
        // The wait ends at count or more, and the exact comparison afterwards rejects both a
        // timeout and a surplus job, so the wait's own result is not needed.
        qv_wait_until([&] { return comm.jobs.size() >= count; }, 5000);
        return comm.jobs.size() == count;
    }
    // Tells only that the run is over, whether it ended normally or on an error; tests check the
    // lines for which it was.
    bool wait_end()
    {
        return qv_wait_until([&] { return !interpreter.is_running(); }, 5000);
    }
    QStringList lines() const { return script_view_lines(view); }
    // The job must already have been caught, so call this after wait_jobs has succeeded for that
    // index.
    const SQvCommStep &step(int job) const { return comm.jobs.at(job).steps.first(); }
};

}  // namespace

class CQvPDInterpreterTest : public QObject
{
    Q_OBJECT

private slots:
    void syntax_data();
    void syntax();
    void read_sends_its_frame_and_compares();
    void write_sends_its_frame();
    void write_takes_at_most_its_values();
    void answers_data();
    void answers();
    void wide_registers_step_by_the_data_width();
    void repeat_runs_its_body();
    void repeat_count_keeps_16_bits();
    void target_byte_is_taken_at_parse();
};

void CQvPDInterpreterTest::syntax_data()
{
    QTest::addColumn<QString>("text");
    // Zero means the text must parse; any other number is the line, counted from 1, that the error
    // message must name.
    QTest::addColumn<int>("bad_line");

    QTest::newRow("delay, read, write, repeat")
        << QStringLiteral("delay_1\nread_regs_1_1_1\nwrite_regs_1_2_1,2\nrepeat_2:\n\tdelay_1\n\tread_regs_1_1_1\n"
                          "\twrite_regs_1_1_1")
        << 0;
    QTest::newRow("print") << QStringLiteral("delay_1\nprint_x") << 2;
    QTest::newRow("return") << QStringLiteral("return") << 1;
    QTest::newRow("break") << QStringLiteral("break") << 1;
    // The error names the if line itself, not its body.
    QTest::newRow("if") << QStringLiteral("if_read_regs_0x10_1_0x1:\n\tdelay_1") << 1;
    QTest::newRow("else") << QStringLiteral("repeat_2:\n\tdelay_1\nelse:") << 3;
    QTest::newRow("print in a loop") << QStringLiteral("repeat_2:\n\tprint_x") << 2;
    QTest::newRow("double tab") << QStringLiteral("repeat_2:\n\tdelay_1\n\t\tdelay_1") << 3;
    QTest::newRow("loop in a loop") << QStringLiteral("repeat_2:\n\trepeat_2:") << 2;
    QTest::newRow("body line after a read") << QStringLiteral("read_regs_1_1_1\n\tdelay_1") << 2;
    // The trailing comma leaves an empty last value.
    QTest::newRow("bad value list") << QStringLiteral("write_regs_1_1_1,") << 1;
    // The prefix is case-sensitive: 0X1 is refused where 0x1 is accepted elsewhere.
    QTest::newRow("bad value list in a loop") << QStringLiteral("repeat_2:\n\tread_regs_1_1_0X1") << 2;
    // 0x123456780 has nine hex digits and needs 33 bits.
    QTest::newRow("address beyond 32 bits") << QStringLiteral("write_regs_0x123456780_1_0x5") << 1;
    QTest::newRow("value beyond 32 bits in a loop") << QStringLiteral("repeat_2:\n\tread_regs_1_1_0x100000000") << 2;
    // 4294967296 is 2^32, one more than 32 bits can hold.
    QTest::newRow("delay beyond 32 bits") << QStringLiteral("delay_4294967296") << 1;
}

void CQvPDInterpreterTest::syntax()
{
    QFETCH(QString, text);
    QFETCH(int, bad_line);
    SQvPDRig rig;
    QString error;
    QCOMPARE(rig.interpreter.parse_script(text, &error), bad_line == 0);
    QCOMPARE(error, bad_line == 0 ? QString() : QStringLiteral("Syntax error: line-%1.").arg(bad_line));
    if (bad_line != 0) {
        // A refused script leaves no statements at all, even when the lines before the bad one
        // were good, and the view shows Finished although nothing was run.
        QCOMPARE(rig.interpreter.statement_count(), 0);
        QCOMPARE(rig.lines(), QStringList{QStringLiteral("Finished")});
    }
}

void CQvPDInterpreterTest::read_sends_its_frame_and_compares()
{
    SQvPDRig rig;
    QVERIFY(rig.start(QStringLiteral("read_regs_0x10_2_0x5A,0x3C\ndelay_5\nwrite_regs_0x20_1_1")));
    QVERIFY(rig.wait_jobs(1));
    // The references into the job list are used up before the first answer, which lets the
    // interpreter post its second job.
    const SQvCommQueueParam &job = rig.comm.jobs.first();
    QCOMPARE(job.parent, QV_PARENT_PD_SCRIPT);
    QCOMPARE(job.by_signal, 0);
    QVERIFY(job.owner_guard != nullptr && job.owner_guard->object() == job.owner);
    QVERIFY(job.run_without_chip);
    QVERIFY(!job.run_without_link && !job.sync_regs && !job.quiet && !job.no_progress);
    QCOMPARE(job.adapter_params, rig.params);
    const SQvCommStep &step = rig.step(0);
    QCOMPARE(step.kind, QV_STEP_CONTROL_GLOBAL);
    QVERIFY(step.pass_through);
    QVERIFY(step.word_mode);
    QCOMPARE(step.count, 2u);
    QCOMPARE(step.address, 0x10u);
    // The delay_5 stands after the read, so it must not show up in the read's own step.
    QCOMPARE(step.delay, quint16(0));
    QCOMPARE(step.global_param.ui_protocol, quint16(3));
    QCOMPARE(step.global_param.module, quint16(0x71));
    QCOMPARE(step.global_param.event, quint16(0x61));
    QCOMPARE(step.global_param.ack, quint16(0));
    QCOMPARE(step.global_param.timeout, quint16(100));
    // Element 0 repeats the event, element 5 is the target byte set by the rig and element 10 the
    // register address; the rest of the 38 elements is zero padding.
    QCOMPARE(step.data, frame({0x61, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0x10}, 38));

    // Values start at the fifth word: 0x5A belongs to register 0x10 and equals its compare value,
    // 0x3D belongs to 0x11 and differs from 0x3C.
    rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {0, 0, 0, 0, 0x5A, 0x3D});
    QVERIFY(rig.wait_jobs(2));
    // The write's job is not taken without chip connection.
    QVERIFY(!rig.comm.jobs.at(1).run_without_chip);
    // A delay posts no job of its own; it travels as the delay of the next job's step, here the
    // write.
    QCOMPARE(rig.step(1).delay, quint16(5));
    rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {});
    QVERIFY(rig.wait_end());
    QCOMPARE(rig.lines(),
             (QStringList{QStringLiteral("Started"), QStringLiteral("Read: 0x10=0x5A (Equal)"),
                          QStringLiteral("Read: 0x11=0x3D (Not equal to 0x3C)"), QStringLiteral("Delay: 5ms"),
                          QStringLiteral("Write: 0x20=0x01"), QStringLiteral("Finished")}));
}

void CQvPDInterpreterTest::write_sends_its_frame()
{
    SQvPDRig rig;
    QVERIFY(rig.start(QStringLiteral("write_regs_0x20_2_0x1,0x2")));
    QVERIFY(rig.wait_jobs(1));
    const SQvCommStep &step = rig.step(0);
    QCOMPARE(step.kind, QV_STEP_CONTROL_GLOBAL);
    // The step names the registers the frame reaches (the queue's resends
    // and the register pages go by them).
    QVERIFY(step.pass_through);
    QCOMPARE(step.count, 2u);
    QCOMPARE(step.address, 0x20u);
    QCOMPARE(step.global_param.module, quint16(0x71));
    QCOMPARE(step.global_param.event, quint16(0x60));
    QCOMPARE(step.global_param.timeout, quint16(100));
    // The values to write follow from element 14 on, one per element, and the write's frame is
    // padded to 48 elements rather than the read's 38.
    QCOMPARE(step.data, frame({0x60, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0x20, 0, 0, 0, 1, 2}, 48));
    rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {});
    QVERIFY(rig.wait_end());
    QCOMPARE(rig.lines().mid(1, 2),
             (QStringList{QStringLiteral("Write: 0x20=0x01"), QStringLiteral("Write: 0x21=0x02")}));
}

void CQvPDInterpreterTest::write_takes_at_most_its_values()
{
    SQvPDRig rig;
    QVERIFY(rig.start(QStringLiteral("write_regs_0x20_3_0x1,0x2")));
    QVERIFY(rig.wait_jobs(1));
    // Three registers are asked for but only two values are given, so the frame is the same as for
    // a count of two.
    QCOMPARE(rig.step(0).data, frame({0x60, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0x20, 0, 0, 0, 1, 2}, 48));
    rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {});
    QVERIFY(rig.wait_end());
    // Started, two write lines and Finished: the third register gets no line.
    QCOMPARE(rig.lines().size(), 4);
}

void CQvPDInterpreterTest::answers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<quint32>>("words");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("lines");

    // The four leading 9s are skipped, 0x1234 is cut to 0x34 before it is compared, and the
    // surplus sixth word is ignored.
    QTest::newRow("low 8 bits of each word")
        << QStringLiteral("read_regs_0x10_1_0x34\nwrite_regs_1_1_1") << QList<quint32>{9, 9, 9, 9, 0x1234, 0x77} << true
        << QStringList{QStringLiteral("Read: 0x10=0x34 (Equal)")};
    QTest::newRow("unequal goes on") << QStringLiteral("read_regs_0x10_1_0x35\nwrite_regs_1_1_1")
                                     << QList<quint32>{0, 0, 0, 0, 0x34} << true
                                     << QStringList{QStringLiteral("Read: 0x10=0x34 (Not equal to 0x35)")};
    // Two registers need six words and five arrive. The read is refused as a whole, so no line
    // appears for the one value that did come.
    QTest::newRow("answer too short") << QStringLiteral("read_regs_0x10_2_1\nwrite_regs_1_1_1")
                                      << QList<quint32>{0, 0, 0, 0, 1} << true
                                      << QStringList{QStringLiteral("Error: answer too short")};
    QTest::newRow("failed") << QStringLiteral("read_regs_0x10_1_1\nwrite_regs_1_1_1") << QList<quint32>{} << false
                            << QStringList{QStringLiteral("Error: Usb receiving timeout")};
}

void CQvPDInterpreterTest::answers()
{
    QFETCH(QString, text);
    QFETCH(QList<quint32>, words);
    QFETCH(bool, ok);
    QFETCH(QStringList, lines);
    SQvPDRig rig;
    QVERIFY(rig.start(text));
    QVERIFY(rig.wait_jobs(1));
    // Answers of the full scripts' statements are not the reduced read's.
    rig.comm.answer(true, QV_PARENT_SCRIPT, {0, 0, 0, 0, 0, 0});
    // Delivered (queued) and ignored.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The script still waits for its own answer after the foreign one; had that been taken, a Read
    // line would stand here.
    QCOMPARE(rig.lines(), QStringList{QStringLiteral("Started")});
    rig.comm.answer(ok, QV_PARENT_PD_SCRIPT, words, ok ? QString() : QStringLiteral("Usb receiving timeout"));
    // The expected first line tells the flow: after a Read line the script goes on to its write,
    // even if the values differ, while an Error line ends it after one job.
    const bool goes_on = lines.first().startsWith(QLatin1String("Read"));
    if (goes_on) {
        QVERIFY(rig.wait_jobs(2));
        rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {});
    }
    QVERIFY(rig.wait_end());
    QCOMPARE(rig.lines().mid(1, lines.size()), lines);
    QCOMPARE(rig.comm.jobs.size(), goes_on ? 2 : 1);
    if (lines.first().startsWith(QLatin1String("Error")))
        QCOMPARE(script_view_colour(rig.view, 1), QColor(Qt::red));
}

void CQvPDInterpreterTest::wide_registers_step_by_the_data_width()
{
    SQvPDRig rig;
    rig.interpreter.set_addr_bytes(2);
    rig.interpreter.set_data_bytes(2);
    QVERIFY(rig.start(QStringLiteral("read_regs_0x1234_2_1")));
    QVERIFY(rig.wait_jobs(1));
    // The two address bytes go low byte first: 0x1234 becomes 0x34, 0x12.
    QCOMPARE(rig.step(0).data.mid(10, 3), (QList<quint32>{0x34, 0x12, 0}));
    rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {0, 0, 0, 0, 0x1, 0x2});
    QVERIFY(rig.wait_end());
    // With 2-byte data the second register is numbered 0x1234 + 2 = 0x1236 and values take four
    // digits. One compare value for two registers gives no verdict on either line.
    QCOMPARE(rig.lines().mid(1, 2),
             (QStringList{QStringLiteral("Read: 0x1234=0x0001 "), QStringLiteral("Read: 0x1236=0x0002 ")}));
}

void CQvPDInterpreterTest::repeat_runs_its_body()
{
    SQvPDRig rig;
    QVERIFY(rig.start(QStringLiteral("repeat_2:\n\tread_regs_0x10_1_0x1\n\tdelay_10\nwrite_regs_0x20_1_1")));
    // Two passes of the read and the write after the loop make three jobs. The write gets the same
    // answer as the reads; its words do not matter.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(rig.wait_jobs(i + 1));
        rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {0, 0, 0, 0, 1});
    }
    QVERIFY(rig.wait_end());
    QCOMPARE(rig.step(0).delay, quint16(0));
    // The delay of the first pass goes into the second read. The one that closes the last pass is
    // dropped: the write has delay 0 and the view shows a single Delay line.
    QCOMPARE(rig.step(1).delay, quint16(10));
    QCOMPARE(rig.step(2).delay, quint16(0));
    QCOMPARE(rig.lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("Read: 0x10=0x01 (Equal)"),
                                       QStringLiteral("Delay: 10ms"), QStringLiteral("Read: 0x10=0x01 (Equal)"),
                                       QStringLiteral("Write: 0x20=0x01"), QStringLiteral("Finished")}));
}

void CQvPDInterpreterTest::repeat_count_keeps_16_bits()
{
    SQvPDRig rig;
    // 65536 is 2^16, so its low 16 bits are 0. The run then ends at the loop without posting the
    // write behind it.
    QVERIFY(rig.start(QStringLiteral("delay_1\nrepeat_65536:\n\tdelay_1\nwrite_regs_1_1_1")));
    QVERIFY(rig.wait_end());
    QVERIFY(rig.comm.jobs.isEmpty());

    // 65537 keeps 1 in 16 bits, so the body runs once.
    QVERIFY(rig.start(QStringLiteral("repeat_65537:\n\twrite_regs_1_1_1")));
    QVERIFY(rig.wait_jobs(1));
    rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {});
    QVERIFY(rig.wait_end());
    QCOMPARE(rig.comm.jobs.size(), 1);
}

void CQvPDInterpreterTest::target_byte_is_taken_at_parse()
{
    SQvPDRig rig;
    QVERIFY(rig.interpreter.parse_script(QStringLiteral("read_regs_1_1_1\nrepeat_1:\n\twrite_regs_1_1_1"), nullptr));
    // Changed between parsing and running: both the plain read and the write inside the loop must
    // still carry 2.
    rig.interpreter.set_target_byte(9);
    QVERIFY(rig.interpreter.run_script());
    QVERIFY(rig.wait_jobs(1));
    QCOMPARE(rig.step(0).data.at(5), 2u);
    rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {0, 0, 0, 0, 1});
    QVERIFY(rig.wait_jobs(2));
    QCOMPARE(rig.step(1).data.at(5), 2u);
    rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {});
    QVERIFY(rig.wait_end());

    // Parsing again picks up the 9. This is the rig's third job, hence index 2.
    QVERIFY(rig.start(QStringLiteral("repeat_1:\n\twrite_regs_1_1_1")));
    QVERIFY(rig.wait_jobs(3));
    QCOMPARE(rig.step(2).data.at(5), 9u);
}

QTEST_MAIN(CQvPDInterpreterTest)
#include "test_pd_interpreter.moc"
#include "moc_job_catcher.cpp"
