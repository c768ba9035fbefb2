#include "comm/bridge_framing.h"

#include <cstring>
#include <memory>

#include "comm/boot_codec.h"
#include "comm/global_codec.h"
#include "comm/protocol_library.h"
#include "comm/usb_comm.h"
#include "core/convert.h"
#include "core/global_names.h"

namespace {

constexpr quint8 k_ui_boot = 1;
constexpr quint8 k_ui_builtin = 3;
constexpr quint8 k_ui_library = 4;

constexpr quint8 k_register_command = 0x10;
constexpr quint8 k_builtin_read = 0x01;
constexpr quint8 k_builtin_write = 0x11;
// The sub-commands of the replies to them: good, and the board's own
// failures (the device did not answer on the bus).
constexpr quint8 k_builtin_read_reply = 0x02;
constexpr quint8 k_builtin_read_failed = 0x30;
constexpr quint8 k_builtin_write_reply = 0x12;
constexpr quint8 k_builtin_write_failed[] = {0x15, 0x40};
constexpr quint8 k_library_read = 0x22;
constexpr quint8 k_library_write = 0x23;
constexpr quint8 k_soc_command = 0x40;
constexpr quint8 k_soc_sub_command = 0x01;
// Sub-commands of the replies to a SoC command: done, and its failures.
constexpr quint8 k_soc_replies[] = {0x02, 0x03, 0x04};
// Boot commands whose reply has a command byte of its own: a block write
// is answered by 0xE3 with the block's address in bytes 4-7.
constexpr quint8 k_boot_write = 0xE2;
constexpr quint8 k_boot_write_reply = 0xE3;
constexpr int k_boot_reply_address = 4;
// The questions the link may ask of its own (the probe): the boot loader's
// information, and the bridge's identity, which the login asks too.
constexpr quint8 k_boot_info = 0xE0;
constexpr quint8 k_identity_command = 0x01;
constexpr quint8 k_identity_sub_command = 0x20;
// Replies of the bridge's own group (the identity's command): the
// identity's, and the group's failure, which names no question.
constexpr quint8 k_identity_reply = 0x21;
constexpr quint8 k_group_failed = 0x08;

// A reply of the bridge's own group names what it answers: the identity's
// reply answers the identity question only, and that question has no
// other reply of the group but the group's failure.
bool group_reply_is_foreign(quint8 asked_sub_command, quint8 reply_sub_command)
{
    if (reply_sub_command == k_group_failed)
        return false;
    return (asked_sub_command == k_identity_sub_command) != (reply_sub_command == k_identity_reply);
}

// The name of a question of fixed information for the link (not 0).
quint32 fixed_question_of(quint8 ui_protocol, quint8 command, quint8 sub_command)
{
    return (quint32(ui_protocol) << 16) | (quint32(command) << 8) | sub_command;
}

// Register payload heads of the two formats.
constexpr int k_builtin_head = CQvBridgeFraming::builtin_register_head;
constexpr int k_library_head = CQvBridgeFraming::library_register_head;
// Bytes of the address field in both formats.
constexpr int k_address_field = 4;
// The SoC result code: byte 18 of a reply's payload, which in a received
// built-in frame starts at byte 16.
constexpr int k_soc_code_in_payload = 18;
constexpr int k_soc_code_byte = 16 + k_soc_code_in_payload;
// Bytes in front of the register data of a frame library read reply.
constexpr int k_library_read_head = 8;
// Built-in frames: the head in front of the payload, and where the command,
// the sub-command and L are.
constexpr int k_builtin_frame_head = 16;
constexpr int k_builtin_command_byte = 12;
constexpr int k_builtin_sub_command_byte = 13;
constexpr int k_builtin_length_byte = 4;
constexpr int k_builtin_length_offset = 6;
// The bytes of a frame library register payload that head a read reply, in
// the reply's order: dev_comm, addr_bytes, data_bytes, 0, dev_addr, count.
constexpr int k_library_echoed_bytes[] = {0, 1, 2, 3, 4, 5, 10, 11};

const QString k_reply_mismatch = QStringLiteral("Reply does not match the request");

constexpr int k_read = 0;
constexpr int k_write = 1;
constexpr int k_soc = 2;
constexpr int k_boot = 3;
constexpr int k_global = 4;

void put16(quint8 *out, quint32 value)
{
    out[0] = static_cast<quint8>(value & 0xFF);
    out[1] = static_cast<quint8>((value >> 8) & 0xFF);
}

void put32(quint8 *out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<quint8>((value >> (8 * i)) & 0xFF);
}

quint32 le32(const quint8 *bytes)
{
    return quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16) | (quint32(bytes[3]) << 24);
}

template <size_t N>
bool one_of(quint8 value, const quint8 (&values)[N])
{
    for (quint8 v : values) {
        if (v == value)
            return true;
    }
    return false;
}

