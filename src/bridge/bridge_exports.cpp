// The exports of the driver bridge over the OS layer of the library being
// built. Process-wide state is the device handle, the path it was opened
// by and the configuration; all are constant-initialised, so loading the library runs
// no code of ours. Every buffer taken inside a call is released before the
// call returns, and a failed call leaves the caller's output untouched.

#include <cstring>
#include <type_traits>

#include "bridge/bridge_os.h"
#include "bridge/regio_relay.h"

// The exports have the types the loader resolves them as.
static_assert(std::is_same_v<decltype(&qv_init), qv_init_fn>);
static_assert(std::is_same_v<decltype(&qv_uninit), qv_uninit_fn>);
static_assert(std::is_same_v<decltype(&qv_read_regs), qv_read_regs_fn>);
static_assert(std::is_same_v<decltype(&qv_write_regs), qv_write_regs_fn>);
static_assert(std::is_same_v<decltype(&qv_send_ioctl), qv_send_ioctl_fn>);
static_assert(std::is_same_v<decltype(&qv_check_device), qv_check_device_fn>);

namespace {

intptr_t s_device = 0;                            // 0: no device open
// Handed to device_present by qv_check_device. It has meaning only while s_device is not 0:
// closing the device leaves the old text here.
char s_device_path[QV_BRIDGE_DETAIL_BYTES] = {};  // the path s_device was opened by
// Mode 0 handles register calls without the driver, and mode 1 sends them to it. Any other mode is
// accepted by qv_init and refused only when registers are read or written.
SQvBridgeConfig s_config = {0, 0, 0};

// Shifts make the byte order independent of the host: 0x12345678 is stored as 78 56 34 12.
void put_le32(uint8_t *bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

// count * 4 + extra bytes, or false when that does not fit in 32 bits.
bool register_bytes(uint32_t count, uint32_t extra, uint32_t *bytes)
{
    // A count of 0x40000000 gives 2^32 and is refused, where 32-bit arithmetic would wrap to 0;
    // 0x3FFFFFFF with no extra bytes still fits.
    const uint64_t total = static_cast<uint64_t>(count) * 4u + extra;
    if (total > UINT32_MAX)
        return false;
    *bytes = static_cast<uint32_t>(total);
    return true;
}

// Both register requests begin with these 12 bytes, so header must have room for them.
void fill_header(uint8_t *header, const SQvWinDriverCommRegOperateCfg &request)
{
    put_le32(header, request.dev_addr);
    put_le32(header + 4, request.reg_address);
    put_le32(header + 8, request.count);
}

}  // namespace

extern "C" {

QV_BRIDGE_EXPORT int32_t qv_init(const GUID *class_guid, const SQvBridgeConfig *config)
{
    if (class_guid == nullptr || config == nullptr)
        return QV_BRIDGE_INVALID_PARAM;
    // Stored before a device is looked for, so the new configuration stays in force even when the
    // rest of the call fails.
    s_config.mode = config->mode;
    s_config.read_ioctl_code = config->read_ioctl_code;
    s_config.write_ioctl_code = config->write_ioctl_code;

    CQvBridgeOs &os = qv_bridge_os_layer();
    // An interface is held exclusively: a device kept from an earlier init
    // would lock out its own reopening, and its handle would be lost.
    if (s_device != 0) {
        os.close_device(s_device);
        s_device = 0;
    }

    void *list = os.open_interface_list(*class_guid);
    if (list == nullptr)
        return QV_BRIDGE_INVALID_HANDLE;
    char *detail = static_cast<char *>(os.allocate(QV_BRIDGE_DETAIL_BYTES));
    if (detail == nullptr) {
        os.close_interface_list(list);
        return QV_BRIDGE_NO_RESOURCES;
    }

    for (uint32_t index = 0;; ++index) {
        if (!os.has_interface(list, index))
            break;
        // Cleared for each member, so nothing of a longer earlier path is left behind the new one
        // when the whole block is copied to s_device_path.
        std::memset(detail, 0, QV_BRIDGE_DETAIL_BYTES);
        if (!os.interface_path(list, index, detail, QV_BRIDGE_DETAIL_BYTES))
            break;  // later members are not tried
        // Guarantees a terminated string whatever the OS layer wrote.
        detail[QV_BRIDGE_DETAIL_BYTES - 1] = '\0';
        const intptr_t device = os.open_device(detail);
        // The first member that opens wins. If member 0 is held by another process, its open gives
        // 0 and member 1 is tried next.
        if (device != 0) {
            s_device = device;
            std::memcpy(s_device_path, detail, QV_BRIDGE_DETAIL_BYTES);
            break;
        }
        // Leaves before ++index could wrap to 0 and start the list again.
        if (index == UINT32_MAX)
            break;
    }

    os.release(detail);
    os.close_interface_list(list);
    // A list in which no member could be opened gives QV_BRIDGE_INVALID_PARAM, unlike a list that
    // could not be obtained at all.
    return s_device != 0 ? QV_BRIDGE_OK : QV_BRIDGE_INVALID_PARAM;
}

// May be called repeatedly or without a successful qv_init: with no device open it does nothing
// and still reports success.
QV_BRIDGE_EXPORT int32_t qv_uninit(void)
{
    if (s_device != 0) {
        qv_bridge_os_layer().close_device(s_device);
        s_device = 0;
    }
    return QV_BRIDGE_OK;
}

QV_BRIDGE_EXPORT int32_t qv_check_device(void)
{
    // The handle is tested first, so the OS layer is asked only about a device that is open.
    if (s_device == 0 || !qv_bridge_os_layer().device_present(s_device, s_device_path))
        return QV_BRIDGE_INVALID_HANDLE;
    return QV_BRIDGE_OK;
}

QV_BRIDGE_EXPORT int32_t qv_read_regs(const SQvWinDriverCommRegOperateCfg *request, uint32_t *values)
{
    if (request == nullptr || values == nullptr)
        return QV_BRIDGE_INVALID_PARAM;
    // Applies in mode 0 too: even register calls that never reach the driver need an open device.
    if (s_device == 0)
        return QV_BRIDGE_INVALID_HANDLE;
    uint32_t reply_bytes = 0;
    if (!register_bytes(request->count, 0, &reply_bytes))
        return QV_BRIDGE_NO_RESOURCES;

    CQvBridgeOs &os = qv_bridge_os_layer();
    uint8_t *header = static_cast<uint8_t *>(os.allocate(QV_BRIDGE_REG_HEADER_BYTES));
    // The reply is allocated only once the header exists, so on failure just the header is left to
    // release. It may be null then, which release has to accept.
    uint8_t *reply = header != nullptr ? static_cast<uint8_t *>(os.allocate(reply_bytes)) : nullptr;
    if (header == nullptr || reply == nullptr) {
        os.release(header);
        return QV_BRIDGE_NO_RESOURCES;
    }
    fill_header(header, *request);

    int32_t result = QV_BRIDGE_OK;
    switch (s_config.mode) {
    case 0:
        // Relies on allocate returning zeroed memory; an OS layer that did not clear its blocks
        // would hand stray bytes to the caller.
        std::memcpy(values, reply, reply_bytes);  // zeros
        break;
    case 1:
        // The driver fills our own block rather than values, so the caller's array changes only
        // when the call succeeds.
        if (os.device_io_control(s_device, s_config.read_ioctl_code, header, QV_BRIDGE_REG_HEADER_BYTES, reply,
                                 reply_bytes))
            std::memcpy(values, reply, reply_bytes);  // unfilled bytes stay 0
        else
            result = QV_BRIDGE_READ_ERROR;
        break;
    default: result = QV_BRIDGE_INVALID_OPERATE; break;
    }

    os.release(reply);
    os.release(header);
    return result;
}

QV_BRIDGE_EXPORT int32_t qv_write_regs(const SQvWinDriverCommRegOperateCfg *request, const uint32_t *values)
{
    if (request == nullptr || values == nullptr)
        return QV_BRIDGE_INVALID_PARAM;
    if (s_device == 0)
        return QV_BRIDGE_INVALID_HANDLE;
    uint32_t total = 0;
    // Header and values share one block. Since total fits in 32 bits, the offsets computed in the
    // loop below cannot wrap.
    if (!register_bytes(request->count, QV_BRIDGE_REG_HEADER_BYTES, &total))
        return QV_BRIDGE_NO_RESOURCES;

    CQvBridgeOs &os = qv_bridge_os_layer();
    uint8_t *buffer = static_cast<uint8_t *>(os.allocate(total));
    if (buffer == nullptr)
        return QV_BRIDGE_NO_RESOURCES;
    fill_header(buffer, *request);
    for (uint32_t i = 0; i < request->count; ++i)
        put_le32(buffer + QV_BRIDGE_REG_HEADER_BYTES + 4u * i, values[i]);

    int32_t result = QV_BRIDGE_OK;
    switch (s_config.mode) {
    case 0: break;  // accepted and dropped
    case 1:
        if (!os.device_io_control(s_device, s_config.write_ioctl_code, buffer, total, nullptr, 0))
            result = QV_BRIDGE_WRITE_ERROR;
        break;
    default: result = QV_BRIDGE_INVALID_OPERATE; break;
    }

    os.release(buffer);
    return result;
}

QV_BRIDGE_EXPORT int32_t qv_send_ioctl(uint32_t code, uint32_t in_len, uint32_t out_len, const uint8_t *in,
                                       uint8_t *out)
{
    // A null pointer is allowed when its length is 0.
    if ((in == nullptr && in_len != 0) || (out == nullptr && out_len != 0))
        return QV_BRIDGE_INVALID_PARAM;
    if (s_device == 0)
        return QV_BRIDGE_INVALID_HANDLE;

    CQvBridgeOs &os = qv_bridge_os_layer();
    // allocate must return a block even for length 0, because null is taken as lack of memory
    // here. The driver then sees a valid pointer with length 0.
    uint8_t *in_buffer = static_cast<uint8_t *>(os.allocate(in_len));
    uint8_t *out_buffer = in_buffer != nullptr ? static_cast<uint8_t *>(os.allocate(out_len)) : nullptr;
    if (in_buffer == nullptr || out_buffer == nullptr) {
        os.release(in_buffer);
        return QV_BRIDGE_NO_RESOURCES;
    }
    // memcpy must not be given a null pointer, even for 0 bytes, and in may be null here.
    if (in_len != 0)
        std::memcpy(in_buffer, in, in_len);

    int32_t result = QV_BRIDGE_OK;
    if (os.device_io_control(s_device, code, in_buffer, in_len, out_buffer, out_len)) {
        // All out_len bytes are copied, however many the driver wrote; those it left alone keep
        // the zeros from allocate.
        if (out_len != 0)
            std::memcpy(out, out_buffer, out_len);
    } else {
        result = QV_BRIDGE_IOCTL_ERROR;
    }

    os.release(out_buffer);
    os.release(in_buffer);
    return result;
}

}  // extern "C"
