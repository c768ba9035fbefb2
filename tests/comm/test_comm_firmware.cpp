// Bridge firmware check and download through the communication object, its
// adapter and the USB HID bridge link, against the simulated bridge board
// and its boot loader: the user's answers, the enter-boot job, the
// download, the boot information of a bridge found in its boot loader, the
// choice of a firmware, and plugging through the plug detector.

#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

#include "comm/comm_operate.h"
#include "comm/device_plug_detect.h"
#include "support/comm/comm_drain.h"
#include "support/comm/comm_probe.h"
#include "support/comm/queue_rig.h"
#include "support/comm/thread_hold.h"

namespace {

constexpr int k_wait_ms = 20000;

const QByteArray k_prefix("\x02\x01\x00\x00", 4);
const QByteArray k_old_identity("QV32F1 V1.2\0", 12);
const QByteArray k_new_identity("QV32F1 V2.0\0", 12);
const QByteArray k_other_identity("QV32F1 V1.3\0", 12);

QByteArray image_of(int size, int seed = 3)
{
    QByteArray image;
    for (int i = 0; i < size; ++i)
        image.append(char(i * 7 + seed));
    return image;
}

// The image, then its trailer with the board's checksum of it.
QByteArray firmware_file(const QByteArray &image)
{
    const quint32 checksum = CQvSimBridgeBoard::image_checksum(image);
    QByteArray file = image + QByteArray(4, '\xA5');
    for (int i = 0; i < 4; ++i)
        file.append(char((checksum >> (8 * i)) & 0xFF));
    return file + QByteArray(4, '\x5A');
}

QString md5_of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QByteArray le32(quint32 value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// What the board was asked, one text per request: "01/20" for a frame,
// "E2" for a boot command.
QStringList request_names(const QList<SQvSimBridgeRequest> &requests)
{
    QStringList names;
    for (const SQvSimBridgeRequest &request : requests)
        names << (request.boot ? QString::number(request.command, 16).toUpper()
                               : QStringLiteral("%1/%2")
                                     .arg(request.command, 2, 16, QLatin1Char('0'))
                                     .arg(request.sub_command, 2, 16, QLatin1Char('0')));
    return names;
}

}  // namespace

class CQvCommFirmwareTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvQueueRig> rig;
    CQvSimBridgeBoard *board = nullptr;
    CQvLogRecorder *log = nullptr;
    CQvCommOperate *comm = nullptr;
    std::unique_ptr<CQvCommProbe> probe;
    std::unique_ptr<QTemporaryDir> folder;
    // The answer records that came with the questions, and the downloads
    // announced, as the launcher hears them.
    QList<SQvCommRxParam> question_answers;
    int booting = 0;
    QObject context;

    QString write_firmware(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // A firmware table of one MCU type with the given entries.
    static QvFirmwareTable table_of(const QList<SQvFirmwareEntry> &entries, const QString &mcu = "QV32F1")
    {
        QvFirmwareTable table;
        table << qMakePair(mcu, entries);
        return table;
    }

    void make_comm(const QvFirmwareTable &table, bool board_plugs = true)
    {
        comm = rig->make_comm(table);
        probe = std::make_unique<CQvCommProbe>(comm);
        QObject::connect(
            comm, &CQvCommOperate::m_message_request, &context,
            [this](SQvMessageParam *, SQvCommRxParam *answer) {
                if (answer != nullptr)
                    question_answers << *answer;
            },
            Qt::QueuedConnection);
        QObject::connect(
            comm, &CQvCommOperate::sig_is_booting, &context, [this]() { ++booting; }, Qt::QueuedConnection);
        // The board's re-enumerations reach the object as the plug detector's
        // events would.
        if (board_plugs)
            QObject::connect(board, &CQvSimBridgeBoard::m_device_plug, comm, &CQvCommOperate::device_on_changed,
                             Qt::QueuedConnection);
    }

    // Waits for the n-th message box and gives it.
    SQvMessageParam message(int n)
    {
        [&]() { QTRY_VERIFY_WITH_TIMEOUT(probe->messages.size() > n, k_wait_ms); }();
        return probe->messages.value(n);
    }

    // Answers the last question as the launcher does, with the answer record
    // that came with it.
    void answer_last_question(EQvMessageValue value)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!question_answers.isEmpty(), k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        SQvCommRxParam answer = question_answers.last();
        comm->message_on_changed(value, &answer);
    }

    // The board is unplugged and plugged again while it stays in its boot
    // loader.
    void replug_boot_loader()
    {
        board->enter_boot_loader();
        comm->device_on_changed(false);
        comm->device_on_changed(true);
    }

    QString upgrade_question(const QString &version) const
    {
        return QStringLiteral("The current firmware \"%1\" does not match, do you want to upgrade the firmware?")
            .arg(version);
    }

private slots:
    void init()
    {
        rig = std::make_unique<CQvQueueRig>();
        board = rig->board();
        board->set_identity(k_prefix, k_old_identity);
        log = rig->log();
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        question_answers.clear();
        booting = 0;
    }

