#ifndef QV_COMM_ADB_OUTPUT_H
#define QV_COMM_ADB_OUTPUT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Readers of what adb and the device's shell print, and the name rule of
// everything the adb link puts into a shell line. Pure functions over
// texts: no process, no state.
class CQvAdbOutput
{
public:
    // The output's lines: split at "\n", a trailing "\r" removed from each.
    static QStringList lines(const QString &output);

    // The register bytes a read printed: every "0x" with two hexadecimal
    // digits followed by a comma, in order. Empty when there is none.
    // *whole (when given) is false when the output holds a value that is
    // no register's byte: "0x" followed by other than two hexadecimal
    // digits, or without its comma, or once the output holds a value, any
    // word (between blanks and line ends) that is not values in that form.
    // Such a value is not skipped by the caller: the values after it would
    // land in the wrong registers.
    static QByteArray read_items(const QString &output, bool *whole = nullptr);

    // The written-data check: the written bytes as "0x" and two digits each,
    // without separators, equal (ignoring case) to the output without its
    // line ends and commas. False when either side is empty.
    static bool written_data_matches(const QString &output, const QByteArray &written);

    // The serials of "adb devices" whose state is "device", in output order.
    // Serials with characters other than word characters, "." and ":" (a
    // hyphen, for one) are not listed.
    static QStringList devices(const QString &output);

    // Serials of the form address:port (a device reached over Wi-Fi).
    static bool is_wireless_serial(const QString &serial);

    // The phone's addresses in "ifconfig wlan0": the address after
    // "inet addr:" on each line where that text does not start the line.
    static QStringList phone_addresses(const QString &output);

    // The phone address that shares its network (the text before the last
    // ".") with a PC address; the last such phone address when several do.
    // Empty when none does.
    static QString shared_network_address(const QStringList &phone, const QStringList &pc);

    // The device folders ("2-0034": bus, hyphen, address in hexadecimal)
    // in a folder listing, in order. Names that are not safe names are left
    // out.
    static QStringList device_folders(const QString &output);

    // The marker the link has the shell print after command number n, so
    // that the command's output can be told from every other's. The shell
    // prints it on a line of its own followed by a blank and the command's
    // exit status ("qv_cmd_end_7 0").
    static QByteArray end_marker(quint64 n);
    // The output of the command whose end marker is marker, out of what
    // the shell printed since the command was written: the text after the
    // last marker line of an earlier command that is still owed (one whose
    // wait ended before its marker came: output that came after it was
    // given up belongs to it) and before this command's marker line. Only
    // those markers end output: a line that looks like the marker of any
    // other command (one that has ended, or one not written yet) is the
    // node's output. *ended tells whether this command's line is there;
    // without it the text runs to the end of what was printed. *status
    // (when given) is the exit status on that line, -1 when the line is not
    // there or carries none. *owed_seen (when given) receives the owed
    // markers whose lines came, in order (with an empty marker: all of
    // those in what was printed).
    static QByteArray command_output(const QByteArray &printed, const QByteArray &marker, const QList<QByteArray> &owed,
                                     bool *ended, int *status = nullptr, QList<QByteArray> *owed_seen = nullptr);

    // "adb tcpip" was taken: no line of the output is an adb error.
    static bool tcpip_accepted(const QString &output);
    // "adb connect" reached serial (address:port): a line says "connected
    // to" or "already connected to" that serial.
    static bool connected(const QString &output, const QString &serial);

    // A name the link may put into a shell line: letters, digits and
    // ". _ + / -" only, not empty, without "..", not starting with "-".
    static bool is_safe_name(const QString &name);
};

#endif
