/*
 * Runs scripts through the interpreter and checks what it posts, what it writes to the log view
 * and how each run ends. A rig joins an interpreter to a text view and to a catcher that keeps the
 * posted jobs, so the test itself plays the board. The usual path is to parse and start a text,
 * wait for a job, answer it by hand, wait for the end of the run and compare the view's lines. The
 * order matters: an answer given before its job was posted goes nowhere, and a run moves on only
 * while the test lets events be handled.
 */
#include "job_catcher.h"
#include "script_view.h"

#include "scripts/interpreter.h"
#include "scripts/script_language.h"
#include "support/wait_until.h"

#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Joins with a newline between lines and none after the last, so the text gains no empty last
// line. Tabs must already be in the given lines.
QString tab_lines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// An interpreter with widths 1/1 and interval 1 whose jobs a test answers
// by hand.
struct SQvRig
{
    // The view, the catcher and the parameters stand before the interpreter, which is given their
    // addresses. Members are destroyed in reverse order, so the interpreter goes first and these
    // outlive it; keep this order.
    QTextEdit view;
    CQvJobCatcher comm;
    // Holds a single entry, which lets a test compare the whole map with the one a job carries and
    // add further entries while the script is already parsed.
    QvAdapterParams params{{QStringLiteral("dev_addr"), 0x34}};
    CQvInterpreter interpreter{nullptr, &comm, 1, 1, 1, &params, &view};
    QString error;
    QList<SQvReadGrammarMsg> results;

    SQvRig()
    {
        // Stores a copy of each message, so the list stays usable whatever becomes of the pointer
        // after the signal. No context object is given, so the lambda runs directly inside the
        // emit, and a result is in the list before the emit returns.
        QObject::connect(&interpreter, &CQvInterpreter::m_emit_read_grammer_signal,
                         [this](SQvReadGrammarMsg *message) { results.append(*message); });
    }

    // The message of the latest parse ends up in the rig's error text, which is empty after a
    // parse that succeeded.
    bool parse(const QString &text) { return interpreter.parse_script(text, &error); }

    // Parses and runs; false when the text does not parse.
    bool start(const QString &text)
    {
        if (!parse(text))
            return false;
        // Clears the flag first, so that a stop asked for earlier is not carried into this run.
        interpreter.set_stop_flag(false);
        return interpreter.run_script();
    }

    // Drops the 13 characters of each stamp and reduces the banners to one word, so expected lines
    // do not depend on the time of day.
    QStringList lines() const { return script_view_lines(view); }
    int jobs() const { return comm.jobs.size(); }
    // Looks at the first step only; the job must already have been posted, so call wait_jobs
    // before it.
    const SQvCommStep &step(int job) const { return comm.jobs.at(job).steps.first(); }
};

// Waits until at least that many jobs were posted, but succeeds only on exactly that many. With a
// count of 1, a run that posts two jobs at once returns false, so a statement that starts too
// early is caught as well as one that never starts.
bool wait_jobs(SQvRig &rig, int count)
{
    qv_wait_until([&] { return rig.jobs() >= count; }, 5000);
    return rig.jobs() == count;
}

// Handles events until the run is over, or gives up after ten seconds and returns false.
bool wait_end(SQvRig &rig)
{
    return qv_wait_until([&] { return !rig.interpreter.is_running(); }, 10000);
}

