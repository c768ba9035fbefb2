#ifndef QV_BRIDGE_BRIDGE_OS_H
#define QV_BRIDGE_BRIDGE_OS_H

#include <cstddef>
#include <cstdint>

#include "bridge/regio_relay.h"

// What the bridge needs of the operating system: the list of present device
// interfaces of a class, opening one exclusively, device I/O control calls,
// and zero-filled buffers. Each library built from the bridge supplies one
// layer through qv_bridge_os_layer(): the Linux layer in regio_relay, a fake
// driver in the tests.
//
// Layers are static objects that must be constant-initialised (no code runs
// when the library is loaded or unloaded), hence the protected non-virtual
// destructor: a layer is never deleted through this class.
class CQvBridgeOs
{
public:
    // The present interfaces of the class; null when the list is not
    // available. Released with close_interface_list.
    virtual void *open_interface_list(const GUID &class_guid) noexcept = 0;
    // Whether the list has a member with this index.
    virtual bool has_interface(void *list, uint32_t index) noexcept = 0;
    // The device path of a member as a NUL-terminated text in path (size
    // bytes of room); false when it cannot be had or does not fit.
    virtual bool interface_path(void *list, uint32_t index, char *path, uint32_t size) noexcept = 0;
    virtual void close_interface_list(void *list) noexcept = 0;

    // Opens an existing interface for reading and writing, exclusively.
    // A handle that is not 0, or 0 when it cannot be opened.
    virtual intptr_t open_device(const char *path) noexcept = 0;
    // One synchronous I/O control call: in_len bytes at in go to the
    // driver, which may write up to out_len bytes at out.
    virtual bool device_io_control(intptr_t device, uint32_t code, const void *in, uint32_t in_len, void *out,
                                   uint32_t out_len) noexcept = 0;
    virtual void close_device(intptr_t device) noexcept = 0;
    // Whether the open device is still the interface at path: false once
    // that interface has gone (its device pulled out), also when another one
    // has come under the same path since. Nothing reaches the driver.
    virtual bool device_present(intptr_t device, const char *path) noexcept = 0;

    // A zero-filled buffer of size bytes (a valid pointer also for 0), or
    // null; released with release.
    virtual void *allocate(size_t size) noexcept = 0;
    virtual void release(void *block) noexcept = 0;

protected:
    constexpr CQvBridgeOs() = default;
    ~CQvBridgeOs() = default;
};

// The layer of the library being built; defined once per library.
CQvBridgeOs &qv_bridge_os_layer() noexcept;

#endif
