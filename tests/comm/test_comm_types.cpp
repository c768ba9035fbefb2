/*
 * Checks the plain data types that carry work to the communication queue and answers back from it.
 * Defaults come first, then copying, then the conversions that build register, boot and SoC
 * requests from one step. The last part covers the Qt side: answers sent by value or by pointer
 * over queued connections, and types found by name. Those tests call qv_register_comm_meta_types()
 * before they connect or look anything up, because a queued argument must be a type the meta-type
 * system knows. Two small sinks, moved to a second thread, record what arrives there.
 */
#include "comm/comm_types.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

// QtTest runs the private slots in the order declared here. A slot whose name ends in _data is not
// a test of its own: it fills the table for the slot of the same name without the suffix, which
// then runs once per row.
class CTestCommTypes : public QObject
{
    Q_OBJECT

private slots:
    void new_step_reads_nothing_in_word_mode();
    void new_job_is_empty();
    void step_copies_are_independent();
    void answer_copies_carry_every_word();
    void register_request_from_step_data();
    void register_request_from_step();
    void boot_request_takes_at_most_32_bytes_data();
    void boot_request_takes_at_most_32_bytes();
    void soc_request_from_step();
    void step_kind_names();
    void answer_travels_by_value_in_queued_signals();
    void answer_pointers_carry_a_copy_across_threads();
    void enums_are_registered_by_name();
};

namespace {

// Stands in for an answer check whose address can be compared after a copy. The tests store it in
// a step but never call it, so its result plays no part.
bool accept_all(void *, SQvCommRxParam *)
{
    return true;
}

// Receives an answer by value in its own thread.
class CAnswerSink : public QObject
{
    Q_OBJECT
public:
    // A plain field written in the sink's thread. The test reads it only after that thread has
    // ended, so the two threads never touch it together.
    SQvCommRxParam received;
    std::atomic<int> calls{0};
public slots:
    void take(SQvCommRxParam answer)
    {
        received = answer;
        // Raised after the answer is stored, so a thread that sees the new count also sees the
        // stored answer. Counting first would let the waiting test go on too early.
        ++calls;
    }
};

class CAnswerSource : public QObject
{
    Q_OBJECT
signals:
    void m_answer(SQvCommRxParam answer);
    // Declared with QvAnswerPtr although the receiving slot takes SQvCommRxParam *. The
    // connections made below hold only while both names stand for the same argument type.
    void m_answer_pointer(QvAnswerPtr answer);
};

// Reads the answer it is handed during its slot, in its own thread.
class CAnswerPointerSink : public QObject
{
    Q_OBJECT
public:
    QList<quint32> first_words;
    QStringList messages;
    // Kept for comparing addresses only. A copy made for a queued call is released once the slot
    // has returned, so these pointers must not be followed later; what the test needs from the
    // answer is taken out during the slot.
    QList<const SQvCommRxParam *> pointers;
    std::atomic<int> calls{0};
public slots:
    void take(SQvCommRxParam *answer)
    {
        // Null is a permitted argument and leaves its own mark, so the three lists stay the same
        // length and the entry at one index always describes one call.
        first_words << (answer != nullptr ? answer->data[0] : 0xFFFFFFFFu);
        messages << (answer != nullptr ? answer->message : QStringLiteral("null"));
        pointers << answer;
        // Comes last for the same reason as in the by-value sink: here the test reads the lists
        // while this thread is still running, and relies on the count to know they are complete.
        ++calls;
    }
};

}  // namespace

