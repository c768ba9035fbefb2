#ifndef QV_COMM_BRIDGE_FRAMING_H
#define QV_COMM_BRIDGE_FRAMING_H

#include <QList>
#include <QString>

#include "comm/comm_types.h"
#include "core/global_function.h"

class CQvBootCodec;
class CQvGlobalCodec;
class CQvProtocolLibrary;
class CQvUsbComm;
struct SQvUsbProbe;

// What the communication adapter remembers of its last request; it decides
// how the bridge's answers are decoded, including answers the link sends
// on its own.
struct SQvBridgeAdapterState
{
    quint8 ui_protocol = 3;   // 3 built-in frames, 4 frame library, 1 boot frames
    quint8 operate_kind = 0;  // 0 read, 1 write, 2 SoC, 3 boot, 4 global, 5 list read
    quint8 data_bytes = 0;    // register data width of the last register request
    quint8 data_endian = 0;   // 0 little endian, else big endian
};

// What the reply to a request must show to be that request's answer, as
// the request was packed: a reply that names another command, another
// device, register address or count, carries another number of register
// bytes, another SoC header, or is the boot loader's answer to another
// command or block, is the answer of another request (one that came too
// late, or a board that answered something else).
struct SQvBridgeExpectedReply
{
    bool known = false;  // a request was packed and not yet exchanged
    quint8 ui_protocol = 3;
    quint8 command = 0;  // the request's command and sub-command
    quint8 sub_command = 0;
    bool register_read = false;
    bool register_write = false;
    bool soc = false;
    bool boot = false;
    // Register requests: the payload head (10 bytes built-in, 16 library);
    // SoC commands: the SoC header.
    quint8 echo[21] = {};
    int data_bytes = 0;        // register reads: count x data width
    quint32 boot_address = 0;  // a boot block write's address
    // The request asks the board's fixed information, as the link's probe
    // does (the identity, 01/20 without data; the boot loader's
    // information, E0): its name for the link (see QvUsbQuestionTeller),
    // else 0.
    quint32 fixed_question = 0;
};

// The 21 bytes in front of the data of every SoC command (little endian):
//   0-1   word of the SoC parameters
//   2-3   bytes to write (data words * 4) when a count and data are given
//   4-5   0
//   6-7   bytes to read (count * 4) when a count and no data are given
//   8-11  address
//   12    device interface number
//   13    device address
//   14-15 08 01
//   16    module (low byte)
//   17    event (low byte)
//   18-20 0; in answers byte 18 carries the SoC result code
struct SQvSocHeader
{
    static constexpr int size = 21;
    quint8 bytes[size] = {};
};

// The USB HID bridge half of the communication adapter: turns register,
// global, SoC and boot requests into frames (built-in codec for
// ui_protocol 3, frame library for 4, boot codec for boot commands), hands
// them to the USB HID bridge link and turns the link's answer into the
// adapter's answer record. The adapter owns it, the codecs and the link;
// its state (SQvBridgeAdapterState) is passed in with every answer. The
// adapter reports the answer (returns it, and emits it when it must).
//
// Register payload, ui_protocol 3 (command 0x10, 0x01 read / 0x11 write):
//   0 dev_comm, 1 dev_addr, 2 addr_bytes, 3 data_bytes, 4-5 count,
//   6-9 address (addr_bytes bytes in address order, then zeros), 10.. data
// Register payload, ui_protocol 4 (command 0x10, 0x22 read / 0x23 write):
//   0 dev_comm, 1 addr_bytes, 2 data_bytes, 3 0, 4-5 dev_addr, 6-7 1,
//   8-9 0, 10-11 count, 12-15 address, 16.. data
//
// Requests that cannot be framed (an address wider than 4 bytes, a count
// beyond the 16-bit count field, a payload larger than the codec's record)
// are refused like a codec refusal, with the codec's "Invalid args".
class CQvBridgeFraming
{
public:
    // The width of a SoC data word in bytes (little endian).
    static constexpr int soc_word_bytes = 4;
    // Bytes of the register head in front of the data (payload offsets
    // above): built-in frames, frame library.
    static constexpr int builtin_register_head = 10;
    static constexpr int library_register_head = 16;

