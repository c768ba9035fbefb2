#ifndef QV_COMM_COMM_TYPES_H
#define QV_COMM_COMM_TYPES_H

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <atomic>

#include <functional>
#include <memory>

#include "comm/link_generation.h"

// Records of the communication layer: a job and its steps as a requester
// posts them to the communication queue, the per-command records the queue
// hands to the adapter, the one answer record the adapter fills, the records
// the queue keeps for register synchronisation and message requests, and the
// frame records of the three codecs. They carry no behaviour beyond
// construction, copying and destruction; the queue and the adapter give the
// fields their meaning.

// Requester kind of a communication job. Every receiver of the end-of-job
// signal acts only on its own kind.
enum EQvParentType {
    QV_PARENT_COMM = 0,           // the communication object and the register pages
    QV_PARENT_LAUNCHER = 1,       // launchers
    QV_PARENT_REGISTER_BAR = 2,   // register bar
    QV_PARENT_QUICK_SETTING = 3,  // quick-setting page
    QV_PARENT_BOOTLOADER = 4,     // bootloader page
    QV_PARENT_DSP_MAP = 5,        // DSP map page
    QV_PARENT_SCRIPT = 6,         // register-script statements
    QV_PARENT_CUSTOM_GRAPH = 7,   // custom graph page
    QV_PARENT_PD_SCRIPT = 8       // reduced script statements
};

// Kind of a message box requested by the communication object.
enum EQvMessageType { QV_MESSAGE_QUESTION = 0, QV_MESSAGE_ERROR = 1, QV_MESSAGE_INFORMATION = 2 };

// The user's answer to a requested message box.
enum EQvMessageValue { QV_MESSAGE_ACCEPTED = 0, QV_MESSAGE_DECLINED = 1, QV_MESSAGE_NO_ANSWER = 2 };

class CQvChipRegister;  // register model; the queue only carries the pointers
class CQvCommOperate;
class CQvJobOwner;
class CQvStepsSent;
struct SQvCommRxParam;

// Step kinds (SQvCommStep::kind).
constexpr quint32 QV_STEP_READ_REGS = 0;       // read count registers from address
constexpr quint32 QV_STEP_WRITE_REGS = 1;      // write data to count registers from address
constexpr quint32 QV_STEP_CONTROL_SOC = 2;     // SoC command on the chip's microcontroller
constexpr quint32 QV_STEP_CONTROL_BOOT = 3;    // boot-protocol command 0xE0 to 0xE5
constexpr quint32 QV_STEP_CONTROL_GLOBAL = 4;  // global command (module and event)
constexpr quint32 QV_STEP_READ_LIST = 5;       // read several (count, address) runs

// Key names of the step kinds 0 to 4 as the sensor tool's files write them.
inline const QMap<QString, quint32> g_step_kind_names = {
    {QStringLiteral("READ_REGS"), QV_STEP_READ_REGS},           {QStringLiteral("WRITE_REGS"), QV_STEP_WRITE_REGS},
    {QStringLiteral("CONTROL_SOC"), QV_STEP_CONTROL_SOC},       {QStringLiteral("CONTROL_BOOT"), QV_STEP_CONTROL_BOOT},
    {QStringLiteral("CONTROL_GLOBAL"), QV_STEP_CONTROL_GLOBAL},
};

// Answer words of one answer record.
constexpr int QV_RX_DATA_WORDS = 256;
// Data bytes a boot step can carry (one chunk of the image).
constexpr int QV_BOOT_DATA_BYTES = 32;

// Callback of a job or a step: the job's owner pointer and the answer.
// Answer checks return whether the answer is good; the job's end and error
// handlers return a flag nobody reads.
using FQvCommHandler = bool (*)(void *owner, SQvCommRxParam *answer);

// Adapter parameters of a job, by name ("ui_protocol", "dev_addr", ...).
using QvAdapterParams = QMap<QString, quint16>;