// Pins the defaults that code filling in only some fields of a step depends on. The kind defaults
// to a register read, so it is the zero count that makes an untouched step ask for nothing.
void CTestCommTypes::new_step_reads_nothing_in_word_mode()
{
    const SQvCommStep step;
    QVERIFY(step.word_mode);
    QCOMPARE(step.kind, QV_STEP_READ_REGS);
    QCOMPARE(step.count, 0u);
    QCOMPARE(step.address, 0u);
    // QCOMPARE is strict about types, so the literals are cast to the width of the field. Changing
    // a field's width in the header means changing its line here too.
    QCOMPARE(step.addr_bytes, quint8(0));
    QCOMPARE(step.data_bytes, quint8(0));
    QCOMPARE(step.entry_count, quint8(0));
    QCOMPARE(step.delay, quint16(0));
    QCOMPARE(step.boot_command, quint16(0));
    QCOMPARE(step.boot_word, 0u);
    QCOMPARE(step.hold, 0u);
    QVERIFY(!step.check_answer);
    QVERIFY(step.data.isEmpty() && step.expected.isEmpty());
    QVERIFY(step.registers.isEmpty() && step.entries.isEmpty());

    // These two are the defaults in the nested parameters that are not zero. The SoC block further
    // down starts with a timeout of 0, so a step using it has no ready-made value to fall back on.
    QCOMPARE(step.global_param.ui_protocol, quint16(3));
    QCOMPARE(step.global_param.timeout, quint16(500));
    QCOMPARE(step.global_param.module, quint16(0));
    QCOMPARE(step.global_param.event, quint16(0));
    QCOMPARE(step.global_param.ack, quint16(0));
    QCOMPARE(step.global_param.ioctl_code, 0u);
    QCOMPARE(step.global_param.out_count, 0u);

    QCOMPARE(step.soc_param.dev_addr, quint8(0));
    QCOMPARE(step.soc_param.ack, quint8(0));
    QCOMPARE(step.soc_param.dev_comm, quint8(0));
    QCOMPARE(step.soc_param.module, quint16(0));
    QCOMPARE(step.soc_param.event, quint16(0));
    QCOMPARE(step.soc_param.word, quint16(0));
    QCOMPARE(step.soc_param.timeout, quint16(0));
    QCOMPARE(step.soc_param.ioctl_code, 0u);
    QCOMPARE(step.soc_param.out_count, 0);

    // Sent unchanged, it asks for 0 registers at address 0 in word mode.
    const SQvRegBaseParam request(step);
    QVERIFY(request.word_mode);
    QCOMPARE(request.kind, quint8(0));
    QCOMPARE(request.count, 0u);
    QCOMPARE(request.address, 0u);
}

// A new job belongs to the communication side, has no flag set and neither handler. The flags that
// let a job run without link or chip are off, so a job that needs them must set them itself.
void CTestCommTypes::new_job_is_empty()
{
    const SQvCommQueueParam job;
    QVERIFY(!job.run_without_link && !job.run_without_chip && !job.sync_regs && !job.quiet);
    QVERIFY(!job.no_progress && !job.no_status && !job.mute_field_signals);
    QCOMPARE(job.parent, QV_PARENT_COMM);
    QCOMPARE(job.by_signal, 0);
    QVERIFY(job.steps.isEmpty());
    QVERIFY(!job.error_handler && !job.end_handler);
    QVERIFY(job.adapter_params.isEmpty());
    QVERIFY(!job.owner && !job.user);

    const SQvCommRxParam answer;
    QVERIFY(!answer.plug && !answer.ok);
    QCOMPARE(answer.len, quint16(0));
    QCOMPARE(answer.state, quint16(0));
    QCOMPARE(answer.extra, quint16(0));
    // The whole array is checked, not just the first len words, since a reader may look past len
    // and should find zeros in a fresh answer.
    for (quint32 word : answer.data)
        QCOMPARE(word, 0u);
    QVERIFY(answer.message.isEmpty());

    const SQvBootBaseParam boot;
    QCOMPARE(boot.command, quint16(0));
    QCOMPARE(boot.length + boot.address + boot.word, 0u);
    for (quint8 byte : boot.data)
        QCOMPARE(byte, quint8(0));

    const SQvRegSyncRecord sync;
    // The exception among the flags: field signals are on unless switched off, whereas the job's
    // mute_field_signals starts false. Both defaults therefore mean that signals are sent.
    QVERIFY(sync.emit_field_signals);
    const SQvMessageParam message;
    QCOMPARE(message.type, QV_MESSAGE_QUESTION);
}

