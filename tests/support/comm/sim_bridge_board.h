#ifndef QV_TESTS_SIM_BRIDGE_BOARD_H
#define QV_TESTS_SIM_BRIDGE_BOARD_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <mutex>

#include "comm/hid_device_interface.h"

// A flash controller behind the bridge, reached through registers of one
// device address (see CQvSimBridgeBoard, "Flash controller").
struct SQvSimFlashController
{
    quint16 dev_addr = 0;
    quint32 address_register = 0x40020000;  // byte address of the word or sector
    quint32 data_register = 0x40020004;     // word to program, or the word read
    quint32 command_register = 0x40020008;  // a write runs the command
    quint32 status_register = 0x4002000C;   // not 0 while busy
    quint32 read_command = 1;               // data register <- the word at the address
    quint32 program_command = 2;            // the word at the address &= the data register
    quint32 erase_sector_command = 3;       // the 128-byte sector of the address -> all ones
    quint32 erase_chip_command = 4;         // the whole flash -> all ones
    quint32 flash_start = 0;                // first byte address of the flash
    quint32 flash_bytes = 0x20000;          // size of the flash
    int busy_polls = 0;                     // status reads that answer busy after each command
};

// Faults of the flash controller, from a chosen program command on.
enum class EQvSimFlashFault {
    None,
    NoAnswer,       // no further answer at all
    CorruptAnswer,  // every further answer has a corrupted byte
    Unplug          // the board is pulled out instead of answering
};

// What goes wrong with one answer (see fault_next_answer_to).
enum class EQvSimAnswerFault {
    Lost,         // it never comes
    FlippedByte,  // one bit of the byte that names the reply is flipped (a
                  // frame's check word no longer fits it)
    Garbled       // every byte scrambled (XOR 0xA5): no frame starts there
};

// One frame or boot command the board took, decoded by the board itself.
struct SQvSimBridgeRequest
{
    bool boot = false;     // a raw boot-loader command (command 0xE0 to 0xE5)
    bool library = false;  // the frame library's format, else the built-in one
    quint8 command = 0;
    quint8 sub_command = 0;  // 0 for boot commands
    QByteArray payload;      // the frame's payload; for boot commands the whole command
    QByteArray frame;        // every byte of the frame as it arrived
};

// One access to the board's DSP data port (see set_dsp_port).
struct SQvSimDspAccess
{
    char kind = 'A';      // 'A' address register written, 'R' data read, 'W' data written
    quint32 pointer = 0;  // the word pointer set ('A') or where the transfer began
    int count = 0;        // words moved (1 for 'A')
};