    // None of the pointers is owned. A null global skips logging; a null
    // codec leaves its requests without a packer (they fail, the answer
    // untouched) and its answers failed.
    CQvBridgeFraming(CQvGlobalFunction *global, CQvGlobalCodec *global_codec, CQvProtocolLibrary *protocol_library,
                     CQvBootCodec *boot_codec);

    // The bits of param.dev_addr that the frame of a register request
    // carries to the bus: the low byte in built-in frames and in the SoC
    // header (dev_protocol 1), all sixteen in the frame library's (and for
    // a request that is not framed at all: it reaches no device).
    static quint16 register_device_bits(const SQvRegAdapterParam &param);

    // The SoC header of a request.
    static SQvSocHeader soc_header(const SQvSocBaseParam &request, const SQvSocAdapterParam &param);
    // The SoC header followed by the data words into out; the byte count,
    // or -1 (nothing written) when it does not fit capacity bytes.
    static int soc_payload(const SQvSocBaseParam &request, const SQvSocAdapterParam &param, quint8 *out, int capacity);

    // The send records. Null when the request cannot be sent: no packer
    // for the ui_protocol (the answer untouched), or a codec refusal
    // ("Failed to package data: %0." logged, the codec's message in the
    // answer, plug and ok cleared).
    SQvUsbHidTxParam *pack_register_request(const SQvRegBaseParam &request, const SQvRegAdapterParam &param,
                                            SQvCommRxParam *answer);
    SQvUsbHidTxParam *pack_global_command(const QList<quint32> &data, const SQvGlobalAdapterParam &param,
                                          SQvCommRxParam *answer);
    // SoC framing follows the adapter's last ui_protocol.
    SQvUsbHidTxParam *pack_soc_command(const SQvSocBaseParam &request, const SQvSocAdapterParam &param,
                                       quint8 ui_protocol, SQvCommRxParam *answer);
    SQvUsbHidTxParam *pack_boot_command(const SQvBootBaseParam &request, const SQvBootAdapterParam &param,
                                        SQvCommRxParam *answer);

    // Hands the record to the link (which deletes it) and unpacks the
    // link's answer into answer; the answer's ok flag. The link learns the
    // frame format of the request (reply_shape), so that it can drop an
    // answer still owed whole before the next exchange. A reply frame
    // longer than the reports read is read on, report by report, until it
    // is complete or the request's time-out has passed (then it fails
    // unpacking, and its rest is owed). A report that starts no frame, and
    // a whole reply that is not the answer of the request packed last
    // (SQvBridgeExpectedReply), are dropped and the link reads on until the
    // request's time-out: the request's own answer may follow. When none
    // does, the answer fails with "Reply does not match the request", and
    // the request's own answer is owed.
    bool exchange(CQvUsbComm *usb, SQvUsbHidTxParam *p_tx_param, const SQvBridgeAdapterState &state,
                  SQvCommRxParam *answer);
    // How much of a reply frame of this ui_protocol the received bytes
    // hold. Built-in frames: a start 5A 5A and the length in bytes 4-5;
    // the frame library's: as its unpacking tells ("Protocol not match":
    // no frame); boot replies are one report. A frame whose length cannot
    // be trusted (a built-in frame whose head or check word does not fit,
    // or that claims more than an answer holds; a library frame its
    // unpacking finds incomplete) is whole only as long as a frame can be;
    // anything that cannot be judged counts as whole: unpacking refuses it.
    EQvReplyShape reply_shape(quint8 ui_protocol, const quint8 *bytes, int count);
    // What the reply to the request packed last must show.
    const SQvBridgeExpectedReply &expected_reply() const { return m_expected; }
    // Whether a whole reply may be the answer of the request that expects
    // it (see QvReplyJudge); callable as long as the framing lives.
    QvReplyJudge reply_judge(const SQvBridgeExpectedReply &expected, const SQvBridgeAdapterState &state);

