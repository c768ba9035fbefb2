// Arbitrary bytes as the sensor configuration file, read once as they are
// (plain, or deciphered when they are no XML) and once enciphered (so that
// the deciphering path yields the input's text), through the "Connect" and
// "Reset" sequences and the building of their steps. What must hold: no
// crash, no hang, no more steps than elements, every step has at least as
// many data words as registers and the launcher's widths; checked against
// the widths, a sequence gives all its steps or none, and none of them
// names a register (the first or the last of its run), writes a value
// the widths cannot carry or is more than one request of the link carries.
#include "comm/request_fit.h"
#include "core/text_cipher.h"
#include "core/xml_operate.h"
#include "fuzz_file_input.h"
#include "sensor/sensor_sequence.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "sequence invariant broken: %s\n", what);
        std::abort();
    }
}

bool answer_check(void *, SQvCommRxParam *)
{
    return true;
}

void run_sequences(const QString &path, const CQvSensorSequence::SContext &context)
{
    CQvXmlOperate file(path);
    for (const char *tag : {"Connect", "Reset"}) {
        const QList<QDomElement> elements = CQvSensorSequence::get_sequence_elements(&file, QLatin1String(tag));
        const QList<SQvCommStep> steps = CQvSensorSequence::build_steps(elements, context);
        check(steps.size() <= elements.size(), "no more steps than elements");
        for (const SQvCommStep &step : steps) {
            check(quint64(step.data.size()) >= quint64(step.count), "data words for every register");
            check(!step.data.isEmpty(), "at least one data word");
            check(step.addr_bytes == context.addr_bytes && step.data_bytes == context.data_bytes, "widths");
            check(step.check_answer == nullptr || step.check_answer == &answer_check, "known answer check");
        }
        // Checked against the widths: all steps or none, and every register
        // step of an accepted sequence fits them.
        QString error;
        const QList<SQvCommStep> checked = CQvSensorSequence::build_steps(elements, context, &error);
        check(error.isEmpty() ? checked.size() == steps.size() : checked.isEmpty(), "all steps or none");
        const auto fits = [](quint64 value, quint8 bytes) {
            return value <= 0xFFFFFFFFull && (bytes == 0 || bytes >= 4 || value < (quint64(1) << (8 * bytes)));
        };
        for (const SQvCommStep &step : checked) {
            if (step.kind != QV_STEP_READ_REGS && step.kind != QV_STEP_WRITE_REGS)
                continue;
            check(fits(step.address, context.addr_bytes), "address fits");
            if (step.count > 1)
                check(fits(quint64(step.address) + (quint64(step.count) - 1) * context.addr_step, context.addr_bytes),
                      "last address of the run fits");
            for (int i = 0; step.kind == QV_STEP_WRITE_REGS && quint64(i) < quint64(step.count); ++i)
                check(fits(step.data.at(i), context.data_bytes), "written value fits");
            check(CQvRequestFit::fits(context.comm_type, step), "one request carries it");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qv_fuzz_start_offscreen("fuzz_sensor_sequence");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    CQvSensorSequence::SContext context;
    context.addr_bytes = quint8(size % 5);
    context.data_bytes = quint8(size % 3 + 1);
    context.addr_step = quint8(size % 7 < 5 ? 1 : 2);
    // The bridge's interface, or adb's.
    context.comm_type = size % 2 == 0 ? 0 : 2;
    context.rx_handlers.insert(QStringLiteral("check"), &answer_check);

    run_sequences(qv_fuzz_write_input("sensor.xml", data, size), context);

    QString enciphered;
    cipher_text(true, QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)), enciphered);
    const QByteArray bytes = enciphered.toLatin1();
    run_sequences(qv_fuzz_write_input("sensor_enciphered.xml", reinterpret_cast<const uint8_t *>(bytes.constData()),
                                      size_t(bytes.size())),
                  context);
    return 0;
}
