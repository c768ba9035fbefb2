/*
 * Lists, opens and drives HID devices through HIDAPI. The handle callers hold is a heap
 * SHidapiHandle cast to an opaque type: open makes it, the read, write and string calls cast it
 * back, and close frees it. Beside the HIDAPI device it keeps the node path, which
 * manufacturer_string looks up before it asks the library. A bad argument or a failed call comes
 * back as -1, or as null from open.
 */
#include "comm/hidapi_devices.h"

#include <QFileInfo>

#include <hidapi.h>

#include <mutex>
#include <vector>

namespace {

// What an open handle of this interface points to.
struct SHidapiHandle
{
    hid_device *device = nullptr;
    QByteArray path;  // the device node, to tell whether the board is still there
};

SHidapiHandle *from_handle(SQvHidHandle *handle)
{
    return reinterpret_cast<SHidapiHandle *>(handle);
}

QString wide_text(const wchar_t *text)
{
    // A string the device does not give becomes a null QString, which compares equal to an empty
    // one.
    return text != nullptr ? QString::fromWCharArray(text) : QString();
}

}  // namespace

CQvHidapiDevices::CQvHidapiDevices()
{
    static std::once_flag initialised;
    // Instances made at the same time on several threads all wait here until the one hid_init call
    // has returned.
    std::call_once(initialised, [] { hid_init(); });
}

CQvHidapiDevices *CQvHidapiDevices::instance()
{
    static CQvHidapiDevices devices;
    return &devices;
}

QList<SQvHidDeviceInfo> CQvHidapiDevices::enumerate(quint16 vendor_id, quint16 product_id)
{
    QList<SQvHidDeviceInfo> list;
    hid_device_info *devices = hid_enumerate(vendor_id, product_id);
    for (const hid_device_info *d = devices; d != nullptr; d = d->next) {
        SQvHidDeviceInfo info;
        // An entry without a path is still listed, with an empty path; open skips such entries.
        info.path = QByteArray(d->path != nullptr ? d->path : "");
        info.vendor_id = d->vendor_id;
        info.product_id = d->product_id;
        info.release_number = d->release_number;
        info.serial_number = wide_text(d->serial_number);
        info.manufacturer = wide_text(d->manufacturer_string);
        info.product = wide_text(d->product_string);
        info.interface_number = d->interface_number;
        list.append(info);
    }
    hid_free_enumeration(devices);
    return list;
}

SQvHidHandle *CQvHidapiDevices::open(quint16 vendor_id, quint16 product_id, const QString &serial_number)
{
    // As hid_open, but keeping the node that was opened.
    QByteArray path;
    hid_device_info *devices = hid_enumerate(vendor_id, product_id);
    for (const hid_device_info *d = devices; d != nullptr; d = d->next) {
        // hid_enumerate takes an id of 0 as any id; this check makes both ids exact, so 0 is no
        // wildcard here.
        if (d->vendor_id != vendor_id || d->product_id != product_id || d->path == nullptr)
            continue;
        // A null serial number takes the first device that matches; an empty one that is not null
        // takes only a device without a serial number.
        if (!serial_number.isNull() && wide_text(d->serial_number) != serial_number)
            continue;
        // A deep copy, since d->path is freed with the list before the node is opened.
        path = QByteArray(d->path);
        break;
    }
    hid_free_enumeration(devices);
    if (path.isEmpty())
        return nullptr;
    hid_device *device = hid_open_path(path.constData());
    if (device == nullptr)
        return nullptr;
    auto *handle = new SHidapiHandle{device, path};
    return reinterpret_cast<SQvHidHandle *>(handle);
}

int CQvHidapiDevices::write(SQvHidHandle *handle, const quint8 *data, int length)
{
    if (handle == nullptr || data == nullptr || length < 0)
        return -1;
    return hid_write(from_handle(handle)->device, data, static_cast<size_t>(length));
}

int CQvHidapiDevices::read_timeout(SQvHidHandle *handle, quint8 *data, int length, int timeout_ms)
{
    if (handle == nullptr || data == nullptr || length < 0)
        return -1;
    // Gives the number of bytes read, 0 when the time runs out first, -1 on an error.
    return hid_read_timeout(from_handle(handle)->device, data, static_cast<size_t>(length), timeout_ms);
}

int CQvHidapiDevices::manufacturer_string(SQvHidHandle *handle, QString *text, int max_chars)
{
    if (handle == nullptr || max_chars <= 0)
        return -1;
    SHidapiHandle *h = from_handle(handle);
    if (!h->path.isEmpty() && !QFileInfo::exists(QString::fromLocal8Bit(h->path)))
        return -1;
    // One element more than HIDAPI is told of, so the text ends even when it fills its part: for
    // max_chars 64 it may write elements 0 to 63, and element 64 stays the terminator.
    std::vector<wchar_t> buffer(static_cast<size_t>(max_chars) + 1, L'\0');
    if (hid_get_manufacturer_string(h->device, buffer.data(), static_cast<size_t>(max_chars)) != 0)
        return -1;
    buffer.back() = L'\0';
    if (text != nullptr)
        *text = QString::fromWCharArray(buffer.data());
    return 0;
}

void CQvHidapiDevices::close(SQvHidHandle *handle)
{
    if (handle == nullptr)
        return;
    SHidapiHandle *h = from_handle(handle);
    hid_close(h->device);
    delete h;
}