// A reply to a SoC command (its sub-command, when known, and its payload)
// that is not the answer of the command whose header is expected: another
// sub-command, or a header that differs in any byte but the result code.
bool soc_reply_is_foreign(const quint8 *expected_header, bool sub_known, quint8 sub_command, const quint8 *payload,
                          int length)
{
    if (sub_known && !one_of(sub_command, k_soc_replies))
        return true;
    if (length < SQvSocHeader::size)
        // Only a failure may come without the header.
        return !sub_known || sub_command == k_soc_replies[0];
    for (int i = 0; i < SQvSocHeader::size; ++i) {
        if (i != k_soc_code_in_payload && payload[i] != expected_header[i])
            return true;
    }
    return false;
}

// The register payload of a read or write in the built-in (library false)
// or the frame library's layout; its length, or -1 when the request cannot
// be framed or does not fit capacity bytes.
int register_payload(const SQvRegBaseParam &request, const SQvRegAdapterParam &param, bool library, quint8 *out,
                     int capacity)
{
    if (request.addr_bytes > k_address_field || request.count > 0xFFFF)
        return -1;
    const int head = library ? k_library_head : k_builtin_head;
    const qint64 data_length = request.kind == k_write ? qint64(request.count) * request.data_bytes : 0;
    if (head + data_length > capacity)
        return -1;
    const int length = head + static_cast<int>(data_length);
    std::memset(out, 0, static_cast<size_t>(length));
    const bool addr_big = param.addr_endian != 0;
    if (library) {
        out[0] = static_cast<quint8>(param.dev_comm & 0xFF);
        out[1] = request.addr_bytes;
        out[2] = request.data_bytes;
        put16(out + 4, param.dev_addr);
        put16(out + 6, 1);
        put16(out + 10, request.count);
        value_to_bytes(request.address, request.addr_bytes, out + 12, addr_big);
    } else {
        out[0] = static_cast<quint8>(param.dev_comm & 0xFF);
        out[1] = static_cast<quint8>(param.dev_addr & 0xFF);
        out[2] = request.addr_bytes;
        out[3] = request.data_bytes;
        put16(out + 4, request.count);
        value_to_bytes(request.address, request.addr_bytes, out + 6, addr_big);
    }
    if (request.kind == k_write) {
        quint8 *data = out + head;
        // Words beyond the count are not sent; missing ones go out as 0.
        if (request.word_mode) {
            const int words = static_cast<int>(qMin<qint64>(request.count, request.data.size()));
            for (int i = 0; i < words; ++i)
                value_to_bytes(request.data.at(i), request.data_bytes, data + i * request.data_bytes,
                               param.data_endian != 0);
        } else {
            const int bytes = static_cast<int>(qMin<qint64>(data_length, request.data.size()));
            for (int i = 0; i < bytes; ++i)
                data[i] = static_cast<quint8>(request.data.at(i) & 0xFF);
        }
    }
    return length;
}

// Packs command, sub-command and payload with the codec's record and puts
// the frame into the send record. False with the refusal's text: too_long
// for a payload beyond the record, else the codec's message.
template <typename Frame, typename Codec>
bool pack_into(Codec *codec, quint8 command, quint8 sub_command, const quint8 *payload, int length,
               const QString &too_long, SQvUsbHidTxParam *tx, QString *refusal)
{
    Frame frame;
    if (length > static_cast<int>(sizeof(frame.data))) {
        *refusal = too_long;
        return false;
    }
    frame.command = command;
    frame.sub_command = sub_command;
    frame.length = static_cast<quint16>(length);
    std::memcpy(frame.data, payload, static_cast<size_t>(length));
    if (!codec->pack(&frame)) {
        *refusal = frame.message;
        return false;
    }
    tx->length = qMin<quint16>(frame.length, QV_USB_FRAME_BYTES);
    std::memcpy(tx->data, frame.data, tx->length);
    return true;
}

}  // namespace

CQvBridgeFraming::CQvBridgeFraming(CQvGlobalFunction *global, CQvGlobalCodec *global_codec,
                                   CQvProtocolLibrary *protocol_library, CQvBootCodec *boot_codec)
    : m_global(global), m_global_codec(global_codec), m_protocol_library(protocol_library), m_boot_codec(boot_codec)
{
}

void CQvBridgeFraming::log(const QString &text, EQvLogType type, bool display)
{
    if (m_global != nullptr)
        m_global->print_log(text, type, display);
}

quint16 CQvBridgeFraming::register_device_bits(const SQvRegAdapterParam &param)
{
    // As register_payload and soc_header put the device address.
    if (param.dev_protocol == 1 || (param.dev_protocol == 0 && param.ui_protocol == k_ui_builtin))
        return 0xFF;
    return 0xFFFF;
}

