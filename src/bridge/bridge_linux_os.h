#ifndef QV_BRIDGE_BRIDGE_LINUX_OS_H
#define QV_BRIDGE_BRIDGE_LINUX_OS_H

#include "bridge/bridge_os.h"

// The bridge's OS layer on Linux. The present interfaces of a class are the
// entries of the folder <base>/<class GUID text> in byte order of their
// names, <base> being QV_BRIDGE_DEVICE_DIR or the folder named by the
// environment variable QV_BRIDGE_DEVICE_DIR_ENV. An interface is opened
// read-write (never created) and held with an exclusive, non-blocking
// flock, which stands for the exclusive share mode of the interface; a
// second opener is refused. Device I/O control is one ioctl whose argument
// is an SQvBridgeIoctlDescriptor. An open device is present while its path
// still names the file it opened (the node of a pulled device goes, and a
// device plugged again gets a new one). Handles are file descriptors plus one, so
// that 0 stays "no device".
class CQvBridgeLinuxOs final : public CQvBridgeOs
{
public:
    constexpr CQvBridgeLinuxOs() = default;

    void *open_interface_list(const GUID &class_guid) noexcept override;
    bool has_interface(void *list, uint32_t index) noexcept override;
    bool interface_path(void *list, uint32_t index, char *path, uint32_t size) noexcept override;
    void close_interface_list(void *list) noexcept override;
    intptr_t open_device(const char *path) noexcept override;
    bool device_io_control(intptr_t device, uint32_t code, const void *in, uint32_t in_len, void *out,
                           uint32_t out_len) noexcept override;
    void close_device(intptr_t device) noexcept override;
    bool device_present(intptr_t device, const char *path) noexcept override;
    void *allocate(size_t size) noexcept override;
    void release(void *block) noexcept override;
};

#endif