// One register run of a list read (kind 5).
struct SQvRegListEntry
{
    quint8 num = 0;    // number of registers
    quint32 addr = 0;  // first register address
};

// Parameters of a global command (kind 4).
struct SQvGlobalAdapterParam
{
    quint16 ui_protocol = 3;
    quint16 module = 0;
    quint16 event = 0;
    quint16 ack = 0;
    quint16 timeout = 500;   // milliseconds
    quint32 ioctl_code = 0;  // I/O control code on the driver bridge
    quint32 out_count = 0;   // answer length asked of the driver bridge
    // The device generation the command is sent for (CQvLinkGeneration);
    // set by the queue with each sending (0: outside a job, sent to any
    // device).
    quint64 device_generation = 0;
};

// Parameters of a SoC command (kind 2).
struct SQvSocAdapterParam
{
    quint8 dev_addr = 0;
    quint8 ack = 0;
    quint8 dev_comm = 0;  // device interface number
    quint16 module = 0;
    quint16 event = 0;
    quint16 word = 0;        // first word of the SoC header
    quint16 timeout = 0;     // milliseconds
    quint32 ioctl_code = 0;  // driver-bridge path
    qint32 out_count = 0;    // driver-bridge path
};

// One step of a job. A new step reads 0 registers at address 0 in word
// mode; its global parameters carry ui_protocol 3 and timeout 500.
// Copies are whole copies (the lists by value; the register pointers are
// not owned).
struct SQvCommStep
{
    bool word_mode = true;     // registers as words of data_bytes, else raw bytes
    quint8 addr_bytes = 0;     // register address width in bytes
    quint8 data_bytes = 0;     // register data width in bytes
    quint8 entry_count = 0;    // entries that count (kind 5)
    quint16 delay = 0;         // milliseconds before each sending
    quint16 boot_command = 0;  // kind 3: 0xE0 to 0xE5
    quint32 count = 0;         // registers (0, 1, pass-through 4), SoC words (2), boot length word (3)
    quint32 address = 0;       // first register (0, 1, pass-through 4), SoC address (2), boot address word (3)
    quint32 boot_word = 0;     // kind 3: further word (image checksum for 0xE4)
    quint32 hold = 0;          // the step is sent only while this is 0
    // Kind 4: the command carries a frame that reaches the count registers
    // from address on (a reduced script's read or write); any other global
    // command reaches the bridge or the chip by module and event alone.
    bool pass_through = false;
    FQvCommHandler check_answer = nullptr;
    quint32 kind = QV_STEP_READ_REGS;
    QList<quint32> data;                 // values (1), SoC words (2), boot bytes (3), command words (4)
    QList<quint32> expected;             // expected answer words when check_answer is null
    QList<CQvChipRegister *> registers;  // registers synchronisation updates
    // The number under which the registers keep what this register step's
    // job sends or reads while it is on its way (CQvRegisterWrites); 0 for
    // none.
    quint64 register_record = 0;
    QList<SQvRegListEntry> entries;      // kind 5
    SQvGlobalAdapterParam global_param;  // kind 4
    SQvSocAdapterParam soc_param;        // kind 2
};

// The device a job's register steps reach: every device number that agrees
// with number in bits (the bits of "dev_addr" the link carries to the bus;
// none when the link reaches a device the job does not name).
struct SQvDeviceReach
{
    quint16 number = 0;
    quint16 bits = 0xFFFF;
};

// A chip register that moves a pointer (CQvPointerRegisters): on device,
// every read or write of data_register moves the pointer that a write of
// address_register sets. The two numbers are the ones the chip reads, in
// the byte order it reads register addresses in (addr_endian).
// every_device: the pair is one of whatever chip a job reaches (settings
// that name the port of the chip a launcher points at, wherever it points
// next); device is then no part of it.
struct SQvPointerRegister
{
    quint16 device = 0;  // device address behind the bridge, as "dev_addr" names it
    quint32 data_register = 0;
    quint32 address_register = 0;
    quint16 addr_endian = 0;  // the chip's address byte order, as "addr_endian" names it
    bool every_device = false;

