/*
 * Holds the process-wide HID interface in one atomic pointer; while it is null, current falls back
 * to CQvHidapiDevices.
 */
#include "comm/hid_device_interface.h"

#include <atomic>

#include "comm/hidapi_devices.h"

namespace {

std::atomic<CQvHidDeviceInterface *> &installed()
{
    static std::atomic<CQvHidDeviceInterface *> devices{nullptr};
    return devices;
}

}  // namespace

CQvHidDeviceInterface::~CQvHidDeviceInterface() = default;

CQvHidDeviceInterface *CQvHidDeviceInterface::current()
{
    CQvHidDeviceInterface *devices = installed().load();
    return devices != nullptr ? devices : CQvHidapiDevices::instance();
}

CQvHidDeviceInterface *CQvHidDeviceInterface::install(CQvHidDeviceInterface *devices)
{
    // Swapping in one atomic step hands each previous pointer to exactly one caller.
    return installed().exchange(devices);
}