    void cleanup()
    {
        // The queue goes first: its thread may still be signalling the probe.
        rig.reset();
        comm = nullptr;
        probe.reset();
        folder.reset();
    }

    void an_accepted_upgrade_downloads_the_image()
    {
        const QByteArray image = image_of(100);
        const QByteArray file = firmware_file(image);
        const QString path = write_firmware("fw20.bin", file);
        make_comm(table_of({{"QV32F1 V2.0", path, md5_of(file)}}));

        comm->device_on_changed(true);
        const SQvMessageParam question = message(0);
        QCOMPARE(question.type, QV_MESSAGE_QUESTION);
        QCOMPARE(question.title, QString("Tips"));
        QCOMPARE(question.text, upgrade_question("QV32F1 V2.0"));
        // The new firmware reports its version once it runs.
        board->set_identity(k_prefix, k_new_identity);
        answer_last_question(QV_MESSAGE_ACCEPTED);

        QTRY_COMPARE_WITH_TIMEOUT(probe->firmware, QStringList{"QV32F1 V2.0"}, k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        QCOMPARE(request_names(board->requests()),
                 (QStringList{"01/20", "30/01", "E1", "E2", "E2", "E2", "E2", "E4", "E5", "01/20"}));
        const QList<SQvSimBridgeRequest> requests = board->requests();
        QCOMPARE(requests.at(2).payload, QByteArray("\xE1\0\0\0", 4) + le32(100));
        const int sizes[] = {32, 32, 32, 4};
        for (int k = 0; k < 4; ++k) {
            // A short last chunk goes out padded with zero bytes.
            const QByteArray chunk = image.mid(32 * k, sizes[k]) + QByteArray(32 - sizes[k], '\0');
            QCOMPARE(requests.at(3 + k).payload, QByteArray("\xE2\0\0\0", 4) + le32(quint32(32 * k)) + chunk);
        }
        QCOMPARE(requests.at(7).payload,
                 QByteArray("\xE4\0\0\0", 4) + le32(100) + le32(CQvSimBridgeBoard::image_checksum(image)));
        QCOMPARE(requests.at(8).payload, QByteArray("\xE5", 1));
        QCOMPARE(board->flash().left(100), image);
        QCOMPARE(booting, 1);
        // The bridge's loss when it went into its boot loader is announced,
        // not its loss when it left it.
        QCOMPARE(probe->devices, (QList<QPair<bool, ushort>>{{false, 0}, {true, 3}}));

        const QStringList records = log->records();
        QCOMPARE(records.count("3|0|Checked boot adaptar parameters: protocol(1) timeout(3000)."), 7);
        QVERIFY(records.contains("3|1|Requested to control boot: command(225)."));
        QVERIFY(
            records.contains("3|1|Requested to control global: protocol(3) module(48) event(1) timeout(500) len(0)."));
    }

    void a_declined_upgrade_leaves_the_link_down_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("declined") << int(QV_MESSAGE_DECLINED);
        QTest::newRow("no answer") << int(QV_MESSAGE_NO_ANSWER);
    }

    void a_declined_upgrade_leaves_the_link_down()
    {
        QFETCH(int, value);
        const QString path = write_firmware("fw20.bin", firmware_file(image_of(40)));
        make_comm(table_of({{"QV32F1 V2.0", path, ""}}));
        comm->device_on_changed(true);
        message(0);
        probe->clear();
        answer_last_question(EQvMessageValue(value));
        QTRY_VERIFY_WITH_TIMEOUT(probe->events().contains("status 0 Firmware not match"), k_wait_ms);
        QCOMPARE(probe->events(), (QStringList{"progress 0", "status 0 Firmware not match"}));
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(request_names(board->requests()), QStringList{"01/20"});
        QVERIFY(!comm->is_link_established());
    }

    void a_firmware_file_that_fails_its_check_data()
    {
        QTest::addColumn<QString>("name");      // empty: none named
        QTest::addColumn<QByteArray>("bytes");  // null: not written
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("reason");  // %1: the path
        const QByteArray good = firmware_file(image_of(40));
        QTest::newRow("not named") << QString() << QByteArray() << QString()
                                   << "The firmware upgrade file is not specified.";
        QTest::newRow("missing") << "none.bin" << QByteArray() << QString()
                                 << "The firmware upgrade file is missing in %1.";
        QTest::newRow("other digest") << "fw.bin" << good << md5_of("other")
                                      << "The firmware upgrade file does not match.";
        QTest::newRow("no image") << "short.bin" << QByteArray(12, '\x11') << QString()
                                  << "The firmware upgrade file does not match.";
    }