SQvSocHeader CQvBridgeFraming::soc_header(const SQvSocBaseParam &request, const SQvSocAdapterParam &param)
{
    SQvSocHeader header;
    quint8 *b = header.bytes;
    put16(b, param.word);
    if (request.count != 0 && !request.data.isEmpty())
        put16(b + 2, static_cast<quint32>(request.data.size()) * soc_word_bytes);
    if (request.count != 0 && request.data.isEmpty())
        put16(b + 6, request.count * soc_word_bytes);
    put32(b + 8, request.address);
    b[12] = param.dev_comm;
    b[13] = param.dev_addr;
    b[14] = 0x08;
    b[15] = 0x01;
    b[16] = static_cast<quint8>(param.module & 0xFF);
    b[17] = static_cast<quint8>(param.event & 0xFF);
    return header;
}

int CQvBridgeFraming::soc_payload(const SQvSocBaseParam &request, const SQvSocAdapterParam &param, quint8 *out,
                                  int capacity)
{
    const qint64 length = SQvSocHeader::size + qint64(request.data.size()) * soc_word_bytes;
    if (out == nullptr || length > capacity)
        return -1;
    const SQvSocHeader header = soc_header(request, param);
    std::memcpy(out, header.bytes, SQvSocHeader::size);
    for (int i = 0; i < request.data.size(); ++i)
        put32(out + SQvSocHeader::size + i * soc_word_bytes, request.data.at(i));
    return static_cast<int>(length);
}

bool CQvBridgeFraming::has_packer(quint8 ui_protocol) const
{
    return (ui_protocol == k_ui_builtin && m_global_codec != nullptr)
           || (ui_protocol == k_ui_library && m_protocol_library != nullptr);
}

QString CQvBridgeFraming::invalid_args_text(quint8 ui_protocol)
{
    return ui_protocol == k_ui_library ? CQvProtocolLibrary::status_text(CQvProtocolLibrary::INVALID_ARGS)
                                       : CQvGlobalCodec::global_codec_result_map.value(CQvGlobalCodec::INVALID_ARGS);
}

SQvUsbHidTxParam *CQvBridgeFraming::refuse_packing(const QString &message, bool display, SQvCommRxParam *answer)
{
    log(QStringLiteral("Failed to package data: %0.").arg(message), EQvLogType::Error, display);
    if (answer != nullptr) {
        answer->message = message;
        answer->plug = false;
        answer->ok = false;
    }
    return nullptr;
}

SQvUsbHidTxParam *CQvBridgeFraming::pack_frame(quint8 ui_protocol, quint8 command, quint8 sub_command,
                                               const quint8 *payload, int length, quint8 word_mode, quint16 timeout,
                                               bool display, SQvCommRxParam *answer)
{
    if (!has_packer(ui_protocol))
        return nullptr;
    auto tx = std::make_unique<SQvUsbHidTxParam>();
    tx->word_mode = word_mode;
    tx->timeout = timeout;
    QString refusal;
    const QString too_long = invalid_args_text(ui_protocol);
    const bool packed = ui_protocol == k_ui_builtin
                            ? pack_into<SQvGlobalFrame>(m_global_codec, command, sub_command, payload, length, too_long,
                                                        tx.get(), &refusal)
                            : pack_into<SQvLibraryFrame>(m_protocol_library, command, sub_command, payload, length,
                                                         too_long, tx.get(), &refusal);
    if (!packed)
        return refuse_packing(refusal, display, answer);
    m_expected.known = true;
    m_expected.ui_protocol = ui_protocol;
    m_expected.command = command;
    m_expected.sub_command = sub_command;
    return tx.release();
}

SQvUsbHidTxParam *CQvBridgeFraming::pack_register_request(const SQvRegBaseParam &request,
                                                          const SQvRegAdapterParam &param, SQvCommRxParam *answer)
{
    m_expected = SQvBridgeExpectedReply();
    if (request.kind != k_read && request.kind != k_write)
        return nullptr;
    if (param.ui_protocol != k_ui_builtin && param.ui_protocol != k_ui_library)
        return nullptr;
    const quint8 ui_protocol = static_cast<quint8>(param.ui_protocol);
    const bool library = ui_protocol == k_ui_library;
    quint8 payload[QV_LIBRARY_FRAME_BYTES];
    const int length =
        register_payload(request, param, library, payload, library ? QV_LIBRARY_FRAME_BYTES : QV_GLOBAL_FRAME_BYTES);
    if (length < 0)
        return has_packer(ui_protocol) ? refuse_packing(invalid_args_text(ui_protocol), false, answer) : nullptr;
    const quint8 sub_command = request.kind == k_read ? (library ? k_library_read : k_builtin_read)
                                                      : (library ? k_library_write : k_builtin_write);
    SQvUsbHidTxParam *tx = pack_frame(ui_protocol, k_register_command, sub_command, payload, length,
                                      request.word_mode ? 1 : 0, param.timeout, false, answer);
    if (tx != nullptr) {
        m_expected.register_read = request.kind == k_read;
        m_expected.register_write = request.kind == k_write;
        std::memcpy(m_expected.echo, payload, static_cast<size_t>(library ? k_library_head : k_builtin_head));
        m_expected.data_bytes = request.kind == k_read ? static_cast<int>(request.count) * request.data_bytes : 0;
    }
    return tx;
}