// A simulated USB HID bridge board behind the HID device interface, for
// tests only. Installed as the process-wide interface (install()), it lets
// the USB bridge link, the adapter and the queue run as in production
// against a peer that speaks the real bytes. It decodes what it receives
// on its own (no code of the communication layer is used for that) and
// answers as a board would:
//
// Identity. It enumerates with its application IDs (default 0x5D17 /
// 0x1001 / 0x1000, a built-in-frame board) or, in its boot loader, with its
// boot IDs (default 0x5D17 / 0x1000 / 0x0100). Any IDs may be set, known to
// the link's table or not. Further HID devices can be listed in front of it
// (they cannot be opened).
//
// Frames. A board with release 0x2001 speaks the frame library's format as
// the stand-in library of tests/comm/frame_library builds it
//   51, command, sub-command, n (LE16), payload, sum of bytes 1..4+n (low 8)
// and every other board the built-in format
//   5A 5A 04 01, L = n + 10 (LE16), 00 00 00 00, CRC-16/ARC of the rest
//   (LE16), command, sub-command, n (LE16), payload.
// A frame may span several 65-byte output reports (report ID 0 first); it
// is complete once its length is in. Frames in the other format, with a
// wrong check word or with an unknown command get no answer.
//
// Answers (each frame's reply is split into 64-byte input reports, the last
// one zero-filled):
//   01/01 protocol info           -> 01/02, no payload
//   01/20 device info (login)     -> 01/21: identity prefix (4 bytes) and
//                                    identity text
//   30/01 enter boot loader       -> 30/02, then re-enumeration as the boot
//                                    loader once the answer was read
//   10/01 read registers          -> 10/02: the 10 request bytes, then the
//                                    register data; 10/30 (read time-out) for
//                                    an absent device
//   10/11 write registers         -> 10/12; 10/15 (write time-out) for an
//                                    absent device
//   10/22, 10/23 (library format) -> the same sub-command; a read carries 8
//                                    bytes (dev_comm, addr_bytes,
//                                    data_bytes, 0, dev_addr LE16, count LE16)
//                                    in front of the data; an absent device
//                                    gets no answer
//   40/01 SoC command             -> 40/02: the 21-byte header with the
//                                    chosen result code in byte 18, then, for
//                                    a read with code 0, the words read
//   anything set with set_reply   -> that reply
//
// Registers. Each device address behind the bridge has its own register
// array (32-bit values, 0 until written) and its own byte orders for the
// address bytes and the data bytes on the bus; 1 to 4 address and data
// bytes. Devices exist on first use with the default orders (little endian
// both) unless marked absent. A request of n address bytes reaches the
// 2^(8n) registers its addresses can name: a run of registers that passes
// the last one goes on from register 0, as on a chip. SoC commands work on
// one word memory.
//
// DSP data port (off until set_dsp_port): a DSP behind one device address,
// reached through two of its registers. A write of the address register
// sets a word pointer (its low 16 bits); a read or a write of count
// registers from the data register moves count words of a 64 Ki-word
// memory (16-bit words, 0 until written) from the pointer on, which moves
// on by one per word and wraps at the end. Other registers keep their
// plain behaviour.
//
// Boot loader. It answers the raw commands:
//   E0 -> E0, 7 info bytes (01 00 ..), the boot text padded with FF to 17
//   E1 -> E1 01 (E1 00 when failing), and the flash is erased
//   E2 -> E3 00 00 00, address, 20 zero bytes, address, bytes written so
//         far, checksum of the flash so far (each LE32); the 32 bytes are
//         written to the flash at the address
//   E4 -> E4 01 when the image checksum (image_checksum of the first
//         length bytes of the flash) equals the boot word, else E4 00
//   E5 -> E5, then re-enumeration as the application once it was read
//
// Flash controller (off until set_flash_controller): the registers of one
// device address drive a word-addressed flash memory. Writing the command
// register runs a command on the address register (byte address, aligned
// down to its word): read (the word goes to the data register), program
// (the word takes the bits of the data register that are 0, as flash
// does), erase sector (its 128-byte sector becomes all ones), erase chip.
// Commands outside the flash do nothing. After each command the status
// register reads busy (1) for busy_polls reads, then 0. Every other
// register (check code and so on) is a plain register of the device.
// A flash fault starts with the n-th program command (counted from 1 since
// the controller was set): that command still runs, and from its answer on
// the board answers nothing, corrupts every answer or is unplugged.
//
// Faults on demand: latency of every answer, dropped answers, a corrupted
// answer byte, the answer to a chosen command lost, flipped or garbled, extra reports after an answer, the reports of an answer
// coming apart, a reply of another kind or with register data cut short or
// grown once, failing writes, unplugging (at once, when the next frame has
// arrived, or after some reports of it), refusing to open.
//
// Plug events: m_device_plug(bool) is emitted for every removal and arrival
// (unplug, plug, re-enumeration), from the thread that caused it, as the
// device plug detector does. Connect it queued.
//
// Thread safe: the link may run in another thread than the test. Create the
// board before the link and destroy it after the link is gone.
class CQvSimBridgeBoard : public QObject, public CQvHidDeviceInterface
{
    Q_OBJECT

public:
    explicit CQvSimBridgeBoard(QObject *parent = nullptr);
    ~CQvSimBridgeBoard() override;

    // Becomes (or stops being) the process-wide HID device interface.
    void install();
    void uninstall();

    // The 32-bit sum of the bytes, the checksum E4 compares.
    static quint32 image_checksum(const QByteArray &image);