    bool operator==(const SQvPointerRegister &other) const
    {
        return every_device == other.every_device && (every_device || device == other.device)
               && data_register == other.data_register && address_register == other.address_register
               && addr_endian == other.addr_endian;
    }
};

// One communication job. A requester allocates it, fills it and posts its
// pointer to the queue, which owns it from then on (it copies an accepted
// job and deletes the posted record in every case).
struct SQvCommQueueParam
{
    bool run_without_link = false;    // accepted while no link is established
    bool run_without_chip = false;    // accepted while no chip connection is reported
    bool sync_regs = false;           // update register objects after good register steps
    bool quiet = false;               // the job's own records are not logged
    bool no_progress = false;         // no progress signals for this job
    bool no_status = false;           // no status signals for its answers
    bool mute_field_signals = false;  // field controls silent while registers are written
    EQvParentType parent = QV_PARENT_COMM;
    qint32 by_signal = 0;  // non-zero: end reported by signal, else by the handlers
    QList<SQvCommStep> steps;
    FQvCommHandler error_handler = nullptr;
    FQvCommHandler end_handler = nullptr;
    QvAdapterParams adapter_params;
    // The chip's registers that move a pointer, as the requester's settings
    // name them. The queue keeps them when it is handed the job, for this
    // job and every later one, whoever posts it
    // (CQvCommOperate::add_pointer_register).
    QList<SQvPointerRegister> pointer_registers;
    void *owner = nullptr;  // first argument of the handlers and answer checks
    void *user = nullptr;   // returned with the end-of-job signal
    // The object the job belongs to (CQvJobOwner). With it the handlers run
    // on that object's thread with a copy of the answer, and neither they nor
    // the answer checks run once the object is gone (the job then ends
    // without a handler). Without it the handlers and checks are called in
    // the communication thread.
    std::shared_ptr<CQvJobOwner> owner_guard;
    // Stamped by the queue (whatever the requester set): the link
    // generation the job was taken on, then the one it ran on
    // (CQvCommOperate::link_generation).
    quint64 link_generation = 0;
    // The chip connection clock when the job was made (when its requester
    // asked for it): one that needs the chip connection runs only while no
    // connection ended since (CQvLinkGeneration::connection_ended_since).
    // Its copies keep it.
    quint64 asked_at = CQvLinkGeneration::connection_clock();
    // Stamped by the queue: the device generation the job was taken for
    // (CQvLinkGeneration::device). A job whose device was lost before it
    // starts ends unsent.
    quint64 device_generation = 0;
    // Shared by the job's copies (null: nobody asks): how many times the
    // queue sent each of its steps (CQvStepsSent).
    std::shared_ptr<CQvStepsSent> steps_sent;
    // Called by the queue on its thread when it takes the job up, before
    // its first step goes out (null: nobody asks). It must not wait for
    // another thread.
    std::function<void()> on_start;
};

// One answer. The adapter owns exactly one and every answer pointer refers
// to it: a receiver that keeps an answer copies it before the next request.
struct SQvCommRxParam
{
    bool plug = false;  // answer to a plug, log-in or log-out event
    bool ok = false;    // link and codec report success
    quint16 len = 0;    // valid words in data
    quint16 state = 0;  // plug answers: 0 application linked, 1 boot loader
    quint16 extra = 0;  // plug answers of the USB bridge: the ui_protocol to use
    quint32 data[QV_RX_DATA_WORDS] = {};
    QString message;
    // The record that goes with a question to the user: the question's
    // number, which its answer brings back (CQvCommOperate); 0 otherwise.
    quint64 question = 0;
};

// What a handler of a job that names its owner's guard learns besides the
// answer, while it runs on the owner's thread (CQvCommOperate::ended_job).
struct SQvJobEnd
{
    void *user = nullptr;         // the job's user pointer
    quint32 step_index = 0;       // the step the job ended at: its last, or the one that failed
    SQvCommStep step;             // a copy of that step
    quint64 link_generation = 0;  // the link generation the job ran on (taken on, when it never ran)
};