// Fills one field of each sort, copies the step through a job, then changes the copy. The lists
// may share storage until the first write, so equality right after copying proves little; the
// checks after the writes show the independence.
void CTestCommTypes::step_copies_are_independent()
{
    SQvCommStep step;
    step.kind = QV_STEP_WRITE_REGS;
    step.count = 2;
    step.check_answer = accept_all;
    step.data = {0x11, 0x22};
    step.expected = {0x33};
    // One null entry is enough here: the list holds pointers, and copying it copies the pointers,
    // not what they point to.
    step.registers = {nullptr};
    step.entries = {SQvRegListEntry{4, 0x40}};
    step.global_param.module = 7;
    step.soc_param.word = 9;

    SQvCommQueueParam job;
    job.steps = {step};
    job.adapter_params.insert(QStringLiteral("dev_addr"), 0x34);

    SQvCommQueueParam copy = job;
    // A reference into the copied job, not another copy. The writes below thus go to copy.steps,
    // and the original is looked up again through job.
    SQvCommStep &copied = copy.steps[0];
    QCOMPARE(copied.data, step.data);
    QCOMPARE(copied.expected, step.expected);
    QCOMPARE(copied.registers, step.registers);
    QCOMPARE(copied.entries.size(), 1);
    QCOMPARE(copied.entries.first().num, quint8(4));
    QCOMPARE(copied.entries.first().addr, 0x40u);
    QVERIFY(copied.check_answer == step.check_answer);
    QCOMPARE(copied.global_param.module, quint16(7));
    QCOMPARE(copied.soc_param.word, quint16(9));

    // The copy's data goes from {0x11, 0x22} to {0, 0x22, 0x99}, changing both length and content,
    // while the original must still read {0x11, 0x22}.
    copied.data.append(0x99);
    copied.data[0] = 0;
    copied.expected.clear();
    copied.entries[0].num = 1;
    copied.global_param.module = 0;
    copy.adapter_params[QStringLiteral("dev_addr")] = 0;

    const SQvCommStep &original = job.steps.first();
    QCOMPARE(original.data, (QList<quint32>{0x11, 0x22}));
    QCOMPARE(original.expected, QList<quint32>{0x33});
    QCOMPARE(original.entries.first().num, quint8(4));
    QCOMPARE(original.global_param.module, quint16(7));
    QCOMPARE(job.adapter_params.value(QStringLiteral("dev_addr")), quint16(0x34));

    // Assignment to an existing step is a separate path from copy construction, so it gets its own
    // write and check.
    SQvCommStep assigned;
    assigned = original;
    assigned.data[1] = 0;
    QCOMPARE(original.data.at(1), 0x22u);
}

void CTestCommTypes::answer_copies_carry_every_word()
{
    auto answer = std::make_unique<SQvCommRxParam>();
    answer->ok = true;
    answer->len = QV_RX_DATA_WORDS;
    // Gives each word a value that names its index: word 7 holds 0xA5000007 and word 255 holds
    // 0xA50000FF. A copy that stopped early or shifted the words would show it.
    for (int i = 0; i < QV_RX_DATA_WORDS; ++i)
        answer->data[i] = 0xA5000000u + static_cast<quint32>(i);
    answer->message = QStringLiteral("Read regs OK");

    SQvRegSyncRecord record;
    record.answer = *answer;
    // The adapter's record is overwritten by the next answer.
    answer->data[255] = 0;
    answer->message = QStringLiteral("Write regs OK");

    QCOMPARE(record.answer.len, quint16(256));
    QCOMPARE(record.answer.data[0], 0xA5000000u);
    QCOMPARE(record.answer.data[255], 0xA50000FFu);
    QCOMPARE(record.answer.message, QStringLiteral("Read regs OK"));

    // Copying a whole record must copy the answer inside it as well; clearing word 7 in the source
    // afterwards leaves 0xA5000007 in the copy.
    const SQvRegSyncRecord copy = record;
    record.answer.data[7] = 0;
    QCOMPARE(copy.answer.data[7], 0xA5000007u);
}

void CTestCommTypes::register_request_from_step_data()
{
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<bool>("step_word_mode");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<bool>("word_mode");
    QTest::addColumn<quint32>("sent_count");
    QTest::addColumn<quint32>("sent_address");
    QTest::addColumn<int>("sent_data");
    QTest::addColumn<int>("sent_entries");
    QTest::addColumn<int>("sent_entry_count");

    QTest::newRow("read") << QV_STEP_READ_REGS << true << 4u << true << 4u << 0x1234u << 2 << 0 << 0;
    QTest::newRow("raw write") << QV_STEP_WRITE_REGS << false << 2u << false << 2u << 0x1234u << 2 << 0 << 0;
    // The whole count reaches the adapter, which decides whether its link
    // takes that many registers.
    QTest::newRow("wide read") << QV_STEP_READ_REGS << true << 300u << true << 300u << 0x1234u << 2 << 0 << 0;
    // A list read takes its addresses from the entries, so count, address and data are left at
    // zero or empty even though the step has them filled. Word mode comes out true whichever mode
    // the step asked for.
    QTest::newRow("list in raw mode") << QV_STEP_READ_LIST << false << 4u << true << 0u << 0u << 0 << 2 << 2;
    QTest::newRow("list in word mode") << QV_STEP_READ_LIST << true << 4u << true << 0u << 0u << 0 << 2 << 2;
}