// Delivers the events posted to this thread so far (queued answers).
void deliver_posted_events()
{
    // Used before checking that nothing happened: an answer that was wrongly accepted gets its
    // chance to show an effect first, otherwise the check would pass merely by looking too early.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot without that ending, which then runs once for each row. The tests share no state:
// each makes its own rig or interpreters.
class CQvInterpreterTest : public QObject
{
    Q_OBJECT

private slots:
    void syntax_data();
    void syntax();
    void syntax_error_keeps_the_view_and_ends_the_run();
    void bounds_data();
    void bounds();
    void empty_script_runs_nothing();
    void counts_delays_and_texts_as_written_data();
    void counts_delays_and_texts_as_written();
    void read_compares_and_goes_on();
    void read_answers_data();
    void read_answers();
    void read_with_wide_registers();
    void write_takes_at_most_its_count_data();
    void write_takes_at_most_its_count();
    void failed_answer_ends_the_run_in_red();
    void answers_of_others_are_ignored();
    void delays_go_to_the_next_access_data();
    void delays_go_to_the_next_access();
    void return_and_break_at_the_top_level();
    void blocks_data();
    void blocks();
    void if_in_a_loop_is_reused_on_every_pass();
    void read_results_are_relayed_except_conditions();
    void widths_at_parse_and_parameters_at_request();
    void stop_flag_waits_for_the_loop();
    void statement_that_cannot_start_ends_the_run();
    void parse_and_run_refused_while_running();
    void print_text_is_shown_as_written();
    void long_runs_need_constant_stack();
};

// Each row gives a text, the line its error must name and the number of statements kept. Lines
// count from 1, and comments and empty lines are counted too. A refused text keeps 0 statements,
// even when the lines before the bad one were valid.
void CQvInterpreterTest::syntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bad_line");  // 0: valid
    QTest::addColumn<int>("statements");

    QTest::newRow("empty") << QString() << 0 << 0;
    QTest::newRow("comments and empty lines") << QStringLiteral("// a\n\n//b\n") << 0 << 0;
    QTest::newRow("trailing blanks") << QStringLiteral("delay_100   ") << 0 << 1;
    QTest::newRow("leading blank") << QStringLiteral(" delay_100") << 1 << 0;
    QTest::newRow("blanks only, after an empty line") << QStringLiteral("delay_1\n\n   ") << 3 << 0;
    QTest::newRow("Delay_100") << QStringLiteral("Delay_100") << 1 << 0;
    QTest::newRow("delay_0x10") << QStringLiteral("delay_0x10") << 1 << 0;
    QTest::newRow("delay_") << QStringLiteral("delay_") << 1 << 0;
    QTest::newRow("repeat_3 without colon") << QStringLiteral("repeat_3") << 1 << 0;
    QTest::newRow("carriage return stays in its line") << QStringLiteral("delay_1\r\nprint_x") << 1 << 0;
    QTest::newRow("empty value list") << QStringLiteral("print_a\nread_regs_0x10_1_") << 2 << 0;
    QTest::newRow("trailing comma") << QStringLiteral("read_regs_0x10_1_0x1,") << 1 << 0;
    QTest::newRow("two commas") << QStringLiteral("write_regs_0x10_2_1,,2") << 1 << 0;
    QTest::newRow("0X1") << QStringLiteral("read_regs_0x10_1_0X1") << 1 << 0;
    QTest::newRow("0B1") << QStringLiteral("write_regs_0x10_1_0B1") << 1 << 0;
    // Fewer values than registers is valid here. What it changes shows at run time: the words are
    // then listed without a comparison.
    QTest::newRow("one value for two registers") << QStringLiteral("read_regs_0x10_2_0x1") << 0 << 1;
    QTest::newRow("if without value list") << QStringLiteral("if_read_regs_0x10_1:\n\tprint_x") << 1 << 0;
    QTest::newRow("if with an empty value list") << QStringLiteral("if_read_regs_0x10_1_:\n\tprint_x") << 1 << 0;
    QTest::newRow("if on a print") << QStringLiteral("if_print_x:\n\tprint_x") << 1 << 0;
    QTest::newRow("stray tab") << QStringLiteral("delay_1\n\tprint_x") << 2 << 0;
    // The tab is judged before the comment is: with no open block, even a comment may not be
    // indented. The next row shows the same inside a loop.
    QTest::newRow("tab and comment at the top") << QStringLiteral("\t// note") << 1 << 0;
    QTest::newRow("tab and comment in a loop") << QStringLiteral("repeat_2:\n\t// note") << 2 << 0;
    QTest::newRow("else after a loop") << QStringLiteral("repeat_2:\n\tdelay_1\nelse:") << 3 << 0;
    QTest::newRow("else at the top") << QStringLiteral("else:") << 1 << 0;
    QTest::newRow("second else") << QStringLiteral("if_read_regs_0x10_1_1:\n\tprint_a\nelse:\n\tprint_b\nelse:") << 5
                                 << 0;
    QTest::newRow("else in a loop without if") << QStringLiteral("repeat_2:\n\tprint_a\n\telse:") << 3 << 0;
    // The one nesting allowed is an if inside a loop. This row and the next two try the other
    // three: loop in loop, loop in if, and if in if.
    QTest::newRow("loop in a loop") << QStringLiteral("repeat_2:\n\trepeat_3:") << 2 << 0;
    QTest::newRow("loop in an if") << QStringLiteral("if_read_regs_0x10_1_1:\n\trepeat_2:") << 2 << 0;
    QTest::newRow("if in an if") << QStringLiteral("if_read_regs_0x10_1_1:\n\tif_read_regs_0x10_1_1:") << 2 << 0;
    QTest::newRow("else as a branch line") << QStringLiteral("if_read_regs_0x10_1_1:\n\telse:") << 2 << 0;
    QTest::newRow("two tabs in a top-level if") << QStringLiteral("if_read_regs_0x10_1_1:\n\t\tprint_x") << 2 << 0;
    // Two tabs are the deepest level, a branch line of an if in a loop. The sixth line has three
    // and is refused, although the five before it form a valid block.
    QTest::newRow("three tabs in a loop's if")
        << QStringLiteral("repeat_2:\n\tif_read_regs_0x10_1_1:\n\t\tprint_a\n\telse:\n\t\tprint_b\n\t\t\tprint_c") << 6
        << 0;
    // A number beyond 32 bits would reach the chip as 0 or cut short.
    QTest::newRow("address beyond 32 bits") << QStringLiteral("write_regs_0x123456780_1_0x5") << 1 << 0;
    QTest::newRow("compare value beyond 32 bits") << QStringLiteral("read_regs_0x40_1_0x100000000") << 1 << 0;
    // 4294967296 is 2 to the power 32, one more than the largest 32-bit number; its low 32 bits
    // are all 0.
    QTest::newRow("decimal value beyond 32 bits") << QStringLiteral("delay_1\nwrite_regs_0x10_1_4294967296") << 2 << 0;
    // A 1 followed by 32 zeros is a 33-bit number, again 2 to the power 32, this time in binary.
    QTest::newRow("binary value beyond 32 bits")
        << QStringLiteral("write_regs_0x10_1_0b1%1").arg(QString(32, QLatin1Char('0'))) << 1 << 0;
    // Cut to 32 bits, 0x100000005 would be 5, an ordinary count, so only a check before the cut
    // can tell the two apart.
    QTest::newRow("count beyond 32 bits") << QStringLiteral("read_regs_0x10_0x100000005_0x1") << 1 << 0;
    QTest::newRow("delay beyond 32 bits") << QStringLiteral("delay_4294967297") << 1 << 0;
    QTest::newRow("repeat beyond 32 bits") << QStringLiteral("repeat_4294967296:\n\tdelay_1") << 1 << 0;
    QTest::newRow("if condition beyond 32 bits")
        << QStringLiteral("if_read_regs_0x10_1_0x100000000:\n\tprint_x") << 1 << 0;
    QTest::newRow("loop line beyond 32 bits") << QStringLiteral("repeat_2:\n\twrite_regs_0x10_1_0x100000000") << 2 << 0;
    // The limit is on the value, not on the number of digits: both numbers are 4294967295, the
    // largest that fits, and leading zeros do not matter.
    QTest::newRow("32 bits with leading zeros")
        << QStringLiteral("write_regs_0x00000000FFFFFFFF_1_4294967295\ndelay_00004294967295") << 0 << 2;
    QTest::newRow("block closed by a top-level line")
        << QStringLiteral("repeat_2:\n\tprint_a\nprint_b\n\tprint_c") << 4 << 0;
    QTest::newRow("error after two valid lines") << QStringLiteral("delay_1\nprint_a\nbad") << 3 << 0;
    // Parsing accepts a block without lines and counts it as a statement. Running one is another
    // matter: the rows of blocks_data show that it ends the run.
    QTest::newRow("blocks without bodies") << QStringLiteral("repeat_2:\nif_read_regs_1_1_1:") << 0 << 2;
    // Only top-level statements are counted. The loop takes in its if, both branches and the last
    // print, so the whole text is one statement.
    QTest::newRow("if in a loop with both branches")
        << QStringLiteral("repeat_2:\n\tif_read_regs_0x10_1_1:\n\t\tprint_a\n\telse:\n\t\tprint_b\n\tprint_c") << 0
        << 1;
    // Eleven lines but four statements: the delay, the read, the loop with all its indented lines,
    // and the last print. The first line is a comment and adds none.
    QTest::newRow("example") << tab_lines(
        {QStringLiteral("// a comment line starting with //"), QStringLiteral("delay_100"),
         QStringLiteral("read_regs_0x10_2_0x5A,0x3C"), QStringLiteral("repeat_3:"),
         QStringLiteral("\twrite_regs_0x20_1_0xFF"), QStringLiteral("\tif_read_regs_0x21_1_0x01:"),
         QStringLiteral("\t\tprint_ready"), QStringLiteral("\t\tbreak"), QStringLiteral("\telse:"),
         QStringLiteral("\t\tprint_waiting"), QStringLiteral("print_done // the rest of this line is a comment")})
                             << 0 << 4;
}

