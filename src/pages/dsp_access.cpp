#include "pages/dsp_access.h"

QList<SQvDspAccess> SQvDspAccess::transfer(bool write, quint32 count, quint32 start, const QList<quint32> &words,
                                           quint32 burst, quint32 addr_reg, quint32 data_reg,
                                           FQvCommHandler read_check)
{
    QList<SQvDspAccess> records;
    const quint64 total = write ? qMin<quint64>(count, quint64(words.size())) : quint64(count);
    const quint64 step = qMax<quint32>(burst, 1u);
    records.reserve(int(qMin<quint64>(2 * ((total + step - 1) / step), 1u << 28)));
    for (quint64 first = 0; first < total; first += step) {
        const quint64 end = qMin(total, first + step);
        SQvDspAccess address;
        address.kind = QV_STEP_WRITE_REGS;
        address.address = addr_reg;
        address.count = 1;
        address.data = QList<quint32>{quint32(start + first)};
        records.append(address);

        SQvDspAccess data;
        data.address = data_reg;
        data.count = quint32(end - first);
        if (write) {
            data.kind = QV_STEP_WRITE_REGS;
            data.data = words.mid(int(first), int(end - first));
        } else {
            data.kind = QV_STEP_READ_REGS;
            data.check_answer = read_check;
        }
        records.append(data);
    }
    return records;
}
