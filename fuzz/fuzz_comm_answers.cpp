// Feeds arbitrary USB bridge link answers (flags, claimed length, kind,
// release, word-mode byte and bytes) through the adapter's answer
// unpacking for every ui_protocol and every request kind, and through the
// judgement of how much of a reply frame they hold, with the frame
// library absent. Half of the inputs are wrapped into a built-in frame with
// a valid check word first, so that the reply parsers and the grouping into
// words are reached. The same bytes also go, as a driver-bridge client
// answer, through the adapter's unpacking for every request kind and both
// register modes, and, as the words of a login answer, through the
// firmware identity check against an empty and a filled firmware table.
// No input may read or write outside a record, and a decoded answer never
// claims more words than the record holds.
#include "comm/boot_codec.h"
#include "comm/bridge_framing.h"
#include "comm/comm_adapter.h"
#include "comm/firmware_check.h"
#include "comm/global_codec.h"
#include "comm/protocol_library.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Head of the input: flags, claimed length (2), kind, release (2),
// word-mode byte, data width, data byte order.
constexpr size_t k_head = 9;

// Bytes wrapped into a built-in frame: command, sub-command, payload.
size_t wrap(const uint8_t *bytes, size_t size, quint8 *out)
{
    if (size < 2)
        return 0;
    const size_t n = std::min<size_t>(size - 2, CQvGlobalCodec::max_payload);
    out[0] = 0x5A;
    out[1] = 0x5A;
    out[2] = 0x04;
    out[3] = 0x01;
    out[4] = static_cast<quint8>((n + 10) & 0xFF);
    out[5] = static_cast<quint8>((n + 10) >> 8);
    std::memset(out + 6, 0, 4);
    out[12] = bytes[0];
    out[13] = bytes[1];
    out[14] = static_cast<quint8>(n & 0xFF);
    out[15] = static_cast<quint8>(n >> 8);
    std::memcpy(out + 16, bytes + 2, n);
    const quint16 crc = CQvGlobalCodec::crc16_calc(out + 12, static_cast<quint16>(n + 4));
    out[10] = static_cast<quint8>(crc & 0xFF);
    out[11] = static_cast<quint8>(crc >> 8);
    return n + 16;
}

QvFirmwareTable sample_table()
{
    QvFirmwareTable table;
    table << qMakePair(QStringLiteral("QV32F1"),
                       QList<SQvFirmwareEntry>{{QStringLiteral("QV32F1 V1.2"), QStringLiteral("a.bin"), QString()},
                                               {QStringLiteral("QV32F1 V2.0"), QStringLiteral("b.bin"), QString()}});
    table << qMakePair(QStringLiteral("QVM32"), QList<SQvFirmwareEntry>{});
    table << qMakePair(QString(), QList<SQvFirmwareEntry>{{QStringLiteral(" "), QString(), QString()}});
    return table;
}

void check_identity(const QvFirmwareTable &table, const SQvCommRxParam &login)
{
    const SQvFirmwareCheckResult result = CQvFirmwareCheck::check(table, login);
    if (result.version_text.contains(QChar(0)))
        __builtin_trap();
    if (result.matched && result.known_mcu)
        __builtin_trap();
    if (result.known_mcu && !result.has_chosen)
        __builtin_trap();
    if (table.isEmpty() && !result.matched)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < k_head)
        return 0;
    static CQvGlobalCodec global_codec;
    static CQvProtocolLibrary library;  // no library file: every unpack refused
    static CQvBootCodec boot_codec;
    static CQvBridgeFraming framing(nullptr, &global_codec, &library, &boot_codec);

    const quint8 flags = data[0];
    SQvUsbHidRxParam rx;
    rx.plug = flags & 0x01;
    rx.ok = (flags >> 1) & 0x01;
    const bool wrapped = (flags & 0x04) != 0;
    const quint16 claimed = static_cast<quint16>(data[1] | (data[2] << 8));
    rx.kind = static_cast<qint8>(data[3]);
    rx.release = static_cast<quint32>(data[4] | (data[5] << 8));
    rx.word_mode = data[6];
    const quint8 data_bytes = data[7];
    const quint8 data_endian = data[8];
    data += k_head;
    size -= k_head;

    size_t count = 0;
    if (wrapped) {
        count = wrap(data, size, rx.data);
    } else {
        count = std::min<size_t>(size, QV_USB_FRAME_BYTES);
        std::memcpy(rx.data, data, count);
    }
    // The link's length is a multiple of 64 up to 256; any other claim is
    // fuzzed as well.
    rx.length = (flags & 0x08) != 0 ? claimed : static_cast<quint16>((count + 63) / 64 * 64);
    rx.message = QStringLiteral("Usb received OK");

    for (quint8 ui_protocol = 0; ui_protocol <= 4; ++ui_protocol) {
        // Only a built-in frame's start is a built-in frame.
        const EQvReplyShape shape = framing.reply_shape(ui_protocol, rx.data, rx.length);
        if (ui_protocol == 3 && (rx.data[0] != 0x5A || rx.data[1] != 0x5A) && shape != EQvReplyShape::NoFrame)
            __builtin_trap();
        for (quint8 kind = 0; kind <= 6; ++kind) {
            SQvBridgeAdapterState state;
            state.ui_protocol = ui_protocol;
            state.operate_kind = kind;
            state.data_bytes = data_bytes;
            state.data_endian = data_endian;
            SQvCommRxParam answer;
            framing.unpack_usb_answer(&rx, state, &answer);
            if (rx.ok != 0 && rx.plug == 0 && answer.len > QV_RX_DATA_WORDS)
                __builtin_trap();
        }
    }

    // A driver-bridge client answer: its flags, its claimed byte count (any
    // value, the client's record holds 1024 bytes) and the bytes.
    SQvWinDriverCommRxParam win;
    win.plug = rx.plug;
    win.ok = rx.ok;
    win.len = claimed;
    std::memcpy(win.data, data, std::min<size_t>(size, sizeof(win.data)));
    win.message = QStringLiteral("Communication success");
    for (quint8 kind = 0; kind <= 6; ++kind) {
        for (bool word_mode : {false, true}) {
            SQvCommRxParam answer;
            CQvCommAdapter::unpack_win_answer(win, kind, word_mode, &answer);
            if (answer.len > QV_RX_DATA_WORDS || answer.state != 0)
                __builtin_trap();
        }
    }

    // A login answer: one word per byte, or per byte pair (any 16-bit
    // character), behind the four prefix words; any claimed length.
    SQvCommRxParam login;
    login.ok = true;
    login.extra = (flags & 0x10) != 0 ? 4 : 3;
    const bool pairs = (flags & 0x20) != 0;
    const size_t words = std::min<size_t>(pairs ? size / 2 : size, QV_RX_DATA_WORDS - 4);
    for (size_t i = 0; i < words; ++i)
        login.data[4 + i] = pairs ? quint32(data[2 * i] | (data[2 * i + 1] << 8)) : quint32(data[i]);
    login.len = (flags & 0x40) != 0 ? claimed : static_cast<quint16>(4 + words);
    static const QvFirmwareTable empty_table;
    static const QvFirmwareTable filled_table = sample_table();
    check_identity(empty_table, login);
    check_identity(filled_table, login);
    return 0;
}
