/*
 * Turns a register read or write into numbers and text: whether addresses and value fit their byte
 * widths, how many registers one request holds, how a block read is cut into steps, and which
 * result lines an answer yields. The functions keep no state between calls. The limit found by the
 * two counting functions is what qv_split_block_access takes as per_frame, and the counter
 * returned by qv_append_access_lines has to go into its next call for the numbering to run on.
 * Step and line addresses use wrapping unsigned arithmetic, so a negative interval counts
 * downwards.
 */
#include "scripts/quick_access.h"

#include "comm/request_fit.h"
#include "scripts/register_lines.h"

namespace {

const char k_hex_digits[] = "0123456789ABCDEF";

// "0x" and the value in upper-case hexadecimal, zero-filled to at least
// digits digits (value_to_hex_text's form, without making a text of its own).
void append_hex(QString *text, quint32 value, int digits)
{
    // A quint32 has at most eight hexadecimal digits, so the buffer is large enough. Digits are
    // found lowest first and appended backwards: 0x1A with digits 4 stores A and 1, fills two
    // zeros and gives 0x001A. Testing after the first pass gives zero a digit of its own.
    QChar reversed[8];
    int used = 0;
    do {
        reversed[used++] = QLatin1Char(k_hex_digits[value & 0xFu]);
        value >>= 4;
    } while (value != 0);
    text->append(QLatin1String("0x"));
    for (int i = used; i < digits; ++i)
        text->append(QLatin1Char('0'));
    while (used > 0)
        text->append(reversed[--used]);
}

void append_decimal(QString *text, quint32 value)
{
    // Ten places hold the largest quint32, 4294967295.
    QChar reversed[10];
    int used = 0;
    do {
        reversed[used++] = QLatin1Char(char('0' + value % 10));
        value /= 10;
    } while (value != 0);
    while (used > 0)
        text->append(reversed[--used]);
}

// "N Kind: ADDR=VALUE" without the line end.
void append_line(QString *text, quint32 number, QLatin1String kind, quint32 address, int addr_digits, quint32 value,
                 int data_digits)
{
    append_decimal(text, number);
    text->append(kind);
    append_hex(text, address, addr_digits);
    text->append(QLatin1Char('='));
    append_hex(text, value, data_digits);
}

}  // namespace

