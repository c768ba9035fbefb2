// The text terminal over a serial-port link on a pseudo-terminal pair made
// by socat, with a device on the other end that answers every line.
#include "dialog_answers.h"
#include "script_view.h"

#include "comm/uart_comm.h"
#include "scripts/serial.h"
#include "support/comm/log_recorder.h"
#include "support/idle_pipe.h"
#include "support/pty_pair.h"
#include "support/pty_stream.h"
#include "support/wait_until.h"
#include "widgets/text_edit.h"

#include <QFile>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// The device: answers every line that ends in CR LF, from a thread of its
// own, with what the answer function makes of it (by default "re:" and the
// line).
class CQvLineDevice
{
public:
    explicit CQvLineDevice(CQvPtyPair *pair) : m_pair(pair)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~CQvLineDevice()
    {
        m_stop.store(true);
        m_thread.join();
    }
    CQvLineDevice(const CQvLineDevice &) = delete;
    CQvLineDevice &operator=(const CQvLineDevice &) = delete;

    void set_answer(std::function<QByteArray(const QByteArray &)> answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answer = std::move(answer);
    }
    QList<QByteArray> lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    // Forgets the lines after the first count.
    void keep_lines(int count)
    {
        QMutexLocker lock(&m_mutex);
        while (m_lines.size() > count)
            m_lines.removeLast();
    }

private:
    void run()
    {
        QByteArray pending;
        while (!m_stop.load()) {
            pending += m_pair->device_read_until(QByteArrayLiteral("\r\n"), 20);
            int end = 0;
            while ((end = pending.indexOf("\r\n")) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 2);
                QByteArray reply;
                {
                    QMutexLocker lock(&m_mutex);
                    m_lines << line;
                    reply = m_answer ? m_answer(line) : QByteArrayLiteral("re:") + line;
                }
                m_pair->device_write(reply);
            }
        }
    }

    CQvPtyPair *m_pair;
    mutable QMutex m_mutex;
    QList<QByteArray> m_lines;
    std::function<QByteArray(const QByteArray &)> m_answer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

const QColor k_grey(QStringLiteral("Grey"));
const QColor k_black(QStringLiteral("Black"));
const QColor k_red(QStringLiteral("Red"));

}  // namespace

class CQvSerialTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvLogRecorder> log;
    std::unique_ptr<CQvPtyPair> pair;
    std::unique_ptr<CQvUartComm> link;
    std::unique_ptr<CQvLineDevice> device;
    std::unique_ptr<CQvSerial> terminal;

    QStringList shown() const
    {
        const QString text = terminal->output_pane()->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    QList<QColor> colours() const
    {
        QList<QColor> list;
        for (int i = 0; i < terminal->output_pane()->document()->blockCount(); ++i)
            list << script_view_colour(*terminal->output_pane(), i);
        return list;
    }
    // The answers ("re:" and a line) shown in black under a line other than
    // their own.
    QStringList misplaced_answers() const
    {
        const QStringList lines = shown();
        const QList<QColor> painted = colours();
        QString sent;
        QStringList misplaced;
        for (int i = 0; i < lines.size() && i < painted.size(); ++i) {
            if (painted.at(i) == k_grey)
                sent = lines.at(i);
            else if (painted.at(i) == k_black && lines.at(i).startsWith(QStringLiteral("re:"))
                     && lines.at(i) != QStringLiteral("re:") + sent)
                misplaced << sent + QStringLiteral(" shows ") + lines.at(i);
        }
        return misplaced;
    }
    void send(const QString &text)
    {
        terminal->input_pane()->setPlainText(text);
        terminal->send_button()->click();
    }
    int timeouts() const { return log->records().filter(QStringLiteral("Communication receive timeout")).size(); }
    // Sends text whose every line the device answers. The device thread
    // answers at once, but on a busy machine it may not get to run within
    // the longest wait a terminal has (255 ms): when an answer did not come
    // in time, the pane and the device's lines go back to what they were
    // before the press and the text goes again. Whatever else goes wrong is
    // left for the test's checks.
    void send_answered(const QString &text)
    {
        QTextDocument *const document = terminal->output_pane()->document();
        for (int attempt = 1;; ++attempt) {
            const int blocks = document->isEmpty() ? 0 : document->blockCount();
            const int lines = device->lines().size();
            const int before = timeouts();
            send(text);
            if (timeouts() == before || attempt == 5)
                return;
            QTextCursor cursor(document);
            if (blocks == 0) {
                document->clear();
            } else {
                cursor.setPosition(document->findBlockByNumber(blocks - 1).position());
                cursor.movePosition(QTextCursor::EndOfBlock);
                cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            }
            device->keep_lines(lines);
        }
    }

private slots:
    void init()
    {
        log = std::make_unique<CQvLogRecorder>();
        pair = std::make_unique<CQvPtyPair>();
        QVERIFY2(pair->start(), qPrintable(pair->error()));
        link = std::make_unique<CQvUartComm>(nullptr, log->global(), 115200, QSerialPort::Data8, QSerialPort::NoParity,
                                             QSerialPort::OneStop);
        link->set_serial_port(pair->host_path());
        QVERIFY(link->open_comm());
        device = std::make_unique<CQvLineDevice>(pair.get());
        terminal = std::make_unique<CQvSerial>(nullptr, link.get());
        QCOMPARE(terminal->answer_wait(), quint16(50));
        // The device thread may be slow to run on a busy machine.
        terminal->set_answer_wait(250);
    }

    void cleanup()
    {
        terminal.reset();
        device.reset();
        link.reset();
        pair.reset();
        log.reset();
    }

    // Two lines around an empty one: two requests, each line in grey and
    // its answer in black.
    void lines_and_their_answers()
    {
        send_answered(QStringLiteral("a\n\nb"));
        QCOMPARE(device->lines(), (QList<QByteArray>{"a", "b"}));
        QCOMPARE(shown(), (QStringList{QStringLiteral("a"), QStringLiteral("re:a"), QStringLiteral("b"),
                                       QStringLiteral("re:b")}));
        QCOMPARE(colours(), (QList<QColor>{k_grey, k_black, k_grey, k_black}));

        // A final line feed sends nothing more; each press starts from the
        // first line again.
        send_answered(QStringLiteral("c\n"));
        QCOMPARE(device->lines(), (QList<QByteArray>{"a", "b", "c"}));
        QCOMPARE(shown().size(), 6);
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("a zero byte ends it") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
        // Answers are in the system's local 8-bit encoding (set to UTF-8
        // below), not in the GBK of script files.
        QTest::newRow("local 8-bit text")
            << QStringLiteral("\u5B8C\u6210 \u00E9 ok").toUtf8() << QStringLiteral("\u5B8C\u6210 \u00E9 ok");
        QTest::newRow("markup is shown as written")
            << QByteArray("<b>bold</b> &amp;") << QStringLiteral("<b>bold</b> &amp;");
    }

    void answers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QTextCodec *const local = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        const auto restore = qScopeGuard([local] { QTextCodec::setCodecForLocale(local); });
        device->set_answer([answer](const QByteArray &) { return answer; });
        send_answered(QStringLiteral("q"));
        QVERIFY2(shown().size() == 2, qPrintable(log->records().join(QLatin1Char('|')) + QStringLiteral(" dev:")
                                                 + QString::number(device->lines().size())));
        QCOMPARE(shown(), (QStringList{QStringLiteral("q"), text}));
        QCOMPARE(colours().last(), k_black);
    }

    void a_wait_beyond_255_ms_is_not_cut_to_a_shorter_one_data()
    {
        QTest::addColumn<int>("wait");
        QTest::newRow("256 ms") << 256;
        QTest::newRow("300 ms") << 300;
    }

    // The link waits at most 255 ms for an answer to begin: a longer wait
    // set on the terminal is kept as that longest wait (or refused), never
    // taken modulo 256 (256 ms becoming one 10 ms poll). A device that
    // answers 150 ms after the line is heard.
    void a_wait_beyond_255_ms_is_not_cut_to_a_shorter_one()
    {
        QFETCH(int, wait);
        device->set_answer([](const QByteArray &line) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return "re:" + line;
        });
        terminal->set_answer_wait(quint16(wait));
        send(QStringLiteral("a"));
        QCOMPARE(shown(), (QStringList{QStringLiteral("a"), QStringLiteral("re:a")}));
    }

    void line_lengths_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("sent");
        QTest::newRow("1024 bytes") << 1024 << true;
        QTest::newRow("1025 bytes") << 1025 << false;
    }

    // A line longer than one request is not sent, and says so in red.
    void line_lengths()
    {
        QFETCH(int, bytes);
        QFETCH(bool, sent);
        device->set_answer([](const QByteArray &line) { return QByteArray::number(line.size()); });
        const QString line(bytes, QLatin1Char('x'));
        send_answered(line + QStringLiteral("\nz"));
        if (sent) {
            QCOMPARE(device->lines().size(), 2);
            QCOMPARE(device->lines().first(), line.toLatin1());
            QCOMPARE(shown(), (QStringList{line, QStringLiteral("1024"), QStringLiteral("z"), QStringLiteral("1")}));
        } else {
            QCOMPARE(device->lines(), QList<QByteArray>{"z"});
            QCOMPARE(shown(), (QStringList{QStringLiteral("Line not sent: 1025 bytes, at most 1024."),
                                           QStringLiteral("z"), QStringLiteral("1")}));
            QCOMPARE(colours().first(), k_red);
        }
    }

    // A line holding a zero character would end there on the device, without
    // its line end, and run into the next line: it is not sent, and says so
    // in red; the next line goes as typed.
    void a_line_with_a_zero_character_is_not_sent()
    {
        send_answered(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd\nef"));
        QCOMPARE(device->lines(), QList<QByteArray>{"ef"});
        QCOMPARE(shown(), (QStringList{QStringLiteral("Line not sent: it holds a zero character."),
                                       QStringLiteral("ef"), QStringLiteral("re:ef")}));
        QCOMPARE(colours(), (QList<QColor>{k_red, k_grey, k_black}));
    }

    // The device sent more than the port's buffer takes while the page was
    // idle (the rest waits in the system's buffers): none of it is shown as
    // the next line's answer.
    void what_the_device_sent_while_idle_is_not_an_answer()
    {
        send_answered(QStringLiteral("a"));
        QCOMPARE(shown(), (QStringList{QStringLiteral("a"), QStringLiteral("re:a")}));
        // 24 KB without a line end: more than the port's 4 KB, less than the
        // system's buffers hold, so that the device is done before the line.
        std::atomic<bool> written{false};
        std::thread flood([&]() { written = pair->device_write(QByteArray(24 * 1024, 'z')); });
        QVERIFY(qv_wait_until([&] { return written.load(); }, 10000));
        flood.join();
        send_answered(QStringLiteral("after"));
        QCOMPARE(shown(), (QStringList{QStringLiteral("a"), QStringLiteral("re:a"), QStringLiteral("after"),
                                       QStringLiteral("re:after")}));
        QCOMPARE(device->lines(), (QList<QByteArray>{"a", "after"}));
    }

    // A device that never falls quiet gets no line: what it sends would be
    // shown as the answer. The link's reason shows in red.
    void a_device_that_never_falls_quiet_gets_no_line()
    {
        CQvPtyStream stream(pair.get());
        QVERIFY(pair->host_has_input(5000));
        stream.measure();
        send(QStringLiteral("a"));
        stream.stop();
        // A stream held back for 50 ms on a busy machine fell quiet: the line
        // went out then.
        if (stream.longest_pause_ms() >= 30 && shown().value(1) != CQvUartComm::still_sending_text)
            return;
        QCOMPARE(shown(), (QStringList{QStringLiteral("a"), CQvUartComm::still_sending_text}));
        QCOMPARE(colours(), (QList<QColor>{k_grey, k_red}));
        QVERIFY(device->lines().isEmpty());
    }

    // Characters outside Latin-1 go as the Latin-1 conversion makes them.
    void latin1_conversion()
    {
        send_answered(QStringLiteral("\u00E9-\u4E2D"));
        QCOMPARE(device->lines(), QList<QByteArray>{QByteArray("\xE9-?")});
        QCOMPARE(shown().first(), QStringLiteral("\u00E9-?"));
    }

    // The link keeps its last answer when a send fails: none is shown, the
    // link's reason is, in red.
    void closed_port_shows_no_stale_answer()
    {
        send_answered(QStringLiteral("a"));
        QCOMPARE(shown(), (QStringList{QStringLiteral("a"), QStringLiteral("re:a")}));
        QVERIFY(link->close_comm());
        send(QStringLiteral("b"));
        QCOMPARE(shown(), (QStringList{QStringLiteral("a"), QStringLiteral("re:a"), QStringLiteral("b"),
                                       QStringLiteral("Communication port closed")}));
        QCOMPARE(colours().last(), k_red);
        QCOMPARE(device->lines(), QList<QByteArray>{"a"});
        QVERIFY(log->records().join(QLatin1Char('\n')).contains(QStringLiteral("Communication port closed")));
    }

    void silent_device_shows_no_answer()
    {
        send_answered(QStringLiteral("a"));
        device->set_answer([](const QByteArray &) { return QByteArray(); });
        send(QStringLiteral("b"));
        QCOMPARE(shown(), (QStringList{QStringLiteral("a"), QStringLiteral("re:a"), QStringLiteral("b"),
                                       QStringLiteral("Communication receive timeout")}));
        QCOMPARE(colours().last(), k_red);
    }

    void a_lost_answer_is_told_and_left_behind_data()
    {
        QTest::addColumn<bool>("held");  // line a's answer comes with line b's
        QTest::addColumn<QString>("second_answer");
        QTest::newRow("lost") << false << QStringLiteral("re:b");
        QTest::newRow("held back, then sent with the next answer") << true << QStringLiteral("re:a;re:b");
    }

    // The device answers every line at once but line a, whose answer it
    // loses, or sends only with line b's. Line a says it was not answered;
    // b's answer may hold a's and says so first, and is not shown in black
    // as b's own (held back, it is a's); the link then waits for b's own
    // answer as late as a's may have come, and c has its own.
    void a_lost_answer_is_told_and_left_behind()
    {
        QFETCH(bool, held);
        QFETCH(QString, second_answer);
        // A busy machine may hold the device back past a line's wait: one
        // line more timed out, and the press goes again on a new cable.
        for (int attempt = 1;; ++attempt) {
            device->set_answer([held](const QByteArray &line) {
                if (line == "a")
                    return QByteArray();
                return (held && line == "b" ? QByteArray("re:a;") : QByteArray()) + "re:" + line;
            });
            send(QStringLiteral("a\nb\nc"));
            if (timeouts() == 1 || attempt == 5)
                break;
            cleanup();
            init();
        }
        QCOMPARE(device->lines(), (QList<QByteArray>{"a", "b", "c"}));
        QCOMPARE(shown(),
                 (QStringList{QStringLiteral("a"), QStringLiteral("Communication receive timeout"), QStringLiteral("b"),
                              CQvUartComm::unsure_text, second_answer, QStringLiteral("c"), QStringLiteral("re:c")}));
        QCOMPARE(colours(), (QList<QColor>{k_grey, k_red, k_grey, k_red, k_red, k_grey, k_black}));
    }

    // The device does not answer line a in its time; while the link still
    // waits for a late answer it says "ready" unasked, and it sends a's
    // answer with line b's. Line b is not shown with a's answer as its own.
    void an_unasked_line_does_not_stand_for_an_answer_owed()
    {
        device->set_answer([](const QByteArray &line) {
            if (line == "a") {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                return QByteArray("ready\r\n");
            }
            return (line == "b" ? QByteArray("re:a;") : QByteArray()) + "re:" + line;
        });
        send(QStringLiteral("a\nb"));
        QCOMPARE(device->lines(), (QList<QByteArray>{"a", "b"}));
        const QStringList lines = shown();
        const int b = lines.indexOf(QStringLiteral("b"));
        QVERIFY2(b >= 0 && b + 1 < lines.size(), qPrintable(lines.join(" | ")));
        QVERIFY2(lines.at(b + 1) == CQvUartComm::unsure_text, qPrintable(lines.join(" | ")));
    }

    // A console that echoes each line at once and answers it 350 ms later
    // (a command that takes a while), at the terminal's own wait. No answer
    // is shown in black under a line other than its own.
    void an_echoing_console_s_answers_are_shown_under_their_own_lines_data()
    {
        QTest::addColumn<int>("work");  // ms from the echo to the answer
        QTest::newRow("answered 350 ms after the echo") << 350;
    }

    void an_echoing_console_s_answers_are_shown_under_their_own_lines()
    {
        QFETCH(int, work);
        terminal->set_answer_wait(CQvSerial::default_answer_wait_ms);
        device->set_answer([this, work](const QByteArray &line) {
            pair->device_write(line + "\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(work));
            return "re:" + line + "\r\n";
        });
        send(QStringLiteral("a\nb\nc\nd"));
        QVERIFY2(misplaced_answers().isEmpty(), qPrintable(shown().join(QStringLiteral(" | "))));
    }

    void open_file()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("lines.txt"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("AT\n\u6D4B\u8BD5\n<b>")));
        }
        CQvDialogAnswers dialogs;
        terminal->input_pane()->setPlainText(QStringLiteral("old"));

        // Cancelled: nothing changes.
        terminal->open_file_button()->click();
        QCOMPARE(terminal->input_pane()->toPlainText(), QStringLiteral("old"));
        QVERIFY(terminal->file_path()->text().isEmpty());

        dialogs.answers << file;
        terminal->open_file_button()->click();
        QCOMPARE(terminal->input_pane()->toPlainText(), QStringLiteral("AT\n\u6D4B\u8BD5\n<b>"));
        QCOMPARE(terminal->file_path()->text(), file);
        QVERIFY(!terminal->file_path()->isEnabled());
        QCOMPARE(dialogs.asked.at(1).title, QStringLiteral("Load"));
        QCOMPARE(dialogs.asked.at(1).filter, QStringLiteral("Txt file(*.txt)"));

        // A file that cannot be read shows its path and leaves the lines.
        const QString missing = folder.filePath(QStringLiteral("missing.txt"));
        dialogs.answers << missing;
        terminal->open_file_button()->click();
        QCOMPARE(terminal->file_path()->text(), missing);
        QCOMPARE(terminal->input_pane()->toPlainText(), QStringLiteral("AT\n\u6D4B\u8BD5\n<b>"));

        // A pipe that nobody writes is not waited for: the lines stay.
        const QString pipe = folder.filePath(QStringLiteral("pipe.txt"));
        {
            CQvIdlePipe idle(pipe, 10000);
            QVERIFY(idle.made());
            dialogs.answers << pipe;
            terminal->open_file_button()->click();
        }
        QCOMPARE(terminal->file_path()->text(), pipe);
        QCOMPARE(terminal->input_pane()->toPlainText(), QStringLiteral("AT\n\u6D4B\u8BD5\n<b>"));
        // The output says why, in red.
        QCOMPARE(shown().constLast(), QStringLiteral("Open the file %1 error").arg(pipe));
        QCOMPARE(colours().constLast(), QColor(Qt::red));

        // A pair cut at the end of the file shows as a replacement character,
        // not as nothing.
        const QString cut = folder.filePath(QStringLiteral("cut.txt"));
        {
            QFile out(cut);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray("AT\n// caf\xE9"));
        }
        dialogs.answers << cut;
        terminal->open_file_button()->click();
        QCOMPARE(terminal->input_pane()->toPlainText(), QStringLiteral("AT\n// caf\uFFFD"));
    }

    void a_file_is_read_as_its_mark_says_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");  // the input pane
        QTest::addColumn<QList<QByteArray>>("sent");
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF"
                                                           "AT\r\nAT+N=\xC3\xA9")
                                             << QStringLiteral("AT\nAT+N=\u00E9")
                                             << QList<QByteArray>{"AT", "AT+N=\xE9"};
        QTest::newRow("the mark alone") << QByteArray("\xEF\xBB\xBF") << QString() << QList<QByteArray>{};
        QTest::newRow("GBK") << gbk->fromUnicode(QStringLiteral("AT\r\n// \u6D4B"))
                             << QStringLiteral("AT\n// \u6D4B") << QList<QByteArray>{"AT", "// ?"};
        // Without the mark a file is GBK, whatever else it could be.
        QTest::newRow("UTF-8 without a mark") << QByteArray("AT\n\xC3\xA9") << QStringLiteral("AT\n\u8305")
                                              << QList<QByteArray>{"AT", "?"};
    }

    // A file with the UTF-8 byte-order mark is UTF-8; any other is GBK.
    void a_file_is_read_as_its_mark_says()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QList<QByteArray>, sent);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("lines.txt"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(bytes), qint64(bytes.size()));
        }
        CQvDialogAnswers dialogs;
        dialogs.answers << file;
        terminal->open_file_button()->click();
        QCOMPARE(terminal->input_pane()->toPlainText(), text);
        send_answered(text);
        QCOMPARE(device->lines(), sent);
    }

    void a_saved_pane_loads_back_as_its_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("input");  // the input pane, else the output pane
        QTest::newRow("ASCII") << QStringLiteral("AT\nAT+N=1\n") << true;
        QTest::newRow("Chinese") << QStringLiteral("AT\n// \u6D4B\u8BD5") << true;
        QTest::newRow("Latin-1 letters") << QStringLiteral("AT+N=\u00E9\u00FC") << true;
        QTest::newRow("beyond GBK") << QStringLiteral("\u20AC \U0001F600 \u0E01") << true;
        QTest::newRow("output pane") << QStringLiteral("AT\n\u6D4B") << false;
        QTest::newRow("empty") << QString() << true;
    }

    // What a pane of the terminal saves, the terminal loads back as the
    // same text.
    void a_saved_pane_loads_back_as_its_text()
    {
        QFETCH(QString, text);
        QFETCH(bool, input);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("pane.txt"));
        CQvTextEdit *pane = input ? terminal->input_pane() : terminal->output_pane();
        pane->setPlainText(text);
        CQvDialogAnswers dialogs;
        dialogs.answers << file << file;
        pane->on_save();
        QVERIFY(QFile::exists(file));
        terminal->input_pane()->setPlainText(QStringLiteral("other"));
        terminal->open_file_button()->click();
        QCOMPARE(dialogs.boxes(), QStringList());
        QCOMPARE(terminal->input_pane()->toPlainText(), text);
    }

    void without_a_link()
    {
        CQvSerial bare(nullptr, nullptr);
        bare.input_pane()->setPlainText(QStringLiteral("a"));
        QTest::ignoreMessage(QtDebugMsg, "CQvSerial::btn_send_on_clicked failed");
        bare.send_button()->click();
        QVERIFY(bare.output_pane()->toPlainText().isEmpty());
    }
};

QTEST_MAIN(CQvSerialTest)
#include "test_serial.moc"