    // --- identity
    void set_application_ids(quint16 vendor_id, quint16 product_id, quint16 release);
    void set_boot_ids(quint16 vendor_id, quint16 product_id, quint16 release);
    void set_serial_number(const QString &serial);
    void set_manufacturer(const QString &manufacturer);
    // A further HID device listed in front of the board; it cannot be opened.
    void add_other_device(quint16 vendor_id, quint16 product_id, quint16 release);
    bool in_boot_loader() const;
    // Re-enumerates at once into the boot loader or the application.
    void enter_boot_loader();
    void start_application();

    // --- plugging
    void plug();
    void unplug();
    bool is_plugged() const;

    // --- what it answers
    void set_identity(const QByteArray &prefix, const QByteArray &text);
    void set_boot_text(const QByteArray &text);
    void set_default_byte_order(bool addr_big_endian, bool data_big_endian);
    void set_device(quint16 dev_addr, bool addr_big_endian, bool data_big_endian);
    void set_device_absent(quint16 dev_addr, bool absent);
    quint32 register_value(quint16 dev_addr, quint32 address) const;
    void set_register_value(quint16 dev_addr, quint32 address, quint32 value);
    void set_soc_result(quint8 code);
    quint32 soc_word(quint32 address) const;
    void set_soc_word(quint32 address, quint32 value);
    // Answers (command, sub_command) with reply_sub and payload, in place of
    // what the board would answer.
    void set_reply(quint8 command, quint8 sub_command, quint8 reply_sub, const QByteArray &payload);
    // The same for the next such request only; later ones are answered as
    // before.
    void reply_once(quint8 command, quint8 sub_command, quint8 reply_sub, const QByteArray &payload);
    // Sends a reply nobody asked for (as the late answer of a request the
    // host gave up on): a frame in the board's current format, or raw
    // bytes as the boot loader answers, ready after delay_ms. Answers to
    // later requests come behind it.
    void send_unasked_frame(quint8 command, quint8 sub_command, const QByteArray &payload, int delay_ms);
    void send_unasked_boot(const QByteArray &reply, int delay_ms);
    // The next frame is answered first by this reply, at once (as the late
    // answer of another request that comes just then), and then as usual.
    void answer_first_once(quint8 command, quint8 sub_command, const QByteArray &payload);
    // The next register read (built-in format) is answered with its echo
    // and this many bytes of register data, the registers' own bytes cut
    // short or followed by 0xAB bytes, as a board that lost or added bytes.
    void set_next_read_bytes(int bytes);
    // Boot commands E1 and E4 answer with failure.
    void set_boot_failure(bool failing);
    QByteArray flash() const;

    // --- DSP data port
    void set_dsp_port(quint16 dev_addr, quint32 addr_reg, quint32 data_reg);
    quint16 dsp_word(quint32 address) const;
    void set_dsp_word(quint32 address, quint16 value);
    quint32 dsp_pointer() const;
    // Accesses to the port since the last clear_history, oldest first.
    QList<SQvSimDspAccess> dsp_accesses() const;
    // The answer to the access-th read or write of the data register from
    // now on (from 1) is lost (delay_ms below 0) or comes delay_ms late, as
    // with delay_next_answer; the words move all the same.
    void fault_dsp_data_answer(int access, int delay_ms);

    // --- flash controller
    void set_flash_controller(const SQvSimFlashController &controller);
    // The flash word at a byte address (all ones when erased or outside).
    quint32 flash_word(quint32 address) const;
    // count words from a byte address.
    QList<quint32> flash_words(quint32 address, int count) const;
    void set_flash_word(quint32 address, quint32 value);
    // Program commands run since the controller was set.
    int flash_programs() const;
    // The fault begins with program command number program_number (from 1);
    // None clears it.
    void set_flash_fault(EQvSimFlashFault fault, int program_number);