SQvUsbHidTxParam *CQvBridgeFraming::pack_global_command(const QList<quint32> &data, const SQvGlobalAdapterParam &param,
                                                        SQvCommRxParam *answer)
{
    m_expected = SQvBridgeExpectedReply();
    if (param.ui_protocol != k_ui_builtin && param.ui_protocol != k_ui_library)
        return nullptr;
    const quint8 ui_protocol = static_cast<quint8>(param.ui_protocol);
    quint8 payload[QV_LIBRARY_FRAME_BYTES] = {};
    // A longer list cannot be framed: pack_frame refuses its length.
    const int length = data.size();
    const int copied = qMin(length, QV_LIBRARY_FRAME_BYTES);
    for (int i = 0; i < copied; ++i)
        payload[i] = static_cast<quint8>(data.at(i) & 0xFF);
    const quint8 command = static_cast<quint8>(param.module & 0xFF);
    const quint8 sub_command = static_cast<quint8>(param.event & 0xFF);
    SQvUsbHidTxParam *tx = pack_frame(ui_protocol, command, sub_command, payload,
                                      qMin(length, QV_LIBRARY_FRAME_BYTES + 1), 1, param.timeout, false, answer);
    if (tx != nullptr && command == k_identity_command && sub_command == k_identity_sub_command && length == 0)
        m_expected.fixed_question = fixed_question_of(ui_protocol, command, sub_command);
    return tx;
}

SQvUsbHidTxParam *CQvBridgeFraming::pack_soc_command(const SQvSocBaseParam &request, const SQvSocAdapterParam &param,
                                                     quint8 ui_protocol, SQvCommRxParam *answer)
{
    m_expected = SQvBridgeExpectedReply();
    if (ui_protocol != k_ui_builtin && ui_protocol != k_ui_library)
        return nullptr;
    quint8 payload[QV_LIBRARY_FRAME_BYTES];
    const int length = soc_payload(request, param, payload, QV_LIBRARY_FRAME_BYTES);
    if (length < 0)
        return has_packer(ui_protocol) ? refuse_packing(invalid_args_text(ui_protocol), true, answer) : nullptr;
    SQvUsbHidTxParam *tx =
        pack_frame(ui_protocol, k_soc_command, k_soc_sub_command, payload, length, 1, param.timeout, true, answer);
    if (tx != nullptr) {
        m_expected.soc = true;
        std::memcpy(m_expected.echo, payload, SQvSocHeader::size);
    }
    return tx;
}

SQvUsbHidTxParam *CQvBridgeFraming::pack_boot_command(const SQvBootBaseParam &request, const SQvBootAdapterParam &param,
                                                      SQvCommRxParam *answer)
{
    m_expected = SQvBridgeExpectedReply();
    if (m_boot_codec == nullptr)
        return nullptr;
    SQvBootFrame frame;
    frame.command = static_cast<quint8>(request.command & 0xFF);
    frame.length = request.length;
    frame.address = request.address;
    frame.word = request.word;
    std::memcpy(frame.data, request.data, sizeof(request.data));
    if (!m_boot_codec->pack(&frame))
        return refuse_packing(frame.message, false, answer);
    auto *tx = new SQvUsbHidTxParam;
    tx->word_mode = 1;
    tx->timeout = param.timeout;
    tx->length = static_cast<quint16>(qMin<quint32>(frame.length, QV_USB_FRAME_BYTES));
    std::memcpy(tx->data, frame.data, tx->length);
    m_expected.known = true;
    m_expected.ui_protocol = k_ui_boot;
    m_expected.boot = true;
    m_expected.command = static_cast<quint8>(request.command & 0xFF);
    m_expected.boot_address = request.address;
    if (m_expected.command == k_boot_info)
        m_expected.fixed_question = fixed_question_of(k_ui_boot, k_boot_info, 0);
    return tx;
}

bool CQvBridgeFraming::exchange(CQvUsbComm *usb, SQvUsbHidTxParam *p_tx_param, const SQvBridgeAdapterState &state,
                                SQvCommRxParam *answer)
{
    // The exchange in hand: what its reply must show.
    m_in_hand = m_expected;
    m_in_hand_state = state;
    m_expected = SQvBridgeExpectedReply();
    const bool answered = exchange_in_hand(usb, p_tx_param, answer);
    // Judges are made for the exchange in hand only.
    m_in_hand.known = false;
    return answered;
}

