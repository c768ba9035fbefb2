// Feeds arbitrary adb and device shell output into the adb link's readers:
// register answer items, the written-data check, the device list, the
// phone's ifconfig, the folder listing, a command's own output and exit
// status among what the shell printed, and the answers of "adb tcpip" and
// "adb connect". Nothing may crash, and what the
// readers hand on keeps its promises: every listed device folder is a
// name the link may put into a shell line, no more answer bytes than the
// text can hold, serials only of the characters the list allows.
#include "comm/adb_output.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString output = QString::fromLocal8Bit(bytes);

    bool whole = false;
    const QByteArray items = CQvAdbOutput::read_items(output, &whole);
    if (items.size() * 5 > output.size())
        std::abort();
    // A text without "0x" holds no value that could be malformed.
    if (!whole && !output.contains(QLatin1String("0x")))
        std::abort();
    CQvAdbOutput::written_data_matches(output, items);
    CQvAdbOutput::written_data_matches(output, bytes.left(16));

    static const QRegularExpression serial_chars(QStringLiteral("\\A[\\w.:]+\\z"));
    for (const QString &serial : CQvAdbOutput::devices(output)) {
        if (!serial_chars.match(serial).hasMatch())
            std::abort();
        CQvAdbOutput::is_wireless_serial(serial);
    }

    const QStringList phone = CQvAdbOutput::phone_addresses(output);
    const QStringList pc = CQvAdbOutput::lines(output).mid(0, 8);
    const QString chosen = CQvAdbOutput::shared_network_address(phone, pc);
    if (!chosen.isEmpty() && !phone.contains(chosen))
        std::abort();

    for (const QString &folder : CQvAdbOutput::device_folders(output)) {
        if (!CQvAdbOutput::is_safe_name(folder))
            std::abort();
    }

    // A command's own output is a part of what was printed, and its marker
    // was printed when it is said to be there; its exit status is one only
    // when the marker line is there, and fits a status (three digits). The
    // owed markers said to have come are owed ones, each once, and were
    // printed.
    const QByteArray marker = CQvAdbOutput::end_marker(7);
    const QList<QByteArray> owed{CQvAdbOutput::end_marker(5), CQvAdbOutput::end_marker(6)};
    bool ended = false;
    int status = 0;
    QList<QByteArray> seen;
    const QByteArray own = CQvAdbOutput::command_output(bytes, marker, owed, &ended, &status, &seen);
    if (!bytes.contains(own) || (ended && !bytes.contains(marker)))
        std::abort();
    if (status < -1 || status > 999 || (!ended && status != -1))
        std::abort();
    for (const QByteArray &came : seen) {
        if (!owed.contains(came) || seen.count(came) != 1 || !bytes.contains(came))
            std::abort();
    }

    // The wireless steps' readers: a connect is only to the serial asked for.
    CQvAdbOutput::tcpip_accepted(output);
    if (CQvAdbOutput::connected(output, QStringLiteral("192.168.3.20:5555"))
        && !output.contains(QStringLiteral("connected to 192.168.3.20:5555")))
        std::abort();
    return 0;
}