// A finished step kept for the launcher's register synchronisation.
struct SQvRegSyncRecord
{
    bool emit_field_signals = true;  // the inverse of the job's mute_field_signals
    bool quiet = false;              // the job's quiet flag: applying it logs nothing
    quint16 data_endian = 0;         // the job's data byte order ("data_endian" of its adapter parameters)
    quint16 addr_endian = 0;         // the job's address byte order ("addr_endian" of its adapter parameters)
    QvAdapterParams adapter_params;  // the job's adapter parameters (the device it reached)
    SQvCommStep step;
    qint32 step_index = -1;  // the step's index in its job
    quint32 sending = 0;     // which sending of the step it answers, from 1 (0: not counted, CQvStepsSent)
    SQvCommRxParam answer;
};

// A message box the communication object asks the launcher to show.
struct SQvMessageParam
{
    EQvMessageType type = QV_MESSAGE_QUESTION;
    QString title;
    QString text;
};

// One firmware image a launcher accepts.
struct SQvFirmwareEntry
{
    QString version;  // version text the chip reports
    QString file;     // image file path
    QString md5;      // expected MD5 digest as hexadecimal text, empty for no check
};

// Ordered (MCU type, accepted images) pairs handed to the queue.
using QvFirmwareTable = QList<QPair<QString, QList<SQvFirmwareEntry>>>;

// Register request (kinds 0, 1 and 5) from the queue to the adapter. count
// carries the step's whole count, so that the adapter can refuse a request
// wider than its link takes instead of sending part of it.
struct SQvRegBaseParam
{
    bool word_mode = true;
    quint8 kind = 0;
    quint8 addr_bytes = 0;
    quint8 data_bytes = 0;
    quint32 count = 0;
    quint8 entry_count = 0;
    quint32 address = 0;
    QList<quint32> data;
    QList<SQvRegListEntry> entries;
    // The device generation the request was made for (0: any).
    quint64 device_generation = 0;

    SQvRegBaseParam() = default;
    // The request for one sending of a register step: kinds 0 and 1 carry
    // mode, widths, count, address and data; kind 5 always travels in word
    // mode with its widths, entry count and entries.
    explicit SQvRegBaseParam(const SQvCommStep &step);
};

// SoC command (kind 2) from the queue to the adapter.
struct SQvSocBaseParam
{
    quint32 address = 0;
    quint32 count = 0;
    QList<quint32> data;
    // The device generation the command was made for (0: any).
    quint64 device_generation = 0;

    SQvSocBaseParam() = default;
    explicit SQvSocBaseParam(const SQvCommStep &step);
};

// Boot command (kind 3) from the queue to the adapter, zero-filled.
struct SQvBootBaseParam
{
    quint16 command = 0;
    quint32 length = 0;
    quint32 address = 0;
    quint32 word = 0;
    quint8 data[QV_BOOT_DATA_BYTES] = {};
    // The device generation the command was made for (0: any).
    quint64 device_generation = 0;

    SQvBootBaseParam() = default;
    // Takes the low byte of at most the first 32 data elements.
    explicit SQvBootBaseParam(const SQvCommStep &step);
};

// Bytes of the built-in codec's record: a frame of 16 header bytes and at
// most 240 payload bytes.
constexpr int QV_GLOBAL_FRAME_BYTES = 256;
// Bytes of the frame library's record.
constexpr int QV_LIBRARY_FRAME_BYTES = 1024;
// Bytes of the boot codec's record from its data part on: a whole report's
// answer and the longest request frame (40 bytes).
constexpr int QV_BOOT_FRAME_BYTES = 256;