void CQvInterpreterTest::syntax()
{
    QFETCH(QString, text);
    QFETCH(int, bad_line);
    QFETCH(int, statements);
    SQvRig rig;
    // Widths that hold every 32-bit number: the rows are about the text.
    rig.interpreter.set_addr_bytes(4);
    rig.interpreter.set_data_bytes(4);
    QCOMPARE(rig.parse(text), bad_line == 0);
    if (bad_line == 0) {
        QVERIFY(rig.error.isEmpty());
        QCOMPARE(rig.interpreter.statement_count(), statements);
    } else {
        // The whole message is compared, so a change of its wording or of the line numbering fails
        // here.
        QCOMPARE(rig.error, QStringLiteral("Syntax error: line-%1.").arg(bad_line));
        QCOMPARE(rig.interpreter.statement_count(), 0);
    }
}

void CQvInterpreterTest::bounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::addColumn<int>("statements");

    // Newlines separate lines, so one newline fewer than the limit gives exactly the permitted
    // number of lines, all empty. The next row has one newline more and is one line over.
    QTest::newRow("most lines") << QString(g_script_max_lines - 1, QLatin1Char('\n')) << QString() << 0;
    QTest::newRow("a line too many") << QString(g_script_max_lines, QLatin1Char('\n'))
                                     << QStringLiteral("The script has %1 lines: a script may hold at most %2 lines.")
                                            .arg(g_script_max_lines + 1)
                                            .arg(g_script_max_lines)
                                     << 0;
    // The prefix takes 6 characters, and the filling is shortened by 6, so the line is exactly as
    // long as allowed. A later row appends one x to go over.
    const QString longest = QStringLiteral("print_") + QString(g_script_max_line_length - 6, QLatin1Char('x'));
    QTest::newRow("longest line") << longest << QString() << 1;
    const QString too_long =
        QStringLiteral("Line 2 is too long: a line may hold at most %1 characters.").arg(g_script_max_line_length);
    QTest::newRow("a statement too long") << QStringLiteral("delay_1\n") + longest + QLatin1Char('x') << too_long << 0;
    // Comments are held to the same length as statements: with its three leading characters, this
    // one is 3 over the limit.
    QTest::newRow("a comment too long") << QStringLiteral("delay_1\n// ")
                                               + QString(g_script_max_line_length, QLatin1Char('c'))
                                        << too_long << 0;
    // Comment lines are no statements, yet count as lines of the message.
    QStringList many;
    // Fills the script to its limit of statements and puts a note after the first print and after
    // every thousandth one from there, so that line numbers and statement numbers drift apart.
    for (int i = 0; i < g_script_max_statements; ++i) {
        many << QStringLiteral("print_x");
        if (i % 1000 == 0)
            many << QStringLiteral("// note");
    }
    // This is the statement too many and also the last line, so its line number is the size of the
    // list. A message that counted statements instead would give a smaller number and fail.
    many << QStringLiteral("print_y");
    QTest::newRow("a statement too many") << many.join(QLatin1Char('\n'))
                                          << QStringLiteral("Line %1: a script may hold at most %2 statements.")
                                                 .arg(many.size())
                                                 .arg(g_script_max_statements)
                                          << 0;
}

// What a script may hold is bounded, with a message that says which bound
// the text broke; nothing of a refused text is kept.
void CQvInterpreterTest::bounds()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(int, statements);
    SQvRig rig;
    QCOMPARE(rig.parse(text), error.isEmpty());
    QCOMPARE(rig.error, error);
    QCOMPARE(rig.interpreter.statement_count(), statements);
}

// A failed parse adds a Finished banner to the view without clearing it, and leaves nothing to
// run. The bad line is the fourth, which begins with a blank.
void CQvInterpreterTest::syntax_error_keeps_the_view_and_ends_the_run()
{
    SQvRig rig;
    rig.view.setPlainText(QStringLiteral("earlier"));
    QVERIFY(!rig.parse(QStringLiteral("delay_1\nprint_a\nprint_b\n x")));
    QCOMPARE(rig.error, QStringLiteral("Syntax error: line-4."));
    // The helper cuts 13 characters from each plain line, so the 7 characters of "earlier" come
    // back as an empty string. That is why the text itself is checked through the document's first
    // block.
    const QStringList lines = script_view_lines(rig.view);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(rig.view.document()->firstBlock().text(), QStringLiteral("earlier"));
    QCOMPARE(lines.last(), QStringLiteral("Finished"));
    QVERIFY(!rig.interpreter.run_script());
    // Still two blocks: the refused run wrote no banner of its own.
    QCOMPARE(rig.view.document()->blockCount(), 2);
    QCOMPARE(rig.jobs(), 0);
}

// A text of comments parses without error, but running it is refused before the view is touched,
// so the earlier text stays and no banner appears.
void CQvInterpreterTest::empty_script_runs_nothing()
{
    SQvRig rig;
    rig.view.setPlainText(QStringLiteral("earlier"));
    QVERIFY(rig.parse(QStringLiteral("// nothing\n")));
    QVERIFY(!rig.interpreter.run_script());
    QCOMPARE(rig.view.toPlainText(), QStringLiteral("earlier"));
}

