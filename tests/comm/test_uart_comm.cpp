// The serial-port link: name rules, opening, sending and collecting over a
// real pseudo-terminal pair (socat), and its poll timing on a scripted port
// whose clock advances only when the link polls.

#include <QtTest>

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <mutex>
#include <random>
#include <thread>
#include <vector>
#include <vector>

#include "comm/qt_serial_port_io.h"
#include "comm/uart_comm.h"
#include "support/comm/log_recorder.h"
#include "support/pty_pair.h"
#include "support/pty_stream.h"
#include "support/wait_until.h"

namespace {

// A serial port on a clock of its own: each poll advances the clock by its
// wait, or up to the next burst of answer bytes when that is due earlier.
// Bursts are timed from the end of the write. Like a real port between
// requests, it notes when each burst comes in while the link does not poll
// (idle()); bytes waiting when it is opened come at a time it does not know.
class CScriptedPort : public CQvSerialPortIo
{
public:
    struct SBurst
    {
        int at_ms;
        QByteArray bytes;
    };

    QList<SBurst> bursts;
    // When set: the bursts of each write in turn, timed from that write and
    // still due after the next write (an answer that comes late); bursts is
    // then not used.
    QList<QList<SBurst>> answers;
    // When set: the bursts that answer each line written (its bytes without
    // the line end), timed from that write; answers and bursts are then not
    // used.
    std::function<QList<SBurst>(const QByteArray &line)> answer_for;
    QByteArray stale;  // in the input buffer when it is opened
    // What the device says unasked, timed on the port's clock (sorted),
    // whatever is written.
    QList<SBurst> unasked;
    // When not 0: while the link does not poll (idle()), the port takes in
    // bursts only until it holds this many bytes; the rest waits, as it does
    // in the system's buffers.
    int buffer_bound = 0;
    bool failing_write = false;
    bool failing_flush = false;  // the bytes are taken, but not seen to leave
    int lost_at_poll = 0;  // the port goes at this poll (0: never)

    QStringList events;  // open, write, flush, clear_input, clear_all, close
    QByteArray written;
    int polls = 0;

    bool open(const QString &location) override
    {
        events << "open " + location;
        m_open = true;
        m_buffer = stale;
        note_taken();
        return true;
    }
    bool apply_settings(qint32, qint32, qint32, qint32) override { return true; }
    bool is_open() const override { return m_open; }
    void close() override
    {
        events << "close";
        m_open = false;
    }
    bool input_beyond_buffer() const override { return buffer_bound != 0 && m_buffer.size() >= buffer_bound; }
    qint64 write(const QByteArray &bytes) override
    {
        events << "write";
        if (failing_write)
            return -1;
        written += bytes;
        if (answer_for) {
            for (SBurst &burst : m_pending)
                burst.at_ms -= int(m_now - m_written_at);
            m_pending += answer_for(bytes.chopped(qMin(2, bytes.size())));
            std::stable_sort(m_pending.begin(), m_pending.end(),
                             [](const SBurst &a, const SBurst &b) { return a.at_ms < b.at_ms; });
        } else if (answers.isEmpty()) {
            m_pending = bursts;
        } else {
            for (SBurst &burst : m_pending)
                burst.at_ms -= int(m_now - m_written_at);
            m_pending += answers.takeFirst();
            std::stable_sort(m_pending.begin(), m_pending.end(),
                             [](const SBurst &a, const SBurst &b) { return a.at_ms < b.at_ms; });
        }
        m_written_at = m_now;
        return bytes.size();
    }
    bool wait_for_bytes_written(int) override
    {
        events << "flush";
        if (failing_flush)
            return false;
        // A device that answers at once does so before the write returns.
        while (!m_pending.isEmpty() && m_pending.first().at_ms <= 0) {
            m_buffer += m_pending.takeFirst().bytes;
            note_arrival(m_now);
        }
        return true;
    }
    bool wait_for_ready_read(int msecs) override
    {
        ++polls;
        if (lost_at_poll != 0 && polls >= lost_at_poll) {
            m_lost = true;
            return false;
        }
        const bool answer_next =
            !m_pending.isEmpty()
            && (unasked.isEmpty() || m_written_at + m_pending.first().at_ms <= unasked.first().at_ms);
        QList<SBurst> &next = answer_next ? m_pending : unasked;
        if (!next.isEmpty()) {
            const qint64 due = (answer_next ? m_written_at : 0) + next.first().at_ms;
            if (due <= m_now + msecs) {
                m_now = qMax(m_now, due);
                m_buffer += next.takeFirst().bytes;
                note_arrival(m_now);
                return true;
            }
        }
        m_now += msecs;
        return false;
    }
    // Time passes while nobody polls: the bursts due meanwhile come in, up
    // to the buffer's bound.
    void idle(int msecs)
    {
        const qint64 until = m_now + msecs;
        // Each burst at its own time, in the order they come.
        for (;;) {
            const bool answer_due = !m_pending.isEmpty() && m_written_at + m_pending.first().at_ms <= until
                                    && (buffer_bound == 0 || m_buffer.size() < buffer_bound);
            const bool unasked_due = !unasked.isEmpty() && unasked.first().at_ms <= until;
            if (!answer_due && !unasked_due)
                break;
            const bool answer_first =
                answer_due && (!unasked_due || m_written_at + m_pending.first().at_ms <= unasked.first().at_ms);
            QList<SBurst> &next = answer_first ? m_pending : unasked;
            const qint64 due = (answer_first ? m_written_at : 0) + next.first().at_ms;
            m_buffer += next.takeFirst().bytes;
            note_arrival(qMax(m_now, due));
        }
        m_now = until;
    }
    qint64 bytes_available() const override { return m_buffer.size(); }
    QByteArray read(qint64 max_bytes) override
    {
        const QByteArray part = m_buffer.left(int(max_bytes));
        m_buffer.remove(0, part.size());
        note_taken();
        return part;
    }
    void clear_input() override
    {
        events << "clear_input";
        m_buffer.clear();
        note_taken();
    }
    void clear_all() override
    {
        events << "clear_all";
        m_buffer.clear();
        note_taken();
    }
    bool resource_lost() const override { return m_lost; }
    qint64 clock_ms() const override { return m_now; }

private:
    bool m_open = false;
    bool m_lost = false;
    qint64 m_now = 0;
    qint64 m_written_at = 0;
    QByteArray m_buffer;
    QList<SBurst> m_pending;
};

std::unique_ptr<SQvUartTxParam> request(const QByteArray &bytes, quint16 timeout)
{
    auto tx = std::make_unique<SQvUartTxParam>();
    tx->timeout = timeout;
    tx->len = quint16(bytes.size());
    std::memcpy(tx->data, bytes.constData(), size_t(bytes.size()));
    return tx;
}

const QList<QByteArray> k_lines{"a", "b", "c", "d", "e", "f"};

QByteArray answer_bytes(const SQvUartRxParam *answer)
{
    return QByteArray(reinterpret_cast<const char *>(answer->data), answer->len);
}

// A device that takes each line in turn (a line that comes while it is busy
// waits) and sends the bursts of its answer (answers, by the line's place in
// k_lines), timed from when it takes the line; it is busy until the last.
void serve_in_turn(CScriptedPort *port, const QList<QList<CScriptedPort::SBurst>> &answers, qint64 *busy_until)
{
    port->answer_for = [port, answers, busy_until](const QByteArray &line) {
        const qint64 taken = qMax<qint64>(*busy_until, port->clock_ms());
        for (const CScriptedPort::SBurst &burst : answers.value(int(k_lines.indexOf(line)))) {
            const CScriptedPort::SBurst at{int(taken + burst.at_ms), burst.bytes};
            *busy_until = qMax<qint64>(*busy_until, at.at_ms);
            port->unasked.insert(std::upper_bound(port->unasked.begin(), port->unasked.end(), at,
                                                  [](const auto &x, const auto &y) { return x.at_ms < y.at_ms; }),
                                 at);
        }
        return QList<CScriptedPort::SBurst>{};
    };
}

QString uart_result_text(qint32 code)
{
    return CQvUartComm::uart_result_map.value(code);
}

// On the device's end of the pair: reads the next line the host sent, its
// CRLF taken off, into line; false once finished was set first.
bool device_next_line(CQvPtyPair &pair, const std::atomic<bool> &finished, QByteArray *line)
{
    QByteArray pending;
    while (!finished) {
        pending += pair.device_read_until("\r\n", 200);
        if (pending.endsWith("\r\n")) {
            *line = pending.chopped(2);
            return true;
        }
    }
    return false;
}

}  // namespace

Q_DECLARE_METATYPE(CScriptedPort::SBurst)
using QvServiceTimes = QMap<QByteArray, int>;
Q_DECLARE_METATYPE(QvServiceTimes)

class CQvUartCommTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvLogRecorder> log;
    // The scripted port the link opened last (owned by the link).
    CScriptedPort *scripted = nullptr;
    // Made ready before the link opens it.
    std::function<void(CScriptedPort *)> prepare;
    QTemporaryFile fake_device;

    std::unique_ptr<CQvUartComm> link()
    {
        return std::make_unique<CQvUartComm>(nullptr, log->global(), 115200, QSerialPort::Data8, QSerialPort::NoParity,
                                             QSerialPort::OneStop);
    }

    // A link on a scripted port, opened.
    std::unique_ptr<CQvUartComm> scripted_link()
    {
        CQvSerialPortIo::install([this]() {
            auto port = std::make_unique<CScriptedPort>();
            scripted = port.get();
            if (prepare)
                prepare(port.get());
            return port;
        });
        auto uart = link();
        uart->set_serial_port(fake_device.fileName());
        if (!uart->open_comm())
            return nullptr;
        take_log();
        return uart;
    }

    QStringList take_log() { return log->take(); }

    // A link opened on the host end of a started pair; null when either
    // fails.
    std::unique_ptr<CQvUartComm> pty_link(CQvPtyPair &pair)
    {
        if (!pair.start())
            return nullptr;
        auto uart = link();
        uart->set_serial_port(pair.host_path());
        if (!uart->open_comm())
            return nullptr;
        return uart;
    }

    // Sends lines a to f on the link, one after the other, each with the
    // wait given; seen gets what each line got (with when it went out).
    // Returns the lines shown ok with bytes other than (the start of)
    // own(line).
    QStringList send_lines(CQvUartComm *uart, int timeout, const std::function<QByteArray(const QByteArray &)> &own,
                           QStringList *seen)
    {
        QStringList taken_wrongly;
        for (const QByteArray &name : k_lines) {
            const qint64 start = scripted->clock_ms();
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, quint16(timeout)).get());
            const QByteArray got = answer_bytes(rx);
            *seen << QString::fromLatin1(name) + QStringLiteral(" at %1 ms: ").arg(start)
                         + (rx->ok ? "ok " + QString::fromLatin1(got.simplified())
                                   : rx->unsure ? "unsure " + QString::fromLatin1(got.simplified()) : rx->message);
            if (rx->ok && (got.isEmpty() || !own(name).startsWith(got)))
                taken_wrongly << seen->last();
        }
        return taken_wrongly;
    }

