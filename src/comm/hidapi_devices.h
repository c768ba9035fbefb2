#ifndef QV_COMM_HIDAPI_DEVICES_H
#define QV_COMM_HIDAPI_DEVICES_H

#include "comm/hid_device_interface.h"

// The system's HID devices through HIDAPI (hidraw backend on Linux). The
// library is initialised once per process, when the first instance is
// made. hidraw device nodes belong to root unless a udev rule gives them
// to the user (resources/linux).
//
// HIDAPI answers the manufacturer string from what it read at opening, so
// on its own it cannot tell that a board went away; the device node that
// was opened is therefore checked first, and a node that has gone counts as
// a device that no longer answers.
class CQvHidapiDevices : public CQvHidDeviceInterface
{
public:
    CQvHidapiDevices();

    // The process's one instance, used when no other interface is installed.
    static CQvHidapiDevices *instance();

    QList<SQvHidDeviceInfo> enumerate(quint16 vendor_id, quint16 product_id) override;
    SQvHidHandle *open(quint16 vendor_id, quint16 product_id, const QString &serial_number) override;
    int write(SQvHidHandle *handle, const quint8 *data, int length) override;
    int read_timeout(SQvHidHandle *handle, quint8 *data, int length, int timeout_ms) override;
    int manufacturer_string(SQvHidHandle *handle, QString *text, int max_chars) override;
    void close(SQvHidHandle *handle) override;
};

#endif