void CQvInterpreterTest::counts_delays_and_texts_as_written_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("delay");

    QTest::newRow("count 300 reads 5") << QStringLiteral("read_regs_0x10_300_0x1") << QStringList{} << 5 << 0;
    QTest::newRow("count 256 reads 1") << QStringLiteral("read_regs_0x10_256_0x1") << QStringList{} << 1 << 0;
    // A count of 0 still asks for one register.
    QTest::newRow("count 0 reads 1") << QStringLiteral("read_regs_0x10_0_0x1") << QStringList{} << 1 << 0;
    // The delay is kept in 16 bits: 70000 - 65536 = 4464, and the log shows the cut value, not the
    // one written.
    QTest::newRow("delay_70000 waits 4464 ms") << QStringLiteral("delay_70000\nread_regs_0x10_1_1")
                                               << QStringList{QStringLiteral("Delay: 4464ms")} << 1 << 4464;
    // Two slashes start a comment even in the middle of a printed text, so the text ends before
    // them.
    QTest::newRow("comment cut from a print")
        << QStringLiteral("print_see a//b\nread_regs_0x10_1_1") << QStringList{QStringLiteral("see a")} << 1 << 0;
    QTest::newRow("empty print") << QStringLiteral("print_\nread_regs_0x10_1_1") << QStringList{QString()} << 1 << 0;
}

void CQvInterpreterTest::counts_delays_and_texts_as_written()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(int, count);
    QFETCH(int, delay);
    SQvRig rig;
    QVERIFY(rig.start(text));
    QVERIFY(wait_jobs(rig, 1));
    QCOMPARE(int(rig.step(0).count), count);
    QCOMPARE(int(rig.step(0).delay), delay);
    // The job is never answered, so the run is still waiting and no Finished line is expected.
    QCOMPARE(rig.lines(), QStringList{QStringLiteral("Started")} + lines);
}

// Follows one read from the posted job to the log and the reported result. Two values for two
// registers mean that each word gets its own verdict, and an unequal word at the top level does
// not stop the script.
void CQvInterpreterTest::read_compares_and_goes_on()
{
    SQvRig rig;
    QVERIFY(rig.start(QStringLiteral("read_regs_0x10_2_0x5A,0x3C\nprint_next")));
    QVERIFY(wait_jobs(rig, 1));
    const SQvCommQueueParam &job = rig.comm.jobs.first();
    QCOMPARE(job.parent, QV_PARENT_SCRIPT);
    // It ends through the statement's own handlers, on its thread.
    QCOMPARE(job.by_signal, 0);
    // The guard must stand for the very object the handlers are called on, since it is what tells
    // whether that object still exists when the answer comes.
    QVERIFY(job.owner_guard != nullptr && job.owner_guard->object() == job.owner);
    QVERIFY(job.error_handler != nullptr && job.end_handler != nullptr && job.user == nullptr);
    QVERIFY(!job.run_without_link && !job.run_without_chip && !job.sync_regs && !job.quiet && !job.no_progress);
    QCOMPARE(job.adapter_params, rig.params);
    QCOMPARE(job.steps.size(), 1);
    const SQvCommStep &step = job.steps.first();
    QCOMPARE(step.kind, QV_STEP_READ_REGS);
    QVERIFY(step.word_mode);
    QCOMPARE(int(step.addr_bytes), 1);
    QCOMPARE(int(step.data_bytes), 1);
    QCOMPARE(step.count, 2u);
    QCOMPARE(step.address, 0x10u);
    // The rig's parameters name no timeout, yet the step carries 500.
    QCOMPARE(step.global_param.timeout, quint16(500));

    // The first word matches 0x5A; the second is 0x3D where 0x3C was expected, which gives one
    // line of each verdict.
    rig.comm.answer(true, QV_PARENT_SCRIPT, {0x5A, 0x3D});
    QVERIFY(wait_end(rig));
    QCOMPARE(rig.lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("Read: 0x10=0x5A (Equal)"),
                                       QStringLiteral("Read: 0x11=0x3D (Not equal to 0x3C)"), QStringLiteral("next"),
                                       QStringLiteral("Finished")}));
    QCOMPARE(script_view_colour(rig.view, 1), QColor(Qt::black));
    // One read reports one result with all its words, not one result for each register.
    QCOMPARE(rig.results.size(), 1);
    QCOMPARE(rig.results.first().values, (QList<quint32>{0x5A, 0x3D}));
    QCOMPARE(rig.results.first().count, 2u);
    QCOMPARE(rig.results.first().address, 0x10u);
}

// Words are compared only when there are as many of them as compare values. Without a comparison a
// line ends in a blank with no verdict after it.
void CQvInterpreterTest::read_answers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<quint32>>("words");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("one compare value for two registers")
        << QStringLiteral("read_regs_0x10_2_0x5A") << QList<quint32>{0x5A, 0x3D}
        << QStringList{QStringLiteral("Read: 0x10=0x5A "), QStringLiteral("Read: 0x11=0x3D ")};
    // The number of words in the answer decides how many lines appear, not the count in the
    // script: the third word is listed at the next address, 0x12.
    QTest::newRow("three words for two registers: no comparison")
        << QStringLiteral("read_regs_0x10_2_1,2") << QList<quint32>{1, 2, 3}
        << QStringList{QStringLiteral("Read: 0x10=0x01 "), QStringLiteral("Read: 0x11=0x02 "),
                       QStringLiteral("Read: 0x12=0x03 ")};
    // An empty answer is still a success: no line is written, but the result is reported with a
    // count of 0.
    QTest::newRow("no words") << QStringLiteral("read_regs_0x10_2_1,2") << QList<quint32>{} << QStringList{};
}

void CQvInterpreterTest::read_answers()
{
    QFETCH(QString, line);
    QFETCH(QList<quint32>, words);
    QFETCH(QStringList, lines);
    SQvRig rig;
    QVERIFY(rig.start(line));
    QVERIFY(wait_jobs(rig, 1));
    rig.comm.answer(true, QV_PARENT_SCRIPT, words);
    QVERIFY(wait_end(rig));
    QCOMPARE(rig.lines(), QStringList{QStringLiteral("Started")} + lines + QStringList{QStringLiteral("Finished")});
    QCOMPARE(rig.results.size(), 1);
    QCOMPARE(rig.results.first().count, quint32(words.size()));
}

