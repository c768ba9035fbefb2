#ifndef QV_PAGES_DSP_ACCESS_H
#define QV_PAGES_DSP_ACCESS_H

#include <QList>
#include <QtGlobal>

#include <functional>

#include "comm/comm_types.h"

// One register request of a DSP job. DSP memory is reached through two
// chip registers: a write of the address register sets the DSP address,
// reads and writes of the data register move words from there on.
struct SQvDspAccess
{
    quint32 kind = QV_STEP_WRITE_REGS;      // QV_STEP_READ_REGS or QV_STEP_WRITE_REGS
    FQvCommHandler check_answer = nullptr;  // answer check of the step, may be null
    quint32 hold = 0;
    quint32 address = 0;      // chip register address
    quint32 count = 1;        // registers (words) moved
    QList<quint32> data;      // words written
    QList<quint32> expected;  // expected answer words

    // The records of a transfer of count words from DSP address start, cut
    // into bursts of burst words (at least 1): for each burst a write of the
    // address register with the DSP address of its first word, then a write
    // of the data register with its words (word j of words for address
    // start + j) or a read of the data register with read_check as answer
    // check. A write moves at most words.size() words. (Each data record
    // goes with the address write before it: the queue sends a failed one
    // again from there, CQvCommOperate::add_pointer_register.)
    static QList<SQvDspAccess> transfer(bool write, quint32 count, quint32 start, const QList<quint32> &words,
                                        quint32 burst, quint32 addr_reg, quint32 data_reg, FQvCommHandler read_check);
    // The same records, handed to visit one by one, in order.
    static void for_each_access(bool write, quint32 count, quint32 start, const QList<quint32> &words, quint32 burst,
                                quint32 addr_reg, quint32 data_reg, FQvCommHandler read_check,
                                const std::function<void(const SQvDspAccess &)> &visit);
};

#endif