    void a_firmware_file_that_fails_its_check()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, md5);
        QFETCH(QString, reason);
        const QString path = name.isEmpty() ? QString() : folder->filePath(name);
        if (!bytes.isNull())
            QVERIFY(!write_firmware(name, bytes).isEmpty());
        if (reason.contains("%1"))
            reason = reason.arg(path);
        make_comm(table_of({{"QV32F1 V2.0", path, md5}}));
        comm->device_on_changed(true);
        message(0);
        probe->clear();
        log->take();
        answer_last_question(QV_MESSAGE_ACCEPTED);
        const SQvMessageParam box = message(0);
        QCOMPARE(box.type, QV_MESSAGE_ERROR);
        QCOMPARE(box.title, QString("Error"));
        QCOMPARE(box.text, reason);
        QTRY_VERIFY_WITH_TIMEOUT(probe->events().contains("status 0 Firmware not match"), k_wait_ms);
        QVERIFY(probe->events().contains("progress 0"));
        QCOMPARE(log->take(), QStringList{"2|1|Failed to upgrade firmware: " + reason + "."});
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(request_names(board->requests()), QStringList{"01/20"});
        QCOMPARE(booting, 0);
    }

    void the_third_failed_upgrade_gives_up()
    {
        // The board keeps reporting its old version after every download.
        const QString path = write_firmware("fw20.bin", firmware_file(image_of(70)));
        make_comm(table_of({{"QV32F1 V2.0", path, ""}}));
        comm->device_on_changed(true);
        QCOMPARE(message(0).text, upgrade_question("QV32F1 V2.0"));
        answer_last_question(QV_MESSAGE_ACCEPTED);
        QCOMPARE(message(1).text, QString("Upgrade firmware failed, do you want to upgrade again?"));
        QCOMPARE(message(1).type, QV_MESSAGE_QUESTION);
        answer_last_question(QV_MESSAGE_ACCEPTED);

        const SQvMessageParam box = message(2);
        QCOMPARE(box.type, QV_MESSAGE_ERROR);
        QCOMPARE(box.title, QString("Error"));
        QCOMPARE(box.text, QString("Failed to upgrade firmware.\nPlease contact a professional for help."));
        QTRY_VERIFY_WITH_TIMEOUT(probe->events().contains("status 0 Firmware upgrade failed"), k_wait_ms);
        QVERIFY(log->records().contains("2|1|Failed to upgrade firmware: Maximum number of times exceeded."));
        QCOMPARE(request_names(board->requests()).count("E1"), 2);
        QCOMPARE(booting, 2);
        QVERIFY(!comm->is_link_established());
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(probe->messages.size(), 3);
    }

    void an_answer_while_a_job_runs_is_acted_on_after_it_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("accepted") << int(QV_MESSAGE_ACCEPTED);
        QTest::newRow("declined") << int(QV_MESSAGE_DECLINED);
    }

    void an_answer_while_a_job_runs_is_acted_on_after_it()
    {
        QFETCH(int, value);
        const QString path = write_firmware("fw20.bin", firmware_file(image_of(40)));
        make_comm(table_of({{"QV32F1 V2.0", path, ""}}));
        comm->device_on_changed(true);
        message(0);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        board->set_identity(k_prefix, k_new_identity);
        probe->clear();

        // A job that waits half a second before its one step.
        auto *job = new SQvCommQueueParam;
        job->run_without_link = true;
        job->run_without_chip = true;
        SQvCommStep step;
        step.kind = QV_STEP_CONTROL_GLOBAL;
        step.global_param.module = 1;
        step.global_param.event = 1;
        step.delay = 500;
        job->steps << step;
        QVERIFY(QMetaObject::invokeMethod(comm, "start_comm", Qt::QueuedConnection, Q_ARG(SQvCommQueueParam *, job),
                                          Q_ARG(bool, true)));
        QTRY_VERIFY_WITH_TIMEOUT(!comm->is_idle(), k_wait_ms);
        SQvCommRxParam answer = question_answers.last();
        comm->message_on_changed(EQvMessageValue(value), &answer);
        if (value == QV_MESSAGE_ACCEPTED) {
            QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
            QVERIFY(qv_drain_comm(comm, k_wait_ms));
            QCOMPARE(request_names(board->requests()),
                     (QStringList{"01/20", "01/01", "30/01", "E1", "E2", "E2", "E4", "E5", "01/20"}));
            QCOMPARE(booting, 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(probe->events().contains("status 0 Firmware not match"), k_wait_ms);
            QVERIFY(qv_drain_comm(comm, k_wait_ms));
            QCOMPARE(request_names(board->requests()), (QStringList{"01/20", "01/01"}));
            QVERIFY(!comm->is_link_established());
        }
        // Once.
        QCOMPARE(probe->events().count("status 0 Firmware not match"), value == QV_MESSAGE_ACCEPTED ? 0 : 1);
    }

    // The engineer swaps the board while the question about it is open: the
    // late answer does nothing, and the board plugged now gets its own
    // question (or link).
    void a_board_swapped_while_the_question_is_open_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("second");  // its identity; null: none plugged
        QTest::newRow("yes, mismatching board") << int(QV_MESSAGE_ACCEPTED) << k_other_identity;
        QTest::newRow("no, mismatching board") << int(QV_MESSAGE_DECLINED) << k_other_identity;
        QTest::newRow("yes, matching board") << int(QV_MESSAGE_ACCEPTED) << k_new_identity;
        QTest::newRow("no, matching board") << int(QV_MESSAGE_DECLINED) << k_new_identity;
        QTest::newRow("yes, board gone") << int(QV_MESSAGE_ACCEPTED) << QByteArray();
    }

    void a_board_swapped_while_the_question_is_open()
    {
        QFETCH(int, value);
        QFETCH(QByteArray, second);
        const QString path = write_firmware("fw20.bin", firmware_file(image_of(40)));
        make_comm(table_of({{"QV32F1 V2.0", path, ""}}));
        comm->device_on_changed(true);
        QCOMPARE(message(0).text, upgrade_question("QV32F1 V2.0"));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        SQvCommRxParam first = question_answers.last();

        board->unplug();
        const bool mismatching = second == k_other_identity;
        if (second.isNull()) {
            QTRY_COMPARE_WITH_TIMEOUT(probe->devices, (QList<QPair<bool, ushort>>{{false, 0}}), k_wait_ms);
        } else {
            board->set_identity(k_prefix, second);
            board->plug();
            if (mismatching) {
                QCOMPARE(message(1).text, upgrade_question("QV32F1 V2.0"));
                QCOMPARE(message(1).type, QV_MESSAGE_QUESTION);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
            }
        }
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        board->clear_history();
        probe->clear();

        comm->message_on_changed(EQvMessageValue(value), &first);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(request_names(board->requests()), QStringList());
        QCOMPARE(probe->events(), QStringList());
        QCOMPARE(booting, 0);
        QCOMPARE(comm->is_link_established(), !second.isNull() && !mismatching);
        QVERIFY(!comm->is_firmware_updating());
        if (!mismatching)
            return;

        // The second board's own question still counts.
        board->set_identity(k_prefix, k_new_identity);
        answer_last_question(EQvMessageValue(value));
        if (value == QV_MESSAGE_ACCEPTED) {
            QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
            QCOMPARE(request_names(board->requests()),
                     (QStringList{"30/01", "E1", "E2", "E2", "E4", "E5", "01/20"}));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(probe->events().contains("status 0 Firmware not match"), k_wait_ms);
        }
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
    }

    // A download fails and the question that follows is declined or left
    // open; then another board comes. The first upgrade's acceptance and
    // count are not carried over to it.
    void a_new_board_after_a_failed_upgrade_data()
    {
        QTest::addColumn<bool>("declined");     // else left open
        QTest::addColumn<bool>("boot_loader");  // the new board runs its boot loader, else a mismatching application
        QTest::newRow("declined, boot loader") << true << true;
        QTest::newRow("declined, application") << true << false;
        QTest::newRow("left open, boot loader") << false << true;
        QTest::newRow("left open, application") << false << false;
    }

    void a_new_board_after_a_failed_upgrade()
    {
        QFETCH(bool, declined);
        QFETCH(bool, boot_loader);
        const QString path = write_firmware("fw20.bin", firmware_file(image_of(50)));
        board->set_boot_text("QV32F1 BOOT");
        make_comm(table_of({{"QV32F1 V2.0", path, ""}}));
        // What the launcher would read when it hears of a removal.
        QList<bool> updating_at_removal;
        QObject listener;
        QObject::connect(
            comm, &CQvCommOperate::m_dev_changed, &listener,
            [target = comm, &updating_at_removal](bool linked, ushort) {
                if (!linked)
                    updating_at_removal << target->is_firmware_updating();
            },
            Qt::QueuedConnection);
        comm->device_on_changed(true);
        message(0);
        board->set_boot_failure(true);
        answer_last_question(QV_MESSAGE_ACCEPTED);
        QCOMPARE(message(1).text, QString("Upgrade firmware failed, do you want to upgrade again?"));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        if (declined) {
            answer_last_question(QV_MESSAGE_DECLINED);
            QTRY_VERIFY_WITH_TIMEOUT(probe->events().contains("status 0 Firmware not match"), k_wait_ms);
            QVERIFY(qv_drain_comm(comm, k_wait_ms));
            QVERIFY(!comm->is_firmware_updating());
        }

        board->set_boot_failure(false);
        board->unplug();
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        if (!boot_loader)
            board->start_application();
        board->clear_history();
        probe->clear();
        board->plug();
        // Asked as the first time, with nothing flashed.
        QCOMPARE(message(0).text, upgrade_question("QV32F1 V2.0"));
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(request_names(board->requests()),
                 boot_loader ? (QStringList{"E0", "E4", "E4", "E4", "E4"}) : QStringList{"01/20"});
        QCOMPARE(booting, 1);
        QVERIFY(!comm->is_firmware_updating());
        if (boot_loader)
            return;

        // Its removal is heard of as that of a board without an upgrade.
        updating_at_removal.clear();
        board->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!updating_at_removal.isEmpty(), k_wait_ms);
        QCOMPARE(updating_at_removal, QList<bool>{false});
    }

    void a_failed_download_asks_again_and_restarts_in_the_boot_loader()
    {
        const QByteArray image = image_of(50);
        const QString path = write_firmware("fw20.bin", firmware_file(image));
        make_comm(table_of({{"QV32F1 V2.0", path, ""}}));
        comm->device_on_changed(true);
        message(0);
        board->set_boot_failure(true);
        answer_last_question(QV_MESSAGE_ACCEPTED);
        // The erase fails four times; the download is counted and asked again.
        QCOMPARE(message(1).text, QString("Upgrade firmware failed, do you want to upgrade again?"));
        QCOMPARE(request_names(board->requests()), (QStringList{"01/20", "30/01", "E1", "E1", "E1", "E1"}));
        QVERIFY(log->records().contains("2|1|Communication failed: Boot erase error."));
        // The bridge is still in its boot loader: accepting downloads at once.
        QCOMPARE(question_answers.last().state, quint16(1));
        board->clear_history();
        board->set_boot_failure(false);
        board->set_identity(k_prefix, k_new_identity);
        answer_last_question(QV_MESSAGE_ACCEPTED);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QCOMPARE(request_names(board->requests()), (QStringList{"E1", "E2", "E2", "E4", "E5", "01/20"}));
        QCOMPARE(board->flash().left(50), image);
        QCOMPARE(booting, 2);
    }

    // The board is pulled out while its download runs and plugged back in
    // its boot loader, half written: it is never started before a whole
    // image was written and checked. The question asked when the download
    // was cut stands for the board that comes back (before, after or while
    // it is out), and its Yes writes the whole image.
    void a_download_cut_by_an_unplug_is_never_started_data()
    {
        QTest::addColumn<int>("commands");    // boot commands sent before the unplug (E1, E2, ...)
        QTest::addColumn<QString>("answer");  // "after": once back, "while out": before the plug, "no"
        QTest::newRow("first chunk, yes when back") << 2 << "after";
        QTest::newRow("erase, yes when back") << 1 << "after";
        QTest::newRow("third chunk, yes when back") << 4 << "after";
        QTest::newRow("first chunk, yes while out") << 2 << "while out";
        QTest::newRow("first chunk, no, replugged") << 2 << "no";
    }

    void a_download_cut_by_an_unplug_is_never_started()
    {
        QFETCH(int, commands);
        QFETCH(QString, answer);
        const QByteArray image = image_of(100);
        const QString path = write_firmware("fw20.bin", firmware_file(image));
        // The boot loader's text names no entry of the table: nothing tells
        // which image it should hold.
        make_comm(table_of({{"QV32F1 V2.0", path, ""}}));
        comm->device_on_changed(true);
        QCOMPARE(message(0).text, upgrade_question("QV32F1 V2.0"));
        // The enter-boot frame, then the boot commands, one report each.
        board->unplug_after_reports(1 + commands);
        answer_last_question(QV_MESSAGE_ACCEPTED);
        QTRY_VERIFY_WITH_TIMEOUT(!board->is_plugged(), k_wait_ms);
        QCOMPARE(message(1).text, QString("Upgrade firmware failed, do you want to upgrade again?"));
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QVERIFY(board->in_boot_loader());
        QVERIFY(board->flash().left(100) != image);
        board->set_identity(k_prefix, k_new_identity);

        if (answer == "while out")
            answer_last_question(QV_MESSAGE_ACCEPTED);
        if (answer == "no") {
            answer_last_question(QV_MESSAGE_DECLINED);
            QTRY_VERIFY_WITH_TIMEOUT(probe->events().contains("status 0 Firmware not match"), k_wait_ms);
        }
        board->clear_history();
        board->plug();
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        if (answer == "after") {
            // Nothing is sent while the question is open.
            QCOMPARE(request_names(board->requests()), QStringList());
            answer_last_question(QV_MESSAGE_ACCEPTED);
        }
        if (answer == "no") {
            // Declined: the half image is checked, never started, and the
            // engineer asked again.
            QTRY_COMPARE_WITH_TIMEOUT(probe->messages.size(), 3, k_wait_ms);
            QVERIFY(qv_drain_comm(comm, k_wait_ms));
            QVERIFY(!request_names(board->requests()).contains("E5"));
            QVERIFY(board->in_boot_loader());
            QVERIFY(!comm->is_link_established());
            QCOMPARE(probe->messages.at(2).type, QV_MESSAGE_QUESTION);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(request_names(board->requests()), (QStringList{"E1", "E2", "E2", "E2", "E2", "E4", "E5", "01/20"}));
        QCOMPARE(board->flash().left(100), image);
        QCOMPARE(probe->messages.size(), 2);
        QCOMPARE(probe->firmware.last(), QString("QV32F1 V2.0"));
    }

    void a_boot_loader_without_a_request_is_started_data()
    {
        QTest::addColumn<QByteArray>("boot_text");
        QTest::addColumn<bool>("with_file");
        QTest::newRow("no entry for it") << QByteArray("QV48 BOOT") << true;
        QTest::newRow("its entry names no file") << QByteArray("QV32F1 BOOT") << false;
    }

    void a_boot_loader_without_a_request_is_started()
    {
        QFETCH(QByteArray, boot_text);
        QFETCH(bool, with_file);
        const QString path = with_file ? write_firmware("fw20.bin", firmware_file(image_of(64))) : QString();
        board->set_boot_text(boot_text);
        board->set_identity(k_prefix, k_new_identity);
        board->enter_boot_loader();
        board->clear_history();
        make_comm(table_of({{"QV32F1 V2.0", path, ""}}));
        comm->device_on_changed(true);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QCOMPARE(request_names(board->requests()), (QStringList{"E0", "E5", "01/20"}));
        QTRY_COMPARE_WITH_TIMEOUT(probe->devices, (QList<QPair<bool, ushort>>{{true, 3}}), k_wait_ms);
        QVERIFY(probe->messages.isEmpty());
    }

    void a_boot_loader_image_is_verified_before_it_starts()
    {
        const QByteArray image = image_of(64);
        const QString path = write_firmware("fw20.bin", firmware_file(image));
        board->set_boot_text("QV32F1 BOOT");
        board->set_identity(k_prefix, k_new_identity);
        board->enter_boot_loader();
        board->clear_history();
        // A pair without images never matches the boot text; the next one
        // offers one image, which is verified.
        QvFirmwareTable table = table_of({}, "QV32F1");
        table << table_of({{"QV32F1 V2.0", path, ""}}).first();
        make_comm(table);
        comm->device_on_changed(true);

        // The flash does not hold the image: the user is asked.
        QCOMPARE(message(0).text, upgrade_question("QV32F1 V2.0"));
        QCOMPARE(request_names(board->requests()), (QStringList{"E0", "E4", "E4", "E4", "E4"}));
        QVERIFY(log->records().contains("2|1|Communication failed: Boot check app invalid."));
        QCOMPARE(booting, 0);
        board->clear_history();
        answer_last_question(QV_MESSAGE_ACCEPTED);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QCOMPARE(request_names(board->requests()), (QStringList{"E1", "E2", "E2", "E4", "E5", "01/20"}));

        // Back in the boot loader with the image in the flash: verified and
        // started without a question.
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        board->clear_history();
        board->enter_boot_loader();
        QTRY_VERIFY_WITH_TIMEOUT(request_names(board->requests()).contains("01/20"), k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QCOMPARE(request_names(board->requests()), (QStringList{"E0", "E4", "E5", "01/20"}));
        QCOMPARE(probe->messages.size(), 1);
    }

    // A boot loader whose every answer comes after the boot commands'
    // time-out: the step and its resends fail, none passes on another one's
    // late answer, and the user is asked as after any failed boot job.
    void a_boot_loader_answering_too_late_starts_nothing()
    {
        const QString path = write_firmware("fw20.bin", firmware_file(image_of(64)));
        board->set_boot_text("QV32F1 BOOT");
        board->enter_boot_loader();
        board->clear_history();
        board->set_latency(3400);
        make_comm(table_of({{"QV32F1 V2.0", path, ""}}));
        comm->device_on_changed(true);
        // Four sendings of three seconds and more each.
        QTRY_VERIFY_WITH_TIMEOUT(!probe->messages.isEmpty(), 4 * k_wait_ms);
        // The failed boot job counts as an attempt.
        QCOMPARE(probe->messages.first().text, QString("Upgrade firmware failed, do you want to upgrade again?"));
        QCOMPARE(request_names(board->requests()), (QStringList{"E0", "E0", "E0", "E0"}));
        QVERIFY(log->records().contains("2|1|Communication failed: Usb receiving timeout."));
        QVERIFY(board->in_boot_loader());
        QVERIFY(!comm->is_link_established());
        QCOMPARE(booting, 0);
    }

    void up_to_three_plain_starts_before_the_image_is_verified()
    {
        const QString path = write_firmware("fw20.bin", firmware_file(image_of(64)));
        board->set_boot_text("QV32F1 BOOT");
        board->enter_boot_loader();
        board->clear_history();
        make_comm(table_of({{"QV32F1 V2.0", path, ""}, {"QV32F1 V2.1", "", ""}}), false);
        // The board's application never comes up: each time it is found in
        // its boot loader again.
        comm->device_on_changed(true);
        for (int start = 1; start <= 3; ++start) {
            QTRY_COMPARE_WITH_TIMEOUT(request_names(board->requests()).count("E5"), start, k_wait_ms);
            QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
            replug_boot_loader();
        }
        QTRY_COMPARE_WITH_TIMEOUT(request_names(board->requests()).count("E4"), 4, k_wait_ms);
        QCOMPARE(request_names(board->requests()),
                 (QStringList{"E0", "E5", "E0", "E5", "E0", "E5", "E0", "E4", "E4", "E4", "E4"}));
        QCOMPARE(message(0).text, upgrade_question("QV32F1 V2.0"));
        QVERIFY(!comm->is_link_established());
    }

    void downloads_whose_application_never_starts_give_up()
    {
        const QString path = write_firmware("fw20.bin", firmware_file(image_of(20)));
        make_comm(table_of({{"QV32F1 V2.0", path, ""}}), false);
        comm->device_on_changed(true);
        message(0);
        answer_last_question(QV_MESSAGE_ACCEPTED);
        QTRY_VERIFY_WITH_TIMEOUT(board->in_boot_loader(), k_wait_ms);
        // After every download the board is found in its boot loader again.
        for (int download = 1; download <= 3; ++download) {
            QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
            replug_boot_loader();
            QTRY_COMPARE_WITH_TIMEOUT(request_names(board->requests()).count("E5"), download, k_wait_ms);
        }
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        probe->clear();
        replug_boot_loader();
        const SQvMessageParam box = message(0);
        QCOMPARE(box.type, QV_MESSAGE_ERROR);
        QCOMPARE(box.text, QString("Failed to upgrade firmware.\nPlease contact a professional for help."));
        QVERIFY(log->records().contains("2|1|Failed to upgrade firmware: Maximum number of times exceeded."));
        QTRY_COMPARE_WITH_TIMEOUT(probe->devices, (QList<QPair<bool, ushort>>{{false, 0}}), k_wait_ms);
        QCOMPARE(booting, 3);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(request_names(board->requests()).count("E1"), 3);
    }

    void a_chosen_firmware_is_downloaded()
    {
        const QByteArray image = image_of(40, 9);
        const QString first = write_firmware("fw20.bin", firmware_file(image_of(30)));
        const QString second = write_firmware("fw21.bin", firmware_file(image));
        QvFirmwareTable table =
            table_of({{"QV32F1 V2.0", first, ""}, {"QV32F1 V2.1", second, md5_of(firmware_file(image))}});
        table << table_of({}, "QV64").first();
        make_comm(table);
        comm->device_on_changed(true);
        message(0);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);

        // The version the check chose already: nothing to do.
        QVERIFY(comm->select_firmware("QV32F1 V2.0"));
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(request_names(board->requests()), QStringList{"01/20"});

        board->set_identity(k_prefix, QByteArray("QV32F1 V2.1\0", 12));
        QVERIFY(comm->select_firmware("QV32F1 V2.1"));
        QTRY_COMPARE_WITH_TIMEOUT(probe->firmware, QStringList{"QV32F1 V2.1"}, k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QCOMPARE(request_names(board->requests()),
                 (QStringList{"01/20", "30/01", "E1", "E2", "E2", "E4", "E5", "01/20"}));
        QCOMPARE(board->flash().left(40), image);
        QCOMPARE(probe->messages.size(), 1);
    }

    void a_chosen_firmware_whose_file_fails_is_refused()
    {
        const QString good = write_firmware("fw20.bin", firmware_file(image_of(30)));
        make_comm(table_of({{"QV32F1 V2.0", good, ""}, {"QV32F1 V2.1", folder->filePath("gone.bin"), ""}}));
        comm->device_on_changed(true);
        message(0);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        probe->clear();
        QVERIFY(!comm->select_firmware("QV32F1 V2.1"));
        QTRY_VERIFY_WITH_TIMEOUT(probe->events().contains("status 0 Firmware not match"), k_wait_ms);
        const QString reason = "The firmware upgrade file is missing in " + folder->filePath("gone.bin") + ".";
        QCOMPARE(probe->events(),
                 (QStringList{"message 1 Error " + reason, "progress 0", "status 0 Firmware not match"}));
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(request_names(board->requests()), QStringList{"01/20"});
    }

    void a_plugged_board_logs_in_through_plug_detection()
    {
        int fds[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0);
        CQvDevicePlugDetect detect(fds[0], nullptr);
        make_comm(QvFirmwareTable(), false);
        QObject::connect(&detect, &CQvDevicePlugDetect::m_device_plug, comm, &CQvCommOperate::device_on_changed,
                         Qt::QueuedConnection);

        QByteArray add("add@/devices/usb1/1-2");
        add.append('\0');
        add += QByteArray("ACTION=add\0SUBSYSTEM=usb\0DEVTYPE=usb_device\0", 44);
        QCOMPARE(::send(fds[1], add.constData(), size_t(add.size()), 0), ssize_t(add.size()));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(probe->firmware, QStringList{"QV32F1 V1.2"}, k_wait_ms);

        board->unplug();
        QByteArray remove = add;
        remove.replace("add", "remove");
        QCOMPARE(::send(fds[1], remove.constData(), size_t(remove.size()), 0), ssize_t(remove.size()));
        QTRY_VERIFY_WITH_TIMEOUT(!comm->is_link_established(), k_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(probe->devices, (QList<QPair<bool, ushort>>{{true, 3}, {false, 0}}), k_wait_ms);
        ::close(fds[1]);
    }

    // The engineer chooses another firmware while the accepted upgrade is
    // on its way, or while the question is open and then accepts it: the
    // choice is taken (true) and not lost, and the board is sent to its boot
    // loader once. Chosen with the question open or with the Yes, before the
    // board is in its boot loader, the download writes it;
    // chosen during the download, it is downloaded once the board is back.
    // No further question; the flash ends with the image chosen last.
    void a_firmware_chosen_during_an_upgrade_is_downloaded_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("downloads");
        QTest::newRow("with the question open") << "question" << 1;
        QTest::newRow("with the Yes") << "yes" << 1;
        QTest::newRow("during the download") << "download" << 2;
    }

    void a_firmware_chosen_during_an_upgrade_is_downloaded()
    {
        QFETCH(QString, when);
        QFETCH(int, downloads);
        const QString first = write_firmware("fw20.bin", firmware_file(image_of(100)));
        const QByteArray image = image_of(90, 5);
        const QString second = write_firmware("fw21.bin", firmware_file(image));
        make_comm(table_of({{"QV32F1 V2.0", first, ""}, {"QV32F1 V2.1", second, ""}}));
        comm->device_on_changed(true);
        QCOMPARE(message(0).text, upgrade_question("QV32F1 V2.0"));
        // Whatever it was given, the board's application reports a version
        // of the table.
        board->set_identity(k_prefix, k_new_identity);
        // Each board answer takes a little while: the download is on its
        // way for some time.
        board->set_latency(20);
        // Chosen before the Yes, the choice sends the board to its boot
        // loader: the Yes adds nothing to it.
        if (when == "question")
            QVERIFY(comm->select_firmware("QV32F1 V2.1"));
        answer_last_question(QV_MESSAGE_ACCEPTED);
        if (when == "download")
            QTRY_VERIFY_WITH_TIMEOUT(request_names(board->requests()).contains("E2"), k_wait_ms);
        if (when != "question")
            QVERIFY(comm->select_firmware("QV32F1 V2.1"));
        QTRY_VERIFY_WITH_TIMEOUT(request_names(board->requests()).count("E1") == downloads && comm->is_idle()
                                     && comm->is_link_established(),
                                 k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(request_names(board->requests()).count("E1"), downloads);
        QCOMPARE(request_names(board->requests()).count("30/01"), downloads);
        QCOMPARE(board->flash().left(90), image);
        QVERIFY(!board->in_boot_loader());
        QVERIFY(comm->is_link_established());
        QCOMPARE(probe->messages.size(), 1);
    }

    // Two choices made one after the other before the communication thread
    // took the first, the second back to the version the board runs: the
    // choice made last stands, and the flash ends with its image.
    void the_firmware_chosen_last_stands()
    {
        const QByteArray running = image_of(100);
        const QString first = write_firmware("fw20.bin", firmware_file(running));
        const QString second = write_firmware("fw21.bin", firmware_file(image_of(90, 5)));
        board->set_identity(k_prefix, k_new_identity);
        make_comm(table_of({{"QV32F1 V2.0", first, ""}, {"QV32F1 V2.1", second, ""}}));
        comm->device_on_changed(true);
        QTRY_COMPARE_WITH_TIMEOUT(probe->firmware, QStringList{"QV32F1 V2.0"}, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));

        // The communication thread is busy while both choices are made.
        CQvThreadHold held(k_wait_ms);
        QVERIFY(held.hold(comm));
        QVERIFY(comm->select_firmware("QV32F1 V2.1"));
        QVERIFY(comm->select_firmware("QV32F1 V2.0"));
        held.release();
        // The board was sent to its boot loader by the first: one download.
        QTRY_VERIFY_WITH_TIMEOUT(request_names(board->requests()).count("E1") == 1 && comm->is_idle()
                                     && comm->is_link_established(),
                                 k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(board->flash().left(100), running);
        QVERIFY(!board->in_boot_loader());
        QCOMPARE(probe->messages.size(), 0);
    }
};

QTEST_MAIN(CQvCommFirmwareTest)
#include "test_comm_firmware.moc"
