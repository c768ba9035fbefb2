#ifndef QV_BRIDGE_REGIO_RELAY_H
#define QV_BRIDGE_REGIO_RELAY_H

/*
 * The driver bridge library regio_relay: its five exports and the records
 * they take. Plain C so that any caller can load the library and call it;
 * the workbench loads it at run time by file name and resolves the exports
 * by name (it never links it).
 *
 * Calling order: qv_init first, then any number of qv_read_regs,
 * qv_write_regs and qv_send_ioctl, qv_uninit last; qv_init may be called
 * again after qv_uninit. The library keeps one process-wide device handle
 * and configuration without a lock: the caller calls it from one thread at
 * a time. The caller owns every buffer.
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

#ifdef __cplusplus
extern "C" {
#endif

/* Identifier of a device-interface class: 32-bit, two 16-bit, 8 bytes. */
typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;

/* What qv_init copies: the register mode and the two register codes. */
typedef struct SQvBridgeConfig {
    /* 0: register calls do no device I/O (reads give zeros, writes are
     * dropped); 1: register calls go to the driver; other: they fail with
     * QV_BRIDGE_INVALID_OPERATE. Pass-through requests ignore the mode. */
    int32_t mode;
    uint32_t read_ioctl_code;  /* I/O control code of qv_read_regs */
    uint32_t write_ioctl_code; /* I/O control code of qv_write_regs */
} SQvBridgeConfig;

/* A register request from the caller. Only dev_addr, reg_address and count
 * travel on to the driver; the widths and byte orders are the caller's. */
typedef struct SQvWinDriverCommRegOperateCfg {
    uint32_t dev_addr;    /* device address */
    uint32_t addr_bytes;  /* register address width in bytes */
    uint32_t addr_endian; /* address byte order */
    uint32_t data_bytes;  /* register data width in bytes */
    uint32_t data_endian; /* data byte order */
    uint32_t reg_address; /* first register address */
    uint32_t count;       /* number of 32-bit registers */
} SQvWinDriverCommRegOperateCfg;

/* The third argument of every ioctl the library makes on Linux: where the
 * input bytes are and how many, where the reply goes and how much room it
 * has. Pointers travel as 64-bit numbers so that the layout is the same for
 * 32-bit and 64-bit callers. */
typedef struct SQvBridgeIoctlDescriptor {
    uint64_t in_ptr;
    uint64_t in_len;
    uint64_t out_ptr;
    uint64_t out_len;
} SQvBridgeIoctlDescriptor;

/* Result codes of the exports. */
enum EQvBridgeResult {
    QV_BRIDGE_OK = 0,
    QV_BRIDGE_INVALID_OPERATE = 1, /* the configured mode is neither 0 nor 1 */
    QV_BRIDGE_INVALID_PARAM = 2,   /* a null argument; qv_init: no interface opened */
    QV_BRIDGE_INVALID_HANDLE = 3,  /* no device open; qv_init: no device list */
    QV_BRIDGE_NO_RESOURCES = 4,    /* a buffer could not be had, or its size does
                                      not fit 32 bits */
    QV_BRIDGE_READ_ERROR = 5,      /* the register read call failed */
    QV_BRIDGE_WRITE_ERROR = 6,     /* the register write call failed */
    QV_BRIDGE_IOCTL_ERROR = 7      /* the pass-through call failed */
};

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

/* The exports, as the caller resolves them. */
typedef int32_t (*qv_init_fn)(const GUID *class_guid, const SQvBridgeConfig *config);
typedef int32_t (*qv_uninit_fn)(void);
typedef int32_t (*qv_read_regs_fn)(const SQvWinDriverCommRegOperateCfg *request, uint32_t *values);
typedef int32_t (*qv_write_regs_fn)(const SQvWinDriverCommRegOperateCfg *request, const uint32_t *values);
typedef int32_t (*qv_send_ioctl_fn)(uint32_t code, uint32_t in_len, uint32_t out_len, const uint8_t *in,
                                    uint8_t *out);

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

#ifdef __cplusplus
}
#endif

#endif
