/*
 * Cuts a DSP transfer into pairs of chip register requests: an address write, then a data write or
 * read for the words of one burst. for_each_access does the cutting and hands each record to a
 * callback, and transfer collects the same records in a list.
 */
#include "pages/dsp_access.h"

QList<SQvDspAccess> SQvDspAccess::transfer(bool write, quint32 count, quint32 start, const QList<quint32> &words,
                                           quint32 burst, quint32 addr_reg, quint32 data_reg, FQvCommHandler read_check)
{
    QList<SQvDspAccess> records;
    for_each_access(write, count, start, words, burst, addr_reg, data_reg, read_check,
                    [&records](const SQvDspAccess &access) { records.append(access); });
    return records;
}

void SQvDspAccess::for_each_access(bool write, quint32 count, quint32 start, const QList<quint32> &words, quint32 burst,
                                   quint32 addr_reg, quint32 data_reg, FQvCommHandler read_check,
                                   const std::function<void(const SQvDspAccess &)> &visit)
{
    // A write ends with its word list, so each mid() below finds the words it asks for.
    const quint64 total = write ? qMin<quint64>(count, quint64(words.size())) : quint64(count);
    const quint64 step = qMax<quint32>(burst, 1u);
    SQvDspAccess address;
    address.kind = QV_STEP_WRITE_REGS;
    address.address = addr_reg;
    address.count = 1;
    SQvDspAccess data;
    data.kind = write ? QV_STEP_WRITE_REGS : QV_STEP_READ_REGS;
    data.address = data_reg;
    if (!write)
        data.check_answer = read_check;
    // 64 bit positions keep first + step from wrapping. Count 5 with burst 2 gives bursts at 0, 2
    // and 4 with 2, 2 and 1 words.
    for (quint64 first = 0; first < total; first += step) {
        const quint64 end = qMin(total, first + step);
        address.data = QList<quint32>{quint32(start + first)};
        visit(address);
        data.count = quint32(end - first);
        if (write)
            data.data = words.mid(int(first), int(end - first));
        visit(data);
    }
}
