/*
 * Decides whether a register request can be carried by the chosen link, and how many registers one
 * request may hold. The checks on register count and number width apply to any link; the ADB link
 * adds limits on its data buffer and on the words of an answer. Steps that are not register reads,
 * writes or list reads pass unchecked.
 */
#include "comm/request_fit.h"

#include "comm/bridge_framing.h"
#include "comm/global_codec.h"
#include "comm/protocol_library.h"

namespace {

constexpr int k_adb = 2;
constexpr quint64 k_adb_buffer_bytes = QV_ADB_DATA_BYTES;
constexpr int k_ui_library = 4;

bool adb_request_fits(const SQvRegBaseParam &request)
{
    // The sizes are held in 64 bits so that a large count times the width cannot wrap round and
    // seem to fit.
    const quint64 width = request.data_bytes;
    quint64 registers = request.count;
    if (request.kind == QV_STEP_WRITE_REGS) {
        // In word mode each data entry is a whole register of width bytes, otherwise it is a
        // single byte. Both the data supplied and the size that count declares must fit.
        const quint64 packed = request.word_mode ? width * quint64(request.data.size()) : quint64(request.data.size());
        return packed <= k_adb_buffer_bytes && width * registers <= k_adb_buffer_bytes;
    }
    if (request.kind == QV_STEP_READ_LIST) {
        // Without this check the loop below would index past the end of entries.
        if (request.entry_count > request.entries.size())
            return false;
        // Each entry takes its address bytes plus one more, so ten entries with two-byte addresses
        // need 30 bytes.
        const quint64 table = quint64(request.entry_count) * (quint64(request.addr_bytes) + 1);
        if (table > k_adb_buffer_bytes)
            return false;
        registers = 0;
        for (int i = 0; i < request.entry_count; ++i)
            registers += request.entries.at(i).num;
    }
    // An answer has to fit twice, as bytes and as words. Outside word mode each byte takes a word
    // of its own: 100 four-byte registers need 400 words instead of 100.
    const quint64 bytes = width * registers;
    const quint64 words = request.word_mode ? registers : bytes;
    return bytes <= k_adb_buffer_bytes && words <= quint64(QV_RX_DATA_WORDS);
}

}  // namespace

bool CQvRequestFit::fits(int comm_type, const SQvRegBaseParam &request)
{
    if (request.count > max_registers || !width_problem(request).isEmpty())
        return false;
    return comm_type != k_adb || adb_request_fits(request);
}

bool CQvRequestFit::fits(int comm_type, const SQvCommStep &step)
{
    if (step.kind != QV_STEP_READ_REGS && step.kind != QV_STEP_WRITE_REGS && step.kind != QV_STEP_READ_LIST)
        return true;
    return fits(comm_type, SQvRegBaseParam(step));
}

QString CQvRequestFit::width_problem(const SQvRegBaseParam &request)
{
    const QString wider = QStringLiteral("%1 of %2 bytes is wider than the %3 bytes of its number");
    if (request.addr_bytes > max_value_bytes)
        return wider.arg(QStringLiteral("an address")).arg(int(request.addr_bytes)).arg(max_value_bytes);
    // The width of a register matters only in word mode, where one number holds the whole value.
    // An empty result means no problem.
    if (request.word_mode && request.data_bytes > max_value_bytes)
        return wider.arg(QStringLiteral("a register")).arg(int(request.data_bytes)).arg(max_value_bytes);
    return QString();
}

quint32 CQvRequestFit::most_registers(int comm_type, int ui_protocol, int data_bytes)
{
    if (data_bytes <= 0)
        return 0;
    quint64 most = max_registers;
    if (comm_type == k_adb) {
        most = qMin<quint64>(most, k_adb_buffer_bytes / quint64(data_bytes));
        most = qMin<quint64>(most, quint64(QV_RX_DATA_WORDS));
    } else {
        // The payload of one frame carries the head and the data, a write's
        // request and a read's reply alike.
        const int payload = ui_protocol == k_ui_library
                                ? CQvProtocolLibrary::max_frame_bytes - CQvBridgeFraming::library_register_head
                                : CQvGlobalCodec::max_payload - CQvBridgeFraming::builtin_register_head;
        // The division rounds down, so a register never gets split: 100 free bytes hold 33
        // registers of three bytes.
        most = qMin<quint64>(most, quint64(payload / data_bytes));
    }
    return quint32(most);
}
