#ifndef QV_COMM_REGIO_RELAY_API_H
#define QV_COMM_REGIO_RELAY_API_H

/*
 * The calls of the driver bridge library as the communication layer makes
 * them: the records the library takes, its result codes and the types of
 * its exports. The workbench loads the library at run time by file
 * name and resolves the exports by name (it never links it); the library
 * (src/bridge, regio_relay.h) implements these calls. Plain C so that any
 * caller can load the library and call it.
 *
 * Calling order: qv_init first, then any number of qv_read_regs,
 * qv_write_regs, qv_send_ioctl and qv_check_device, qv_uninit last; qv_init may be called
 * again after qv_uninit. The library keeps one process-wide device handle
 * and configuration without a lock: the caller calls it from one thread at
 * a time. The caller owns every buffer.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Identifier of a device-interface class: 32-bit, two 16-bit, 8 bytes. */
typedef struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;

/* What qv_init copies: the register mode and the two register codes. */
typedef struct SQvBridgeConfig
{
    /* 0: register calls do no device I/O (reads give zeros, writes are
     * dropped); 1: register calls go to the driver; other: they fail with
     * QV_BRIDGE_INVALID_OPERATE. Pass-through requests ignore the mode. */
    int32_t mode;
    uint32_t read_ioctl_code;  /* I/O control code of qv_read_regs */
    uint32_t write_ioctl_code; /* I/O control code of qv_write_regs */
} SQvBridgeConfig;

/* A register request from the caller. Only dev_addr, reg_address and count
 * travel on to the driver; the widths and byte orders are the caller's. */
typedef struct SQvWinDriverCommRegOperateCfg
{
    uint32_t dev_addr;    /* device address */
    uint32_t addr_bytes;  /* register address width in bytes */
    uint32_t addr_endian; /* address byte order */
    uint32_t data_bytes;  /* register data width in bytes */
    uint32_t data_endian; /* data byte order */
    uint32_t reg_address; /* first register address */
    uint32_t count;       /* number of 32-bit registers */
} SQvWinDriverCommRegOperateCfg;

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

/* The exports, as the caller resolves them. */
typedef int32_t (*qv_init_fn)(const GUID *class_guid, const SQvBridgeConfig *config);
typedef int32_t (*qv_uninit_fn)(void);
typedef int32_t (*qv_read_regs_fn)(const SQvWinDriverCommRegOperateCfg *request, uint32_t *values);
typedef int32_t (*qv_write_regs_fn)(const SQvWinDriverCommRegOperateCfg *request, const uint32_t *values);
typedef int32_t (*qv_send_ioctl_fn)(uint32_t code, uint32_t in_len, uint32_t out_len, const uint8_t *in, uint8_t *out);
typedef int32_t (*qv_check_device_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
