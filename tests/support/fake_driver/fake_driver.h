#ifndef QV_TESTS_FAKE_DRIVER_H
#define QV_TESTS_FAKE_DRIVER_H

/*
 * A fake kernel driver behind the driver bridge: a shared library built
 * from the bridge's own code (its exports) with a fake OS layer in
 * place of the Linux one, plus the controls below for the tests. Tests load
 * it by path exactly as the program loads regio_relay; each variant
 * libqv_fake_driver_no_<export>.so lacks that one export.
 *
 * The fake has a list of interfaces of one class, each of which opens or
 * not; an open interface is held exclusively. An open device is present
 * while its interface is in the list (qv_fake_reset pulls every one: the
 * bridge's handle then stays open on nothing). Behind the register read and
 * write codes is an array of 32-bit registers addressed by the request's
 * register address (wire layout: dev_addr, reg_address, count, then the
 * data words of a write, 4 bytes little endian each); any other code goes to
 * the pass-through handler. Every I/O control call is captured with its
 * input bytes. Failures can be injected.
 */

#include <stdint.h>

#include "bridge/regio_relay.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Answers a pass-through request: writes at most out_len bytes at out and
 * returns non-zero for success. */
typedef int (*qv_fake_passthrough_fn)(uint32_t code, const uint8_t *in, uint32_t in_len, uint8_t *out, uint32_t out_len,
                                      void *user);

/* Everything back to the start: no interfaces, class all zero, list
 * available, no handler, no injected failures, no registers, no captures.
 * Call qv_uninit before it when a device may be open. */
typedef void (*qv_fake_reset_fn)(void);
/* The class whose interface list holds the added interfaces; other classes
 * have an empty list. */
typedef void (*qv_fake_set_class_fn)(const GUID *class_guid);
/* Appends one interface; opens: whether opening it succeeds. */
typedef void (*qv_fake_add_interface_fn)(const char *path, int opens);
/* Makes the interface list unavailable (non-zero) or available. */
typedef void (*qv_fake_set_list_unavailable_fn)(int unavailable);
/* The device path query fails for members from this index on. */
typedef void (*qv_fake_set_detail_failure_fn)(uint32_t from_index);
/* The codes the driver serves from its register array. */
typedef void (*qv_fake_set_register_codes_fn)(uint32_t read_code, uint32_t write_code);
typedef void (*qv_fake_set_passthrough_fn)(qv_fake_passthrough_fn handler, void *user);
/* The next count I/O control calls fail (they are still captured). */
typedef void (*qv_fake_fail_ioctls_fn)(uint32_t count);
/* The allocation after skip more successful ones fails, once; -1: none. */
typedef void (*qv_fake_fail_allocation_fn)(int32_t skip);
/* The driver writes at most this many reply bytes per call. */
typedef void (*qv_fake_set_reply_limit_fn)(uint32_t bytes);
typedef uint32_t (*qv_fake_register_fn)(uint32_t address);
typedef void (*qv_fake_set_register_fn)(uint32_t address, uint32_t value);

/* Captured I/O control calls, oldest first. qv_fake_call copies up to
 * in_size input bytes of call index into in, stores its code and reply room,
 * and returns its input length (0 for an index past the end). */
typedef uint32_t (*qv_fake_call_count_fn)(void);
typedef uint32_t (*qv_fake_call_fn)(uint32_t index, uint32_t *code, uint8_t *in, uint32_t in_size, uint32_t *out_len);
/* Index of the open interface, -1 when none is open. */
typedef int32_t (*qv_fake_open_index_fn)(void);
/* How many open and close calls reached the fake since the reset. */
typedef uint32_t (*qv_fake_open_attempts_fn)(void);
typedef uint32_t (*qv_fake_close_count_fn)(void);
/* Buffers allocated and not released, interface lists not closed. */
typedef uint32_t (*qv_fake_live_allocations_fn)(void);
typedef uint32_t (*qv_fake_live_lists_fn)(void);
/* Allocations made since the reset. */
typedef uint32_t (*qv_fake_allocation_count_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
