#ifndef QV_BRIDGE_REGIO_RELAY_H
#define QV_BRIDGE_REGIO_RELAY_H

/*
 * The driver bridge library regio_relay: its exports. The records they
 * take, their result codes and the calling order are those of the
 * communication layer's loader (comm/regio_relay_api.h), which the library
 * implements.
 *
 * On Linux the device interfaces of a class are the entries of the folder
 * QV_BRIDGE_DEVICE_DIR "/" <class GUID as text, lower case,
 * "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx">, tried in byte order of their
 * names; the environment variable QV_BRIDGE_DEVICE_DIR_ENV replaces the base
 * folder. An interface is opened for reading and writing (never created)
 * and locked exclusively; a device I/O control call is
 * ioctl(fd, code, &SQvBridgeIoctlDescriptor).
 */

#include <stdint.h>

#include "comm/regio_relay_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The third argument of every ioctl the library makes on Linux: where the
 * input bytes are and how many, where the reply goes and how much room it
 * has. Pointers travel as 64-bit numbers so that the layout is the same for
 * 32-bit and 64-bit callers. */
typedef struct SQvBridgeIoctlDescriptor
{
    uint64_t in_ptr;
    uint64_t in_len;
    uint64_t out_ptr;
    uint64_t out_len;
} SQvBridgeIoctlDescriptor;

/* Register requests on the wire, little endian: dev_addr, reg_address,
 * count (4 bytes each), then for a write count data words of 4 bytes.
 * A read expects count * 4 reply bytes, 4 per register. */
#define QV_BRIDGE_REG_HEADER_BYTES 12u

/* Room for the device path of one interface while qv_init looks for one. */
#define QV_BRIDGE_DETAIL_BYTES 1024u

/* Where the device interfaces are found on Linux, and the variable that
 * replaces that folder. */
#define QV_BRIDGE_DEVICE_DIR "/dev/regio_relay"
#define QV_BRIDGE_DEVICE_DIR_ENV "REGIO_RELAY_DEVICE_DIR"

#if defined(__GNUC__)
#define QV_BRIDGE_EXPORT __attribute__((visibility("default")))
#else
#define QV_BRIDGE_EXPORT
#endif

/* Finds the first interface of the class that opens and keeps it; a device
 * kept from an earlier qv_init is closed first. 0, 2, 3 or 4. */
QV_BRIDGE_EXPORT int32_t qv_init(const GUID *class_guid, const SQvBridgeConfig *config);
/* Closes the device if one is open. Always 0. */
QV_BRIDGE_EXPORT int32_t qv_uninit(void);
/* Reads count registers into values (count words). 0 to 5. */
QV_BRIDGE_EXPORT int32_t qv_read_regs(const SQvWinDriverCommRegOperateCfg *request, uint32_t *values);
/* Writes count registers from values (count words). 0 to 4, 6. */
QV_BRIDGE_EXPORT int32_t qv_write_regs(const SQvWinDriverCommRegOperateCfg *request, const uint32_t *values);
/* One pass-through request: in_len bytes in, out_len reply bytes out.
 * 0, 2, 3, 4 or 7. */
QV_BRIDGE_EXPORT int32_t qv_send_ioctl(uint32_t code, uint32_t in_len, uint32_t out_len, const uint8_t *in,
                                       uint8_t *out);
/* Whether the device qv_init opened is still there: 0 when it is, 3 when no
 * device is open or the one open has gone. Nothing reaches the driver and
 * nothing changes: a device that has gone stays open until qv_uninit or
 * the next qv_init. */
QV_BRIDGE_EXPORT int32_t qv_check_device(void);

#ifdef __cplusplus
}
#endif

#endif