void CQvInterpreterTest::read_with_wide_registers()
{
    SQvRig rig;
    // Widths must be set before the text is parsed, because a statement keeps those it was parsed
    // with.
    rig.interpreter.set_addr_bytes(2);
    rig.interpreter.set_data_bytes(4);
    rig.interpreter.set_addr_interval(4);
    QVERIFY(rig.start(QStringLiteral("read_regs_0x10_2_0x5A")));
    QVERIFY(wait_jobs(rig, 1));
    QCOMPARE(int(rig.step(0).addr_bytes), 2);
    QCOMPARE(int(rig.step(0).data_bytes), 4);
    rig.comm.answer(true, QV_PARENT_SCRIPT, {0x5A, 0x12345678});
    QVERIFY(wait_end(rig));
    // An interval of 4 puts the second register at 0x10 + 4 = 0x14. Two address bytes print as 4
    // hex digits and four data bytes as 8.
    QCOMPARE(rig.lines().mid(1, 2),
             (QStringList{QStringLiteral("Read: 0x0010=0x0000005A "), QStringLiteral("Read: 0x0014=0x12345678 ")}));

    // An answer whose length word says more than its 256 words.
    QVERIFY(rig.start(QStringLiteral("read_regs_0x10_1_1")));
    QVERIFY(wait_jobs(rig, 2));
    rig.comm.answer_claiming(300, QV_PARENT_SCRIPT);
    QVERIFY(wait_end(rig));
    // The answer claims 300 words but its record holds 256, so the interpreter must stop at 256 to
    // stay inside it.
    QCOMPARE(rig.results.last().count, 256u);
    // 256 reads and two banners make 258, which also shows that a new run clears the lines of the
    // one before.
    QCOMPARE(rig.lines().size(), 258);
}

// A write sends the smaller of its count and its number of values: count 3 with two values sends
// 2, and count 1 with three values sends 1. Missing values are not filled up, and surplus ones are
// dropped.
void CQvInterpreterTest::write_takes_at_most_its_count_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<quint32>>("data");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("count 3, two values") << QStringLiteral("write_regs_0x20_3_0x1,0x2") << QList<quint32>{1, 2}
                                         << QStringList{QStringLiteral("Write: 0x20=0x01"),
                                                        QStringLiteral("Write: 0x21=0x02")};
    QTest::newRow("count 1, three values") << QStringLiteral("write_regs_0x20_1_0x1,0x2,0x3") << QList<quint32>{1}
                                           << QStringList{QStringLiteral("Write: 0x20=0x01")};
}

void CQvInterpreterTest::write_takes_at_most_its_count()
{
    QFETCH(QString, line);
    QFETCH(QList<quint32>, data);
    QFETCH(QStringList, lines);
    SQvRig rig;
    QVERIFY(rig.start(line));
    QVERIFY(wait_jobs(rig, 1));
    QCOMPARE(rig.step(0).kind, QV_STEP_WRITE_REGS);
    QCOMPARE(int(rig.step(0).count), data.size());
    QCOMPARE(rig.step(0).address, 0x20u);
    QCOMPARE(rig.step(0).data, data);
    rig.comm.answer(true, QV_PARENT_SCRIPT, {});
    QVERIFY(wait_end(rig));
    QCOMPARE(rig.lines(), QStringList{QStringLiteral("Started")} + lines + QStringList{QStringLiteral("Finished")});
}

void CQvInterpreterTest::failed_answer_ends_the_run_in_red()
{
    SQvRig rig;
    QVERIFY(rig.start(QStringLiteral("write_regs_0x20_1_1\nprint_never")));
    QVERIFY(wait_jobs(rig, 1));
    rig.comm.answer(false, QV_PARENT_SCRIPT, {}, QStringLiteral("Usb receiving timeout"));
    QVERIFY(wait_end(rig));
    QCOMPARE(rig.lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("Error: Usb receiving timeout"),
                                       QStringLiteral("Finished")}));
    QCOMPARE(script_view_colour(rig.view, 1), QColor(Qt::red));
    QCOMPARE(script_view_colour(rig.view, 2), QColor(Qt::black));

    // A failed read still reports an empty result.
    QVERIFY(rig.start(QStringLiteral("read_regs_0x20_1_1")));
    QVERIFY(wait_jobs(rig, 2));
    // The failed answer carries a word on purpose: the result must come back empty instead of
    // passing on a value from a failed read.
    rig.comm.answer(false, QV_PARENT_SCRIPT, {7}, QStringLiteral("x"));
    QVERIFY(wait_end(rig));
    // The count of 1 also shows that the failed write before it reported no result.
    QCOMPARE(rig.results.size(), 1);
    QCOMPARE(rig.results.first().count, 0u);
}

void CQvInterpreterTest::answers_of_others_are_ignored()
{
    SQvRig rig;
    QVERIFY(rig.start(QStringLiteral("read_regs_0x10_1_1\nread_regs_0x11_1_1")));
    QVERIFY(wait_jobs(rig, 1));
    // No job of these two kinds was posted, so the catcher finds nothing to end, and the waiting
    // read must stay untouched.
    rig.comm.answer(true, QV_PARENT_QUICK_SETTING, {9});
    rig.comm.answer(true, QV_PARENT_PD_SCRIPT, {0, 0, 0, 0, 9});
    deliver_posted_events();
    QCOMPARE(rig.lines(), QStringList{QStringLiteral("Started")});
    QCOMPARE(rig.jobs(), 1);
    // The next statement does not start inside this call. The last posted job is therefore still
    // the first read when the second answer is sent, and that answer must not end up as the value
    // of the second read.
    rig.comm.answer(true, QV_PARENT_SCRIPT, {1});
    // A second answer of the own kind finds the first read no longer waiting.
    rig.comm.answer(true, QV_PARENT_SCRIPT, {2});
    QVERIFY(wait_jobs(rig, 2));
    deliver_posted_events();
    QCOMPARE(rig.lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("Read: 0x10=0x01 (Equal)")}));
    rig.comm.answer(true, QV_PARENT_SCRIPT, {1});
    QVERIFY(wait_end(rig));
    QCOMPARE(rig.lines().at(2), QStringLiteral("Read: 0x11=0x01 (Equal)"));
}

