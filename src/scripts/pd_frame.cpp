/*
 * Builds the fixed-size byte lists that reduced reads and writes send. Both public functions start
 * from the same zeroed head, and the write frame then adds its data bytes.
 */
#include "scripts/pd_frame.h"

#include <algorithm>

namespace {

constexpr int address_offset = 10;
constexpr int write_data_offset = 14;
constexpr int max_count = 5;

QList<quint32> frame_head(int size, quint8 command, quint8 target, int count, quint32 address, quint8 data_bytes)
{
    QList<quint32> frame;
    frame.reserve(size);
    for (int i = 0; i < size; ++i)
        frame.append(0);
    frame[0] = command;
    frame[5] = target;
    frame[7] = static_cast<quint32>(count);
    // The cap at 4 keeps the shift below 32 bits, where it would be undefined. Address 0x1234 with
    // width 2 gives byte 10 = 0x34 and byte 11 = 0x12.
    const int address_bytes = std::min<int>(data_bytes, 4);
    for (int i = 0; i < address_bytes; ++i)
        frame[address_offset + i] = (address >> (8 * i)) & 0xFF;
    return frame;
}

}  // namespace

QList<quint32> qv_pd_read_frame(quint8 target, quint8 count, quint32 address, quint8 data_bytes)
{
    return frame_head(QV_PD_READ_FRAME_BYTES, QV_PD_READ_COMMAND, target, count, address, data_bytes);
}

QList<quint32> qv_pd_write_frame(quint8 target, quint32 address, quint8 data_bytes, const QList<quint32> &values)
{
    // The capped number serves both the count byte and the copy loop, so they agree: seven values
    // give count 5.
    const int count = std::min(values.size(), max_count);
    QList<quint32> frame = frame_head(QV_PD_WRITE_FRAME_BYTES, QV_PD_WRITE_COMMAND, target, count, address, data_bytes);
    for (int i = 0; i < count; ++i)
        frame[write_data_offset + i] = values.at(i) & 0xFF;
    return frame;
}