QString qv_access_width_refusal(bool read, quint32 start, quint32 count, qint32 interval, quint32 value,
                                quint8 addr_bytes, quint8 data_bytes)
{
    const auto bytes_text = [](int bytes) {
        return QStringLiteral("%1 %2").arg(bytes).arg(bytes == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"));
    };
    const auto hex = [](quint32 number) {
        QString text;
        // With digits 0 nothing is filled in, so a message shows 0x1FF just as long as the number
        // is.
        append_hex(&text, number, 0);
        return text;
    };
    if (qv_width_value(start, addr_bytes) != start)
        return QStringLiteral("The address %1 does not fit in %2.").arg(hex(start), bytes_text(addr_bytes));
    if (!read) {
        if (qv_width_value(value, data_bytes) != value)
            return QStringLiteral("The value %1 does not fit in %2.").arg(hex(value), bytes_text(data_bytes));
        return QString();
    }
    // The addresses lie evenly between first and last, so testing these two covers the rest.
    // 64-bit arithmetic keeps a run past either end visible: from 0xF0 with interval 1, 16
    // registers end at 0xFF and fit one byte, while 17 end at 0x100 and are refused. A count of 0
    // is tested as 1.
    const qint64 last = qint64(start) + (qint64(qMax<quint32>(count, 1)) - 1) * interval;
    if (last < 0 || quint64(last) != qv_width_value(quint32(last), addr_bytes))
        return QStringLiteral("The %1 registers from %2 do not fit in %3.")
            .arg(count)
            .arg(hex(start), bytes_text(addr_bytes));
    return QString();
}

quint32 qv_registers_per_frame(quint16 frame_size, quint16 frame_overhead, quint8 data_bytes)
{
    // This also keeps the subtraction below above zero before it becomes unsigned. A frame of 64
    // bytes with 8 of overhead and 2-byte data gives 56 / 2 = 28 registers.
    if (data_bytes == 0 || frame_size <= frame_overhead)
        return 0;
    return quint32(frame_size - frame_overhead) / data_bytes;
}

quint32 qv_registers_per_request(int comm_type, const SQvCommStep &prototype, quint32 per_frame)
{
    SQvCommStep step = prototype;
    // Counting down makes the first count that fits the largest one. With per_frame 0 the loop
    // does not run and the result is 0.
    for (quint32 count = qMin(per_frame, CQvRequestFit::max_registers); count > 0; --count) {
        step.count = count;
        if (CQvRequestFit::fits(comm_type, step))
            return count;
    }
    return 0;
}

QList<SQvCommStep> qv_split_block_access(const SQvCommStep &prototype, quint16 count, quint32 per_frame,
                                         qint32 interval)
{
    QList<SQvCommStep> steps;
    if (count == 0 || per_frame == 0)
        return steps;
    const quint32 total = count;
    // Rounds up: count 10 with per_frame 4 gives 13 / 4 = 3 steps of 4, 4 and 2 registers. With
    // interval 2 from 0x10 they start at 0x10, 0x18 and 0x20.
    const quint32 parts = (total + per_frame - 1) / per_frame;
    steps.reserve(int(parts));
    for (quint32 i = 0; i < parts; ++i) {
        SQvCommStep step = prototype;
        step.kind = QV_STEP_READ_REGS;
        step.count = parts == 1 ? total : qMin(per_frame, total - i * per_frame);
        // A step's address is carried at the address width like the first.
        step.address = qv_width_value(prototype.address + i * per_frame * quint32(interval), prototype.addr_bytes);
        steps.append(step);
    }
    return steps;
}

quint32 qv_append_access_lines(QString *text, quint32 counter, qint32 skip, const SQvCommStep &step,
                               const SQvCommRxParam &answer, qint32 interval)
{
    const int addr_digits = 2 * step.addr_bytes;
    const int data_digits = 2 * step.data_bytes;
    const quint32 stride = quint32(interval);
    // Running numbers below this are counted only.
    const quint32 first_shown = skip > 0 ? quint32(skip) : 0;

    if (step.kind != QV_STEP_READ_REGS) {
        for (quint32 i = 0; i < step.count; ++i) {
            ++counter;
            if (counter < first_shown)
                continue;
            // When the step has fewer data words than registers, the remaining lines show 0
            // instead of reading past the list.
            const quint32 value = i < quint32(step.data.size()) ? step.data.at(int(i)) : 0;
            append_line(text, counter, QLatin1String(" Write: "), step.address + i * stride, addr_digits, value,
                        data_digits);
            text->append(QLatin1Char('\n'));
        }
        return counter;
    }

    if (!step.expected.isEmpty()) {
        // A compared read counts as one line, whatever the step's count is.
        ++counter;
        if (counter < first_shown)
            return counter;
        const quint32 value = answer.data[0];
        const quint32 expected = step.expected.first();
        append_line(text, counter, QLatin1String(" Read: "), step.address, addr_digits, value, data_digits);
        if (value == expected) {
            text->append(QLatin1String(" (Equal)"));
        } else {
            text->append(QLatin1String(" (Not equal to "));
            append_hex(text, expected, data_digits);
            text->append(QLatin1Char(')'));
        }
        text->append(QLatin1Char('\n'));
        return counter;
    }

    const quint32 count = qMin<quint32>(step.count, QV_RX_DATA_WORDS);
    if (counter + count < first_shown)
        return counter + count;  // none of them is shown
    for (quint32 i = 0; i < count; ++i) {
        ++counter;
        if (counter < first_shown)
            continue;
        append_line(text, counter, QLatin1String(" Read: "), step.address + i * stride, addr_digits, answer.data[i],
                    data_digits);
        text->append(QLatin1Char('\n'));
    }
    return counter;
}