void CTestCommTypes::register_request_from_step()
{
    QFETCH(quint32, kind);
    QFETCH(bool, step_word_mode);
    QFETCH(quint32, count);

    SQvCommStep step;
    step.kind = kind;
    step.word_mode = step_word_mode;
    step.count = count;
    step.address = 0x1234;
    step.addr_bytes = 2;
    step.data_bytes = 1;
    // Every row gets both plain data and list entries, so the request has to choose by kind: reads
    // and writes drop the two entries, list reads drop the two data words.
    step.entry_count = 2;
    step.data = {0xAB, 0xCD};
    step.entries = {SQvRegListEntry{2, 0x10}, SQvRegListEntry{3, 0x20}};

    const SQvRegBaseParam request(step);
    QTEST(request.word_mode, "word_mode");
    QCOMPARE(request.kind, static_cast<quint8>(kind));
    QCOMPARE(request.addr_bytes, quint8(2));
    QCOMPARE(request.data_bytes, quint8(1));
    // For the wide read this must still be 300; squeezed through eight bits it would arrive as 44.
    QTEST(request.count, "sent_count");
    QTEST(request.address, "sent_address");
    QTEST(request.data.size(), "sent_data");
    QTEST(request.entries.size(), "sent_entries");
    QTEST(int(request.entry_count), "sent_entry_count");
    // Only the list rows have entries, and at(1) on an empty list would assert.
    if (!request.entries.isEmpty())
        QCOMPARE(request.entries.at(1).addr, 0x20u);

    // The request is a copy: the step stays as it was.
    SQvRegBaseParam changed = request;
    changed.data.clear();
    changed.entries.clear();
    QCOMPARE(step.data.size(), 2);
    QCOMPARE(step.entries.size(), 2);
}

void CTestCommTypes::boot_request_takes_at_most_32_bytes_data()
{
    QTest::addColumn<int>("elements");
    QTest::newRow("none") << 0;
    QTest::newRow("short chunk") << 5;
    QTest::newRow("one chunk") << 32;
    QTest::newRow("too many") << 40;
}

// The request has a fixed byte array while the step has a list of any length. Missing elements
// must leave zeros and surplus ones must be ignored, not written past the end.
void CTestCommTypes::boot_request_takes_at_most_32_bytes()
{
    QFETCH(int, elements);
    SQvCommStep step;
    step.kind = QV_STEP_CONTROL_BOOT;
    step.boot_command = 0xE2;
    // Stays at 32 in all rows, which shows that the request's length comes from count and not from
    // the number of data elements: the row with 5 elements still reports 32.
    step.count = 32;
    step.address = 0x4000;
    step.boot_word = 0xCAFE;
    // The upper bits differ from the low byte, so the test sees which part is kept. Element 4 is
    // 0x405 and must become 5. Of 40 elements, those from index 32 on are dropped.
    for (int i = 0; i < elements; ++i)
        step.data.append(0x100u * static_cast<quint32>(i) + static_cast<quint32>(i + 1));

    const SQvBootBaseParam request(step);
    QCOMPARE(request.command, quint16(0xE2));
    QCOMPARE(request.length, 32u);
    QCOMPARE(request.address, 0x4000u);
    QCOMPARE(request.word, 0xCAFEu);
    for (int i = 0; i < QV_BOOT_DATA_BYTES; ++i)
        QCOMPARE(int(request.data[i]), i < elements ? i + 1 : 0);
}