// Record of the built-in command frame codec. Before packing, data holds
// the payload and length its size; after packing the frame. Before
// unpacking, data holds the received bytes and length their count; after
// it the reply's data part.
struct SQvGlobalFrame
{
    quint8 command = 0;
    quint8 sub_command = 0;
    quint16 length = 0;
    quint8 data[QV_GLOBAL_FRAME_BYTES] = {};
    QString message;
};

// Record of the frame library binding, used like SQvGlobalFrame.
struct SQvLibraryFrame
{
    quint8 command = 0;
    quint8 sub_command = 0;
    quint16 length = 0;
    quint8 data[QV_LIBRARY_FRAME_BYTES] = {};
    QString message;
};

// Record of the boot codec. A request holds the command, its length and
// address words, the boot word and the data bytes; packing leaves the
// frame in data and its size in length. A reply holds the received bytes in
// data and their count in length; unpacking leaves the data part there.
struct SQvBootFrame
{
    quint8 command = 0;
    quint32 length = 0;
    quint32 address = 0;
    quint32 word = 0;
    quint8 data[QV_BOOT_FRAME_BYTES] = {};
    QString message;
};

// Registers the enumerations and answer records with Qt's meta-type system
// by their names, so that they travel in queued signals. Called by the
// communication objects at construction; calling it again is harmless.
void qv_register_comm_meta_types();

Q_DECLARE_METATYPE(EQvParentType)
Q_DECLARE_METATYPE(EQvMessageType)
Q_DECLARE_METATYPE(EQvMessageValue)
Q_DECLARE_METATYPE(SQvCommRxParam)

// Answers cross threads as values. Wherever Qt copies an SQvCommRxParam*
// through its meta-type (the arguments of a queued signal, a QVariant made
// from a type id and a value, a copy of such a variant), the copy refers to
// a new copy of the record, made at that moment and freed with it: a
// receiver on another thread reads its own copy during its slot, whatever
// the sender's record holds by then. Direct and blocking connections hand
// the sender's pointer on unchanged, and so does QVariant::fromValue (which
// stores a pointer as it is, and never frees it). A null pointer stays
// null. Returns the meta-type id of SQvCommRxParam*.
int qv_answer_pointer_meta_type();

template <>
struct QMetaTypeId<SQvCommRxParam *>
{
    enum { Defined = 1 };
    static int qt_metatype_id() { return qv_answer_pointer_meta_type(); }
};

// The answer type of signals that hand answers to other threads. Qt takes
// the type of a queued argument from the signal's declared type name and
// treats every name ending in "*" as an untyped pointer, which it copies as
// it is; under this name (registered as SQvCommRxParam*) the answer is
// copied as above whatever the connection was made with: automatic or
// explicitly queued, by member pointers or by a signature text that names
// SQvCommRxParam*. Slots take SQvCommRxParam*.
using QvAnswerPtr = SQvCommRxParam *;
Q_DECLARE_METATYPE(SQvCommQueueParam *)
Q_DECLARE_METATYPE(SQvCommStep *)
Q_DECLARE_METATYPE(SQvRegBaseParam *)
Q_DECLARE_METATYPE(SQvSocBaseParam *)
Q_DECLARE_METATYPE(SQvBootBaseParam *)
Q_DECLARE_METATYPE(SQvGlobalAdapterParam *)
Q_DECLARE_METATYPE(SQvSocAdapterParam *)
Q_DECLARE_METATYPE(SQvMessageParam *)

// A pass-through request to the driver-bridge client: ioctl_code with the
// in_data bytes, out_len reply bytes expected.
struct SQvWinDriverCommIoctlCfg
{
    quint32 ioctl_code = 0;
    quint32 out_len = 0;
    QList<quint8> in_data;
};

// The driver-bridge client's answer. plug: 1 for a log-in or log-out
// answer; data holds len reply bytes (4 per register for a read, the
// driver's bytes for a pass-through); message is the result code's text.
struct SQvWinDriverCommRxParam
{
    quint8 plug = 0;
    quint8 ok = 0;
    quint16 len = 0;
    quint8 data[1024] = {};
    QString message;
};