bool CQvBridgeFraming::exchange_in_hand(CQvUsbComm *usb, SQvUsbHidTxParam *p_tx_param, SQvCommRxParam *answer)
{
    if (usb == nullptr || answer == nullptr) {
        delete p_tx_param;
        return false;
    }
    const SQvBridgeAdapterState &state = m_in_hand_state;
    const quint8 ui_protocol = state.ui_protocol;
    usb->set_reply_meter(
        [this, ui_protocol](const quint8 *bytes, int count) { return reply_shape(ui_protocol, bytes, count); });
    // While answers are owed, what an answer shows places it (the request
    // whose answer it is, or nobody's). The link makes a judge only when it
    // needs one, during an exchange: the one in hand.
    if (!usb->has_reply_judge()) {
        usb->set_reply_judge([this]() -> QvReplyJudge {
            return m_in_hand.known ? reply_judge(m_in_hand, m_in_hand_state) : QvReplyJudge();
        });
    }
    if (!usb->has_probe_maker())
        usb->set_probe_maker([this]() { return make_probe(); });
    if (!usb->has_question_teller())
        usb->set_question_teller([this]() { return m_in_hand.known ? m_in_hand.fixed_question : 0u; });
    const SQvUsbHidRxParam *rx = usb->send_and_receive(p_tx_param);
    // Another request's reply, or a report that starts no frame, is
    // dropped; this one's answer may still follow it within its time-out.
    bool dropped = false;
    while (rx->ok != 0 && rx->plug == 0) {
        complete_frame(usb, state);
        if (!reply_is_foreign(rx, state, m_in_hand))
            break;
        dropped = true;
        usb->receive_next();
    }
    if (dropped && rx->ok == 0 && rx->plug == 0) {
        answer->len = 0;
        answer->plug = false;
        answer->ok = false;
        return refuse_reply(answer);
    }
    // A reply that cannot be read fails the request, but may have been
    // anybody's: the request's own answer may still come.
    if (rx->ok != 0 && rx->plug == 0 && !reply_is_readable(rx, state.ui_protocol))
        usb->owe_exchange_answer();
    unpack_usb_answer(rx, state, answer);
    return answer->ok;
}

SQvUsbProbe CQvBridgeFraming::make_probe()
{
    SQvUsbProbe probe;
    if (!m_in_hand.known)
        return probe;
    const quint8 ui_protocol = m_in_hand_state.ui_protocol;
    // The probe is packed like any request; the request packed for the
    // next exchange (none during one) stays as it was.
    const SQvBridgeExpectedReply next = m_expected;
    if (ui_protocol == k_ui_boot) {
        // The boot loader's information; an exchange that asks it too
        // asks the same question (its answer is the probe's as well).
        SQvBootBaseParam info;
        info.command = k_boot_info;
        probe.tx = pack_boot_command(info, SQvBootAdapterParam(), nullptr);
    } else if (ui_protocol == k_ui_builtin || ui_protocol == k_ui_library) {
        // The board's identity, as the login asks it, unless the exchange
        // is another command of the same group (the group's failure reply
        // names no question).
        if (m_in_hand.command != k_identity_command || m_in_hand.fixed_question != 0) {
            SQvGlobalAdapterParam identity;
            identity.ui_protocol = ui_protocol;
            identity.module = k_identity_command;
            identity.event = k_identity_sub_command;
            probe.tx = pack_global_command(QList<quint32>(), identity, nullptr);
        }
    }
    const SQvBridgeExpectedReply asked = m_expected;
    m_expected = next;
    if (probe.tx != nullptr) {
        probe.judge = reply_judge(asked, m_in_hand_state);
        probe.question = asked.fixed_question;
    }
    return probe;
}

QvReplyJudge CQvBridgeFraming::reply_judge(const SQvBridgeExpectedReply &expected, const SQvBridgeAdapterState &state)
{
    return [this, expected, state](const quint8 *bytes, int count) {
        SQvUsbHidRxParam reply;
        reply.length = static_cast<quint16>(qBound(0, count, QV_USB_FRAME_BYTES));
        std::memcpy(reply.data, bytes, reply.length);
        // A reply that cannot be read is nobody's for sure: it ends no
        // owed answer, nor stands for the exchange's own.
        return reply_is_readable(&reply, state.ui_protocol) && !reply_is_foreign(&reply, state, expected);
    };
}

bool CQvBridgeFraming::reply_is_readable(const SQvUsbHidRxParam *rx, quint8 ui_protocol)
{
    const quint8 *bytes = rx->data;
    const quint16 received = qMin<quint16>(rx->length, QV_USB_FRAME_BYTES);
    if (ui_protocol == k_ui_builtin && m_global_codec != nullptr) {
        if (!m_global_codec->check_frame_header(bytes, received))
            return false;
        const quint16 after_length =
            static_cast<quint16>(bytes[k_builtin_length_byte] | (bytes[k_builtin_length_byte + 1] << 8));
        return m_global_codec->check_crc(bytes + k_builtin_length_offset, after_length)
               && CQvGlobalCodec::is_valid_command(bytes[k_builtin_command_byte], bytes[k_builtin_sub_command_byte]);
    }
    if (ui_protocol == k_ui_library && m_protocol_library != nullptr) {
        SQvLibraryFrame frame;
        frame.length = received;
        std::memcpy(frame.data, bytes, received);
        return m_protocol_library->unpack(&frame);
    }
    return true;
}

