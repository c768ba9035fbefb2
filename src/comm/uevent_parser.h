#ifndef QV_COMM_UEVENT_PARSER_H
#define QV_COMM_UEVENT_PARSER_H

#include <QByteArray>

// What one kernel device event says about plugging.
enum class EQvPlugEvent {
    None,     // nothing to act on
    Arrival,  // a USB device or a disk came
    Removal   // a USB device or a disk went
};

// The fields of one kernel device event (uevent) that plug detection reads.
struct SQvUevent
{
    QByteArray action;     // "add", "remove", "change", "bind", ...
    QByteArray devpath;    // from the header "action@devpath"
    QByteArray subsystem;  // "usb", "block", "hidraw", ...
    QByteArray devtype;    // "usb_device", "usb_interface", "disk", "partition", ...
};

// Reads the datagrams the kernel sends on its device-event netlink group:
// a header "action@devpath" and then "KEY=value" texts, each ended by a
// zero byte. Pure: bytes in, fields out.
class CQvUeventParser
{
public:
    // The fields of a well-formed kernel event: a header with an action and
    // a path, an ACTION equal to the header's, a SUBSYSTEM and a DEVTYPE.
    // A text cut off by the end of the datagram (no closing zero byte) does
    // not count. False for anything else (also the udev daemon's own
    // datagrams, which begin "libudev").
    static bool parse(const char *data, qsizetype size, SQvUevent *event);
    static bool parse(const QByteArray &datagram, SQvUevent *event);

    // One device, one event: "add" (Arrival) or "remove" (Removal) of a USB
    // device (SUBSYSTEM=usb, DEVTYPE=usb_device) or of a disk
    // (SUBSYSTEM=block, DEVTYPE=disk). Interfaces, hidraw nodes,
    // partitions, "change", "bind" and malformed datagrams give None.
    static EQvPlugEvent plug_event(const char *data, qsizetype size);
    static EQvPlugEvent plug_event(const QByteArray &datagram);
};

#endif