Q_DECLARE_METATYPE(SQvWinDriverCommRxParam *)

// Adapter parameters of a register request on the USB bridge, read from
// the job's parameter map (missing keys take their defaults).
struct SQvRegAdapterParam
{
    quint16 ui_protocol = 3;   // 3 built-in frames, 4 frame library
    quint16 dev_protocol = 0;  // 0 plain register access, 1 as a SoC command
    quint16 dev_comm = 1;      // device interface number behind the bridge
    quint16 dev_addr = 0;      // device address behind the bridge
    quint16 addr_endian = 0;   // 0 little endian, else big endian
    quint16 data_endian = 0;   // 0 little endian, else big endian
    quint16 ack = 0;
    quint16 timeout = 500;  // milliseconds
};

// Adapter parameters of a boot command.
struct SQvBootAdapterParam
{
    quint16 ui_protocol = 3;
    quint16 timeout = 500;  // milliseconds
};

// Bytes of one USB HID output report: the report ID 0 and 64 data bytes.
constexpr int QV_USB_REPORT_BYTES = 65;
// Data bytes of one report.
constexpr int QV_USB_REPORT_DATA_BYTES = 64;
// Bytes of a send record's frame and of an answer: four reports.
constexpr int QV_USB_FRAME_BYTES = 256;

// A frame for the USB HID bridge link. The sender allocates it and the
// link deletes it.
struct SQvUsbHidTxParam
{
    quint8 word_mode = 1;  // passed through to the answer
    quint16 timeout = 0;   // milliseconds for the first report of the answer
    quint16 length = 0;    // frame bytes in data, at most 256
    quint8 data[QV_USB_FRAME_BYTES] = {};
};

// The USB HID bridge link's one answer record.
struct SQvUsbHidRxParam
{
    quint8 word_mode = 1;  // from the last send record
    quint8 plug = 0;       // plug and loss answers, and whenever the device is lost
    quint8 ok = 0;
    quint16 length = 0;  // bytes received, 64 per report
    qint32 kind = 3;     // kind of the matched board; 3 when none is known
    quint16 vendor_id = 0;
    quint16 product_id = 0;
    quint32 release = 0;  // release number (bcdDevice) of the matched board
    quint8 data[QV_USB_FRAME_BYTES] = {};
    QString message;
};

Q_DECLARE_METATYPE(SQvUsbHidTxParam *)
Q_DECLARE_METATYPE(SQvUsbHidRxParam *)

// How much of a reply frame the bytes the USB HID bridge link received so
// far (whole reports, the first report first) hold: none (they start no
// frame), part of one, or a whole one.
enum class EQvReplyShape { NoFrame, Incomplete, Complete };
// Judges received bytes (bytes, count) in the frame format of an exchange.
using QvReplyMeter = std::function<EQvReplyShape(const quint8 *bytes, int count)>;
// Whether a whole reply frame (bytes, count) may be the answer of one
// request: false only when what the reply shows (a register reply's head, a
// SoC header, a boot reply's command and address) says it is another's.
using QvReplyJudge = std::function<bool(const quint8 *bytes, int count)>;
// Makes the judge of one request's answer, when it is needed.
using QvReplyJudgeMaker = std::function<QvReplyJudge()>;

// Bytes of the adb link's answer data.
constexpr int QV_ADB_DATA_BYTES = 1024;

// The adb link's one answer record. plug: 1 for a device-found or
// device-lost answer; data holds len register bytes of a read in the order
// the device printed them; message is the result code's text.
struct SQvAdbRxParam
{
    quint8 word_mode = 1;  // the adapter sets the request's word-mode flag
    quint8 plug = 0;
    quint8 ok = 0;
    quint16 len = 0;
    quint8 data[QV_ADB_DATA_BYTES] = {};
    QString message;
};

Q_DECLARE_METATYPE(SQvAdbRxParam *)

#endif