EQvReplyShape CQvBridgeFraming::reply_shape(quint8 ui_protocol, const quint8 *bytes, int count)
{
    const int received = qBound(0, count, QV_USB_FRAME_BYTES);
    if (ui_protocol == k_ui_builtin) {
        if (received < 2 || bytes[0] != 0x5A || bytes[1] != 0x5A)
            return EQvReplyShape::NoFrame;
        if (received < k_builtin_length_offset)
            return EQvReplyShape::Incomplete;
        const int total =
            (bytes[k_builtin_length_byte] | (bytes[k_builtin_length_byte + 1] << 8)) + k_builtin_length_offset;
        if (total > received && total <= QV_USB_FRAME_BYTES)
            return EQvReplyShape::Incomplete;
        // A frame whose head or check word does not fit (or that claims
        // more than an answer holds) shows nothing of its length either:
        // the reports after it may be its rest, so it is held as long as a
        // frame can be, as the library's frames are. One that fits fails
        // unpacking, or is read.
        const bool fits = total <= received && m_global_codec != nullptr
                          && m_global_codec->check_frame_header(bytes, static_cast<quint16>(received))
                          && m_global_codec->check_crc(bytes + k_builtin_length_offset,
                                                       static_cast<quint16>(total - k_builtin_length_offset));
        return fits || received >= QV_USB_FRAME_BYTES ? EQvReplyShape::Complete : EQvReplyShape::Incomplete;
    }
    if (ui_protocol == k_ui_library && m_protocol_library != nullptr) {
        SQvLibraryFrame frame;
        frame.length = static_cast<quint16>(received);
        std::memcpy(frame.data, bytes, static_cast<size_t>(received));
        if (m_protocol_library->unpack(&frame))
            return EQvReplyShape::Complete;
        switch (m_protocol_library->last_result()) {
        case CQvProtocolLibrary::NOT_MATCH: return EQvReplyShape::NoFrame;
        case CQvProtocolLibrary::INCOMPLETE:
            return received < QV_USB_FRAME_BYTES ? EQvReplyShape::Incomplete : EQvReplyShape::Complete;
        default: return EQvReplyShape::Complete;
        }
    }
    return EQvReplyShape::Complete;
}

void CQvBridgeFraming::complete_frame(CQvUsbComm *usb, const SQvBridgeAdapterState &state)
{
    // The reports after a frame's first are its rest until it is whole,
    // whatever their bytes look like (register data): the whole frame is
    // judged, and none of its reports is anybody's answer by itself.
    const SQvUsbHidRxParam *rx = usb->rx_param();
    while (reply_shape(state.ui_protocol, rx->data, rx->length) == EQvReplyShape::Incomplete && usb->receive_more()) { }
}

bool CQvBridgeFraming::reply_is_foreign(const SQvUsbHidRxParam *rx, const SQvBridgeAdapterState &state,
                                        const SQvBridgeExpectedReply &expected)
{
    if (!expected.known || expected.ui_protocol != state.ui_protocol)
        return false;
    switch (state.ui_protocol) {
    case k_ui_builtin: return builtin_reply_is_foreign(rx, expected);
    case k_ui_library: return library_reply_is_foreign(rx, expected);
    case k_ui_boot: return boot_reply_is_foreign(rx, expected);
    default: return false;
    }
}

bool CQvBridgeFraming::builtin_reply_is_foreign(const SQvUsbHidRxParam *rx, const SQvBridgeExpectedReply &expected)
{
    if (m_global_codec == nullptr)
        return false;
    const quint8 *bytes = rx->data;
    const quint16 received = qMin<quint16>(rx->length, QV_USB_FRAME_BYTES);
    // A report that starts no frame is no answer at all (the rest of an
    // earlier reply, filler).
    if (reply_shape(k_ui_builtin, bytes, received) == EQvReplyShape::NoFrame)
        return true;
    if (!m_global_codec->check_frame_header(bytes, received))
        return false;
    const quint16 after_length =
        static_cast<quint16>(bytes[k_builtin_length_byte] | (bytes[k_builtin_length_byte + 1] << 8));
    if (!m_global_codec->check_crc(bytes + k_builtin_length_offset, after_length))
        return false;
    const quint8 command = bytes[k_builtin_command_byte];
    const quint8 sub_command = bytes[k_builtin_sub_command_byte];
    if (!CQvGlobalCodec::is_valid_command(command, sub_command))
        return false;
    if (command != expected.command)
        return true;
    const quint8 *payload = bytes + k_builtin_frame_head;
    const int length = qMin<int>(bytes[k_builtin_frame_head - 2] | (bytes[k_builtin_frame_head - 1] << 8),
                                 received - k_builtin_frame_head);
    if (expected.register_read) {
        if (sub_command == k_builtin_read_failed)
            return false;
        if (sub_command != k_builtin_read_reply || length - k_builtin_head != expected.data_bytes)
            return true;
        return std::memcmp(payload, expected.echo, k_builtin_head) != 0;
    }
    if (expected.register_write)
        return sub_command != k_builtin_write_reply && !one_of(sub_command, k_builtin_write_failed);
    if (expected.soc)
        return soc_reply_is_foreign(expected.echo, true, sub_command, payload, length);
    // Global commands: the command is theirs; which sub-command answers
    // which is the command's own business, except in the bridge's own
    // group.
    return command == k_identity_command && group_reply_is_foreign(expected.sub_command, sub_command);
}