// A delay writes no line and posts no job itself. It is held until the next register access, which
// logs it and carries it in its step.
void CQvInterpreterTest::delays_go_to_the_next_access_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("delay");

    // The delay line follows the printed text although the delay comes first in the script,
    // because it is written by the read.
    QTest::newRow("through a print") << QStringLiteral("delay_100\nprint_a\nread_regs_0x10_1_1")
                                     << QStringList{QStringLiteral("a"), QStringLiteral("Delay: 100ms")} << 100;
    // A later delay replaces an earlier one: 20 is expected, not 120.
    QTest::newRow("the last delay counts") << QStringLiteral("delay_100\ndelay_20\nwrite_regs_0x10_1_1")
                                           << QStringList{QStringLiteral("Delay: 20ms")} << 20;
    QTest::newRow("delay_0") << QStringLiteral("delay_0\nread_regs_0x10_1_1")
                             << QStringList{QStringLiteral("Delay: 0ms")} << 0;
    // A break drops the pending delay, so the read carries 0 and logs no delay line at all, unlike
    // delay_0 in the row before.
    QTest::newRow("lost at a break") << QStringLiteral("delay_100\nbreak\nread_regs_0x10_1_1") << QStringList{} << 0;
    QTest::newRow("into a loop's first statement") << QStringLiteral("delay_30\nrepeat_1:\n\tread_regs_0x10_1_1")
                                                   << QStringList{QStringLiteral("Delay: 30ms")} << 30;
    QTest::newRow("into an if's condition") << QStringLiteral("delay_40\nif_read_regs_0x10_1_1:\n\tprint_x")
                                            << QStringList{QStringLiteral("Delay: 40ms")} << 40;
}

void CQvInterpreterTest::delays_go_to_the_next_access()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(int, delay);
    SQvRig rig;
    QVERIFY(rig.start(text));
    QVERIFY(wait_jobs(rig, 1));
    QCOMPARE(int(rig.step(0).delay), delay);
    QCOMPARE(rig.lines(), QStringList{QStringLiteral("Started")} + lines);
}

void CQvInterpreterTest::return_and_break_at_the_top_level()
{
    SQvRig rig;
    QVERIFY(rig.start(QStringLiteral("return\nprint_never")));
    QVERIFY(wait_end(rig));
    QCOMPARE(rig.lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("Finished")}));

    // Outside any block, break only passes on to the next statement, while return ends the script.
    // The delay at the end has no access to go to and leaves no line.
    QVERIFY(rig.start(QStringLiteral("break\nprint_next\ndelay_5")));
    QVERIFY(wait_end(rig));
    QCOMPARE(rig.lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("next"), QStringLiteral("Finished")}));
}

void CQvInterpreterTest::blocks_data()
{
    // Jobs are answered in order with the given words; "!" fails the answer.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("repeat_3 writes three times")
        << QStringLiteral("repeat_3:\n\twrite_regs_0x20_1_0x1\nprint_after") << QStringList{"", "", ""}
        << QStringList{"Write: 0x20=0x01", "Write: 0x20=0x01", "Write: 0x20=0x01", "after"};
    // The delay of each pass is used by the read of the next one: two delay lines for three
    // passes. The third delay ends with the loop and does not reach the write after it.
    QTest::newRow("delay of the last pass is lost")
        << QStringLiteral("repeat_3:\n\tread_regs_0x10_1_0x1\n\tdelay_50\nwrite_regs_0x20_1_1")
        << QStringList{"1", "1", "1", ""}
        << QStringList{"Read: 0x10=0x01 (Equal)", "Delay: 50ms",     "Read: 0x10=0x01 (Equal)", "Delay: 50ms",
                       "Read: 0x10=0x01 (Equal)", "Write: 0x20=0x01"};
    // A break inside the if leaves the surrounding loop, not just the if. The third answer makes
    // the condition true, so only three of the five passes run.
    QTest::newRow("break in an if in a loop")
        << QStringLiteral("repeat_5:\n\tif_read_regs_0x21_1_0x01:\n\t\tprint_ready\n\t\tbreak\n\tprint_waiting\n"
                          "print_after")
        << QStringList{"0", "0", "1"}
        << QStringList{"Read: 0x21=0x00 (Not equal to 0x01)",
                       "waiting",
                       "Read: 0x21=0x00 (Not equal to 0x01)",
                       "waiting",
                       "Read: 0x21=0x01 (Equal)",
                       "ready",
                       "after"};
    QTest::newRow("else branch") << QStringLiteral(
        "if_read_regs_0x10_1_0x5A:\n\tprint_yes\nelse:\n\tprint_no\nprint_end")
                                 << QStringList{"0x5B"}
                                 << QStringList{"Read: 0x10=0x5B (Not equal to 0x5A)", "no", "end"};
    QTest::newRow("false condition without else goes on")
        << QStringLiteral("if_read_regs_0x10_1_0x5A:\n\tprint_yes\nprint_end") << QStringList{"0x5B"}
        << QStringList{"Read: 0x10=0x5B (Not equal to 0x5A)", "end"};
    // With one value for two registers there is nothing to compare, and the condition holds as
    // soon as the read succeeds, even though neither word is 0x5A.
    QTest::newRow("one compare value for two registers: true when answered")
        << QStringLiteral("if_read_regs_0x10_2_0x5A:\n\tprint_yes") << QStringList{"0x1,0x2"}
        << QStringList{"Read: 0x10=0x01 ", "Read: 0x11=0x02 ", "yes"};
    // An unequal read in a branch ends the whole run, so neither later print appears. At the top
    // level and directly in a loop the run goes on after an unequal read.
    QTest::newRow("unequal read in a branch stops the run")
        << QStringLiteral("if_read_regs_0x10_1_1:\n\tread_regs_0x11_1_0x00\n\tprint_never\nprint_never")
        << QStringList{"1", "1"} << QStringList{"Read: 0x10=0x01 (Equal)", "Read: 0x11=0x01 (Not equal to 0x00)"};
    QTest::newRow("break in a top-level if goes on after it")
        << QStringLiteral("if_read_regs_0x10_1_1:\n\tbreak\n\tprint_never\nprint_after") << QStringList{"1"}
        << QStringList{"Read: 0x10=0x01 (Equal)", "after"};
    QTest::newRow("return in a loop ends the script")
        << QStringLiteral("repeat_3:\n\tprint_a\n\treturn\nprint_never") << QStringList{} << QStringList{"a"};
    QTest::newRow("return in an if ends the script") << QStringLiteral("if_read_regs_0x10_1_1:\n\treturn\nprint_never")
                                                     << QStringList{"1"} << QStringList{"Read: 0x10=0x01 (Equal)"};
    QTest::newRow("failed read in a loop ends the run")
        << QStringLiteral("repeat_3:\n\tread_regs_0x10_1_1\nprint_never") << QStringList{"1", "!"}
        << QStringList{"Read: 0x10=0x01 (Equal)", "Error: lost"};
    // A failed condition is not a false one: the else branch is not taken either.
    QTest::newRow("failed condition ends the run")
        << QStringLiteral("if_read_regs_0x10_1_1:\n\tprint_x\nelse:\n\tprint_y\nprint_never") << QStringList{"!"}
        << QStringList{"Error: lost"};
    QTest::newRow("repeat_0 ends the run silently")
        << QStringLiteral("print_a\nrepeat_0:\n\tprint_b\nprint_never") << QStringList{} << QStringList{"a"};
    QTest::newRow("loop without body ends the run")
        << QStringLiteral("repeat_2:\nprint_never") << QStringList{} << QStringList{};
    // The condition is not even read: with no answers listed, the test requires that no job was
    // posted.
    QTest::newRow("if without branch lines ends the run")
        << QStringLiteral("if_read_regs_0x10_1_1:\nprint_never") << QStringList{} << QStringList{};
    QTest::newRow("unequal read in a loop goes on")
        << QStringLiteral("repeat_2:\n\tread_regs_0x10_1_1") << QStringList{"2", "1"}
        << QStringList{"Read: 0x10=0x02 (Not equal to 0x01)", "Read: 0x10=0x01 (Equal)"};
}

