// A stand-in for the frame library, speaking a small frame format of our
// own so that the binding can be exercised against a real shared library:
//
//   0     0x51
//   1     command
//   2     sub-command
//   3-4   payload length n (little endian)
//   5..   payload
//   5+n   sum of bytes 1 to 4+n, low 8 bits
//
// qv_package_data builds such a frame from the block's command, sub-command
// and payload; qv_unpack_data checks one and leaves its payload, command
// and sub-command in the block. Built twice: with all four functions, and (QV_TEST_FRAMES_THREE)
// without qv_unpack_data. Two further functions let tests look inside.

#include <cstdint>
#include <cstring>

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct SBlock
{
    uint8_t command;
    uint8_t sub_command;
    uint16_t length;
    uint8_t data[1024];
    int32_t result;
};
static_assert(sizeof(SBlock) == 1032, "block layout");

// Result codes of the block.
enum { OK = 0, NOT_MATCH = 2, INCOMPLETE = 3, INVALID_ARGS = 5, READ_OK = 10, WRITE_OK = 12, NOT_INIT = 41 };

constexpr uint8_t k_magic = 0x51;
constexpr int k_overhead = 6;
constexpr int k_max_frame = 256;

bool g_initialised = false;
int g_inits = 0;
int g_uninits = 0;
int g_forced_length = 0;

uint8_t checksum(const uint8_t *bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

void force_length(SBlock *block)
{
    if (g_forced_length > 0)
        block->length = static_cast<uint16_t>(g_forced_length);
}

}  // namespace

QV_EXPORT int qv_init_protocol()
{
    g_initialised = true;
    ++g_inits;
    return 1;
}

QV_EXPORT int qv_uninit_protocol()
{
    g_initialised = false;
    ++g_uninits;
    return 1;
}

QV_EXPORT int qv_package_data(int, SBlock *block)
{
    if (!block)
        return 0;
    if (!g_initialised) {
        block->result = NOT_INIT;
        return 0;
    }
    const int n = block->length;
    if (n + k_overhead > k_max_frame) {
        block->result = INVALID_ARGS;
        return 0;
    }
    uint8_t frame[k_max_frame];
    frame[0] = k_magic;
    frame[1] = block->command;
    frame[2] = block->sub_command;
    frame[3] = static_cast<uint8_t>(n & 0xFF);
    frame[4] = static_cast<uint8_t>(n >> 8);
    std::memcpy(frame + 5, block->data, static_cast<size_t>(n));
    frame[5 + n] = checksum(frame + 1, 4 + n);
    std::memcpy(block->data, frame, static_cast<size_t>(n + k_overhead));
    block->length = static_cast<uint16_t>(n + k_overhead);
    block->result = OK;
    force_length(block);
    return 1;
}

#ifndef QV_TEST_FRAMES_THREE
QV_EXPORT int qv_unpack_data(SBlock *block)
{
    if (!block)
        return 0;
    if (!g_initialised) {
        block->result = NOT_INIT;
        return 0;
    }
    const int count = block->length;
    if (count < 1 || block->data[0] != k_magic) {
        block->result = NOT_MATCH;
        return 0;
    }
    const int n = count >= 5 ? (block->data[3] | (block->data[4] << 8)) : 0;
    if (count < k_overhead || n + k_overhead > count || checksum(block->data + 1, 4 + n) != block->data[5 + n]) {
        block->result = INCOMPLETE;
        return 0;
    }
    const uint8_t command = block->data[1];
    const uint8_t sub_command = block->data[2];
    // The reply's command and sub-command are named in the block.
    block->command = command;
    block->sub_command = sub_command;
    std::memmove(block->data, block->data + 5, static_cast<size_t>(n));
    block->length = static_cast<uint16_t>(n);
    block->result = sub_command == 0x22 ? READ_OK : sub_command == 0x23 ? WRITE_OK : OK;
    force_length(block);
    return 1;
}
#endif

// Makes both functions report this length after their work (0: the real one).
QV_EXPORT void qv_test_frames_force_length(int length)
{
    g_forced_length = length;
}

// Calls of the init and uninit functions so far.
QV_EXPORT void qv_test_frames_counts(int *inits, int *uninits)
{
    *inits = g_inits;
    *uninits = g_uninits;
}
