#include "sensor/sensor_sequence.h"

#include "comm/request_fit.h"
#include "core/convert.h"
#include "core/number_syntax.h"
#include "core/xml_operate.h"

#include <QDomNamedNodeMap>
#include <QStringList>

const QMap<QString, qint32> &CQvSensorSequence::keyword_map()
{
    static const QMap<QString, qint32> map = {
        // frame protocol (ui_protocol)
        {QStringLiteral("BY_TRANSPARENT"), 0},
        {QStringLiteral("BY_BOOT"), 1},
        {QStringLiteral("BY_V1"), 2},
        {QStringLiteral("BY_V2"), 3},
        // device protocol (dev_protocol)
        {QStringLiteral("BY_UNIVERSAL"), 0},
        {QStringLiteral("BY_SOC"), 1},
        // bus (dev_comm)
        {QStringLiteral("HARD_IIC_0"), 1},
        {QStringLiteral("HARD_IIC_1"), 2},
        {QStringLiteral("SOFT_IIC"), 3},
        {QStringLiteral("SPI"), 4},
        // byte order (addr_endian, data_endian)
        {QStringLiteral("LITTLE_ENDIAN"), 0},
        {QStringLiteral("BIG_ENDIAN"), 1},
        // acknowledge (ack)
        {QStringLiteral("ACK_DISABLE"), 0},
        {QStringLiteral("ACK_ENABLE"), 1},
        // step kinds
        {QStringLiteral("READ_REGS"), qint32(QV_STEP_READ_REGS)},
        {QStringLiteral("WRITE_REGS"), qint32(QV_STEP_WRITE_REGS)},
        {QStringLiteral("CONTROL_SOC"), qint32(QV_STEP_CONTROL_SOC)},
        {QStringLiteral("CONTROL_BOOT"), qint32(QV_STEP_CONTROL_BOOT)},
        {QStringLiteral("CONTROL_GLOBAL"), qint32(QV_STEP_CONTROL_GLOBAL)},
        // test item fields
        {QStringLiteral("UT_ITEMS"), 0},
        {QStringLiteral("UT_VALUE"), 1},
        {QStringLiteral("UT_STATE"), 2},
    };
    return map;
}

QList<QDomElement> CQvSensorSequence::get_sequence_elements(CQvXmlOperate *file, const QString &tag)
{
    QList<QDomElement> elements;
    if (file == nullptr || file->get_root().isNull())
        return elements;
    const QList<QDomElement> tops = file->get_elements_by_tag(tag);
    for (const QDomElement &top : tops)
        elements.append(file->get_child_elements(top));
    return elements;
}

namespace {

// The value goes out in bytes bytes unchanged. Widths of 0 (not known) and
// of 4 or more only need 32 bits.
bool fits_bytes(quint64 value, quint8 bytes)
{
    if (value > 0xFFFFFFFFull)
        return false;
    return bytes == 0 || bytes >= 4 || value < (quint64(1) << (8 * bytes));
}

// The value (read from text) goes out in bytes bytes unchanged: a number of
// text_to_value's forms within 32 bits (an empty text is 0), and within the
// width.
bool fits_bytes(const QString &text, quint32 value, quint8 bytes)
{
    if (!text.isEmpty() && g_value_text_syntax.check(text) != SQvNumberSyntax::Number)
        return false;
    return fits_bytes(quint64(value), bytes);
}

// A number of text_to_value's forms whose value needs more than 32 bits.
bool beyond_32_bits(const QString &text)
{
    return !text.isEmpty() && g_value_text_syntax.check(text) == SQvNumberSyntax::BeyondRange;
}

// What a number must fit in: "2 address bytes", or "32 bits" while the
// width is not known (0).
QString room(quint8 bytes, const char *what)
{
    if (bytes == 0)
        return QStringLiteral("32 bits");
    return QStringLiteral("%1 %2 bytes").arg(bytes).arg(QLatin1String(what));
}

// A text that text_to_value would read as 0 without being a number (an
// empty text is 0 by the rule).
bool not_a_number(const QString &text)
{
    return !text.isEmpty() && g_value_text_syntax.check(text) == SQvNumberSyntax::NoNumber;
}

}  // namespace

bool CQvSensorSequence::build_step(const QDomElement &element, const SContext &context, SQvCommStep *step)
{
    if (step == nullptr)
        return false;
    *step = SQvCommStep();
    step->addr_bytes = context.addr_bytes;
    step->data_bytes = context.data_bytes;

    // A null element (a comment, a text node) has no attributes: every
    // attribute reads as empty.
    const auto attribute = [&element](const char *name) {
        return element.isNull() ? QString() : element.attribute(QLatin1String(name));
    };

    const QString handler = attribute("rx_handler");
    step->check_answer = handler.isEmpty() ? nullptr : context.rx_handlers.value(handler, nullptr);
    step->address = text_to_value(attribute("init_position"));
    step->delay = quint16(text_to_value(attribute("delay")) & 0xFFFFu);
    const auto keyword = context.keywords.constFind(attribute("comm_type"));
    if (keyword != context.keywords.constEnd())
        step->kind = quint32(keyword.value());
    step->count = text_to_value(attribute("offset_num"));

    const QStringList parts = attribute("comm_data_lst").split(QLatin1Char(','), Qt::KeepEmptyParts);
    step->data.reserve(parts.size());
    for (const QString &part : parts)
        step->data.append(text_to_value(part));
    return quint64(step->data.size()) >= quint64(step->count);
}

