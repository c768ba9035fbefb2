#include "comm/request_fit.h"

namespace {

constexpr int k_adb = 2;
constexpr quint64 k_adb_buffer_bytes = QV_ADB_DATA_BYTES;

bool adb_request_fits(const SQvRegBaseParam &request)
{
    const quint64 width = request.data_bytes;
    quint64 registers = request.count;
    if (request.kind == QV_STEP_WRITE_REGS) {
        const quint64 packed = request.word_mode ? width * quint64(request.data.size()) : quint64(request.data.size());
        return packed <= k_adb_buffer_bytes && width * registers <= k_adb_buffer_bytes;
    }
    if (request.kind == QV_STEP_READ_LIST) {
        if (request.entry_count > request.entries.size())
            return false;
        const quint64 table = quint64(request.entry_count) * (quint64(request.addr_bytes) + 1);
        if (table > k_adb_buffer_bytes)
            return false;
        registers = 0;
        for (int i = 0; i < request.entry_count; ++i)
            registers += request.entries.at(i).num;
    }
    const quint64 bytes = width * registers;
    const quint64 words = request.word_mode ? registers : bytes;
    return bytes <= k_adb_buffer_bytes && words <= quint64(QV_RX_DATA_WORDS);
}

}  // namespace

bool CQvRequestFit::fits(int comm_type, const SQvRegBaseParam &request)
{
    if (request.count > max_registers)
        return false;
    return comm_type != k_adb || adb_request_fits(request);
}

bool CQvRequestFit::fits(int comm_type, const SQvCommStep &step)
{
    if (step.kind != QV_STEP_READ_REGS && step.kind != QV_STEP_WRITE_REGS && step.kind != QV_STEP_READ_LIST)
        return true;
    return fits(comm_type, SQvRegBaseParam(step));
}