    // --- faults
    void set_latency(int milliseconds);
    // The next answer only comes this late; every answer behind it waits
    // for it, as behind a bridge busy with a slow request.
    void delay_next_answer(int milliseconds);
    // The input reports of the next answer (and its extra reports) come
    // this far apart, the first one at its usual time.
    void split_next_answer(int gap_milliseconds);
    // The input reports of the next answer after its first come this much
    // after the first, together.
    void delay_rest_of_next_answer(int milliseconds);
    void drop_answers(int count);
    // XORs byte index of the next answer (counted over its reports' data).
    void corrupt_next_answer(int index, quint8 mask = 0xFF);
    // The answer to the next request of this command and sub-command (a
    // boot command: its command byte and sub-command 0) comes with the
    // fault; the faults set for one command go to its requests in turn.
    // The byte that names a reply: byte 12 of a built-in frame, byte 1 of
    // the library's, byte 0 of a boot reply.
    void fault_next_answer_to(quint8 command, quint8 sub_command, EQvSimAnswerFault fault);
    // The next answer is followed by count reports of filler.
    void add_extra_reports(int count);
    // The next count writes fail (-1: every write until cleared with 0).
    void fail_writes(int count);
    // Unplugs without answering once the next frame is complete.
    void unplug_on_next_request();
    // Unplugs right after the count-th output report from now.
    void unplug_after_reports(int count);
    void refuse_open(bool refusing);

    // --- what it saw
    QList<QByteArray> written_reports() const;
    QList<SQvSimBridgeRequest> requests() const;
    int request_count() const;
    // The last answer the board made, as it made it (before any fault): the
    // bytes of a reply to craft register data that look like it.
    QByteArray last_answer() const;
    // Input reports whose time has come and that nobody has read yet.
    int ready_reports() const;
    // Input reports nobody has read yet, whether their time has come or not.
    int queued_reports() const;
    int bad_frames() const;
    int open_handles() const;
    void clear_history();

    // --- CQvHidDeviceInterface
    QList<SQvHidDeviceInfo> enumerate(quint16 vendor_id, quint16 product_id) override;
    SQvHidHandle *open(quint16 vendor_id, quint16 product_id, const QString &serial_number) override;
    int write(SQvHidHandle *handle, const quint8 *data, int length) override;
    int read_timeout(SQvHidHandle *handle, quint8 *data, int length, int timeout_ms) override;
    int manufacturer_string(SQvHidHandle *handle, QString *text, int max_chars) override;
    void close(SQvHidHandle *handle) override;

signals:
    void m_device_plug(bool plugged);

private:
    struct SIds
    {
        quint16 vendor_id;
        quint16 product_id;
        quint16 release;
    };
    struct SDevice
    {
        bool addr_big = false;
        bool data_big = false;
        QMap<quint32, quint32> registers;
    };
    enum class EAfterAnswer { None, BootLoader, Application };
    struct SReport
    {
        QByteArray data;      // 64 bytes
        qint64 ready_at = 0;  // monotonic milliseconds
        // On the first report of an answer: the board restarts into its
        // boot loader or its application once that report was read.
        EAfterAnswer after = EAfterAnswer::None;
    };
    struct SHandle
    {
        quint64 generation = 0;
    };