bool CQvBridgeFraming::library_reply_is_foreign(const SQvUsbHidRxParam *rx, const SQvBridgeExpectedReply &expected)
{
    if (m_protocol_library == nullptr)
        return false;
    SQvLibraryFrame frame;
    frame.length = qMin<quint16>(rx->length, QV_USB_FRAME_BYTES);
    std::memcpy(frame.data, rx->data, frame.length);
    // A report that starts no frame is no answer at all.
    if (!m_protocol_library->unpack(&frame))
        return m_protocol_library->last_result() == CQvProtocolLibrary::NOT_MATCH;
    // The library names the reply's command and sub-command when it knows
    // them; 0 is no name.
    if (frame.command != 0 && frame.command != expected.command)
        return true;
    const bool sub_known = frame.sub_command != 0;
    const int length = qMin<int>(frame.length, QV_LIBRARY_FRAME_BYTES);
    if (expected.register_read || expected.register_write) {
        if (sub_known && frame.sub_command != expected.sub_command)
            return true;
        if (expected.register_write)
            return false;
        if (length != k_library_read_head + expected.data_bytes)
            return true;
        for (int i = 0; i < k_library_read_head; ++i) {
            if (frame.data[i] != expected.echo[k_library_echoed_bytes[i]])
                return true;
        }
        return false;
    }
    if (expected.soc)
        return soc_reply_is_foreign(expected.echo, sub_known, frame.sub_command, frame.data, length);
    return sub_known && frame.command == k_identity_command
           && group_reply_is_foreign(expected.sub_command, frame.sub_command);
}

bool CQvBridgeFraming::boot_reply_is_foreign(const SQvUsbHidRxParam *rx, const SQvBridgeExpectedReply &expected)
{
    if (!expected.boot || rx->length == 0)
        return false;
    const quint8 own = expected.command == k_boot_write ? k_boot_write_reply : expected.command;
    if (rx->data[0] != own)
        return true;
    return own == k_boot_write_reply && le32(rx->data + k_boot_reply_address) != expected.boot_address;
}

bool CQvBridgeFraming::refuse_reply(SQvCommRxParam *answer)
{
    log(QStringLiteral("Parsed data abnormal: %0.").arg(k_reply_mismatch), EQvLogType::Error, false);
    answer->message = k_reply_mismatch;
    return false;
}

void CQvBridgeFraming::unpack_usb_answer(const SQvUsbHidRxParam *rx, const SQvBridgeAdapterState &state,
                                         SQvCommRxParam *answer)
{
    if (rx == nullptr || answer == nullptr)
        return;
    if (rx->plug != 0) {
        answer->len = 0;
        answer->state = static_cast<quint16>(rx->kind);
        answer->extra = rx->release == QV_USB_LIBRARY_RELEASE ? 4 : 3;
        answer->message = rx->message;
        answer->plug = true;
        answer->ok = rx->ok != 0;
        return;
    }
    if (rx->ok != 0) {
        bool ok = true;
        switch (state.ui_protocol) {
        case k_ui_builtin: ok = unpack_global_answer(rx, state, answer); break;
        case k_ui_library: ok = unpack_library_answer(rx, state, answer); break;
        case k_ui_boot: ok = unpack_boot_answer(rx, answer); break;
        default: break;
        }
        answer->plug = false;
        answer->ok = ok;
        return;
    }
    answer->len = rx->length;
    answer->message = rx->message;
    answer->plug = false;
    answer->ok = false;
}