// Unlike the boot request, this one keeps the data as whole 32-bit words, so 0x01020304 passes
// through unsplit.
void CTestCommTypes::soc_request_from_step()
{
    SQvCommStep step;
    step.kind = QV_STEP_CONTROL_SOC;
    step.address = 0x20001000;
    step.count = 2;
    step.data = {0x01020304, 0x05060708};
    const SQvSocBaseParam request(step);
    QCOMPARE(request.address, 0x20001000u);
    QCOMPARE(request.count, 2u);
    QCOMPARE(request.data, step.data);
}

void CTestCommTypes::step_kind_names()
{
    // The fallback of 99 matters most for READ_REGS: its number is 0, which value() would also
    // return for a missing name if no fallback were given.
    QCOMPARE(g_step_kind_names.size(), 5);
    QCOMPARE(g_step_kind_names.value(QStringLiteral("READ_REGS"), 99), 0u);
    QCOMPARE(g_step_kind_names.value(QStringLiteral("WRITE_REGS"), 99), 1u);
    QCOMPARE(g_step_kind_names.value(QStringLiteral("CONTROL_SOC"), 99), 2u);
    QCOMPARE(g_step_kind_names.value(QStringLiteral("CONTROL_BOOT"), 99), 3u);
    QCOMPARE(g_step_kind_names.value(QStringLiteral("CONTROL_GLOBAL"), 99), 4u);
}

void CTestCommTypes::answer_travels_by_value_in_queued_signals()
{
    qv_register_comm_meta_types();
    qv_register_comm_meta_types();  // a second registration changes nothing
    QVERIFY(QMetaType::type("SQvCommRxParam") != QMetaType::UnknownType);

    QThread thread;
    CAnswerSink sink;
    // The sink must move before the emit. Its slot then runs in the second thread's event loop,
    // and the argument has to be stored in the posted event.
    sink.moveToThread(&thread);
    CAnswerSource source;
    QVERIFY(connect(&source, &CAnswerSource::m_answer, &sink, &CAnswerSink::take, Qt::QueuedConnection));
    thread.start();

    SQvCommRxParam answer;
    answer.ok = true;
    answer.len = 2;
    answer.data[0] = 0x11;
    answer.data[255] = 0x22;
    answer.message = QStringLiteral("Read regs OK");
    emit source.m_answer(answer);
    // The sender's record may change at once; the receiver holds its copy.
    answer.data[0] = 0;
    answer.message.clear();

    QTRY_COMPARE_WITH_TIMEOUT(sink.calls.load(), 1, 5000);
    thread.quit();
    // Waiting for the thread to end comes before reading sink.received, and also before the locals
    // are destroyed.
    QVERIFY(thread.wait(5000));
    QVERIFY(sink.received.ok);
    QCOMPARE(sink.received.len, quint16(2));
    QCOMPARE(sink.received.data[0], 0x11u);
    QCOMPARE(sink.received.data[255], 0x22u);
    QCOMPARE(sink.received.message, QStringLiteral("Read regs OK"));
}