void CQvInterpreterTest::blocks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, lines);
    SQvRig rig;
    QVERIFY(rig.start(text));
    for (int i = 0; i < answers.size(); ++i) {
        // The check is for exactly i + 1 jobs, so a job posted before the previous one was
        // answered fails the test.
        QVERIFY2(wait_jobs(rig, i + 1), qPrintable(QStringLiteral("job %1").arg(i + 1)));
        if (answers.at(i) == QLatin1String("!")) {
            rig.comm.answer(false, QV_PARENT_SCRIPT, {}, QStringLiteral("lost"));
            continue;
        }
        QList<quint32> words;
        // An empty entry splits into no words, as a write's answer needs. Base 0 lets the text
        // choose the number's form, so "0x5B" is read as hexadecimal and "1" as decimal.
        for (const QString &word : answers.at(i).split(QLatin1Char(','), Qt::SkipEmptyParts))
            words << word.toUInt(nullptr, 0);
        rig.comm.answer(true, QV_PARENT_SCRIPT, words);
    }
    QVERIFY(wait_end(rig));
    // Catches a job posted after the last listed answer, which the loop above would not notice.
    QCOMPARE(rig.jobs(), answers.size());
    QCOMPARE(rig.lines(), QStringList{QStringLiteral("Started")} + lines + QStringList{QStringLiteral("Finished")});
}

// Alternates true and false conditions, so a state left over from one pass would show as a wrong
// branch in the next. Four passes with a condition and one branch access each make 8 jobs.
void CQvInterpreterTest::if_in_a_loop_is_reused_on_every_pass()
{
    SQvRig rig;
    QVERIFY(rig.start(QStringLiteral(
        "repeat_4:\n\tif_read_regs_0x10_1_1:\n\t\tread_regs_0x11_1_2\n\telse:\n\t\twrite_regs_0x12_1_3")));
    const QList<quint32> conditions{1, 0, 1, 0};
    int job = 0;
    for (quint32 condition : conditions) {
        QVERIFY(wait_jobs(rig, job + 1));
        QCOMPARE(rig.step(job).address, 0x10u);
        rig.comm.answer(true, QV_PARENT_SCRIPT, {condition});
        ++job;
        QVERIFY(wait_jobs(rig, job + 1));
        QCOMPARE(rig.step(job).address, condition == 1 ? 0x11u : 0x12u);
        // The value must be 2, the compare value of the read in the branch, since an unequal read
        // there would stop the run. For the write in the other branch the word has no effect.
        rig.comm.answer(true, QV_PARENT_SCRIPT, {2});
        ++job;
    }
    QVERIFY(wait_end(rig));
    QCOMPARE(rig.jobs(), 8);
    QCOMPARE(rig.lines().count(QStringLiteral("Read: 0x11=0x02 (Equal)")), 2);
    QCOMPARE(rig.lines().count(QStringLiteral("Write: 0x12=0x03")), 2);
}

// Each access has its own address, 1 to 6 in the order of running, so the addresses reported tell
// which reads were relayed. 3 and 5 are the conditions and must be absent.
void CQvInterpreterTest::read_results_are_relayed_except_conditions()
{
    SQvRig rig;
    QVERIFY(rig.start(QStringLiteral("read_regs_1_1_1\nrepeat_1:\n\tread_regs_2_1_1\n\tif_read_regs_3_1_1:\n"
                                     "\t\tread_regs_4_1_1\nif_read_regs_5_1_1:\n\tread_regs_6_1_1")));
    for (int i = 0; i < 6; ++i) {
        QVERIFY(wait_jobs(rig, i + 1));
        // Every compare value is 1, so this answer makes both conditions true and keeps the reads
        // in the branches from ending the run.
        rig.comm.answer(true, QV_PARENT_SCRIPT, {1});
    }
    QVERIFY(wait_end(rig));
    QList<quint32> addresses;
    for (const SQvReadGrammarMsg &message : qAsConst(rig.results))
        addresses << message.address;
    QCOMPARE(addresses, (QList<quint32>{1, 2, 4, 6}));
}

// Changes the address width and the parameters between parsing and running. The statement keeps
// the width of 1 it was parsed with, while the parameters are taken when the job is made, so the
// new timeout is in it.
void CQvInterpreterTest::widths_at_parse_and_parameters_at_request()
{
    SQvRig rig;
    QVERIFY(rig.parse(QStringLiteral("print_a\nread_regs_0x10_1_1")));
    rig.interpreter.set_addr_bytes(2);
    rig.params.insert(QStringLiteral("timeout"), 77);
    QVERIFY(rig.interpreter.run_script());
    QVERIFY(wait_jobs(rig, 1));
    QCOMPARE(int(rig.step(0).addr_bytes), 1);
    QCOMPARE(rig.comm.jobs.first().adapter_params.value(QStringLiteral("timeout")), quint16(77));
}