private slots:
    void initTestCase() { QVERIFY(fake_device.open()); }

    void init()
    {
        log = std::make_unique<CQvLogRecorder>();
        scripted = nullptr;
        prepare = nullptr;
    }

    void cleanup()
    {
        CQvSerialPortIo::install(nullptr);
        log.reset();
    }

    // ------------------------------------------------------------ names

    void port_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("result");
        QTest::newRow("lower-case COM") << "com3"
                                        << "COM3" << 1;
        QTest::newRow("COM") << "COM12"
                             << "COM12" << 1;
        QTest::newRow("USB serial, any case") << "TTYusb0"
                                              << "ttyUSB0" << 1;
        QTest::newRow("ACM") << "ttyacm2"
                             << "ttyACM2" << 1;
        QTest::newRow("on-board") << "ttyS1"
                                  << "ttyS1" << 1;
        QTest::newRow("device path kept as written") << "/dev/serial/by-id/usb-Ab_C-if00"
                                                     << "/dev/serial/by-id/usb-Ab_C-if00" << 1;
        QTest::newRow("empty") << ""
                               << "" << 2;
        QTest::newRow("COM without number") << "COMx"
                                            << "" << 2;
        QTest::newRow("COM with blank") << "COM 3"
                                        << "" << 2;
        QTest::newRow("other tty") << "tty0"
                                   << "" << 2;
        QTest::newRow("relative path") << "dev/ttyS0"
                                       << "" << 2;
    }

    void port_names()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(int, result);
        auto uart = link();
        uart->set_serial_port(name);
        QCOMPARE(uart->port_name(), stored);
        QCOMPARE(uart->result(), result);
    }

    void a_later_bad_name_keeps_the_port()
    {
        auto uart = link();
        uart->set_serial_port("com4");
        uart->set_serial_port("printer");
        QCOMPARE(uart->port_name(), QString("COM4"));
    }

    void a_new_answer_record_says_closed()
    {
        auto uart = link();
        QCOMPARE(uart->result(), 2);
        SQvUartRxParam *answer = uart->send_data_with_return(request("x", 50).get());
        QCOMPARE(answer->ok, false);
        QCOMPARE(answer->message, QString("Communication port closed"));
        QCOMPARE(CQvUartComm::uart_result_map.size(), 8);
    }

    // ------------------------------------------------------------ opening

    void a_missing_device_path_does_not_open()
    {
        QTemporaryDir folder;
        auto uart = link();
        uart->set_serial_port(folder.filePath("nothing-here"));
        QVERIFY(!uart->open_comm());
        QVERIFY(!uart->is_open());
        QCOMPARE(uart->result(), 1);
        QCOMPARE(take_log(), QStringList());
    }

    void a_name_the_system_does_not_list_does_not_open()
    {
        auto uart = link();
        uart->set_serial_port("COM250");
        QVERIFY(!uart->open_comm());
        QCOMPARE(take_log(), QStringList());
    }

    void a_device_path_that_is_no_port_fails_to_open()
    {
        // A plain file is there but is no terminal.
        auto uart = link();
        uart->set_serial_port(fake_device.fileName());
        QVERIFY(!uart->open_comm());
        QCOMPARE(uart->result(), 3);
        QCOMPARE(take_log(), QStringList{"0|1|port " + fake_device.fileName() + " open failed"});
    }

    void without_global_services_nothing_opens()
    {
        CQvUartComm uart(nullptr, nullptr, 115200, 8, 0, 1);
        uart.set_serial_port("/dev/null");
        QVERIFY(!uart.open_comm());
        QVERIFY(!uart.close_comm());
    }

    // ------------------------------------------------------------ over a pseudo-terminal pair

    void a_line_and_its_answer()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        QCOMPARE(uart->result(), 0);
        QCOMPARE(take_log(), QStringList{"0|1|port " + pair.host_path() + " is opened"});

        QByteArray arrived;
        std::thread device([&]() {
            arrived = pair.device_read_until("\r\n", 3000);
            pair.device_write("VER 1.2\r\n");
        });
        SQvUartRxParam *answer = uart->send_data_with_return(request("ver?", 255).get());
        device.join();
        QCOMPARE(arrived, QByteArray("ver?\r\n"));
        QVERIFY(answer->ok);
        QCOMPARE(answer_bytes(answer), QByteArray("VER 1.2\r\n"));
        QCOMPARE(answer->message, QString("Uart Communication OK"));
        QCOMPARE(uart->result(), 6);
        QCOMPARE(take_log(), QStringList{"0|1|Uart Communication OK"});

        QVERIFY(uart->close_comm());
        QCOMPARE(uart->result(), 1);
        QCOMPARE(take_log(), QStringList{"0|1|port " + pair.host_path() + " is closed"});
        answer = uart->send_data_with_return(request("ver?", 50).get());
        QVERIFY(!answer->ok);
        QCOMPARE(answer->message, QString("Communication port closed"));
        QCOMPARE(take_log(), QStringList{"2|1|Communication port closed"});
    }

    // A device that keeps sending (a byte every 5 ms, for up to 8 s) holds
    // a request with a 200 ms time-out no longer than an answer that
    // begins at its end could take: 250 ms.
    void a_device_that_keeps_sending_holds_no_request_past_its_time()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        take_log();
        std::atomic<bool> stop{false};
        std::thread device([&]() {
            pair.device_read_until("\r\n", 3000);
            for (int i = 0; i < 1600 && !stop.load(); ++i) {
                pair.device_write("x");
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        QElapsedTimer clock;
        clock.start();
        SQvUartRxParam *answer = uart->send_data_with_return(request("log?", 200).get());
        const qint64 elapsed = clock.elapsed();
        stop = true;
        device.join();
        QVERIFY(answer->ok);
        QVERIFY(answer->len > 0);
        QCOMPARE(answer_bytes(answer), QByteArray(answer->len, 'x'));
        // Far below the 8 s the device talks, with room for a loaded machine.
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
        const QStringList cut{"1|1|The answer did not end within the request's time; only what came until then is "
                              "kept.",
                              "0|1|Uart Communication OK"};
        const QStringList records = take_log();
        // A device that a busy machine held back for 50 ms fell quiet: its
        // answer ended there, within the time. The bytes may be held back in
        // the device's thread or in the cable's relay, where the device does
        // not see it; the link saw 5 quiet polls either way. The cut itself
        // is checked on the scripted clock below.
        if (records == QStringList{cut.last()})
            return;
        QCOMPARE(records, cut);
    }

    // A device that keeps sending after a request it answered too long: the
    // next request is not sent, and says why.
    void a_device_that_never_falls_quiet_gets_no_second_request()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        CQvPtyStream stream(&pair, "\r\n");
        // Cut at its time, or (the stream starting late on a busy machine)
        // timed out: the answer is owed either way.
        SQvUartRxParam *answer = uart->send_data_with_return(request("log?", 255).get());
        QVERIFY(pair.host_has_input(5000));
        QCOMPARE(stream.line(), QByteArray("log?\r\n"));
        take_log();
        stream.measure();
        QElapsedTimer clock;
        clock.start();
        answer = uart->send_data_with_return(request("next", 50).get());
        const qint64 elapsed = clock.elapsed();
        stream.stop();
        // A stream held back for 50 ms on a busy machine fell quiet: the
        // request went out then, and was answered or (held back as long
        // again) timed out. The refusal itself is checked on the scripted
        // clock below.
        if (stream.longest_pause_ms() >= 30 && answer->message != CQvUartComm::still_sending_text)
            return;
        QVERIFY(!answer->ok);
        QCOMPARE(answer->message, CQvUartComm::still_sending_text);
        QVERIFY2(elapsed >= 250 && elapsed < 2000, qPrintable(QString::number(elapsed)));
        QCOMPARE(take_log(), QStringList{"2|1|" + CQvUartComm::still_sending_text});
    }

    // The same on the link's own clock: the answer is cut at 250 ms, with
    // the bytes that came until then.
    void a_device_that_keeps_sending_is_cut_at_the_requests_time()
    {
        QList<CScriptedPort::SBurst> bursts;
        for (int at = 5; at < 8000; at += 5)
            bursts.append({at, "x"});
        prepare = [&](CScriptedPort *port) { port->bursts = bursts; };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("log?", 200).get());
        QVERIFY(rx->ok);
        QCOMPARE(answer_bytes(rx), QByteArray(50, 'x'));
        QCOMPARE(scripted->clock_ms(), qint64(250));
        QCOMPARE(take_log(), (QStringList{"1|1|The answer did not end within the request's time; only what came "
                                          "until then is kept.",
                                          "0|1|Uart Communication OK"}));
    }

    // A device that talks while nobody waits for an answer: the port holds
    // no more of it than its bounded read buffer, however much comes.
    void a_chatty_device_fills_only_the_read_buffer()
    {
        CQvPtyPair pair;
        QVERIFY2(pair.start(), qPrintable(pair.error()));
        std::unique_ptr<CQvSerialPortIo> port = CQvSerialPortIo::create();
        QVERIFY(port->open(pair.host_path()));
        const qint64 bound = CQvQtSerialPortIo::read_buffer_bytes;
        std::atomic<bool> written{false};
        std::thread device([&]() {
            // Some of it stays in the system's buffers while the port is full.
            pair.device_write(QByteArray(int(16 * bound), 'x'));
            written = true;
        });
        // The event loop reads the port as the terminal's would, until the
        // port has taken more than it may, or the device is done and the
        // port full.
        qint64 most = 0;
        const bool settled = qv_wait_until(
            [&] {
                most = qMax(most, port->bytes_available());
                return most > bound || (written.load() && most == bound);
            },
            15000);
        device.join();
        QVERIFY(settled);
        QCOMPARE(most, bound);
        QCoreApplication::processEvents();
        QCOMPARE(port->bytes_available(), bound);
        // What the port holds is read, and the device's next bytes come.
        QCOMPARE(port->read(bound).size(), int(bound));
        QVERIFY(qv_wait_until([&] { return port->bytes_available() > 0; }, 10000));
        QVERIFY(port->bytes_available() <= bound);
        port->close();
    }

    void a_zero_byte_ends_what_is_sent()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));

        QByteArray arrived;
        std::thread device([&]() {
            arrived = pair.device_read_until("B", 3000);
            pair.device_write("?");
        });
        SQvUartRxParam *answer = uart->send_data_with_return(request(QByteArray("AB\0CD", 5), 255).get());
        device.join();
        QVERIFY(answer->ok);
        QCOMPARE(answer_bytes(answer), QByteArray("?"));
        // Nothing followed the two bytes: no line end either.
        QCOMPARE(arrived + pair.device_read(100), QByteArray("AB"));
    }

    void two_sends_each_get_their_own_answer()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));

        QList<QByteArray> arrived;
        std::thread device([&]() {
            arrived << pair.device_read_until("\r\n", 3000);
            pair.device_write("one\r\n");
            arrived << pair.device_read_until("\r\n", 3000);
            pair.device_write("two\r\n");
        });
        SQvUartRxParam *first = uart->send_data_with_return(request("a", 255).get());
        const QByteArray first_bytes = answer_bytes(first);
        SQvUartRxParam *second = uart->send_data_with_return(request("b", 255).get());
        device.join();
        QCOMPARE(first, second);  // the link's one record
        QCOMPARE(first_bytes, QByteArray("one\r\n"));
        QCOMPARE(answer_bytes(second), QByteArray("two\r\n"));
        QCOMPARE(arrived, (QList<QByteArray>{"a\r\n", "b\r\n"}));
    }

    void bytes_waiting_before_a_send_are_not_its_answer()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        QVERIFY(pair.device_write("late answer of nothing\r\n"));
        QVERIFY(pair.host_has_input(5000));

        std::thread device([&]() {
            pair.device_read_until("\r\n", 3000);
            pair.device_write("fresh\r\n");
        });
        SQvUartRxParam *answer = uart->send_data_with_return(request("x", 255).get());
        device.join();
        QCOMPARE(answer_bytes(answer), QByteArray("fresh\r\n"));
    }

    void a_device_that_stays_silent_times_out()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        take_log();
        QElapsedTimer clock;
        clock.start();
        SQvUartRxParam *answer = uart->send_data_with_return(request("x", 50).get());
        QVERIFY(!answer->ok);
        QCOMPARE(answer->message, QString("Communication receive timeout"));
        QVERIFY(clock.elapsed() >= 45);
        QCOMPARE(take_log(), QStringList{"2|1|Communication receive timeout"});
    }

    // The device takes a request and says nothing for longer than its
    // time-out and the link's wait before the next request; it answers the
    // first request only once the second has gone out, and never the
    // second. That answer is not the second request's: it comes unsure,
    // with the bytes the device sent. The second's own answer is then owed
    // as late as the first's came; the device stays quiet all that time, and
    // the third answer is its own, as is the fourth after the port is
    // opened again.
    void an_answer_owed_past_any_wait_is_not_the_next_requests()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        QList<QByteArray> arrived;
        std::thread device([&]() {
            arrived << pair.device_read_until("\r\n", 5000);
            arrived << pair.device_read_until("\r\n", 5000);
            pair.device_write("first\r\n");
            arrived << pair.device_read_until("\r\n", 5000);
            pair.device_write("third\r\n");
            arrived << pair.device_read_until("\r\n", 5000);
            pair.device_write("fourth\r\n");
        });
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 50).get());
        QVERIFY(!rx->ok);
        QVERIFY(!rx->unsure);
        take_log();
        rx = uart->send_data_with_return(request("b", 200).get());
        const bool second_ok = rx->ok;
        const bool second_unsure = rx->unsure;
        const QByteArray second = answer_bytes(rx);
        const QString second_message = rx->message;
        rx = uart->send_data_with_return(request("c", 255).get());
        const bool third_ok = rx->ok;
        const bool third_unsure = rx->unsure;
        const QByteArray third = answer_bytes(rx);
        const bool reopened = uart->open_comm();
        rx = uart->send_data_with_return(request("d", 255).get());
        device.join();
        QCOMPARE(arrived, (QList<QByteArray>{"a\r\n", "b\r\n", "c\r\n", "d\r\n"}));
        QVERIFY2(!second_ok, second.constData());
        QVERIFY(second_unsure);
        QCOMPARE(second, QByteArray("first\r\n"));
        QCOMPARE(second_message, CQvUartComm::unsure_text);
        QVERIFY(third_ok);
        QVERIFY(!third_unsure);
        QCOMPARE(third, QByteArray("third\r\n"));
        QVERIFY(reopened);
        QVERIFY(rx->ok);
        QCOMPARE(answer_bytes(rx), QByteArray("fourth\r\n"));
    }

    void a_lost_or_late_answer_is_left_behind_data()
    {
        QTest::addColumn<QString>("device");  // what the device does with line a
        QTest::addColumn<QStringList>("outcomes");
        const QString timed_out = QStringLiteral("a: failed: Communication receive timeout");
        // Line a's answer may still come: no later answer is taken as its
        // line's own.
        QTest::newRow("lost") << "lost" << QStringList{timed_out, "b: unsure: re:b", "c: ok: re:c"};
        QTest::newRow("held back, then sent with the next answer")
            << "held" << QStringList{timed_out, "b: unsure: re:a re:b", "c: ok: re:c"};
        // What came late may have been something else, line a's answer still
        // to come with b's.
        QTest::newRow("late, after its time") << "late" << QStringList{timed_out, "b: unsure: re:b", "c: ok: re:c"};
        QTest::newRow("late, in two parts 80 ms apart")
            << "late in two parts" << QStringList{timed_out, "b: unsure: re:b", "c: ok: re:c"};
    }

    // The device answers every line at once, "re:" and the line, but for
    // line a: that answer it loses, holds back until the next line comes,
    // or sends once the link has given up on it. A late answer is dropped
    // before the next line goes out; line b's answer is unsure either way
    // (the link cannot tell what it heard, or did not hear, from a's
    // answer), its bytes the device's own. The device then stays quiet as
    // long as it has shown it may be late: line c has its own answer.
    void a_lost_or_late_answer_is_left_behind()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, outcomes);
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> a_returned{-1};
        std::atomic<qint64> late_written{-1};
        auto gave_up = [this]() {
            return log->records().contains(QStringLiteral("2|1|Communication receive timeout"));
        };
        QList<QByteArray> arrived;
        std::thread peer([&]() {
            auto line = [&]() {
                arrived << pair.device_read_until("\r\n", 5000);
                return arrived.last().chopped(qMin(2, arrived.last().size()));
            };
            line();
            if (device == "late" || device == "late in two parts") {
                qv_wait_without_events(gave_up, 10000);
                if (device == "late") {
                    pair.device_write("re:a\r\n");
                } else {
                    pair.device_write("re:");
                    std::this_thread::sleep_for(std::chrono::milliseconds(80));
                    pair.device_write("a\r\n");
                }
                late_written = clock.elapsed();
            }
            QByteArray earlier = device == "held" ? QByteArray("re:a\r\n") : QByteArray();
            for (int i = 0; i < 2; ++i) {
                const QByteArray name = line();
                pair.device_write(earlier + "re:" + name + "\r\n");
                earlier.clear();
            }
        });
        QStringList seen;
        for (const QByteArray &name : {QByteArray("a"), QByteArray("b"), QByteArray("c")}) {
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, name == "a" ? 50 : 255).get());
            if (name == "a")
                a_returned = clock.elapsed();
            const QString bytes = QString::fromLatin1(answer_bytes(rx)).replace("\r\n", " ").trimmed();
            seen << QString::fromLatin1(name) + ": "
                        + (rx->ok       ? "ok: " + bytes
                           : rx->unsure ? "unsure: " + bytes
                                        : "failed: " + rx->message);
        }
        peer.join();
        QCOMPARE(arrived, (QList<QByteArray>{"a\r\n", "b\r\n", "c\r\n"}));
        QCOMPARE(seen.first(), outcomes.first());
        // A busy machine may hold the device back until the link has sent
        // line b (300 ms after line a's time), or past the time of line b
        // or c: the late answer then lands in a later one, which tells
        // nothing of this row.
        const qint64 late_by = late_written < 0 ? 0 : late_written - a_returned;
        if (late_by > 200 || log->records().filter(QStringLiteral("Communication receive timeout")).size() > 1)
            return;
        QCOMPARE(seen, outcomes);
    }

    void a_device_that_answers_every_line_late_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QList<int>>("delays");  // of each line's answer, from its line
        QTest::newRow("700 ms, wait 255 ms") << 255 << QList<int>{700, 700, 700, 700, 700, 700};
        QTest::newRow("600 to 800 ms, wait 255 ms") << 255 << QList<int>{600, 800, 650, 750, 700, 600};
        QTest::newRow("600 to 800 ms, wait 100 ms") << 100 << QList<int>{800, 600, 700, 650, 800, 750};
        QTest::newRow("600 to 800 ms, wait 50 ms") << 50 << QList<int>{650, 700, 800, 600, 750, 700};
        QTest::newRow("900 to 1200 ms, wait 255 ms") << 255 << QList<int>{1200, 900, 1100, 1000, 1200, 950};
    }

    // The device answers every line, each 600 to 800 ms after it: later
    // than the line's wait and the link's wait for a late answer. No line
    // can be shown with its own answer, and none is shown ok with another
    // line's (a line may also go unsent, the device still answering).
    void a_device_that_answers_every_line_late()
    {
        QFETCH(int, timeout);
        QFETCH(QList<int>, delays);
        const QList<QByteArray> names{"a", "b", "c", "d", "e", "f"};
        prepare = [&](CScriptedPort *port) {
            for (int i = 0; i < names.size(); ++i)
                port->answers << QList<CScriptedPort::SBurst>{{delays.at(i), "re:" + names.at(i) + "\r\n"}};
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList taken_as_good;
        for (const QByteArray &name : names) {
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, quint16(timeout)).get());
            if (rx->ok)
                taken_as_good << QString::fromLatin1(name + ": ok " + answer_bytes(rx).trimmed());
        }
        QCOMPARE(taken_as_good, QStringList());
    }

    void a_late_device_and_an_engineer_who_waits_between_lines_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QList<int>>("delays");  // of each line's answer, from its line
        QTest::addColumn<QList<int>>("pauses");  // before each line after the first, from the last one's end
        QTest::newRow("1.2 s late, 0.8 s between lines, wait 255 ms")
            << 255 << QList<int>{1200, 1200, 1200, 1200, 1200, 1200} << QList<int>{800, 800, 800, 800, 800};
        QTest::newRow("2.5 s late, 2 s between lines, wait 255 ms")
            << 255 << QList<int>{2500, 2500, 2500, 2500, 2500, 2500} << QList<int>{2000, 2000, 2000, 2000, 2000};
        QTest::newRow("1 to 1.5 s late, 0.7 to 1.1 s between lines, wait 255 ms")
            << 255 << QList<int>{1000, 1300, 1150, 1450, 1250, 1100} << QList<int>{700, 1000, 900, 1100, 800};
        QTest::newRow("1.1 s late, 0.7 s between lines, wait 50 ms")
            << 50 << QList<int>{1100, 1100, 1100, 1100, 1100, 1100} << QList<int>{700, 700, 700, 700, 700};
        QTest::newRow("0.4 to 1.4 s late, 0.35 s before the fourth line, wait 100 ms")
            << 100 << QList<int>{446, 416, 529, 867, 1302, 1360} << QList<int>{0, 0, 356, 0, 0};
    }

    // The device answers every line late, as in the test above, and the
    // engineer sends one line at a time, waiting a while after each before
    // the next (the link idle meanwhile). No line is shown ok with another
    // line's answer.
    void a_late_device_and_an_engineer_who_waits_between_lines()
    {
        QFETCH(int, timeout);
        QFETCH(QList<int>, delays);
        QFETCH(QList<int>, pauses);
        const QList<QByteArray> names{"a", "b", "c", "d", "e", "f"};
        prepare = [&](CScriptedPort *port) {
            port->answer_for = [&](const QByteArray &line) {
                return QList<CScriptedPort::SBurst>{{delays.at(names.indexOf(line)), "re:" + line + "\r\n"}};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList seen;
        QStringList taken_wrongly;
        for (int i = 0; i < names.size(); ++i) {
            if (i > 0)
                scripted->idle(pauses.at(i - 1));
            SQvUartRxParam *rx = uart->send_data_with_return(request(names.at(i), quint16(timeout)).get());
            const QByteArray bytes = answer_bytes(rx).simplified();
            seen << QString::fromLatin1(names.at(i)) + (rx->ok ? ": ok " : rx->unsure ? ": unsure " : ": failed ")
                        + QString::fromLatin1(rx->ok || rx->unsure ? bytes : QByteArray());
            if (rx->ok && bytes != "re:" + names.at(i))
                taken_wrongly << seen.last();
        }
        QVERIFY2(taken_wrongly.isEmpty(), qPrintable(seen.join(", ")));
    }

    // The same device on a pseudo-terminal pair: 700 ms after each line.
    // The lines the link sends reach the device (a line may go unsent, the
    // device still answering).
    void a_device_that_answers_every_line_late_on_a_pty_pair()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        const QList<QByteArray> names{"a", "b", "c", "d", "e"};
        std::mutex writing;
        std::vector<std::thread> answers;
        QList<QByteArray> arrived;
        std::atomic<bool> finished{false};
        std::thread device([&]() {
            // Every line the link sent was written long before it returned:
            // once it is done, a read that finds none ends. A read may end
            // within a line on a loaded machine: its rest follows.
            QByteArray pending;
            for (;;) {
                const bool done = finished;
                const QByteArray piece = pair.device_read_until("\r\n", done ? 2000 : 200);
                if (piece.isEmpty() && done)
                    break;
                pending += piece;
                if (!pending.endsWith("\r\n"))
                    continue;
                const QByteArray line = pending;
                pending.clear();
                arrived << line;
                answers.emplace_back([&pair, &writing, line]() {
                    std::this_thread::sleep_for(std::chrono::milliseconds(700));
                    const std::lock_guard<std::mutex> hold(writing);
                    pair.device_write("re:" + line);
                });
            }
        });
        QStringList taken_as_good;
        QList<QByteArray> sent;
        QStringList outcomes;
        for (const QByteArray &name : names) {
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, 255).get());
            if (rx->ok)
                taken_as_good << QString::fromLatin1(name + ": ok " + answer_bytes(rx).trimmed());
            outcomes << QString::fromLatin1(name) + QStringLiteral(": ") + rx->message;
            if (rx->message != CQvUartComm::owed_text && rx->message != CQvUartComm::still_sending_text)
                sent << name + "\r\n";
        }
        finished = true;
        device.join();
        for (std::thread &answer : answers)
            answer.join();
        QVERIFY2(arrived == sent, qPrintable(outcomes.join(QStringLiteral("; "))));
        QVERIFY(sent.size() >= 3);
        QCOMPARE(taken_as_good, QStringList());
    }

    // On a pseudo-terminal pair, lines typed one by one: the device
    // answers each of the first ten lines 700 ms after it, while the link
    // sits idle and the program's event loop runs (the port takes the
    // answer in and notes when), then every line at once. A line has its
    // own answer again within a few lines, and none is shown ok with
    // another line's answer.
    void a_device_late_between_typed_lines_is_heard_again_on_a_pty_pair()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        constexpr int late_lines = 10;
        std::atomic<int> delivered{-1};  // the last late answer that reached the program's end
        std::atomic<bool> finished{false};
        std::thread device([&]() {
            QByteArray line;
            while (device_next_line(pair, finished, &line)) {
                const int i = line.toInt();
                if (i < late_lines)
                    std::this_thread::sleep_for(std::chrono::milliseconds(700));
                pair.device_write("re:" + line + "\r\n");
                if (i < late_lines && pair.host_has_input(5000))
                    delivered = i;
            }
        });
        QStringList seen;
        QStringList taken_wrongly;
        bool heard_again = false;
        const auto send = [&](int i) {
            const QByteArray name = QByteArray::number(i);
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, 255).get());
            seen << QString::fromLatin1(name) + ": "
                        + (rx->ok ? "ok " + QString::fromLatin1(answer_bytes(rx).simplified()) : rx->message);
            const bool own = rx->ok && answer_bytes(rx) == "re:" + name + "\r\n";
            if (rx->ok && !own)
                taken_wrongly << seen.last();
            return own;
        };
        bool answered = true;
        for (int i = 0; i < late_lines && answered; ++i) {
            send(i);
            // The engineer reads the output while the answer comes in.
            answered = qv_wait_without_events([&]() { return delivered == i; }, 10000)
                       && qv_wait_until([&]() { return !pair.host_has_input(0); }, 10000);
        }
        for (int i = late_lines; i < late_lines + 5 && answered && !heard_again; ++i)
            heard_again = send(i);
        finished = true;
        device.join();
        QVERIFY2(answered, qPrintable(seen.join("; ")));
        QVERIFY2(taken_wrongly.isEmpty(), qPrintable(taken_wrongly.join("; ")));
        QVERIFY2(heard_again, qPrintable(seen.join("; ")));
    }

    void no_line_is_taken_with_another_lines_answer_data()
    {
        using SBurst = CScriptedPort::SBurst;
        QTest::addColumn<QList<QList<SBurst>>>("answers");  // the bursts of each line, a to f
        QList<QList<SBurst>> in_two_parts;
        for (const QByteArray &name : k_lines)
            in_two_parts << QList<SBurst>{{700, "re:" + name + "\r\n"}, {780, "OK\r\n"}};
        QTest::newRow("every answer 700 ms late, in two parts 80 ms apart") << in_two_parts;
        QList<QList<SBurst>> unasked;
        for (const QByteArray &name : k_lines)
            unasked << QList<SBurst>{{700, "re:" + name + "\r\n"}};
        unasked[0].prepend({400, "ready\r\n"});
        QTest::newRow("every answer 700 ms late, the device speaks once unasked") << unasked;
        QList<QList<SBurst>> held;
        held << QList<SBurst>{{720, "re:a\r\n"}, {400, "ready\r\n"}};
        for (const QByteArray &name : k_lines.mid(1))
            held << QList<SBurst>{{100, "re:" + name + "\r\n"}};
        QTest::newRow("line a answered 720 ms late, the device speaks once unasked") << held;
        // Quiet for more than the late window between what the device says
        // unasked and the answer.
        QList<QList<SBurst>> long_before;
        for (const QByteArray &name : k_lines)
            long_before << QList<SBurst>{{700, "re:" + name + "\r\n"}};
        long_before[0].prepend({270, "ready\r\n"});
        QTest::newRow("every answer 700 ms late, the device speaks unasked 430 ms before the first") << long_before;
        // The second line's answer comes in two parts: the first within the
        // time its answer is owed, the rest past it.
        QList<QList<SBurst>> split_at_the_end;
        split_at_the_end << QList<SBurst>{{600, "re:a\r\n"}} << QList<SBurst>{{400, "re:b\r\n"}, {950, "OK\r\n"}};
        for (const QByteArray &name : k_lines.mid(2))
            split_at_the_end << QList<SBurst>{{200, "re:" + name + "\r\n"}};
        QTest::newRow("line a answered 600 ms late, line b's answer in two parts 550 ms apart") << split_at_the_end;
        // The rest of an answer follows it after a pause longer than the gap
        // that ends an answer, as the next line goes out.
        const auto in_parts = [](const QList<int> &times) {
            QList<QList<SBurst>> answers;
            for (const QByteArray &name : k_lines) {
                QList<SBurst> parts;
                for (int i = 0; i < times.size(); ++i)
                    parts << SBurst{times.at(i), (i == 0 ? "re:" : "end" + QByteArray::number(i) + ":") + name + "\r\n"};
                answers << parts;
            }
            return answers;
        };
        QTest::newRow("every answer at once, its rest 90 ms after it") << in_parts({0, 90});
        QTest::newRow("every answer 20 ms after its line, its rest 250 ms after that") << in_parts({20, 270});
        QTest::newRow("every answer at once, in three parts 120 ms apart") << in_parts({0, 120, 240});
        // Each part follows the one before within that pause, the last more
        // than 300 ms after the first (a device printing a long answer line
        // by line, say).
        QTest::newRow("every answer at once, in four parts 120 ms apart") << in_parts({0, 120, 240, 360});
        QTest::newRow("every answer 20 ms after its line, in five parts 100 ms apart")
            << in_parts({20, 120, 220, 320, 420});
        QTest::newRow("every answer at once, in eight parts 60 ms apart")
            << in_parts({0, 60, 120, 180, 240, 300, 360, 420});
    }

    // Whatever the device does with its answers, a line shown ok has its
    // own answer. The device answers the lines it receives: a line the link
    // does not send has no answer, and the next line's answer stays its own.
    void no_line_is_taken_with_another_lines_answer()
    {
        QFETCH(QList<QList<CScriptedPort::SBurst>>, answers);
        prepare = [&](CScriptedPort *port) {
            port->answer_for = [&](const QByteArray &line) {
                QList<CScriptedPort::SBurst> bursts = answers.value(int(k_lines.indexOf(line)));
                std::stable_sort(bursts.begin(), bursts.end(),
                                 [](const auto &x, const auto &y) { return x.at_ms < y.at_ms; });
                return bursts;
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList taken_wrongly;
        for (const QByteArray &name : k_lines) {
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, 255).get());
            const QByteArray bytes = answer_bytes(rx);
            const bool foreign = std::any_of(k_lines.begin(), k_lines.end(), [&](const QByteArray &other) {
                return other != name && (bytes.contains("re:" + other) || bytes.contains(":" + other + "\r\n"));
            });
            if (rx->ok && (!bytes.startsWith("re:" + name + "\r\n") || foreign))
                taken_wrongly << QString::fromLatin1(name + ": ok " + bytes.simplified());
        }
        QVERIFY2(taken_wrongly.isEmpty(), qPrintable(taken_wrongly.join(", ")));
    }

    // On a pseudo-terminal pair: the device answers each line 700 ms after
    // it, in two parts 80 ms apart ("re:" and the line, then "OK").
    void an_answer_in_two_parts_is_not_taken_for_another_line_on_a_pty_pair()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        std::mutex writing;
        std::vector<std::thread> answers;
        std::thread device([&]() {
            for (int i = 0; i < k_lines.size(); ++i) {
                const QByteArray line = pair.device_read_until("\r\n", 10000);
                if (line.isEmpty())
                    return;
                answers.emplace_back([&pair, &writing, line]() {
                    std::this_thread::sleep_for(std::chrono::milliseconds(700));
                    {
                        const std::lock_guard<std::mutex> hold(writing);
                        pair.device_write("re:" + line);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(80));
                    const std::lock_guard<std::mutex> hold(writing);
                    pair.device_write("OK\r\n");
                });
            }
        });
        QStringList taken_wrongly;
        for (const QByteArray &name : k_lines) {
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, 255).get());
            if (rx->ok && !answer_bytes(rx).startsWith("re:" + name + "\r\n"))
                taken_wrongly << QString::fromLatin1(name + ": ok " + answer_bytes(rx).simplified());
        }
        device.join();
        for (std::thread &answer : answers)
            answer.join();
        QVERIFY2(taken_wrongly.isEmpty(), qPrintable(taken_wrongly.join(", ")));
    }

    // Line a is answered 450 ms after it: late, but within the time the
    // link waits for a late answer before the next line. The port is
    // opened again in between (the device, on its own end of the cable,
    // knows nothing of it): line b is not shown ok with line a's answer.
    void a_late_answer_is_not_taken_after_the_port_is_opened_again()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        QList<QByteArray> arrived;
        std::thread device([&]() {
            const QByteArray line = pair.device_read_until("\r\n", 5000);
            arrived << line;
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
            pair.device_write("re:" + line);
            arrived << pair.device_read_until("\r\n", 5000);
        });
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 255).get());
        const bool first_ok = rx->ok;
        const bool reopened = uart->open_comm();
        rx = uart->send_data_with_return(request("b", 255).get());
        const bool second_ok = rx->ok;
        const QByteArray second = answer_bytes(rx);
        device.join();
        QVERIFY(!first_ok);
        QVERIFY(reopened);
        QCOMPARE(arrived, (QList<QByteArray>{"a\r\n", "b\r\n"}));
        QVERIFY2(!(second_ok && second == "re:a\r\n"), "b: ok re:a");
    }

    void a_line_sent_before_the_cable_was_pulled_may_still_be_answered_data()
    {
        QTest::addColumn<bool>("pulled");  // the cable is pulled while line a waits; else a times out
        QTest::newRow("line a timed out") << false;
        QTest::newRow("the cable pulled while line a waits") << true;
    }

    // Line a reaches the device; the link stops waiting for its answer
    // (its time passes, or the cable is pulled), and the engineer opens the
    // port again on a cable plugged in anew. The device, on its own end,
    // answers line a late, just as line b has gone out: line b is not shown
    // ok with line a's answer.
    void a_line_sent_before_the_cable_was_pulled_may_still_be_answered()
    {
        QFETCH(bool, pulled);
        CQvPtyPair first;
        CQvPtyPair second;
        auto uart = pty_link(first);
        QVERIFY2(uart, qPrintable(first.error()));
        QVERIFY2(second.start(), qPrintable(second.error()));
        QList<QByteArray> arrived;
        std::thread device([&]() {
            arrived << first.device_read_until("\r\n", 5000);
            if (pulled)
                first.end();
            arrived << second.device_read_until("\r\n", 10000);
            second.device_write("re:a\r\n");
        });
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 255).get());
        const QString first_message = rx->message;
        uart->set_serial_port(second.host_path());
        const bool reopened = uart->open_comm();
        rx = uart->send_data_with_return(request("b", 255).get());
        device.join();
        QCOMPARE(first_message, uart_result_text(pulled ? 2 : 7));
        QVERIFY(reopened);
        QCOMPARE(arrived, (QList<QByteArray>{"a\r\n", "b\r\n"}));
        QVERIFY2(!rx->ok, qPrintable("b: ok " + QString::fromLatin1(answer_bytes(rx).simplified())));
    }

    void the_rest_of_a_long_answer_is_not_the_next_lines_data()
    {
        QTest::addColumn<bool>("reopen");  // the port is opened again before line b
        QTest::addColumn<int>("every");    // ms between the text's lines
        QTest::newRow("the port kept open") << false << 20;
        QTest::newRow("the port opened again") << true << 20;
        QTest::newRow("a line every 100 ms, the port kept open") << false << 100;
        QTest::newRow("a line every 200 ms, the port opened again") << true << 200;
    }

    // The device answers line a with a long text, one short line every
    // 20 ms (or more, less than a late answer's rest may pause) on its own
    // clock: line a's wait ends before it does. The engineer waits 400 ms,
    // as the text goes on, and sends line b (the port opened again before
    // it, or not): line b is not shown ok with the rest of line a's answer.
    void the_rest_of_a_long_answer_is_not_the_next_lines()
    {
        using SBurst = CScriptedPort::SBurst;
        QFETCH(bool, reopen);
        QFETCH(int, every);
        const auto piece = [](int i) { return "part " + QByteArray::number(i) + " of re:a\r\n"; };
        // The device's time, carried over to each port opened, and when it
        // began its text (-1: not yet). It goes on with the text whatever
        // the port: what is due later reaches the port open then.
        qint64 clock = 0;
        qint64 began = -1;
        prepare = [&](CScriptedPort *port) {
            port->idle(int(clock));
            for (int i = 0; began >= 0 && i < 100; ++i) {
                if (began + every * i > clock)
                    port->unasked << SBurst{int(began + every * i), piece(i)};
            }
            port->answer_for = [&, port](const QByteArray &line) {
                QList<SBurst> text;
                if (line != "a")
                    return text;
                began = port->clock_ms();
                for (int i = 0; i < 100; ++i)
                    text << SBurst{every * i, piece(i)};
                return text;
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 255).get());
        QVERIFY(answer_bytes(rx).startsWith(piece(0)));
        scripted->idle(400);
        if (reopen) {
            clock = scripted->clock_ms();
            QVERIFY(uart->open_comm());
        }
        rx = uart->send_data_with_return(request("b", 255).get());
        QVERIFY2(!(rx->ok && answer_bytes(rx).contains("of re:a")),
                 qPrintable("b: ok " + QString::fromLatin1(answer_bytes(rx).left(40).simplified())));
    }

    void the_rest_of_an_answer_sent_while_the_port_was_closed_is_not_the_next_lines_data()
    {
        QTest::addColumn<QList<int>>("parts");  // ms after line a, on the device's clock
        QTest::addColumn<int>("closed");        // ms the port stays closed after line a's answer
        QTest::addColumn<bool>("pulled");       // the cable is pulled (and plugged in again), not the port closed
        QTest::newRow("three parts 200 ms apart, closed for 280 ms") << QList<int>{0, 200, 400} << 280 << false;
        QTest::newRow("four parts 120 ms apart, closed for 200 ms") << QList<int>{0, 120, 240, 360} << 200 << false;
        QTest::newRow("three parts 200 ms apart, the cable out for 280 ms") << QList<int>{0, 200, 400} << 280 << true;
    }

    // The device answers line a at once in parts, each within the pause an
    // answer's rest may take; it answers every other line 150 ms after it.
    // The engineer closes the port after line a's answer (or the cable is
    // pulled) and opens it again (on the cable plugged in again) while line
    // a's answer goes on: what the device sent meanwhile is lost (a serial
    // port does not read while closed), and the rest comes on the port
    // opened. Line b is not shown ok with that rest.
    void the_rest_of_an_answer_sent_while_the_port_was_closed_is_not_the_next_lines()
    {
        using SBurst = CScriptedPort::SBurst;
        QFETCH(QList<int>, parts);
        QFETCH(int, closed);
        QFETCH(bool, pulled);
        // The device's time, carried over to each port opened, and what it
        // sends on it (due later than the port's opening).
        qint64 clock = 0;
        QList<SBurst> sent;
        prepare = [&](CScriptedPort *port) {
            port->idle(int(clock));
            for (const SBurst &burst : sent) {
                if (burst.at_ms > clock)
                    port->unasked << burst;
            }
            port->answer_for = [&, port](const QByteArray &line) {
                QList<SBurst> bursts;
                if (line == "a") {
                    for (int i = 0; i < parts.size(); ++i)
                        bursts << SBurst{parts.at(i),
                                         (i == 0 ? "re:" : "part" + QByteArray::number(i) + ":") + line + "\r\n"};
                } else {
                    bursts << SBurst{150, "re:" + line + "\r\n"};
                }
                for (const SBurst &burst : bursts)
                    sent << SBurst{int(port->clock_ms() + burst.at_ms), burst.bytes};
                return bursts;
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 255).get());
        QVERIFY(rx->ok);
        QCOMPARE(answer_bytes(rx), QByteArray("re:a\r\n"));
        if (pulled) {
            // The cable is pulled: the port is gone from now on.
            scripted->lost_at_poll = scripted->polls + 1;
            scripted->wait_for_ready_read(0);
        } else {
            QVERIFY(uart->close_comm());
        }
        scripted->idle(closed);
        clock = scripted->clock_ms();
        QVERIFY(uart->open_comm());
        rx = uart->send_data_with_return(request("b", 255).get());
        QVERIFY2(!(rx->ok && answer_bytes(rx).contains(":a\r\n")),
                 qPrintable("b: ok " + QString::fromLatin1(answer_bytes(rx).simplified())));
    }

    void the_rest_of_an_answer_is_not_the_next_lines_after_the_cable_was_plugged_in_again_data()
    {
        QTest::addColumn<bool>("closed");  // the port is closed before it is opened on the new cable
        QTest::newRow("opened on the new cable") << false;
        QTest::newRow("closed, then opened on the new cable") << true;
    }

    // On pseudo-terminal pairs: the device answers line a at once in three
    // parts 200 ms apart. The cable is pulled after the first part and
    // plugged in again (the second pair) 300 ms after it; the second part
    // is lost with the cable, the third comes on the new one, 400 ms after
    // the first. The engineer opens the port on the new cable as soon as it
    // is there (or closes it first: the loss shows only then, as the old
    // port is read) and sends line b, which the device answers 150 ms after
    // it: line b is not shown ok with the third part of line a's answer.
    void the_rest_of_an_answer_is_not_the_next_lines_after_the_cable_was_plugged_in_again()
    {
        QFETCH(bool, closed);
        CQvPtyPair first;
        CQvPtyPair second;
        auto uart = pty_link(first);
        QVERIFY2(uart, qPrintable(first.error()));
        QVERIFY2(second.start(), qPrintable(second.error()));
        std::atomic<bool> plugged{false};
        QByteArray arrived;
        std::thread device([&]() {
            arrived = first.device_read_until("\r\n", 5000);
            const auto began = std::chrono::steady_clock::now();
            first.device_write("re:a\r\n");
            std::this_thread::sleep_until(began + std::chrono::milliseconds(100));
            first.end();
            std::this_thread::sleep_until(began + std::chrono::milliseconds(300));
            plugged = true;
            std::this_thread::sleep_until(began + std::chrono::milliseconds(400));
            second.device_write("part2:a\r\n");
            arrived += second.device_read_until("\r\n", 5000);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            second.device_write("re:b\r\n");
        });
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 255).get());
        const QByteArray first_answer = answer_bytes(rx);
        QVERIFY(qv_wait_without_events([&]() { return plugged.load(); }, 5000));
        if (closed)
            QVERIFY(uart->close_comm());
        uart->set_serial_port(second.host_path());
        QVERIFY(uart->open_comm());
        rx = uart->send_data_with_return(request("b", 255).get());
        device.join();
        QCOMPARE(first_answer, QByteArray("re:a\r\n"));
        QCOMPARE(arrived, QByteArray("a\r\nb\r\n"));
        QVERIFY2(!(rx->ok && answer_bytes(rx).contains(":a\r\n")),
                 qPrintable("b: ok " + QString::fromLatin1(answer_bytes(rx).simplified())));
    }

    void a_device_that_answers_in_parts_gets_every_line_data()
    {
        QTest::addColumn<QList<int>>("parts");  // ms after each line
        QTest::newRow("at once, three parts 120 ms apart") << QList<int>{0, 120, 240};
        QTest::newRow("at once, four parts 120 ms apart") << QList<int>{0, 120, 240, 360};
        QTest::newRow("20 ms after its line, five parts 100 ms apart") << QList<int>{20, 120, 220, 320, 420};
        QTest::newRow("at once, eight parts 60 ms apart") << QList<int>{0, 60, 120, 180, 240, 300, 360, 420};
        QTest::newRow("at once, three parts 250 ms apart") << QList<int>{0, 250, 500};
    }

    // The device answers every line at once, printing its answer in parts
    // (a long answer line by line, say) and falling quiet well within the
    // 1.2 s that a line may be held for the device to fall quiet. The
    // terminal sends six lines back to back: every line reaches the device,
    // and each is shown ok with its own answer.
    void a_device_that_answers_in_parts_gets_every_line()
    {
        QFETCH(QList<int>, parts);
        prepare = [&](CScriptedPort *port) {
            port->answer_for = [&](const QByteArray &line) {
                QList<CScriptedPort::SBurst> bursts;
                for (int i = 0; i < parts.size(); ++i)
                    bursts << CScriptedPort::SBurst{parts.at(i), (i == 0 ? "re:" : "part" + QByteArray::number(i) + ":")
                                                                     + line + "\r\n"};
                return bursts;
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList seen;
        bool each_its_own = true;
        for (const QByteArray &name : k_lines) {
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, 255).get());
            seen << QString::fromLatin1(name) + ": "
                        + (rx->ok ? QString::fromLatin1(answer_bytes(rx).simplified()) : rx->message);
            each_its_own = each_its_own && rx->ok && answer_bytes(rx).startsWith("re:" + name + "\r\n");
        }
        QByteArray expected;
        for (const QByteArray &name : k_lines)
            expected += name + "\r\n";
        QVERIFY2(scripted->written == expected && each_its_own, qPrintable(seen.join("; ")));
    }

    void a_device_that_behaves_again_is_heard_again_data()
    {
        using SBurst = CScriptedPort::SBurst;
        QTest::addColumn<QList<QList<SBurst>>>("misbehaving");  // the bursts of the first lines
        // A wait of 255 ms and the link's 300 ms for a late answer end
        // 550 ms after the line.
        QTest::newRow("one answer 10 ms later than the link waits")
            << QList<QList<SBurst>>{{{560, "re:0\r\n"}}};
        QTest::newRow("one answer lost") << QList<QList<SBurst>>{{}};
        QTest::newRow("silent for three lines") << QList<QList<SBurst>>{{}, {}, {}};
    }

    // After a while of misbehaving the device answers every line at once,
    // for ten lines: the link takes its answers as their lines' own again
    // (the port is not opened again). A line the link does not send gets no
    // answer.
    void a_device_that_behaves_again_is_heard_again()
    {
        QFETCH(QList<QList<CScriptedPort::SBurst>>, misbehaving);
        const int count = misbehaving.size() + 10;
        prepare = [&](CScriptedPort *port) {
            port->answer_for = [&](const QByteArray &line) {
                const int i = line.toInt();
                return i < misbehaving.size() ? misbehaving.at(i)
                                              : QList<CScriptedPort::SBurst>{{0, "re:" + line + "\r\n"}};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList seen;
        bool heard_again = false;
        for (int i = 0; i < count; ++i) {
            SQvUartRxParam *rx = uart->send_data_with_return(request(QByteArray::number(i), 255).get());
            seen << QString::number(i) + (rx->ok ? ": ok " : rx->unsure ? ": unsure " : ": failed ")
                        + QString::fromLatin1(answer_bytes(rx).simplified());
            heard_again = heard_again || (rx->ok && answer_bytes(rx) == "re:" + QByteArray::number(i) + "\r\n");
        }
        QVERIFY2(heard_again, qPrintable(seen.join(", ")));
    }

    void a_device_that_speaks_unasked_now_and_then_is_heard_again_data()
    {
        QTest::addColumn<int>("every");    // ms between the device's unasked status lines; 0: none
        QTest::addColumn<int>("pause");    // ms between the end of one line and the next
        QTest::addColumn<bool>("reopen");  // the port is opened again before each line
        QTest::newRow("quiet device, a line every 15 s") << 0 << 15000 << false;
        QTest::newRow("quiet device, a line every 20 s, the port kept open") << 0 << 20000 << false;
        QTest::newRow("quiet device, a line every 2 s, the port opened again") << 0 << 2000 << true;
        QTest::newRow("quiet device, a line every 20 s, the port opened again") << 0 << 20000 << true;
        QTest::newRow("quiet device, a line every 5 min, the port opened again") << 0 << 300000 << true;
        QTest::newRow("a status line every 10 s, a line every 2 s") << 10000 << 2000 << false;
        QTest::newRow("a status line every 20 s, a line every 15 s") << 20000 << 15000 << false;
        QTest::newRow("a status line every 60 s, a line every 45 s") << 60000 << 45000 << false;
        QTest::newRow("a status line every 2 s, a line every 1.5 s") << 2000 << 1500 << false;
        QTest::newRow("a status line every 20 s, a line every 15 s, the port opened again") << 20000 << 15000 << true;
        QTest::newRow("a status line every 8 s, a line every 6 s, the port opened again") << 8000 << 6000 << true;
    }

    // One line is lost; from then on the device answers every line at
    // once, and says nothing else or a status line unasked now and then,
    // less often than the engineer sends lines. The engineer opens the port
    // again before each line, after a pause, or keeps it open. Within half
    // an hour a line is shown ok with its own answer again, and none with
    // anything else.
    void a_device_that_speaks_unasked_now_and_then_is_heard_again()
    {
        QFETCH(int, every);
        QFETCH(int, pause);
        QFETCH(bool, reopen);
        qint64 clock = 0;  // the device's time, carried over to each port opened
        prepare = [&](CScriptedPort *port) {
            port->idle(int(clock));
            for (int at = every; every > 0 && at < 3600000; at += every) {
                if (at > clock)
                    port->unasked << CScriptedPort::SBurst{at, "status\r\n"};
            }
            port->answer_for = [](const QByteArray &line) {
                return line == "0" ? QList<CScriptedPort::SBurst>{}
                                   : QList<CScriptedPort::SBurst>{{0, "re:" + line + "\r\n"}};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList seen;
        QStringList taken_wrongly;
        bool heard_again = false;
        for (int i = 0; clock < 1800000 && !heard_again; ++i) {
            if (i > 0) {
                scripted->idle(pause);
                clock = scripted->clock_ms();
                if (reopen)
                    QVERIFY(uart->open_comm());
            }
            const QByteArray name = QByteArray::number(i);
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, 255).get());
            clock = scripted->clock_ms();
            seen << QString::number(clock / 1000) + " s " + QString::fromLatin1(name)
                        + (rx->ok ? ": ok " : rx->unsure ? ": unsure " : ": failed ")
                        + QString::fromLatin1(answer_bytes(rx).simplified());
            heard_again = rx->ok && answer_bytes(rx) == "re:" + name + "\r\n";
            if (rx->ok && !heard_again)
                taken_wrongly << seen.last();
        }
        QVERIFY2(taken_wrongly.isEmpty(), qPrintable(taken_wrongly.join(", ")));
        QVERIFY2(heard_again, qPrintable(seen.mid(0, 8).join(", ") + " ... " + seen.mid(seen.size() - 4).join(", ")));
    }

    void a_device_heard_late_all_along_is_heard_again_when_prompt_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("late");       // ms after each line that the device answers at first
        QTest::addColumn<int>("lines");      // lines answered that late
        QTest::addColumn<int>("pause");      // ms the engineer waits before each line; 0: back to back
        QTest::addColumn<int>("last_pause");  // before the first line answered at once
        QTest::addColumn<bool>("reopen");     // the port is opened again before each line
        QTest::newRow("400 ms late for 20 lines, wait 255 ms") << 255 << 400 << 20 << 0 << 0 << false;
        QTest::newRow("400 ms late for 100 lines, wait 255 ms") << 255 << 400 << 100 << 0 << 0 << false;
        QTest::newRow("300 ms late for 50 lines, wait 100 ms") << 100 << 300 << 50 << 0 << 0 << false;
        // Lines typed one by one: each late answer comes while the link
        // sits idle before the next line.
        QTest::newRow("400 ms late for 20 lines, 1 s between lines") << 255 << 400 << 20 << 1000 << 1000 << false;
        QTest::newRow("600 ms late for 10 lines, 1 s between lines") << 255 << 600 << 10 << 1000 << 1000 << false;
        QTest::newRow("700 ms late for 10 lines, 1 s between lines") << 255 << 700 << 10 << 1000 << 1000 << false;
        QTest::newRow("800 ms late for 10 lines, 1 s between lines") << 255 << 800 << 10 << 1000 << 1000 << false;
        QTest::newRow("600 ms late for 10 lines, 2 s between lines") << 255 << 600 << 10 << 2000 << 2000 << false;
        QTest::newRow("700 ms late for 30 lines, 2 s between lines") << 255 << 700 << 30 << 2000 << 2000 << false;
        QTest::newRow("800 ms late for 10 lines, 2 s between lines, wait 50 ms") << 50 << 800 << 10 << 2000 << 2000 << false;
        // The last late answer comes after the next line was typed.
        QTest::newRow("700 ms late for 10 lines, 1 s between lines, the last answer after the next line")
            << 255 << 700 << 10 << 1000 << 300 << false;
        QTest::newRow("800 ms late for 10 lines, 2 s between lines, the last answer after the next line")
            << 255 << 800 << 10 << 2000 << 100 << false;
        // The late answer is held by the port until it is closed.
        QTest::newRow("700 ms late for 10 lines, 1 s between lines, the port opened again before each")
            << 255 << 700 << 10 << 1000 << 1000 << true;
        QTest::newRow("400 ms late for 10 lines, 2 s between lines, the port opened again before each")
            << 255 << 400 << 10 << 2000 << 2000 << true;
    }

    // The device answers every line later than the line waits (each
    // answer is heard, and dropped, before the next line goes out: within
    // the link's time for a late answer, or while the link sits idle
    // between lines typed one by one, the port kept open or opened again);
    // then it answers every line at once.
    // The link hears a line's own answer again within a few lines: what it
    // waited for all along came, and no answer from long ago is owed. No
    // line is shown ok with another line's answer.
    void a_device_heard_late_all_along_is_heard_again_when_prompt()
    {
        QFETCH(int, timeout);
        QFETCH(int, late);
        QFETCH(int, lines);
        QFETCH(int, pause);
        QFETCH(int, last_pause);
        QFETCH(bool, reopen);
        qint64 clock = 0;  // the device's time, carried over to each port opened
        prepare = [&](CScriptedPort *port) {
            port->idle(int(clock));
            port->answer_for = [&](const QByteArray &line) {
                return QList<CScriptedPort::SBurst>{{line.toInt() < lines ? late : 20, "re:" + line + "\r\n"}};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        const auto wait_before = [&](int i) {
            const int ms = i == lines ? last_pause : pause;
            if (i > 0 && ms > 0)
                scripted->idle(ms);
            clock = scripted->clock_ms();
            return i == 0 || !reopen || uart->open_comm();
        };
        for (int i = 0; i < lines; ++i) {
            QVERIFY(wait_before(i));
            QVERIFY(!uart->send_data_with_return(request(QByteArray::number(i), quint16(timeout)).get())->ok);
        }
        QStringList seen;
        bool heard_again = false;
        for (int i = lines; i < lines + 5 && !heard_again; ++i) {
            QVERIFY(wait_before(i));
            const QByteArray name = QByteArray::number(i);
            const qint64 start = scripted->clock_ms();
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, quint16(timeout)).get());
            seen << QString::fromLatin1(name) + QStringLiteral(" at %1 ms: ").arg(start)
                        + (rx->ok ? QStringLiteral("ok ") + QString::fromLatin1(answer_bytes(rx).simplified())
                                  : rx->message);
            heard_again = rx->ok && answer_bytes(rx) == "re:" + name + "\r\n";
            QVERIFY2(!rx->ok || heard_again, qPrintable(seen.join("; ")));
        }
        QVERIFY2(heard_again, qPrintable(seen.join("; ")));
    }

    void no_line_is_ok_with_another_lines_answer_when_the_device_grows_late_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("kind");  // 0: pauses; 1: and reopens; 2: answers in parts; 3: all, and failed writes
        QTest::addColumn<int>("fall");  // ms the lateness may fall at most from one line to the next
        QTest::addColumn<int>("most");  // ms the device is late at most
        for (int kind = 0; kind < 4; ++kind)
            for (int fall : {300, 60, 0})
                for (int most : {1200, 4000})
                    for (int seed = 1; seed <= 6; ++seed)
                        QTest::addRow("kind %d fall %d most %d seed %d", kind, fall, most, seed)
                            << seed << kind << fall << most;
    }

    // A device whose answers come in order, each line's lateness at most
    // 290 ms more than the line before's, some in up to four parts (a line
    // may be shown ok with the first part of its own answer, cut at a
    // pause), with the engineer pausing between lines, often about as long
    // as the device is late (the port opened again now and then; a write
    // that fails now and then). No line is shown ok with bytes that are not
    // its own answer.
    void no_line_is_ok_with_another_lines_answer_when_the_device_grows_late()
    {
        QFETCH(int, seed);
        QFETCH(int, kind);
        QFETCH(int, fall);
        QFETCH(int, most);
        std::mt19937 rng(quint32(seed * 7919 + kind * 31 + fall));
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        qint64 clock = 0;
        int late = pick(0, 400);
        qint64 last_end = 0;  // when the last answer's last byte comes, on the port's clock
        // What the device sends, on its own clock: it goes on across a
        // port opened again (what it sent while no port was open is lost).
        QList<CScriptedPort::SBurst> device;
        prepare = [&](CScriptedPort *port) {
            for (const CScriptedPort::SBurst &burst : device)
                if (burst.at_ms > clock)
                    port->unasked.append(burst);
            port->idle(int(clock));
            port->answer_for = [&, port](const QByteArray &line) {
                const qint64 now = port->clock_ms();
                late = qBound(0, late + pick(-fall, 290), most);
                int at = int(qMax<qint64>(late, last_end - now + 1));
                QList<CScriptedPort::SBurst> parts;
                const int count = kind >= 2 ? pick(1, 4) : 1;
                const QByteArray whole = "re:" + line + "-" + line + "\r\n";
                for (int k = 0; k < count; ++k) {
                    const int from = whole.size() * k / count;
                    const int to = whole.size() * (k + 1) / count;
                    if (k > 0)
                        at += pick(60, 290);
                    parts.append({at, whole.mid(from, to - from)});
                }
                last_end = now + at;
                for (CScriptedPort::SBurst &part : parts)
                    part.at_ms += int(now);
                device += parts;
                port->unasked += parts;
                return QList<CScriptedPort::SBurst>{};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        int wrong = 0;
        QStringList seen;
        for (int i = 0; i < 400; ++i) {
            const int way = pick(0, 4);
            const int pause = way == 0   ? 0
                              : way == 1 ? pick(0, 2500)
                              : way == 2 ? qMax(0, late + pick(-400, 400))
                              : way == 3 ? qMax(0, late - pick(0, 255) + pick(-80, 80))
                                         : qMax(0, late + 300 + pick(-80, 80));
            if (pause > 0)
                scripted->idle(pause);
            clock = scripted->clock_ms();
            if ((kind == 1 || kind == 3) && pick(0, 9) == 0)
                QVERIFY(uart->open_comm());
            scripted->failing_flush = kind == 3 && pick(0, 14) == 0;
            const QByteArray name = QByteArray::number(i);
            const qint64 start = scripted->clock_ms();
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, quint16(pick(50, 255))).get());
            const QByteArray got = answer_bytes(rx);
            const QByteArray own = "re:" + name + "-" + name + "\r\n";
            if (rx->ok && (got.isEmpty() || !own.startsWith(got))) {
                ++wrong;
                seen << QString::fromLatin1(name) + QStringLiteral(" at %1 ms (late %2): ok ").arg(start).arg(late)
                            + QString::fromLatin1(got.simplified());
            }
        }
        QVERIFY2(wrong == 0, qPrintable(QString::number(wrong) + " wrong: " + seen.mid(0, 6).join("; ")));
    }

    void no_line_is_ok_with_another_lines_answer_when_the_device_speaks_unasked_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("late");     // ms the device is late at most (0: prompt); -1: late, then prompt
        QTest::addColumn<int>("every");    // ms between unasked status lines, about (0: none)
        QTest::addColumn<int>("lost");     // one answer in this many is lost (0: none)
        QTest::addColumn<bool>("reopen");  // the port is opened again now and then
        for (int late : {0, 1200, -1})
            for (int every : {0, 300, 3000, 20000})
                for (int lost : {0, 5})
                    for (bool reopen : {false, true})
                        for (int seed = 1; seed <= 3; ++seed)
                            QTest::addRow("late %d, status every %d ms, one in %d lost, reopen %d, seed %d", late,
                                          every, lost, int(reopen), seed)
                                << seed << late << every << lost << reopen;
    }

    // A device that answers in order, at once or late (at most 290 ms more
    // than the line before's, falling as it may; or late for half the
    // lines, then at once), loses an answer now and then, and says a status
    // line unasked at random times, more or less often than the engineer
    // sends lines, though never inside a line's wait (where nothing tells
    // it from the answer). The engineer pauses between lines (from none to
    // 20 s, often about as long as the device is late) and opens the port
    // again now and then. No line is shown ok with bytes other than its
    // own answer and status lines; a device that answers at once and
    // speaks unasked less often than lines go out is heard again within
    // 150 lines of a lost answer.
    void no_line_is_ok_with_another_lines_answer_when_the_device_speaks_unasked()
    {
        QFETCH(int, seed);
        QFETCH(int, late);
        QFETCH(int, every);
        QFETCH(int, lost);
        QFETCH(bool, reopen);
        constexpr int k_count = 300;
        std::mt19937 rng(quint32(seed * 7919 + late * 31 + every * 17 + lost * 7 + int(reopen)));
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const auto by_time = [](const CScriptedPort::SBurst &a, const CScriptedPort::SBurst &b) {
            return a.at_ms < b.at_ms;
        };
        qint64 clock = 0;
        int now_late = late != 0 ? pick(0, 400) : 0;
        qint64 last_end = 0;  // when the last answer comes, on the port's clock
        // What the device says, on its own clock: it goes on across a port
        // opened again.
        QList<CScriptedPort::SBurst> device;
        // Lines take 22 s at most (the longest pause, hold and wait).
        for (int at = every > 0 ? pick(0, every) : INT_MAX; at < k_count * 22000; at += pick(every / 4, every * 7 / 4))
            device.append({at, "status\r\n"});
        prepare = [&](CScriptedPort *port) {
            for (const CScriptedPort::SBurst &burst : device)
                if (burst.at_ms > clock)
                    port->unasked.append(burst);
            port->idle(int(clock));
            port->answer_for = [&, port](const QByteArray &line) {
                const qint64 now = port->clock_ms();
                // Quiet during the line's longest wait (255 ms and the gap).
                const auto inside_wait = [&](const CScriptedPort::SBurst &burst) {
                    return burst.at_ms >= now && burst.at_ms <= now + 310;
                };
                port->unasked.erase(std::remove_if(port->unasked.begin(), port->unasked.end(), inside_wait),
                                    port->unasked.end());
                device.erase(std::remove_if(device.begin(), device.end(), inside_wait), device.end());
                const bool prompt = late == 0 || (late < 0 && line.toInt() >= k_count / 2);
                now_late = prompt ? pick(0, 30) : qBound(0, now_late + pick(-300, 290), late < 0 ? 1200 : late);
                if (lost > 0 && pick(1, lost) == 1)
                    return QList<CScriptedPort::SBurst>{};
                const qint64 at = now + qMax<qint64>(now_late, last_end - now + 1);
                last_end = at;
                const CScriptedPort::SBurst answer{int(at), "re:" + line + "\r\n"};
                port->unasked.insert(std::upper_bound(port->unasked.begin(), port->unasked.end(), answer, by_time),
                                     answer);
                device.insert(std::upper_bound(device.begin(), device.end(), answer, by_time), answer);
                return QList<CScriptedPort::SBurst>{};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList wrong;
        int unheard = 0;  // lines in a row not shown ok
        int longest_unheard = 0;
        for (int i = 0; i < k_count; ++i) {
            const int way = pick(0, 5);
            const int pause = way == 0   ? 0
                              : way == 1 ? pick(0, 2500)
                              : way == 2 ? pick(0, 20000)
                              : way == 3 ? qMax(0, now_late + pick(-400, 400))
                              : way == 4 ? qMax(0, now_late - pick(0, 255) + pick(-80, 80))
                                         : qMax(0, now_late + 300 + pick(-80, 80));
            if (pause > 0)
                scripted->idle(pause);
            clock = scripted->clock_ms();
            if (reopen && pick(0, 9) == 0)
                QVERIFY(uart->open_comm());
            const QByteArray name = QByteArray::number(i);
            const qint64 start = scripted->clock_ms();
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, quint16(pick(50, 255))).get());
            clock = scripted->clock_ms();
            QByteArray other = answer_bytes(rx);
            other.replace("status\r\n", "").replace("re:" + name + "\r\n", "");
            if (rx->ok && !other.isEmpty())
                wrong << QString::fromLatin1(name) + QStringLiteral(" at %1 ms: ok ").arg(start)
                             + QString::fromLatin1(answer_bytes(rx).simplified());
            unheard = rx->ok ? 0 : unheard + 1;
            longest_unheard = qMax(longest_unheard, unheard);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) + " wrong: " + wrong.mid(0, 6).join("; ")));
        // A device that answers at once, and speaks unasked less often than
        // the engineer sends lines, is heard again after a lost answer.
        if (late == 0 && every != 300 && every != 3000)
            QVERIFY2(longest_unheard <= 150, qPrintable(QStringLiteral("%1 lines in a row not ok").arg(longest_unheard)));
    }

    void no_line_is_ok_with_another_lines_answer_when_answers_and_status_lines_come_in_pieces_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("late");     // ms the device is late at most (0: prompt)
        QTest::addColumn<int>("every");    // ms between unasked status lines, about (0: none)
        QTest::addColumn<int>("bound");    // bytes the port takes in while not polled (0: any)
        QTest::addColumn<bool>("closed");  // the port is closed for a while now and then
        for (int late : {0, 300, 600, 1200})
            for (int every : {0, 700, 1500, 5000})
                for (int bound : {0, 6})
                    for (bool closed : {false, true})
                        for (int seed = 1; seed <= 3; ++seed)
                            QTest::addRow("late %d, status every %d, bound %d, closed %d, seed %d", late, every,
                                          bound, int(closed), seed)
                                << seed << late << every << bound << closed;
    }

    // As above, but the device sends each answer and each status line in
    // one to three pieces, up to 250 ms apart (less than the 300 ms a rest
    // is waited for), one answer in five is lost, and the engineer often
    // sends the next line about 1.2 s after the last piece the device sent,
    // or as its owed answer's time ends; the port is closed now and then for
    // a while (what the device sends meanwhile is lost) and opened again.
    // Only status lines are kept out of a line's wait: a late answer may
    // come in any later line's. Each piece names its line: no line is shown
    // ok with a piece of another line's answer.
    void no_line_is_ok_with_another_lines_answer_when_answers_and_status_lines_come_in_pieces()
    {
        QFETCH(int, seed);
        QFETCH(int, late);
        QFETCH(int, every);
        QFETCH(int, bound);
        QFETCH(bool, closed);
        constexpr int k_count = 300;
        std::mt19937 rng(quint32(seed * 7919 + late * 31 + every * 17 + bound * 7 + int(closed)));
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const auto by_time = [](const CScriptedPort::SBurst &a, const CScriptedPort::SBurst &b) {
            return a.at_ms < b.at_ms;
        };
        qint64 clock = 0;
        int now_late = late != 0 ? pick(0, 400) : 0;
        qint64 last_end = 0;
        QList<CScriptedPort::SBurst> device;
        const auto in_pieces = [&](qint64 at, const QByteArray &who) {
            QList<CScriptedPort::SBurst> pieces;
            const int count = pick(1, 3);
            for (int k = 0; k < count; ++k) {
                pieces.append({int(at), "<" + who + "." + QByteArray::number(k) + ">"});
                at += pick(0, 250);
            }
            return pieces;
        };
        for (int at = every > 0 ? pick(0, every) : INT_MAX; at < k_count * 22000;
             at += pick(every / 4, every * 7 / 4)) {
            for (const CScriptedPort::SBurst &piece : in_pieces(at, "s"))
                device.insert(std::upper_bound(device.begin(), device.end(), piece, by_time), piece);
        }
        prepare = [&](CScriptedPort *port) {
            port->buffer_bound = bound;
            for (const CScriptedPort::SBurst &burst : device)
                if (burst.at_ms > clock)
                    port->unasked.append(burst);
            port->idle(int(clock));
            port->answer_for = [&, port](const QByteArray &line) {
                const qint64 now = port->clock_ms();
                const auto inside_wait = [&](const CScriptedPort::SBurst &burst) {
                    return burst.bytes.startsWith("<s.") && burst.at_ms >= now && burst.at_ms <= now + 310;
                };
                port->unasked.erase(std::remove_if(port->unasked.begin(), port->unasked.end(), inside_wait),
                                    port->unasked.end());
                device.erase(std::remove_if(device.begin(), device.end(), inside_wait), device.end());
                now_late = late == 0 ? pick(0, 30) : qBound(0, now_late + pick(-300, 290), late);
                if (pick(1, 5) == 1)
                    return QList<CScriptedPort::SBurst>{};
                const qint64 at = now + qMax<qint64>(now_late, last_end - now + 1);
                const QList<CScriptedPort::SBurst> pieces = in_pieces(at, line);
                last_end = pieces.last().at_ms;
                for (const CScriptedPort::SBurst &piece : pieces) {
                    port->unasked.insert(std::upper_bound(port->unasked.begin(), port->unasked.end(), piece, by_time),
                                         piece);
                    device.insert(std::upper_bound(device.begin(), device.end(), piece, by_time), piece);
                }
                return QList<CScriptedPort::SBurst>{};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList wrong;
        const QRegularExpression piece(QStringLiteral("<([^.>]*)\\.[0-9]>"));
        for (int i = 0; i < k_count; ++i) {
            // The last piece the device sent by now.
            qint64 last_piece = -1;
            for (const CScriptedPort::SBurst &burst : device)
                if (burst.at_ms <= scripted->clock_ms())
                    last_piece = burst.at_ms;
            const int way = pick(0, 5);
            const qint64 now = scripted->clock_ms();
            const int pause = way == 0   ? 0
                              : way == 1 ? pick(0, 20000)
                              : way == 2 ? int(qMax<qint64>(0, last_piece + 1200 + pick(-20, 60) - now))
                              : way == 3 ? int(qMax<qint64>(0, last_end + 1200 + pick(-20, 60) - now))
                              : way == 4 ? qMax(0, now_late + 300 + pick(-40, 40))
                                         : pick(0, 2500);
            if (closed && pick(0, 9) == 0) {
                QVERIFY(uart->close_comm());
                clock = now + pause;
                QVERIFY(uart->open_comm());
            } else if (pause > 0) {
                scripted->idle(pause);
            }
            clock = scripted->clock_ms();
            const QByteArray name = QByteArray::number(i);
            const qint64 start = scripted->clock_ms();
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, quint16(pick(50, 255))).get());
            clock = scripted->clock_ms();
            const QString got = QString::fromLatin1(answer_bytes(rx));
            bool other = false;
            for (auto it = piece.globalMatch(got); it.hasNext();) {
                const QString who = it.next().captured(1);
                other = other || (who != QStringLiteral("s") && who != QString::fromLatin1(name));
            }
            if (rx->ok && other)
                wrong << QString::fromLatin1(name) + QStringLiteral(" at %1 ms: ok ").arg(start) + got;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) + " wrong: " + wrong.mid(0, 6).join("; ")));
    }

    void a_device_that_serves_lines_in_turn_never_gets_one_ok_with_another_s_answer_data()
    {
        using SBurst = CScriptedPort::SBurst;
        // The bursts of each line's answer, a to f, timed from when the
        // device takes the line; it takes the next once it sent the last.
        QTest::addColumn<QList<QList<SBurst>>>("answers");
        QTest::addColumn<int>("timeout");
        const auto served = [](const QList<int> &times) {
            QList<QList<SBurst>> answers;
            for (int i = 0; i < k_lines.size(); ++i)
                answers << QList<SBurst>{{times.value(i, 10), "re:" + k_lines.at(i) + "\r\n"}};
            return answers;
        };
        QTest::newRow("a at once, b after 800 ms, c after 1000 ms, then at once")
            << served({10, 800, 1000}) << 255;
        QTest::newRow("a at once, b after 700 ms, c after 900 ms, then at once") << served({10, 700, 900}) << 255;
        QTest::newRow("a at once, b after 700 ms, c after 900 ms, wait 50 ms") << served({10, 700, 900}) << 50;
        QTest::newRow("every line after 900 ms, then after 1100 ms")
            << served({900, 900, 900, 1100, 1100, 1100}) << 255;
        // A console that echoes each line at once and answers it later.
        QList<QList<SBurst>> echoed;
        for (const QByteArray &name : k_lines)
            echoed << QList<SBurst>{{0, name + "\r\n"}, {500, "re:" + name + "\r\n"}};
        QTest::newRow("each line echoed at once, answered 500 ms later") << echoed << 255;
        QTest::newRow("each line echoed at once, answered 500 ms later, wait 50 ms") << echoed << 50;
        QList<QList<SBurst>> echoed_sooner;
        for (const QByteArray &name : k_lines)
            echoed_sooner << QList<SBurst>{{0, name + "\r\n"}, {350, "re:" + name + "\r\n"}};
        QTest::newRow("each line echoed at once, answered 350 ms later, wait 50 ms") << echoed_sooner << 50;
    }

    // A device that takes each line in turn and answers it once it is done
    // with it (a line that comes while it is busy waits), taking longer for
    // some lines than others (a measurement, say), each well within 1.2 s.
    // Every answer comes, in order, and nothing else: no line is shown ok
    // with bytes other than (the start of) its own answer.
    void a_device_that_serves_lines_in_turn_never_gets_one_ok_with_another_s_answer()
    {
        QFETCH(QList<QList<CScriptedPort::SBurst>>, answers);
        QFETCH(int, timeout);
        qint64 busy_until = 0;
        prepare = [&](CScriptedPort *port) { serve_in_turn(port, answers, &busy_until); };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList seen;
        QStringList taken_wrongly;
        for (int i = 0; i < k_lines.size(); ++i) {
            const QByteArray &name = k_lines.at(i);
            QByteArray own;
            for (const CScriptedPort::SBurst &burst : answers.at(i))
                own += burst.bytes;
            const qint64 start = scripted->clock_ms();
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, quint16(timeout)).get());
            const QByteArray got = answer_bytes(rx);
            seen << QString::fromLatin1(name) + QStringLiteral(" at %1 ms: ").arg(start)
                        + (rx->ok ? "ok " + QString::fromLatin1(got.simplified())
                                  : rx->unsure ? "unsure " + QString::fromLatin1(got.simplified()) : rx->message);
            if (rx->ok && (got.isEmpty() || !own.startsWith(got)))
                taken_wrongly << seen.last();
        }
        QVERIFY2(taken_wrongly.isEmpty(), qPrintable(seen.join("; ")));
    }

    void a_device_whose_work_per_line_varies_never_gets_one_ok_with_another_s_answer_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("step");  // ms the work may change at most from one line to the next
        QTest::addColumn<int>("most");  // ms of work at most
        for (int step : {250, 500, 800})
            for (int most : {600, 1100})
                for (int seed = 1; seed <= 4; ++seed)
                    QTest::addRow("step %d most %d seed %d", step, most, seed) << seed << step << most;
    }

    // The device of the test above, its work on each line changing by up to
    // step ms from one line to the next, never more than 1.1 s; the
    // engineer pauses between lines or not. Every answer comes, in order.
    void a_device_whose_work_per_line_varies_never_gets_one_ok_with_another_s_answer()
    {
        QFETCH(int, seed);
        QFETCH(int, step);
        QFETCH(int, most);
        std::mt19937 rng(quint32(seed * 7919 + step + most));
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        qint64 busy_until = 0;
        int work = pick(0, most);
        prepare = [&](CScriptedPort *port) {
            port->answer_for = [&, port](const QByteArray &line) {
                work = qBound(0, work + pick(-step, step), most);
                busy_until = qMax<qint64>(busy_until, port->clock_ms()) + work;
                const CScriptedPort::SBurst at{int(busy_until), "re:" + line + "\r\n"};
                port->unasked.insert(std::upper_bound(port->unasked.begin(), port->unasked.end(), at,
                                                      [](const auto &x, const auto &y) { return x.at_ms < y.at_ms; }),
                                     at);
                return QList<CScriptedPort::SBurst>{};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList wrong;
        for (int i = 0; i < 300; ++i) {
            const int way = pick(0, 3);
            const int pause = way == 0   ? 0
                              : way == 1 ? pick(0, 2500)
                              : way == 2 ? qMax(0, work + pick(-300, 300))
                                         : pick(0, 400);
            if (pause > 0)
                scripted->idle(pause);
            const QByteArray name = QByteArray::number(i);
            const qint64 start = scripted->clock_ms();
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, quint16(pick(50, 255))).get());
            const QByteArray got = answer_bytes(rx);
            if (rx->ok && got != "re:" + name + "\r\n")
                wrong << QString::fromLatin1(name) + QStringLiteral(" at %1 ms (work %2 ms): ok ").arg(start).arg(work)
                             + QString::fromLatin1(got.simplified());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) + " wrong: " + wrong.mid(0, 4).join("; ")));
    }

    void a_device_slower_than_it_has_shown_is_heard_again_data()
    {
        using SBurst = CScriptedPort::SBurst;
        QTest::addColumn<QList<QList<SBurst>>>("answers");  // as above, lines a to f
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QStringList>("outcomes");
        QList<QList<SBurst>> echoed;
        for (const QByteArray &name : k_lines)
            echoed << QList<SBurst>{{0, name + "\r\n"}, {350, "re:" + name + "\r\n"}};
        QTest::newRow("each line echoed at once, answered 350 ms later, wait 50 ms")
            << echoed << 50 << QStringList{"ok a", "unsure re:a b", "ok c", "ok d", "ok e", "ok f"};
        QList<QList<SBurst>> slower{{{10, "re:a\r\n"}}};
        for (const QByteArray &name : k_lines.mid(1))
            slower << QList<SBurst>{{100, "re:" + name + "\r\n"}};
        QTest::newRow("a at once, the others after 100 ms")
            << slower << 255 << QStringList{"ok re:a", "unsure re:b", "ok re:c", "ok re:d", "ok re:e", "ok re:f"};
    }

    // A device that takes lines in turn answers a line later than any before
    // it, counted from the line: the bytes may as well be the rest of the
    // answer before, after a pause longer than the link waited for. That line
    // is unsure; the link then takes the device to pause and to answer as
    // late, and the lines after it have their own answers.
    void a_device_slower_than_it_has_shown_is_heard_again()
    {
        QFETCH(QList<QList<CScriptedPort::SBurst>>, answers);
        QFETCH(int, timeout);
        QFETCH(QStringList, outcomes);
        qint64 busy_until = 0;
        prepare = [&](CScriptedPort *port) { serve_in_turn(port, answers, &busy_until); };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList seen;
        for (const QByteArray &name : k_lines) {
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, quint16(timeout)).get());
            const QString got = QString::fromLatin1(answer_bytes(rx).simplified());
            seen << (rx->ok ? "ok " + got : rx->unsure ? "unsure " + got : rx->message);
        }
        QCOMPARE(seen, outcomes);
    }

    void a_device_whose_work_grows_never_gets_one_ok_with_another_s_answer_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("first");    // ms of work on line a
        QTest::addColumn<int>("later");    // ms of work on every line after it
        QTest::addColumn<bool>("echoed");  // each line echoed as the device takes it
        // Line a's answer is later than the wait, so line b's is unsure;
        // line b's own answer is later again, by 350 ms.
        QTest::newRow("wait 50 ms, a 400 ms, then 750 ms") << 50 << 400 << 750 << false;
        QTest::newRow("wait 50 ms, a 750 ms, then 1100 ms") << 50 << 750 << 1100 << false;
        QTest::newRow("wait 255 ms, a 600 ms, then 950 ms") << 255 << 600 << 950 << false;
        QTest::newRow("wait 255 ms, a 700 ms, then 1050 ms") << 255 << 700 << 1050 << false;
        // An echoing console whose work on the lines after the first grows a
        // little (less than the 300 ms the link adds to a lateness it has
        // seen).
        QTest::newRow("echoed, wait 50 ms, a 350 ms, then 418 ms") << 50 << 350 << 418 << true;
        QTest::newRow("echoed, wait 150 ms, a 422 ms, then 490 ms") << 150 << 422 << 490 << true;
        QTest::newRow("echoed, wait 255 ms, a 422 ms, then 490 ms") << 255 << 422 << 490 << true;
        QTest::newRow("echoed, wait 255 ms, a 500 ms, then 568 ms") << 255 << 500 << 568 << true;
        QTest::newRow("echoed, wait 255 ms, a 500 ms, then 650 ms") << 255 << 500 << 650 << true;
    }

    // A device of a_device_that_serves_lines_in_turn_never_gets_one_ok_with_another_s_answer
    // works longer on every line after the first, each line well within
    // 1.2 s (a measurement whose time grows, say); every answer comes, in
    // order, and nothing else. No line is shown ok with bytes other than
    // (the start of) its echo and its own answer.
    void a_device_whose_work_grows_never_gets_one_ok_with_another_s_answer()
    {
        QFETCH(int, timeout);
        QFETCH(int, first);
        QFETCH(int, later);
        QFETCH(bool, echoed);
        QList<QList<CScriptedPort::SBurst>> answers;
        for (int i = 0; i < k_lines.size(); ++i) {
            QList<CScriptedPort::SBurst> bursts;
            if (echoed)
                bursts << CScriptedPort::SBurst{0, k_lines.at(i) + "\r\n"};
            answers << (bursts << CScriptedPort::SBurst{i == 0 ? first : later, "re:" + k_lines.at(i) + "\r\n"});
        }
        qint64 busy_until = 0;
        prepare = [&](CScriptedPort *port) { serve_in_turn(port, answers, &busy_until); };
        auto uart = scripted_link();
        QVERIFY(uart);
        const auto own = [echoed](const QByteArray &name) {
            return (echoed ? name + "\r\n" : QByteArray()) + "re:" + name + "\r\n";
        };
        QStringList seen;
        const QStringList taken_wrongly = send_lines(uart.get(), timeout, own, &seen);
        QVERIFY2(taken_wrongly.isEmpty(), qPrintable(seen.join("; ")));
    }

    void a_device_that_serves_lines_in_turn_on_a_pty_pair_data()
    {
        QTest::addColumn<QvServiceTimes>("service");  // ms of work on a line (10 unless named)
        QTest::addColumn<bool>("echo");               // each line echoed before the work
        QTest::newRow("b 800 ms, c 1000 ms") << QvServiceTimes{{"b", 800}, {"c", 1000}} << false;
        QTest::newRow("echoed, each 500 ms") << QvServiceTimes{{"a", 500}, {"b", 500}, {"c", 500}, {"d", 500},
                                                                        {"e", 500}, {"f", 500}}
                                             << true;
    }

    // The same devices on a pseudo-terminal pair: the device reads a line,
    // echoes it or not, works on it, answers it, and only then reads the
    // next line.
    void a_device_that_serves_lines_in_turn_on_a_pty_pair()
    {
        QFETCH(QvServiceTimes, service);
        QFETCH(bool, echo);
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        std::atomic<bool> finished{false};
        std::thread device([&]() {
            QByteArray line;
            while (device_next_line(pair, finished, &line)) {
                if (echo)
                    pair.device_write(line + "\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(service.value(line, 10)));
                pair.device_write("re:" + line + "\r\n");
            }
        });
        QStringList seen;
        QStringList taken_wrongly;
        for (const QByteArray &name : k_lines) {
            const QByteArray own = (echo ? name + "\r\n" : QByteArray()) + "re:" + name + "\r\n";
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, 255).get());
            const QByteArray got = answer_bytes(rx);
            seen << QString::fromLatin1(name) + ": "
                        + (rx->ok ? "ok " + QString::fromLatin1(got.simplified())
                                  : rx->unsure ? "unsure " + QString::fromLatin1(got.simplified()) : rx->message);
            if (rx->ok && (got.isEmpty() || !own.startsWith(got)))
                taken_wrongly << seen.last();
        }
        finished = true;
        device.join();
        QVERIFY2(taken_wrongly.isEmpty(), qPrintable(seen.join("; ")));
    }

    void a_device_late_once_is_heard_again_after_a_long_pause_data()
    {
        QTest::addColumn<int>("pause");    // ms the engineer waits before the second line
        QTest::addColumn<bool>("reopen");  // the port is closed and opened again during that pause
        QTest::newRow("3 s before the second line") << 3000 << false;
        QTest::newRow("10 s before the second line") << 10000 << false;
        QTest::newRow("60 s before the second line") << 60000 << false;
        QTest::newRow("10 s before the second line, the port opened again") << 10000 << true;
    }

    // The device answers line 0 700 ms after it, while the link sits idle
    // (the port notes when), and every later line at once. The engineer
    // reads for a while before line 1, then sends a line every 1.5 s. Line
    // 1's answer is unsure (line 0's answer came later than the link waits),
    // but line 0's late answer was heard long before line 1 went out: the
    // device has been quiet since, and line 2 has its own answer.
    void a_device_late_once_is_heard_again_after_a_long_pause()
    {
        QFETCH(int, pause);
        QFETCH(bool, reopen);
        qint64 clock = 0;  // the device's time, carried over to each port opened
        prepare = [&](CScriptedPort *port) {
            port->idle(int(clock));
            port->answer_for = [](const QByteArray &line) {
                return QList<CScriptedPort::SBurst>{{line == "0" ? 700 : 20, "re:" + line + "\r\n"}};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QVERIFY(!uart->send_data_with_return(request("0", 255).get())->ok);
        scripted->idle(pause / 2);
        if (reopen) {
            QVERIFY(uart->close_comm());
            clock = scripted->clock_ms();
            QVERIFY(uart->open_comm());
        }
        scripted->idle(pause - pause / 2);
        QStringList seen;
        for (int i = 1; i <= 3; ++i) {
            if (i > 1)
                scripted->idle(1500);
            const QByteArray name = QByteArray::number(i);
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, 255).get());
            seen << QString::fromLatin1(name) + ": "
                        + (rx->ok ? "ok " + QString::fromLatin1(answer_bytes(rx).simplified()) : rx->message);
        }
        QCOMPARE(seen.at(0), QStringLiteral("1: ") + CQvUartComm::unsure_text);
        QVERIFY2(seen.at(1) == "2: ok re:2" && seen.at(2) == "3: ok re:3", qPrintable(seen.join("; ")));
    }

    void a_device_back_after_many_lost_answers_holds_no_line_long_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("lost");  // lines sent while the device was off
        QTest::newRow("10 lines lost, wait 50 ms") << 50 << 10;
        QTest::newRow("50 lines lost, wait 50 ms") << 50 << 50;
        QTest::newRow("200 lines lost, wait 255 ms") << 255 << 200;
    }

    // The device is off while a file of lines is sent; the engineer turns it
    // on and sends again, and it answers every line at once. No line then
    // holds the caller (the terminal's window) much longer than one
    // exchange can take (the wait, 300 ms for a late answer and the gap),
    // however many lines went unanswered before.
    void a_device_back_after_many_lost_answers_holds_no_line_long()
    {
        QFETCH(int, timeout);
        QFETCH(int, lost);
        prepare = [&](CScriptedPort *port) {
            port->answer_for = [&](const QByteArray &line) {
                if (line.toInt() < lost)
                    return QList<CScriptedPort::SBurst>{};
                return QList<CScriptedPort::SBurst>{{20, "re:" + line + "\r\n"}};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        for (int i = 0; i < lost; ++i)
            QVERIFY(!uart->send_data_with_return(request(QByteArray::number(i), quint16(timeout)).get())->ok);
        scripted->idle(5000);
        QStringList seen;
        qint64 longest = 0;
        for (int i = lost; i < lost + 4; ++i) {
            const qint64 start = scripted->clock_ms();
            SQvUartRxParam *rx = uart->send_data_with_return(request(QByteArray::number(i), quint16(timeout)).get());
            const qint64 took = scripted->clock_ms() - start;
            longest = qMax(longest, took);
            seen << QString::number(i) + (rx->ok ? ": ok " : rx->unsure ? ": unsure " : ": failed ")
                        + QString::number(took) + " ms";
            // The bytes heard may be the first lost line's answer, that late:
            // a line that would go out while its own may come as late is not
            // sent, and says why.
            const QByteArray line = QByteArray::number(i) + "\r\n";
            if (!scripted->written.endsWith("\n" + line))
                QCOMPARE(rx->message, CQvUartComm::owed_text);
            QVERIFY2(!rx->ok || answer_bytes(rx) == "re:" + line, qPrintable(seen.join(", ")));
        }
        QVERIFY2(longest < 2000, qPrintable(seen.join(", ")));
        // The device quiet for as long as the lost lines and the pause took,
        // and more: a line has its own answer again.
        scripted->idle(lost * (timeout + 400) + 6000);
        SQvUartRxParam *rx = uart->send_data_with_return(request(QByteArray::number(lost + 4), quint16(timeout)).get());
        QVERIFY2(rx->ok, qPrintable(rx->message));
        QCOMPARE(answer_bytes(rx), "re:" + QByteArray::number(lost + 4) + "\r\n");
    }

    void a_pulled_cable_is_a_lost_port()
    {
        CQvPtyPair pair;
        auto uart = pty_link(pair);
        QVERIFY2(uart, qPrintable(pair.error()));
        take_log();
        std::thread device([&]() {
            pair.device_read_until("\r\n", 3000);
            pair.end();
        });
        SQvUartRxParam *answer = uart->send_data_with_return(request("x", 255).get());
        device.join();
        QVERIFY(!answer->ok);
        QCOMPARE(answer->message, QString("Communication port lost"));
        QCOMPARE(uart->result(), 2);
        QCOMPARE(take_log(), QStringList{"2|1|Communication port lost"});
    }

    // ------------------------------------------------------------ on a scripted port

    void polls_until_the_time_out_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("polls");
        QTest::newRow("terminal's 50") << 50 << 5;
        QTest::newRow("300 is 44 modulo 256") << 300 << 4;
        QTest::newRow("255") << 255 << 25;
        QTest::newRow("256 is 0: one poll") << 256 << 1;
        QTest::newRow("0: one poll") << 0 << 1;
        QTest::newRow("below one poll") << 9 << 1;
    }

    void polls_until_the_time_out()
    {
        QFETCH(int, timeout);
        QFETCH(int, polls);
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *answer = uart->send_data_with_return(request("x", quint16(timeout)).get());
        QVERIFY(!answer->ok);
        QCOMPARE(scripted->polls, polls);
        QCOMPARE(uart->result(), 7);
        QCOMPARE(answer->message, QString("Communication receive timeout"));
        QCOMPARE(take_log(), QStringList{"2|1|Communication receive timeout"});
    }

    void bursts_of_one_answer_data()
    {
        QTest::addColumn<QList<CScriptedPort::SBurst>>("bursts");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("polls");
        QTest::newRow("one burst") << QList<CScriptedPort::SBurst>{{5, "OK\r\n"}} << QByteArray("OK\r\n") << 6;
        QTest::newRow("30 ms apart: one answer")
            << QList<CScriptedPort::SBurst>{{5, "AB"}, {35, "CD"}} << QByteArray("ABCD") << 9;
        QTest::newRow("60 ms apart: the first only")
            << QList<CScriptedPort::SBurst>{{5, "AB"}, {65, "CD"}} << QByteArray("AB") << 6;
        QTest::newRow("an answer after 40 of 50 ms")
            << QList<CScriptedPort::SBurst>{{40, "late"}} << QByteArray("late") << 9;
    }

    void bursts_of_one_answer()
    {
        QFETCH(QList<CScriptedPort::SBurst>, bursts);
        QFETCH(QByteArray, answer);
        QFETCH(int, polls);
        prepare = [&](CScriptedPort *port) { port->bursts = bursts; };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("go", 50).get());
        QVERIFY(rx->ok);
        QCOMPARE(answer_bytes(rx), answer);
        QCOMPARE(scripted->polls, polls);
    }

    void only_what_came_before_the_request_is_dropped_data()
    {
        QTest::addColumn<int>("at_ms");
        QTest::newRow("answer while the request is written") << 0;
        QTest::newRow("answer after 3 ms") << 3;
    }

    void only_what_came_before_the_request_is_dropped()
    {
        QFETCH(int, at_ms);
        prepare = [at_ms](CScriptedPort *port) {
            port->stale = "stale";
            port->bursts = {{at_ms, "fresh"}};
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("go", 50).get());
        QVERIFY(rx->ok);
        QCOMPARE(answer_bytes(rx), QByteArray("fresh"));
        QCOMPARE(scripted->written, QByteArray("go\r\n"));
        // The stale bytes are dropped once the device has been quiet for the
        // gap, then the input is cleared again right before the write.
        QCOMPARE(scripted->events.mid(1), (QStringList{"clear_input", "clear_input", "write", "flush", "clear_input"}));
    }

    void a_long_answer_keeps_its_first_255_bytes()
    {
        QByteArray long_answer;
        for (int i = 0; i < 300; ++i)
            long_answer.append(char('A' + i % 26));
        prepare = [&](CScriptedPort *port) { port->bursts = {{5, long_answer.left(200)}, {15, long_answer.mid(200)}}; };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("dump", 50).get());
        QVERIFY(rx->ok);
        QCOMPARE(int(rx->len), 255);
        QCOMPARE(answer_bytes(rx), long_answer.left(255));
        QCOMPARE(rx->data[255], quint8(0));
        QCOMPARE(take_log(), (QStringList{"1|1|The answer is longer than 255 bytes; only its first 255 bytes are kept.",
                                          "0|1|Uart Communication OK"}));
    }

    // Once the answer is full the link reads no more, however long the
    // device goes on.
    void a_full_answer_ends_the_reading()
    {
        QList<CScriptedPort::SBurst> bursts{{5, QByteArray(300, 'A')}};
        for (int at = 10; at < 8000; at += 5)
            bursts.append({at, "x"});
        prepare = [&](CScriptedPort *port) { port->bursts = bursts; };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("dump", 255).get());
        QVERIFY(rx->ok);
        QCOMPARE(answer_bytes(rx), QByteArray(255, 'A'));
        QCOMPARE(scripted->polls, 1);
        QCOMPARE(take_log(), (QStringList{"1|1|The answer is longer than 255 bytes; only its first 255 bytes are kept.",
                                          "0|1|Uart Communication OK"}));
    }

    void request_lengths_data()
    {
        QTest::addColumn<int>("len");
        QTest::addColumn<bool>("sent");
        QTest::newRow("1024") << 1024 << true;
        QTest::newRow("1025") << 1025 << false;
        QTest::newRow("65535") << 65535 << false;
    }

    void request_lengths()
    {
        QFETCH(int, len);
        QFETCH(bool, sent);
        prepare = [](CScriptedPort *port) { port->bursts = {{1, "k"}}; };
        auto uart = scripted_link();
        QVERIFY(uart);
        auto tx = std::make_unique<SQvUartTxParam>();
        std::memset(tx->data, 'x', sizeof(tx->data));
        tx->len = quint16(len);
        tx->timeout = 50;
        SQvUartRxParam *rx = uart->send_data_with_return(tx.get());
        QCOMPARE(rx->ok, sent);
        if (sent) {
            QCOMPARE(scripted->written, QByteArray(1024, 'x') + "\r\n");
        } else {
            QCOMPARE(scripted->written, QByteArray());
            QCOMPARE(uart->result(), 5);
            QCOMPARE(rx->message, QString("Invalid input parameters"));
            QCOMPARE(take_log(), QStringList{"2|1|Invalid input parameters"});
        }
    }

    void a_failed_write_reads_nothing()
    {
        prepare = [](CScriptedPort *port) {
            port->failing_write = true;
            port->bursts = {{1, "never"}};
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("x", 50).get());
        QVERIFY(!rx->ok);
        QCOMPARE(uart->result(), 4);
        QCOMPARE(rx->message, QString("Failed to write data"));
        QCOMPARE(scripted->polls, 0);
        QCOMPARE(take_log(), QStringList{"2|1|Failed to write data"});
    }

    // A line whose write was not seen through may have reached the device,
    // which answers it: that answer is waited for like a late one, and is
    // not the next line's (which is unsure: the link cannot tell what it
    // dropped from that answer).
    void a_line_whose_write_failed_may_still_be_answered()
    {
        prepare = [](CScriptedPort *port) {
            port->failing_flush = true;
            port->answers = {{{5, "first\r\n"}}, {{20, "own\r\n"}}};
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 50).get());
        QVERIFY(!rx->ok);
        QCOMPARE(rx->message, QString("Failed to write data"));
        scripted->failing_flush = false;
        take_log();
        rx = uart->send_data_with_return(request("b", 50).get());
        QVERIFY(!rx->ok);
        QVERIFY(rx->unsure);
        QCOMPARE(answer_bytes(rx), QByteArray("own\r\n"));
        QCOMPARE(take_log(), (QStringList{"1|1|The answer of an earlier request came after its time; it was dropped.",
                                          "1|1|" + CQvUartComm::unsure_text}));
    }

    void a_time_out_keeps_the_earlier_answer_bytes()
    {
        prepare = [](CScriptedPort *port) { port->bursts = {{1, "first"}}; };
        auto uart = scripted_link();
        QVERIFY(uart);
        QVERIFY(uart->send_data_with_return(request("x", 50).get())->ok);
        scripted->bursts.clear();
        SQvUartRxParam *rx = uart->send_data_with_return(request("y", 50).get());
        QVERIFY(!rx->ok);
        QCOMPARE(answer_bytes(rx), QByteArray("first"));
    }

    void a_late_answer_is_not_the_next_requests_data()
    {
        QTest::addColumn<QList<CScriptedPort::SBurst>>("first");
        QTest::addColumn<QByteArray>("first_answer");  // empty: timed out
        QTest::newRow("the first times out, answered at 40 ms")
            << QList<CScriptedPort::SBurst>{{40, "late\r\n"}} << QByteArray();
        QTest::newRow("the first times out, answered in two bursts")
            << QList<CScriptedPort::SBurst>{{30, "la"}, {70, "te\r\n"}} << QByteArray();
        // Quiet from 290 ms on: the gap begun before the bound (310 ms) is
        // waited for.
        QList<CScriptedPort::SBurst> until_the_bound;
        for (int at = 20; at <= 290; at += 30)
            until_the_bound.append({at, "late"});
        QTest::newRow("the first times out, answered in bursts until just before the drop's bound")
            << until_the_bound << QByteArray();
        QTest::newRow("the first is cut at its time, the device goes on")
            << QList<CScriptedPort::SBurst>{{10, "aaaa"}, {30, "bbbb"}, {50, "cccc"},
                                            {70, "dddd"}, {90, "eeee"}, {110, "ffff"}}
            << QByteArray("aaaabbbbccccdddd");
        // The rest came before the link stopped reading: nothing of the
        // answer is left to come.
        QTest::newRow("the first is cut at its time, the device stops there")
            << QList<CScriptedPort::SBurst>{{10, "aaaa"}, {30, "bbbb"}, {50, "cccc"}, {70, "dddd"}}
            << QByteArray("aaaabbbbccccdddd");
        QTest::newRow("the first is longer than an answer, in one burst")
            << QList<CScriptedPort::SBurst>{{5, QByteArray(300, 'A')}} << QByteArray(255, 'A');
        QTest::newRow("the first is longer than an answer, its rest 10 ms later")
            << QList<CScriptedPort::SBurst>{{5, QByteArray(200, 'A')}, {15, QByteArray(100, 'A')}}
            << QByteArray(255, 'A');
        // The bytes waiting fill the answer just as they run out: the rest
        // may still follow, within the gap.
        QTest::newRow("the first fills an answer exactly, its rest 30 ms later")
            << QList<CScriptedPort::SBurst>{{5, QByteArray(255, 'A')}, {35, QByteArray(40, 'A')}}
            << QByteArray(255, 'A');
        QTest::newRow("the first fills an answer exactly in two bursts, its rest 40 ms later")
            << QList<CScriptedPort::SBurst>{{5, QByteArray(200, 'A')}, {15, QByteArray(55, 'A')},
                                            {55, QByteArray(40, 'A')}}
            << QByteArray(255, 'A');
    }

    // A request that timed out (or was cut) is answered after its time, while
    // the next request waits: the late bytes are dropped, and the next
    // request gets its own answer only. After a time-out it is unsure: the
    // link cannot tell whether the bytes it dropped were the answer.
    void a_late_answer_is_not_the_next_requests()
    {
        QFETCH(QList<CScriptedPort::SBurst>, first);
        QFETCH(QByteArray, first_answer);
        prepare = [&](CScriptedPort *port) { port->answers = {first, {{20, "own\r\n"}}}; };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 10).get());
        QCOMPARE(rx->ok, !first_answer.isEmpty());
        if (rx->ok)
            QCOMPARE(answer_bytes(rx), first_answer);
        rx = uart->send_data_with_return(request("b", 50).get());
        QCOMPARE(rx->ok, !first_answer.isEmpty());
        QCOMPARE(rx->unsure, first_answer.isEmpty());
        QCOMPARE(answer_bytes(rx), QByteArray("own\r\n"));
        QCOMPARE(scripted->written, QByteArray("a\r\nb\r\n"));
    }

    void an_owed_answer_is_waited_for_until_its_bound_data()
    {
        QTest::addColumn<QList<CScriptedPort::SBurst>>("first");   // timed from the first request's write
        QTest::addColumn<QList<CScriptedPort::SBurst>>("second");  // timed from the second request's write
        QTest::addColumn<int>("second_sent_at");
        QTest::addColumn<QString>("second_answer");  // "ok: ...", "unsure: ..." or "failed"
        QTest::addColumn<QStringList>("second_log");
        const QString ok = QStringLiteral("0|1|Uart Communication OK");
        const QString dropped =
            QStringLiteral("1|1|The answer of an earlier request came after its time; it was dropped.");
        const QString unsure = QStringLiteral("1|1|") + CQvUartComm::unsure_text;
        const QList<CScriptedPort::SBurst> none;
        const QList<CScriptedPort::SBurst> own{{20, "own\r\n"}};
        // The first request times out at 50 ms: its answer may begin until
        // 350 ms, and the second goes out then.
        // What came may have been something else, the answer still to come.
        QTest::newRow("late") << QList<CScriptedPort::SBurst>{{200, "late\r\n"}} << own << 350 << "unsure: own\r\n"
                              << QStringList{dropped, unsure};
        QTest::newRow("late, in two pieces 80 ms apart")
            << QList<CScriptedPort::SBurst>{{200, "la"}, {280, "te\r\n"}} << own << 350 << "unsure: own\r\n"
            << QStringList{dropped, unsure};
        // Quiet from 340 ms on: the gap begun before the bound is waited for.
        QTest::newRow("late, until just before the bound")
            << QList<CScriptedPort::SBurst>{{200, "la"}, {340, "te\r\n"}} << own << 390 << "unsure: own\r\n"
            << QStringList{dropped, unsure};
        // The whole late answer comes as the wait for it ends: the device is
        // quiet again 50 ms later, and the next line goes out then.
        QTest::newRow("late, as its bound is reached")
            << QList<CScriptedPort::SBurst>{{350, "late\r\n"}} << own << 400 << "unsure: own\r\n"
            << QStringList{dropped, unsure};
        QTest::newRow("lost") << none << own << 350 << "unsure: own\r\n" << QStringList{unsure};
        QTest::newRow("held back, then sent with the next answer")
            << none << QList<CScriptedPort::SBurst>{{20, "late\r\nown\r\n"}} << 350 << "unsure: late\r\nown\r\n"
            << QStringList{unsure};
        // Still nothing heard: the unsure answer is the next one heard.
        QTest::newRow("lost, and the next not answered either")
            << none << none << 350 << "failed" << QStringList{"2|1|Communication receive timeout"};
    }

    // On the link's own clock: a request that timed out may still be
    // answered until 300 ms after its time. The next request drops what
    // comes until then and goes out once the device has been quiet for the
    // gap there; its answer is unsure (the first's may still come, or be in
    // it). Its own answer is then waited for as late as the first's may
    // have come: the device is quiet, and the third answer is its own. A
    // second request that timed out too leaves the third unsure.
    void an_owed_answer_is_waited_for_until_its_bound()
    {
        QFETCH(QList<CScriptedPort::SBurst>, first);
        QFETCH(QList<CScriptedPort::SBurst>, second);
        QFETCH(int, second_sent_at);
        QFETCH(QString, second_answer);
        QFETCH(QStringList, second_log);
        prepare = [&](CScriptedPort *port) {
            port->answers = {first, second, {{20, "third\r\n"}}, {{20, "fourth\r\n"}}};
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 50).get());
        QVERIFY(!rx->ok);
        QCOMPARE(scripted->clock_ms(), qint64(50));
        take_log();
        rx = uart->send_data_with_return(request("b", 200).get());
        QCOMPARE(scripted->written, QByteArray("a\r\nb\r\n"));
        const QString outcome = rx->ok       ? "ok: " + QString::fromLatin1(answer_bytes(rx))
                                : rx->unsure ? "unsure: " + QString::fromLatin1(answer_bytes(rx))
                                             : QStringLiteral("failed");
        QCOMPARE(outcome, second_answer);
        QCOMPARE(take_log(), second_log);
        QCOMPARE(rx->message, rx->unsure ? CQvUartComm::unsure_text : uart_result_text(uart->result()));
        // Answered at 20 ms and quiet for the gap, or timed out after 200.
        QCOMPARE(scripted->clock_ms(), qint64(second_sent_at + (second.isEmpty() ? 200 : 70)));
        rx = uart->send_data_with_return(request("c", 255).get());
        const bool owed = second_answer == "failed";
        QCOMPARE(rx->ok, !owed);
        QCOMPARE(rx->unsure, owed);
        QCOMPARE(answer_bytes(rx), QByteArray("third\r\n"));
        rx = uart->send_data_with_return(request("d", 255).get());
        QVERIFY(rx->ok);
        QCOMPARE(answer_bytes(rx), QByteArray("fourth\r\n"));
    }

    // A device that does not fall quiet after a request it answered too
    // long: the next request is not sent (its answer would be the stream),
    // says why, and the answer stays owed; once the device is quiet a
    // request gets its own answer.
    void a_device_that_never_falls_quiet_gets_no_request()
    {
        QList<CScriptedPort::SBurst> stream;
        for (int at = 5; at <= 600; at += 5)
            stream.append({at, "x"});
        prepare = [&](CScriptedPort *port) { port->answers = {stream, {{20, "own\r\n"}}}; };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 10).get());
        QVERIFY(rx->ok);
        QCOMPARE(answer_bytes(rx), QByteArray(12, 'x'));
        QCOMPARE(scripted->clock_ms(), qint64(60));
        take_log();

        // Dropped until 300 ms after the first request, still sending.
        rx = uart->send_data_with_return(request("b", 50).get());
        QVERIFY(!rx->ok);
        QCOMPARE(rx->message, CQvUartComm::still_sending_text);
        QCOMPARE(uart->result(), 4);
        QCOMPARE(scripted->clock_ms(), qint64(360));
        QCOMPARE(scripted->written, QByteArray("a\r\n"));
        QCOMPARE(take_log(), QStringList{"2|1|" + CQvUartComm::still_sending_text});

        // The stream ends at 600 ms: once more of it could not follow after
        // a pause (300 ms later), the request goes out.
        rx = uart->send_data_with_return(request("c", 50).get());
        QVERIFY(rx->ok);
        QCOMPARE(answer_bytes(rx), QByteArray("own\r\n"));
        QCOMPARE(scripted->written, QByteArray("a\r\nc\r\n"));
        QCOMPARE(scripted->clock_ms(), qint64(900 + 20 + 50));
    }

    void what_came_while_idle_is_not_the_answer_data()
    {
        QTest::addColumn<int>("chatter_until");  // ms after the first request
        QTest::addColumn<bool>("sent");
        QTest::newRow("chatter that ended while idle") << 400 << true;
        QTest::newRow("chatter that goes on") << 3000 << false;
    }

    // The device talks while nobody asks (after its answer to a request),
    // more than the port's buffer takes in: the rest waits in the system's
    // buffers. Before the next request the link drops it until the device
    // is quiet; a device that goes on gets no request.
    void what_came_while_idle_is_not_the_answer()
    {
        QFETCH(int, chatter_until);
        QFETCH(bool, sent);
        QList<CScriptedPort::SBurst> first{{5, "one\r\n"}};
        for (int at = 100; at <= chatter_until; at += 2)
            first.append({at, QByteArray(64, 'z')});
        prepare = [&](CScriptedPort *port) {
            port->buffer_bound = 4096;
            port->answers = {first, {{20, "two\r\n"}}};
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("a", 50).get());
        QVERIFY(rx->ok);
        QCOMPARE(answer_bytes(rx), QByteArray("one\r\n"));
        scripted->idle(500);
        QVERIFY(scripted->bytes_available() > 0);

        rx = uart->send_data_with_return(request("b", 50).get());
        QCOMPARE(rx->ok, sent);
        if (sent) {
            QCOMPARE(answer_bytes(rx), QByteArray("two\r\n"));
            QCOMPARE(scripted->written, QByteArray("a\r\nb\r\n"));
        } else {
            QCOMPARE(rx->message, CQvUartComm::still_sending_text);
            QCOMPARE(scripted->written, QByteArray("a\r\n"));
            // At the bound of 300 ms after the request began (the poll that
            // passes it ends the drop).
            QVERIFY(scripted->clock_ms() >= 55 + 500 + 300);
            QVERIFY(scripted->clock_ms() < 55 + 500 + 300 + 10);
        }
    }



    void no_line_is_ok_with_another_lines_answer_in_these_exchanges_data()
    {
        using SBurst = CScriptedPort::SBurst;
        // The bursts of each line's answer, a to f, timed from its write; what
        // the device says unasked, timed on the port's clock; how long the
        // engineer waits before each line (from the end of the line before);
        // the wait of every line.
        QTest::addColumn<QList<QList<SBurst>>>("answers");
        QTest::addColumn<QList<SBurst>>("unasked");
        QTest::addColumn<QList<int>>("idle");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<bool>("in_turn");  // the device takes a line once it sent the answer before
        QTest::addColumn<QList<int>>("unflushed");  // lines whose write is not seen to leave (they reach the device)
        // Two lines still owed when the unsure answer comes: the answer heard
        // in its owed time is the line before's, and its own comes after it.
        QTest::newRow("in turn, a lost, b 859 ms, c 832 ms, then 1100 ms, writes of a and b unflushed")
            << QList<QList<SBurst>>{{},
                                    {{859, "re:b\r\n"}},
                                    {{832, "re:c\r\n"}},
                                    {{1100, "re:d\r\n"}},
                                    {{1100, "re:e\r\n"}},
                                    {{1100, "re:f\r\n"}}}
            << QList<SBurst>{} << QList<int>{903, 0, 0, 0, 1364, 0} << 255 << true << QList<int>{0, 1};
    }

    // A device answers its lines in order as this table says (timed from the
    // line, or from when it takes it), and nothing else but its status lines; no line is shown ok with bytes other than
    // (the start of) its own answer.
    void no_line_is_ok_with_another_lines_answer_in_these_exchanges()
    {
        QFETCH(QList<QList<CScriptedPort::SBurst>>, answers);
        QFETCH(QList<CScriptedPort::SBurst>, unasked);
        QFETCH(QList<int>, idle);
        QFETCH(int, timeout);
        QFETCH(bool, in_turn);
        QFETCH(QList<int>, unflushed);
        qint64 busy_until = 0;
        prepare = [&](CScriptedPort *port) {
            port->unasked = unasked;
            port->answer_for = [port, answers, in_turn, &busy_until](const QByteArray &line) {
                const qint64 taken = in_turn ? qMax(busy_until, port->clock_ms()) : port->clock_ms();
                QList<CScriptedPort::SBurst> bursts;
                for (const CScriptedPort::SBurst &burst : answers.value(int(k_lines.indexOf(line)))) {
                    bursts << CScriptedPort::SBurst{int(taken + burst.at_ms), burst.bytes};
                    busy_until = qMax<qint64>(busy_until, taken + burst.at_ms);
                }
                for (const CScriptedPort::SBurst &burst : bursts)
                    port->unasked.insert(std::upper_bound(port->unasked.begin(), port->unasked.end(), burst,
                                                          [](const auto &x, const auto &y) { return x.at_ms < y.at_ms; }),
                                         burst);
                return QList<CScriptedPort::SBurst>{};
            };
        };
        auto uart = scripted_link();
        QVERIFY(uart);
        QStringList seen;
        QStringList taken_wrongly;
        for (int i = 0; i < k_lines.size(); ++i) {
            const QByteArray &name = k_lines.at(i);
            if (idle.value(i) > 0)
                scripted->idle(idle.value(i));
            scripted->failing_flush = unflushed.contains(i);
            QByteArray own;
            for (const CScriptedPort::SBurst &burst : answers.at(i))
                own += burst.bytes;
            const qint64 start = scripted->clock_ms();
            SQvUartRxParam *rx = uart->send_data_with_return(request(name, quint16(timeout)).get());
            const QByteArray got = answer_bytes(rx);
            seen << QString::fromLatin1(name) + QStringLiteral(" at %1 ms: ").arg(start)
                        + (rx->ok ? "ok " + QString::fromLatin1(got.simplified())
                                  : rx->unsure ? "unsure " + QString::fromLatin1(got.simplified()) : rx->message.left(30));
            if (rx->ok && (got.isEmpty() || !own.startsWith(got)))
                taken_wrongly << seen.last();
        }
        QVERIFY2(taken_wrongly.isEmpty(), qPrintable(seen.join("; ")));
    }

    void a_port_lost_while_polling()
    {
        prepare = [](CScriptedPort *port) { port->lost_at_poll = 3; };
        auto uart = scripted_link();
        QVERIFY(uart);
        SQvUartRxParam *rx = uart->send_data_with_return(request("x", 200).get());
        QVERIFY(!rx->ok);
        QCOMPARE(uart->result(), 2);
        QCOMPARE(scripted->polls, 3);
        QCOMPARE(take_log(), QStringList{"2|1|Communication port lost"});
    }
};

QTEST_GUILESS_MAIN(CQvUartCommTest)
#include "test_uart_comm.moc"