QList<SQvCommStep> CQvSensorSequence::build_steps(const QList<QDomElement> &elements, const SContext &context,
                                                  QString *error)
{
    QList<SQvCommStep> steps;
    SQvCommStep step;
    for (int i = 0; i < elements.size(); ++i) {
        if (!build_step(elements.at(i), context, &step))
            continue;
        if (error != nullptr) {
            QString problem = number_problem(elements.at(i));
            if (problem.isEmpty())
                problem = width_problem(elements.at(i), step, context);
            if (problem.isEmpty())
                problem = link_problem(step, context.comm_type);
            if (!problem.isEmpty()) {
                *error = QStringLiteral("step %1 %2").arg(i + 1).arg(problem);
                return {};
            }
        }
        steps.append(step);
    }
    return steps;
}

QString CQvSensorSequence::number_problem(const QDomElement &element)
{
    const auto attribute = [&element](const char *name) {
        return element.isNull() ? QString() : element.attribute(QLatin1String(name));
    };
    const QString address = attribute("init_position");
    if (not_a_number(address))
        return QStringLiteral("addresses %1, which is not a number").arg(address);
    const QString count = attribute("offset_num");
    if (not_a_number(count))
        return QStringLiteral("has the register count %1, which is not a number").arg(count);
    const QString delay = attribute("delay");
    if (not_a_number(delay))
        return QStringLiteral("has the delay %1, which is not a number").arg(delay);
    const QStringList parts = attribute("comm_data_lst").split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        if (not_a_number(part))
            return QStringLiteral("has the data word %1, which is not a number").arg(part);
    }
    return QString();
}

QString CQvSensorSequence::width_problem(const QDomElement &element, const SQvCommStep &step, const SContext &context)
{
    if (step.kind != QV_STEP_READ_REGS && step.kind != QV_STEP_WRITE_REGS)
        return QString();
    const auto attribute = [&element](const char *name) {
        return element.isNull() ? QString() : element.attribute(QLatin1String(name));
    };
    const QString address = attribute("init_position");
    const QString count = attribute("offset_num");
    const QString verb = step.kind == QV_STEP_WRITE_REGS ? QStringLiteral("writes") : QStringLiteral("reads");
    // Widths that no request carries: every request of the step would be
    // refused, whatever its numbers.
    const QString wider = CQvRequestFit::width_problem(SQvRegBaseParam(step));
    if (!wider.isEmpty())
        return QStringLiteral("%1 %2 registers from %3: %4").arg(verb, count, address, wider);
    if (!fits_bytes(address, step.address, context.addr_bytes))
        return QStringLiteral("addresses %1, which does not fit %2").arg(address, room(context.addr_bytes, "address"));
    // A step's registers are count addresses from the first one on, the
    // address step apart: the last of them must fit the address as well, or
    // the chip would be sent a register the file cannot mean.
    const quint64 last = quint64(step.address) + (quint64(step.count) - 1) * qMax<quint64>(context.addr_step, 1);
    if (beyond_32_bits(count) || (step.count > 1 && !fits_bytes(last, context.addr_bytes))) {
        return QStringLiteral("%1 %2 registers from %3, which do not fit %4")
            .arg(verb, count, address, room(context.addr_bytes, "address"));
    }
    if (step.kind != QV_STEP_WRITE_REGS)
        return QString();
    // The registers written take the first count words.
    const QStringList parts = attribute("comm_data_lst").split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (int i = 0; i < parts.size() && quint64(i) < quint64(step.count); ++i) {
        if (!fits_bytes(parts.at(i), step.data.value(i), context.data_bytes))
            return QStringLiteral("writes %1, which does not fit %2").arg(parts.at(i), room(context.data_bytes, "data"));
    }
    return QString();
}

QString CQvSensorSequence::link_problem(const SQvCommStep &step, int comm_type)
{
    if (CQvRequestFit::fits(comm_type, step))
        return QString();
    const QString address = value_to_hex_text(quint32(step.addr_bytes) * 8, step.address, true);
    switch (step.kind) {
    case QV_STEP_WRITE_REGS:
        return QStringLiteral("writes %1 registers from %2, which one request cannot carry").arg(step.count).arg(address);
    case QV_STEP_READ_LIST:
        return QStringLiteral("reads a list of %1 runs, which one request cannot carry").arg(step.entry_count);
    default:
        return QStringLiteral("reads %1 registers from %2, which one request cannot carry").arg(step.count).arg(address);
    }
}

QString CQvSensorSequence::link_problem(const QList<SQvCommStep> &steps, int comm_type)
{
    for (int i = 0; i < steps.size(); ++i) {
        const QString problem = link_problem(steps.at(i), comm_type);
        if (!problem.isEmpty())
            return QStringLiteral("step %1 %2").arg(i + 1).arg(problem);
    }
    return QString();
}