    // All private helpers run with m_mutex held.
    SIds ids_locked() const;
    bool library_format_locked() const;
    bool alive_locked(SQvHidHandle *handle) const;
    // Every open handle dies; what was arriving or waiting is gone.
    void drop_connection_locked();
    // Re-enumeration into the boot loader or the application.
    void restart_locked(bool boot_loader);
    // A read or write of the DSP data register: its answer may be the one
    // fault_dsp_data_answer asked for.
    void dsp_data_access_locked(char kind, int count);
    void take_report_locked(const quint8 *data, int length);
    void handle_frame_locked(const QByteArray &frame);
    void handle_boot_locked(const QByteArray &command);
    void answer_application_locked(const SQvSimBridgeRequest &request, bool library);
    void send_frame_locked(quint8 command, quint8 sub_command, const QByteArray &payload, bool library,
                           EAfterAnswer after = EAfterAnswer::None);
    void queue_answer_locked(QByteArray answer, EAfterAnswer after = EAfterAnswer::None);
    SDevice &device_locked(quint16 dev_addr);
    QByteArray read_registers_locked(quint16 dev_addr, quint32 address, int count, int addr_bytes, int data_bytes);
    // The flash controller's part of a register read or write.
    bool flash_status_locked(quint16 dev_addr, quint32 address, quint32 &value);
    void flash_written_locked(quint16 dev_addr, quint32 address, quint32 value);
    void write_registers_locked(quint16 dev_addr, quint32 address, int count, int addr_bytes, int data_bytes,
                                const QByteArray &data);
    quint32 decode_address_locked(quint16 dev_addr, const QByteArray &bytes);
    void answer_soc_locked(const QByteArray &payload, bool library);
    // The fault set for the answer to this request, if any, for the answer
    // queued next.
    void arm_answer_fault_locked(quint8 command, quint8 sub_command);
    // Emits the plug events a re-enumeration or an unplug left behind.
    void emit_pending_events(std::unique_lock<std::mutex> &lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_answer_ready;
    bool m_installed = false;

    SIds m_application_ids{0x5D17, 0x1001, 0x1000};
    SIds m_boot_ids{0x5D17, 0x1000, 0x0100};
    QString m_serial = QStringLiteral("SIM0001");
    QString m_manufacturer = QStringLiteral("Simulated bridge");
    QList<SIds> m_others;
    bool m_boot_mode = false;
    bool m_plugged = true;
    quint64 m_generation = 1;
    QSet<SHandle *> m_handles;

    QByteArray m_identity_prefix = QByteArray("\x02\x01\x00\x00", 4);
    QByteArray m_identity_text = QByteArray("QVM32\0V1.0.0\0", 13);
    QByteArray m_boot_text = QByteArray("QVM32");
    bool m_default_addr_big = false;
    bool m_default_data_big = false;
    QMap<quint16, SDevice> m_devices;
    QSet<quint16> m_absent;
    quint8 m_soc_result = 0;
    QMap<quint32, quint32> m_soc_memory;
    QMap<quint16, QPair<quint8, QByteArray>> m_replies;  // key sub * 256 + command
    QMap<quint16, QPair<quint8, QByteArray>> m_once_replies;
    // answer_first_once: command, sub-command and payload; none when the
    // list is empty.
    QList<QPair<QPair<quint8, quint8>, QByteArray>> m_first_answers;
    int m_next_read_bytes = -1;
    bool m_boot_failing = false;
    QByteArray m_flash;
    quint32 m_flash_written = 0;

    bool m_dsp_port = false;
    quint16 m_dsp_device = 0;
    quint32 m_dsp_addr_reg = 0;
    quint32 m_dsp_data_reg = 0;
    quint32 m_dsp_pointer = 0;
    QVector<quint16> m_dsp_memory;
    QList<SQvSimDspAccess> m_dsp_accesses;
    int m_dsp_fault_at = 0;  // data accesses left until the faulty answer; 0: none
    int m_dsp_fault_delay_ms = -1;

    bool m_flash_on = false;
    SQvSimFlashController m_flash_controller;
    QMap<quint32, quint32> m_flash_memory;  // word address -> word; missing words are erased
    int m_flash_busy = 0;
    int m_flash_programs = 0;
    EQvSimFlashFault m_flash_fault = EQvSimFlashFault::None;
    int m_flash_fault_at = 0;
    bool m_flash_fault_active = false;

    int m_latency_ms = 0;
    int m_next_delay_ms = -1;
    int m_next_gap_ms = 0;
    int m_next_rest_delay_ms = 0;
    QByteArray m_last_answer;
    int m_drop_answers = 0;
    int m_corrupt_index = -1;
    quint8 m_corrupt_mask = 0;
    // fault_next_answer_to: the faults waiting per sub-command * 256 +
    // command, and the one of the request being answered.
    QMap<quint16, QList<EQvSimAnswerFault>> m_answer_faults;
    bool m_fault_armed = false;
    EQvSimAnswerFault m_armed_fault = EQvSimAnswerFault::Lost;
    int m_extra_reports = 0;
    int m_fail_writes = 0;
    bool m_unplug_on_request = false;
    int m_unplug_after_reports = 0;
    bool m_refuse_open = false;

    QByteArray m_pending;      // a frame still arriving
    QList<SReport> m_answers;  // input reports waiting to be read
    QList<bool> m_events;      // plug events to emit

    QList<QByteArray> m_written;
    QList<SQvSimBridgeRequest> m_requests;
    int m_bad_frames = 0;
};

#endif
