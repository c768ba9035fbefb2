#ifndef QV_COMM_HID_DEVICE_INTERFACE_H
#define QV_COMM_HID_DEVICE_INTERFACE_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// One HID device as an enumeration lists it.
struct SQvHidDeviceInfo
{
    QByteArray path;  // platform path of the device node
    quint16 vendor_id = 0;
    quint16 product_id = 0;
    quint16 release_number = 0;  // bcdDevice
    QString serial_number;       // null when the device reports none
    QString manufacturer;
    QString product;
    int interface_number = -1;
};

// An open device as an interface hands it out; only that interface knows
// what is behind it.
struct SQvHidHandle;

// The HID devices as the USB bridge link sees them: enumeration, opening,
// one output report written, one input report read with a time-out, the
// manufacturer string (which tells whether an open device still answers)
// and closing. In normal use the process-wide interface is the system's
// HID access (HIDAPI over hidraw); tests install a simulated bridge board
// in its place, so that the links, the adapter and the queue built as in
// production talk to it.
//
// Implementations are called from the thread that runs the link's
// operation (communication or adapter thread) and must allow calls from
// several threads.
class CQvHidDeviceInterface
{
public:
    virtual ~CQvHidDeviceInterface();

    // The devices present now; a vendor or product ID of 0 matches any.
    virtual QList<SQvHidDeviceInfo> enumerate(quint16 vendor_id, quint16 product_id) = 0;
    // Opens the first device with these IDs whose serial number equals the
    // given one (any serial number when it is null). Null when none opens.
    virtual SQvHidHandle *open(quint16 vendor_id, quint16 product_id, const QString &serial_number) = 0;
    // Writes one output report: byte 0 the report ID, then its data.
    // Bytes written, -1 on error.
    virtual int write(SQvHidHandle *handle, const quint8 *data, int length) = 0;
    // Reads one input report (its data, without a report ID for devices
    // without numbered reports) into at most length bytes, waiting up to
    // timeout_ms milliseconds (-1: without limit). Bytes read, 0 on a
    // time-out, -1 on error.
    virtual int read_timeout(SQvHidHandle *handle, quint8 *data, int length, int timeout_ms) = 0;
    // The manufacturer string, at most max_chars characters. 0 on success,
    // -1 when the device no longer answers.
    virtual int manufacturer_string(SQvHidHandle *handle, QString *text, int max_chars) = 0;
    // Closes an open device; the handle is invalid afterwards.
    virtual void close(SQvHidHandle *handle) = 0;

    // The process-wide interface: the installed one, else the system's.
    static CQvHidDeviceInterface *current();
    // Installs devices as the process-wide interface (null: the system's
    // again) and returns what was installed before (null for the system's).
    // Devices opened through an interface are closed through the same one.
    static CQvHidDeviceInterface *install(CQvHidDeviceInterface *devices);
};

#endif