bool CQvBridgeFraming::take_reply(const quint8 *bytes, int length, bool word_mode, int soc_code,
                                  const SQvBridgeAdapterState &state, SQvCommRxParam *answer)
{
    quint16 words = 0;
    switch (state.operate_kind) {
    case k_read:
        if (word_mode) {
            // At most one answer record of words.
            const int kept = qMin(length, QV_RX_DATA_WORDS * qMax<int>(state.data_bytes, 1));
            const bool grouped = bytes_to_values(bytes, static_cast<quint16>(kept), state.data_bytes, &words,
                                                 answer->data, state.data_endian != 0);
            answer->len = grouped ? words : 0;
            return grouped;
        }
        answer->len = static_cast<quint16>(qMin(length, QV_RX_DATA_WORDS));
        for (int i = 0; i < answer->len; ++i)
            answer->data[i] = bytes[i];
        return true;
    case k_write: answer->len = 0; return true;
    case k_soc:
        if (soc_code != 0)
            return false;
        bytes_to_values(bytes, static_cast<quint16>(qMin(length, QV_RX_DATA_WORDS * soc_word_bytes)), soc_word_bytes,
                        &words, answer->data, false);
        answer->len = words;
        return true;
    case k_boot: return true;
    case k_global:
        answer->len = static_cast<quint16>(qMin(length, QV_RX_DATA_WORDS));
        for (int i = 0; i < answer->len; ++i)
            answer->data[i] = bytes[i];
        return true;
    default: return false;
    }
}

bool CQvBridgeFraming::unpack_global_answer(const SQvUsbHidRxParam *rx, const SQvBridgeAdapterState &state,
                                            SQvCommRxParam *answer)
{
    if (rx == nullptr || answer == nullptr || m_global_codec == nullptr)
        return false;
    SQvGlobalFrame frame;
    frame.length = qMin<quint16>(rx->length, QV_GLOBAL_FRAME_BYTES);
    std::memcpy(frame.data, rx->data, frame.length);
    // Bytes past the received count are zero in the fresh record.
    const int soc_code = state.operate_kind == k_soc ? frame.data[k_soc_code_byte] : 0;
    bool ok = m_global_codec->unpack(&frame);
    if (!ok)
        log(QStringLiteral("Parsed data abnormal: %0.").arg(frame.message), EQvLogType::Error, false);
    else
        ok = take_reply(frame.data, frame.length, rx->word_mode != 0, soc_code, state, answer);
    if (state.operate_kind == k_soc) {
        if (g_soc_result_msgs.contains(soc_code))
            answer->message = g_soc_result_msgs.value(soc_code);
    } else {
        answer->message = frame.message;
    }
    return ok;
}

bool CQvBridgeFraming::unpack_library_answer(const SQvUsbHidRxParam *rx, const SQvBridgeAdapterState &state,
                                             SQvCommRxParam *answer)
{
    if (rx == nullptr || answer == nullptr || m_protocol_library == nullptr)
        return false;
    SQvLibraryFrame frame;
    frame.length = qMin<quint16>(rx->length, QV_USB_FRAME_BYTES);
    std::memcpy(frame.data, rx->data, frame.length);
    if (!m_protocol_library->unpack(&frame)) {
        // No reply payload, so no SoC result code either: the library's word.
        log(QStringLiteral("Parsed data abnormal: %0.").arg(frame.message), EQvLogType::Error, false);
        answer->message = frame.message;
        return false;
    }
    const int length = qMin<int>(frame.length, QV_LIBRARY_FRAME_BYTES);
    const bool word_mode = rx->word_mode != 0;
    // The library's frames have a head of their own: the SoC result code is
    // byte 18 of the payload it unpacked.
    const int soc_code =
        state.operate_kind == k_soc && length > k_soc_code_in_payload ? frame.data[k_soc_code_in_payload] : 0;
    // A register read reply carries 8 bytes in front of the register data;
    // raw reads keep them.
    const int skipped = state.operate_kind == k_read && word_mode ? qMin(length, k_library_read_head) : 0;
    const bool ok = take_reply(frame.data + skipped, length - skipped, word_mode, soc_code, state, answer);
    if (state.operate_kind == k_soc) {
        if (g_soc_result_msgs.contains(soc_code))
            answer->message = g_soc_result_msgs.value(soc_code);
    } else {
        answer->message = frame.message;
    }
    return ok;
}

bool CQvBridgeFraming::unpack_boot_answer(const SQvUsbHidRxParam *rx, SQvCommRxParam *answer)
{
    if (rx == nullptr || answer == nullptr || m_boot_codec == nullptr)
        return false;
    SQvBootFrame frame;
    // The whole answer, up to four reports, goes into the record.
    frame.length = qMin<quint32>(rx->length, QV_BOOT_FRAME_BYTES);
    std::memcpy(frame.data, rx->data, frame.length);
    const bool ok = m_boot_codec->unpack(&frame);
    if (!ok)
        log(QStringLiteral("Parsed data abnormal: %0.").arg(frame.message), EQvLogType::Error, false);
    answer->len = static_cast<quint16>(qMin<quint32>(frame.length, QV_BOOT_FRAME_BYTES));
    for (int i = 0; i < answer->len; ++i)
        answer->data[i] = frame.data[i];
    answer->message = frame.message;
    return ok;
}