void CTestCommTypes::answer_pointers_carry_a_copy_across_threads()
{
    qv_register_comm_meta_types();
    QThread thread;
    // However the receivers connect: automatically by member pointers, by
    // signature text naming SQvCommRxParam*, explicitly queued.
    CAnswerPointerSink automatic;
    CAnswerPointerSink by_text;
    CAnswerPointerSink queued;
    for (CAnswerPointerSink *sink : {&automatic, &by_text, &queued})
        sink->moveToThread(&thread);
    CAnswerSource source;
    QVERIFY(connect(&source, &CAnswerSource::m_answer_pointer, &automatic, &CAnswerPointerSink::take));
    // Text connections are matched at run time. The signal is declared with QvAnswerPtr and the
    // text says SQvCommRxParam *, so this succeeds only if both resolve to one type; the compiler
    // would not notice a mismatch.
    QVERIFY(connect(&source, SIGNAL(m_answer_pointer(SQvCommRxParam *)), &by_text, SLOT(take(SQvCommRxParam *))));
    QVERIFY(
        connect(&source, &CAnswerSource::m_answer_pointer, &queued, &CAnswerPointerSink::take, Qt::QueuedConnection));

    // Emitted before the receivers' thread runs; the sender's one record is
    // overwritten and finally freed meanwhile.
    auto *record = std::make_unique<SQvCommRxParam>().release();
    record->data[0] = 0x11;
    record->message = QStringLiteral("first");
    // The sinks' thread has not started, so this call waits in its event queue for all three
    // receivers. Were only the address queued, they would later read "second" or freed memory
    // instead of "first".
    emit source.m_answer_pointer(record);
    record->data[0] = 0x22;
    record->message = QStringLiteral("second");
    emit source.m_answer_pointer(record);
    emit source.m_answer_pointer(nullptr);
    // Keeps the address for comparison after the record is freed; it is never followed.
    const SQvCommRxParam *sent = record;
    delete record;
    thread.start();

    for (CAnswerPointerSink *sink : {&automatic, &by_text, &queued}) {
        QTRY_COMPARE_WITH_TIMEOUT(sink->calls.load(), 3, 5000);
        QCOMPARE(sink->first_words, (QList<quint32>{0x11, 0x22, 0xFFFFFFFFu}));
        QCOMPARE(sink->messages, (QStringList{"first", "second", "null"}));
        QVERIFY(sink->pointers.at(0) != sent);
        QVERIFY(sink->pointers.at(2) == nullptr);
    }
    thread.quit();
    QVERIFY(thread.wait(5000));

    // A variant made from the type holds its own copy, and so do its
    // copies; fromValue keeps the pointer and never frees what it points to.
    SQvCommRxParam answer;
    answer.len = 3;
    SQvCommRxParam *pointer = &answer;
    // Built from a type id and the address of the pointer, the variant goes through the registered
    // way of copying, which duplicates the answer. Its len therefore stays 3 when the source
    // changes to 4.
    const QVariant held(qMetaTypeId<SQvCommRxParam *>(), &pointer);
    answer.len = 4;
    QCOMPARE(held.value<SQvCommRxParam *>()->len, quint16(3));
    QVERIFY(held.value<SQvCommRxParam *>() != &answer);
    {
        const QVariant again = held;
        QCOMPARE(again.value<SQvCommRxParam *>()->len, quint16(3));
        QVERIFY(again.value<SQvCommRxParam *>() != held.value<SQvCommRxParam *>());
        const QVariant kept = QVariant::fromValue(held.value<SQvCommRxParam *>());
        QCOMPARE(kept.value<SQvCommRxParam *>(), held.value<SQvCommRxParam *>());
    }
    // Both inner variants are gone by now. One released its own duplicate and the other released
    // nothing, so the answer in held must still be readable.
    QCOMPARE(held.value<SQvCommRxParam *>()->len, quint16(3));
    {
        // Here the pointer leads to a local object. If the variant freed it at the end of this
        // block, it would be releasing stack memory.
        const QVariant raw = QVariant::fromValue(&answer);
        QCOMPARE(raw.value<SQvCommRxParam *>(), &answer);
    }
    QCOMPARE(answer.len, quint16(4));
    CAnswerPointerSink direct;
    // A direct call runs inside the emit, so no copy is made and the slot sees the sender's own
    // address. The three earlier connections still exist and get events too, but their thread has
    // ended, so those are never handled.
    connect(&source, &CAnswerSource::m_answer_pointer, &direct, &CAnswerPointerSink::take, Qt::DirectConnection);
    emit source.m_answer_pointer(&answer);
    QCOMPARE(direct.pointers.last(), &answer);
}

void CTestCommTypes::enums_are_registered_by_name()
{
    qv_register_comm_meta_types();
    // Queued calls and text connections look types up by these exact names, the star included. An
    // unregistered name compiles and fails only when the call or connection is made.
    for (const char *name :
         {"EQvParentType", "EQvMessageType", "EQvMessageValue", "SQvCommRxParam*", "QvAnswerPtr", "SQvCommQueueParam*",
          "SQvRegBaseParam*", "SQvBootBaseParam*", "SQvSocBaseParam*", "SQvMessageParam*"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);

    const QVariant kind = QVariant::fromValue(QV_PARENT_SCRIPT);
    QCOMPARE(kind.value<EQvParentType>(), QV_PARENT_SCRIPT);
    QCOMPARE(QVariant::fromValue(QV_MESSAGE_DECLINED).value<EQvMessageValue>(), QV_MESSAGE_DECLINED);
}

// Sets up an application object without a GUI, which is enough for the event handling these tests
// use.
QTEST_GUILESS_MAIN(CTestCommTypes)
#include "test_comm_types.moc"