    // The link's answer (a plug answer, a successful or a failed exchange)
    // into the adapter's answer.
    void unpack_usb_answer(const SQvUsbHidRxParam *rx, const SQvBridgeAdapterState &state, SQvCommRxParam *answer);
    // The received bytes of a successful exchange, by ui_protocol 3, 4, 1.
    bool unpack_global_answer(const SQvUsbHidRxParam *rx, const SQvBridgeAdapterState &state, SQvCommRxParam *answer);
    bool unpack_library_answer(const SQvUsbHidRxParam *rx, const SQvBridgeAdapterState &state, SQvCommRxParam *answer);
    bool unpack_boot_answer(const SQvUsbHidRxParam *rx, SQvCommRxParam *answer);

private:
    // Command, sub-command and payload -> frame by the built-in codec or
    // the frame library, into a send record.
    SQvUsbHidTxParam *pack_frame(quint8 ui_protocol, quint8 command, quint8 sub_command, const quint8 *payload,
                                 int length, quint8 word_mode, quint16 timeout, bool display, SQvCommRxParam *answer);
    SQvUsbHidTxParam *refuse_packing(const QString &message, bool display, SQvCommRxParam *answer);
    // A codec packs frames of this ui_protocol (3 or 4).
    bool has_packer(quint8 ui_protocol) const;
    // The codec's "Invalid args" for a request it cannot take.
    static QString invalid_args_text(quint8 ui_protocol);
    // Unpacked data of a successful reply into the answer, by kind.
    bool take_reply(const quint8 *bytes, int length, bool word_mode, int soc_code, const SQvBridgeAdapterState &state,
                    SQvCommRxParam *answer);
    // The link's probe for the exchange in hand (see
    // CQvUsbComm::set_probe_maker): the boot loader's information for boot
    // frames, else the bridge's identity; none when the exchange is another
    // command of the identity's group (its answer could be taken for the
    // probe's) or none is in hand.
    SQvUsbProbe make_probe();
    // exchange() for the request in hand (m_in_hand).
    bool exchange_in_hand(CQvUsbComm *usb, SQvUsbHidTxParam *p_tx_param, SQvCommRxParam *answer);
    // Reads further reports while the answer holds the first part of a
    // longer reply frame.
    void complete_frame(CQvUsbComm *usb, const SQvBridgeAdapterState &state);
    // A whole, well-formed reply that is not the expected request's answer.
    // A reply that cannot be read at all is not judged here: unpacking
    // refuses it.
    bool reply_is_foreign(const SQvUsbHidRxParam *rx, const SQvBridgeAdapterState &state,
                          const SQvBridgeExpectedReply &expected);
    // A whole reply its codec can read (check word, known command), so that
    // what it shows tells whose it is.
    bool reply_is_readable(const SQvUsbHidRxParam *rx, quint8 ui_protocol);
    bool builtin_reply_is_foreign(const SQvUsbHidRxParam *rx, const SQvBridgeExpectedReply &expected);
    bool library_reply_is_foreign(const SQvUsbHidRxParam *rx, const SQvBridgeExpectedReply &expected);
    static bool boot_reply_is_foreign(const SQvUsbHidRxParam *rx, const SQvBridgeExpectedReply &expected);
    // Fails the answer of a reply that is not the request's own.
    bool refuse_reply(SQvCommRxParam *answer);
    void log(const QString &text, EQvLogType type, bool display);

    CQvGlobalFunction *m_global;
    CQvGlobalCodec *m_global_codec;
    CQvProtocolLibrary *m_protocol_library;
    CQvBootCodec *m_boot_codec;
    // Set by every pack of a register, global, SoC or boot request (and
    // cleared by a refused one); taken by the exchange that follows.
    SQvBridgeExpectedReply m_expected;
    // The exchange in hand: what its reply must show (known only during
    // it), and its state.
    SQvBridgeExpectedReply m_in_hand;
    SQvBridgeAdapterState m_in_hand_state;
};

#endif