void CQvInterpreterTest::stop_flag_waits_for_the_loop()
{
    SQvRig rig;
    QVERIFY(rig.start(QStringLiteral("repeat_1000:\n\tprint_x\nprint_never")));
    // The stop is asked for once the run has started, yet the loop makes all its 1000 passes. The
    // flag takes effect before the next top-level statement, which is why print_never is not
    // reached.
    rig.interpreter.set_stop_flag(true);
    QVERIFY(wait_end(rig));
    const QStringList lines = rig.lines();
    QCOMPARE(lines.count(QStringLiteral("x")), 1000);
    QCOMPARE(lines.last(), QStringLiteral("Finished"));
    QVERIFY(!lines.contains(QStringLiteral("never")));
    // The end of the run clears the flag, so the request does not outlive the run it was made for.
    QVERIFY(!rig.interpreter.stop_flag());

    // A read whose job was handed over keeps waiting: its answer ends it,
    // then the stop.
    QVERIFY(rig.start(QStringLiteral("read_regs_1_1_1\nprint_never")));
    QVERIFY(wait_jobs(rig, 1));
    rig.interpreter.set_stop_flag(true);
    // A posted job is not abandoned: the run is over only after its answer has come.
    QVERIFY(rig.interpreter.is_running());
    rig.comm.answer(true, QV_PARENT_SCRIPT, {1});
    QVERIFY(wait_end(rig));
    QVERIFY(!rig.lines().contains(QStringLiteral("never")));
}

void CQvInterpreterTest::statement_that_cannot_start_ends_the_run()
{
    QTextEdit view;
    QvAdapterParams params;
    CQvInterpreter without_comm(nullptr, nullptr, 1, 1, 1, &params, &view);
    QVERIFY(without_comm.parse_script(QStringLiteral("print_a"), nullptr));
    // The run counts as started although its first statement cannot start. It is already over when
    // the call returns, so no wait is needed, and both banners are there.
    QVERIFY(without_comm.run_script());
    QVERIFY(!without_comm.is_running());
    QCOMPARE(script_view_lines(view), (QStringList{QStringLiteral("Started"), QStringLiteral("Finished")}));

    CQvJobCatcher comm;
    // Without parameters a print still works; the write is the first statement that needs them, so
    // the run ends there and posts no job.
    CQvInterpreter without_params(nullptr, &comm, 1, 1, 1, nullptr, &view);
    QVERIFY(without_params.parse_script(QStringLiteral("print_a\nwrite_regs_1_1_1\nprint_never"), nullptr));
    QVERIFY(without_params.run_script());
    QVERIFY(qv_wait_until([&] { return !without_params.is_running(); }, 5000));
    QCOMPARE(script_view_lines(view),
             (QStringList{QStringLiteral("Started"), QStringLiteral("a"), QStringLiteral("Finished")}));
    QVERIFY(comm.jobs.isEmpty());

    // Without a view the run goes on and writes nothing.
    CQvInterpreter without_view(nullptr, &comm, 1, 1, 1, &params, nullptr);
    QVERIFY(without_view.parse_script(QStringLiteral("print_a\nread_regs_1_1_1"), nullptr));
    QVERIFY(without_view.run_script());
    // The result of the wait is not looked at because the next comparison fails anyway if no job
    // came.
    qv_wait_until([&] { return !comm.jobs.isEmpty(); }, 5000);
    QCOMPARE(comm.jobs.size(), 1);
    comm.answer(true, QV_PARENT_SCRIPT, {1});
    QVERIFY(qv_wait_until([&] { return !without_view.is_running(); }, 5000));
}

// While a run waits for its answer, a second parse and a second start are both refused, and the
// running script must come through unchanged.
void CQvInterpreterTest::parse_and_run_refused_while_running()
{
    SQvRig rig;
    QVERIFY(rig.start(QStringLiteral("read_regs_1_1_1")));
    QVERIFY(wait_jobs(rig, 1));
    QString error;
    QVERIFY(!rig.interpreter.parse_script(QStringLiteral("print_a"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!rig.interpreter.run_script());
    QVERIFY(rig.interpreter.is_running());
    // The count is 1 for either text, so it is the final log, with the read and without "a", that
    // shows which script was kept.
    QCOMPARE(rig.interpreter.statement_count(), 1);
    rig.comm.answer(true, QV_PARENT_SCRIPT, {1});
    QVERIFY(wait_end(rig));
    QCOMPARE(rig.lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("Read: 0x01=0x01 (Equal)"),
                                       QStringLiteral("Finished")}));
}

void CQvInterpreterTest::print_text_is_shown_as_written()
{
    SQvRig rig;
    QVERIFY(rig.start(QStringLiteral("print_<b>bold</b> &amp; <img src=\"x.png\">")));
    QVERIFY(wait_end(rig));
    // Were the text taken as markup, the tags would vanish from the plain text and &amp; would
    // turn into a single &.
    QCOMPARE(rig.lines().at(1), QStringLiteral("<b>bold</b> &amp; <img src=\"x.png\">"));
}

// Takes the address of a local variable at every change of the view as a measure of stack depth.
// If each statement started the next from inside itself, the addresses would drift apart as the
// run went on.
void CQvInterpreterTest::long_runs_need_constant_stack()
{
    // Every statement ends at once; the stack must not grow with the run.
    SQvRig rig;
    QStringList lines;
    for (int i = 0; i < 60000; ++i)
        lines << QStringLiteral("print_%1").arg(i);
    // The 60000 prints change the view each time. The 200000 delays write nothing, so depth gained
    // in the loop shows when the Finished banner is written.
    QVERIFY(rig.parse(lines.join(QLatin1Char('\n')) + QStringLiteral("\nrepeat_200000:\n\tdelay_1")));
    // The bounds start the wrong way round, so the first sample sets both.
    quintptr lowest = ~quintptr(0);
    quintptr highest = 0;
    QObject::connect(rig.view.document(), &QTextDocument::contentsChanged, [&] {
        const int here = 0;
        const quintptr address = reinterpret_cast<quintptr>(&here);
        lowest = std::min(lowest, address);
        highest = std::max(highest, address);
    });
    QVERIFY(rig.interpreter.run_script());
    // 260,000 statements: seconds on an idle machine, several times that
    // under the sanitizers on a loaded one.
    QVERIFY(qv_wait_until([&] { return !rig.interpreter.is_running(); }, 240000));
    // 60000 prints and two banners; the delays leave no line because no register access follows
    // them.
    QCOMPARE(rig.view.document()->blockCount(), 60002);
    QVERIFY2(highest - lowest < 64 * 1024, qPrintable(QString::number(highest - lowest)));
}

// Supplies main with an application object, which the text views need. The class with Q_OBJECT is
// declared in this source, so its generated code has to be included after it.
QTEST_MAIN(CQvInterpreterTest)
#include "test_interpreter.moc"
#include "moc_job_catcher.cpp"
