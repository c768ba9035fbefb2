// The fake driver's OS layer and its test controls (see fake_driver.h).

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bridge/bridge_os.h"
#include "support/fake_driver/fake_driver.h"

// Plays the operating system for the bridge, entirely in memory. The bridge calls the CQvBridgeOs
// overrides of one object it gets from qv_bridge_os_layer(), while a test prepares and inspects
// the same data through the exported C functions. Both sides meet in a single SFakeState, which
// has no lock, so their calls must not overlap between threads. A control request is recorded
// first, then checked against the open device and the injected failures, and only then answered
// from the register map or by the pass-through handler.
#define QV_FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The position in the interfaces vector is the index used by the list queries, by open_index and
// by the device handle. Entries are only appended until a reset, so an index keeps its meaning.
struct SFakeInterface
{
    std::string path;
    bool opens;
};

struct SFakeCall
{
    uint32_t code;
    std::vector<uint8_t> in;
    uint32_t out_len;
};

struct SFakeState
{
    GUID class_guid{};
    std::vector<SFakeInterface> interfaces;
    bool list_unavailable = false;
    uint32_t detail_failure_from = UINT32_MAX;
    uint32_t read_code = 0;
    uint32_t write_code = 0;
    qv_fake_passthrough_fn passthrough = nullptr;
    void *passthrough_user = nullptr;
    uint32_t failing_ioctls = 0;
    // Counts down in allocate(): -1 injects nothing, 0 makes the next allocation fail.
    int32_t allocation_failure_skip = -1;
    uint32_t reply_limit = UINT32_MAX;
    std::map<uint32_t, uint32_t> registers;
    std::vector<SFakeCall> calls;
    int32_t open_index = -1;
    uint32_t open_attempts = 0;
    uint32_t close_count = 0;
    uint32_t live_allocations = 0;
    uint32_t live_lists = 0;
    uint32_t allocation_count = 0;
};

// Built on first use, so it is ready even for a call made while the library's other statics are
// still being set up.
SFakeState &state()
{
    static SFakeState s;
    return s;
}

// A list token: the interfaces when the class matches, else none.
struct SFakeList
{
    // Decided when the list is opened: a later change of class does not affect a list already
    // open, while added interfaces do show up in it.
    bool matches;
};

// Assembled byte by byte, so neither alignment nor the host's byte order matters: the bytes 78 56
// 34 12 give 0x12345678.
uint32_t get_le32(const uint8_t *bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
           | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void put_le32(uint8_t *bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// open_device() returns 0 for failure, so the base keeps the handle of index 0 apart from that:
// index 0 gives 0x100, index 2 gives 0x102.
constexpr intptr_t k_handle_base = 0x100;

class CQvFakeDriverOs final : public CQvBridgeOs
{
public:
    constexpr CQvFakeDriverOs() = default;

    void *open_interface_list(const GUID &class_guid) noexcept override
    {
        SFakeState &s = state();
        if (s.list_unavailable)
            return nullptr;
        auto *list = new SFakeList{std::memcmp(&class_guid, &s.class_guid, sizeof(GUID)) == 0};
        ++s.live_lists;
        return list;
    }

    bool has_interface(void *list, uint32_t index) noexcept override
    {
        const auto *token = static_cast<const SFakeList *>(list);
        return token != nullptr && token->matches && index < state().interfaces.size();
    }

    bool interface_path(void *list, uint32_t index, char *path, uint32_t size) noexcept override
    {
        SFakeState &s = state();
        // has_interface() comes first because it proves that index lies inside the vector read
        // below.
        if (!has_interface(list, index) || index >= s.detail_failure_from)
            return false;
        const std::string &text = s.interfaces[index].path;
        // The terminating zero needs room too: "dev0" takes a size of 5, and with 4 the query
        // fails and leaves path untouched.
        if (text.size() + 1 > size)
            return false;
        std::memcpy(path, text.c_str(), text.size() + 1);
        return true;
    }

    void close_interface_list(void *list) noexcept override
    {
        if (list == nullptr)
            return;
        delete static_cast<SFakeList *>(list);
        --state().live_lists;
    }

    intptr_t open_device(const char *path) noexcept override
    {
        SFakeState &s = state();
        // Counted before the lookup, so refused and unknown paths count as attempts as well.
        ++s.open_attempts;
        for (size_t i = 0; i < s.interfaces.size(); ++i) {
            if (s.interfaces[i].path != path)
                continue;
            // Held exclusively, like the real interface.
            if (!s.interfaces[i].opens || s.open_index >= 0)
                return 0;
            s.open_index = static_cast<int32_t>(i);
            return k_handle_base + static_cast<intptr_t>(i);
        }
        return 0;
    }

    bool device_io_control(intptr_t device, uint32_t code, const void *in, uint32_t in_len, void *out,
                           uint32_t out_len) noexcept override
    {
        SFakeState &s = state();
        const auto *in_bytes = static_cast<const uint8_t *>(in);
        auto *out_bytes = static_cast<uint8_t *>(out);
        // Recorded ahead of every check, so that a test also sees the requests that fail. The
        // input is copied, and out_len is the room the caller offered, not the room left by the
        // reply limit.
        SFakeCall call{code, {}, out_len};
        if (in_bytes != nullptr)
            call.in.assign(in_bytes, in_bytes + in_len);
        s.calls.push_back(call);

        // A handle from before a reset fails here, as open_index is -1 again. Such a call does not
        // use up an injected failure.
        if (s.open_index < 0 || device != k_handle_base + s.open_index)
            return false;
        if (s.failing_ioctls > 0) {
            --s.failing_ioctls;
            return false;
        }
        const uint32_t room = out_len < s.reply_limit ? out_len : s.reply_limit;
        if (code == s.read_code) {
            if (in_len < QV_BRIDGE_REG_HEADER_BYTES)
                return false;
            const uint32_t address = get_le32(in_bytes + 4);
            const uint32_t count = get_le32(in_bytes + 8);
            // Writes whole words only and still reports success when the reply is cut: with count
            // 4 and room 10, words 0 and 1 fit (8 bytes) and the loop stops before word 2.
            // Registers never set read as 0.
            for (uint32_t i = 0; i < count && 4u * (i + 1) <= room; ++i)
                put_le32(out_bytes + 4u * i, s.registers[address + i]);
            return true;
        }
        if (code == s.write_code) {
            if (in_len < QV_BRIDGE_REG_HEADER_BYTES)
                return false;
            const uint32_t address = get_le32(in_bytes + 4);
            const uint32_t count = get_le32(in_bytes + 8);
            // The length must match exactly, which also keeps the loop below inside the input. The
            // product is taken in 64 bits because a count of 0x40000000 would wrap to 0 data bytes
            // in 32 bits and pass with a bare header.
            if (static_cast<uint64_t>(in_len) != QV_BRIDGE_REG_HEADER_BYTES + 4ull * count)
                return false;
            for (uint32_t i = 0; i < count; ++i)
                s.registers[address + i] = get_le32(in_bytes + QV_BRIDGE_REG_HEADER_BYTES + 4u * i);
            return true;
        }
        if (s.passthrough == nullptr)
            return false;
        return s.passthrough(code, in_bytes, in_len, out_bytes, room, s.passthrough_user) != 0;
    }

    void close_device(intptr_t device) noexcept override
    {
        SFakeState &s = state();
        ++s.close_count;
        // Only the current handle frees the interface for another open; a stale one is counted but
        // changes nothing.
        if (s.open_index >= 0 && device == k_handle_base + s.open_index)
            s.open_index = -1;
    }

    bool device_present(intptr_t device, const char *path) noexcept override
    {
        const SFakeState &s = state();
        return s.open_index >= 0 && device == k_handle_base + s.open_index
               && s.interfaces[static_cast<size_t>(s.open_index)].path == path;
    }

    void *allocate(size_t size) noexcept override
    {
        SFakeState &s = state();
        ++s.allocation_count;
        // With skip 2, two allocations succeed while the value falls to 1 and 0; the third returns
        // null and sets -1, so later ones work again.
        if (s.allocation_failure_skip == 0) {
            s.allocation_failure_skip = -1;
            return nullptr;
        }
        if (s.allocation_failure_skip > 0)
            --s.allocation_failure_skip;
        // The block is zeroed. A size of 0 becomes 1 because calloc may answer an empty request
        // with null, which would look like a failed allocation.
        void *block = std::calloc(1, size != 0 ? size : 1);
        if (block != nullptr)
            ++s.live_allocations;
        return block;
    }

    void release(void *block) noexcept override
    {
        if (block == nullptr)
            return;
        std::free(block);
        --state().live_allocations;
    }
};

CQvFakeDriverOs s_fake_os;

}  // namespace

CQvBridgeOs &qv_bridge_os_layer() noexcept
{
    return s_fake_os;
}

QV_FAKE_EXPORT void qv_fake_reset(void)
{
    // The live counters restart as well, but nothing handed out is freed here, hence the need to
    // run qv_uninit first when a device may be open.
    state() = SFakeState();
}

QV_FAKE_EXPORT void qv_fake_set_class(const GUID *class_guid)
{
    state().class_guid = class_guid != nullptr ? *class_guid : GUID{};
}

QV_FAKE_EXPORT void qv_fake_add_interface(const char *path, int opens)
{
    state().interfaces.push_back({path != nullptr ? path : "", opens != 0});
}

QV_FAKE_EXPORT void qv_fake_set_list_unavailable(int unavailable)
{
    state().list_unavailable = unavailable != 0;
}

QV_FAKE_EXPORT void qv_fake_set_detail_failure(uint32_t from_index)
{
    state().detail_failure_from = from_index;
}

QV_FAKE_EXPORT void qv_fake_set_register_codes(uint32_t read_code, uint32_t write_code)
{
    state().read_code = read_code;
    state().write_code = write_code;
}

QV_FAKE_EXPORT void qv_fake_set_passthrough(qv_fake_passthrough_fn handler, void *user)
{
    state().passthrough = handler;
    state().passthrough_user = user;
}

QV_FAKE_EXPORT void qv_fake_fail_ioctls(uint32_t count)
{
    state().failing_ioctls = count;
}

QV_FAKE_EXPORT void qv_fake_fail_allocation(int32_t skip)
{
    state().allocation_failure_skip = skip;
}

QV_FAKE_EXPORT void qv_fake_set_reply_limit(uint32_t bytes)
{
    state().reply_limit = bytes;
}

QV_FAKE_EXPORT uint32_t qv_fake_register(uint32_t address)
{
    const auto &registers = state().registers;
    // Uses find because operator[] would add an entry for each address a test merely looks at.
    const auto it = registers.find(address);
    return it != registers.end() ? it->second : 0;
}

QV_FAKE_EXPORT void qv_fake_set_register(uint32_t address, uint32_t value)
{
    state().registers[address] = value;
}

QV_FAKE_EXPORT uint32_t qv_fake_call_count(void)
{
    return static_cast<uint32_t>(state().calls.size());
}

QV_FAKE_EXPORT uint32_t qv_fake_call(uint32_t index, uint32_t *code, uint8_t *in, uint32_t in_size, uint32_t *out_len)
{
    const auto &calls = state().calls;
    if (index >= calls.size())
        return 0;
    const SFakeCall &call = calls[index];
    if (code != nullptr)
        *code = call.code;
    if (out_len != nullptr)
        *out_len = call.out_len;
    // A small buffer cuts the copy but not the returned length: for 20 captured bytes and in_size
    // 8, 8 bytes are copied and 20 is returned. A null buffer thus serves to ask for the size.
    if (in != nullptr && !call.in.empty())
        std::memcpy(in, call.in.data(), call.in.size() < in_size ? call.in.size() : in_size);
    return static_cast<uint32_t>(call.in.size());
}

QV_FAKE_EXPORT int32_t qv_fake_open_index(void)
{
    return state().open_index;
}

QV_FAKE_EXPORT uint32_t qv_fake_open_attempts(void)
{
    return state().open_attempts;
}

QV_FAKE_EXPORT uint32_t qv_fake_close_count(void)
{
    return state().close_count;
}

QV_FAKE_EXPORT uint32_t qv_fake_live_allocations(void)
{
    return state().live_allocations;
}

QV_FAKE_EXPORT uint32_t qv_fake_live_lists(void)
{
    return state().live_lists;
}

QV_FAKE_EXPORT uint32_t qv_fake_allocation_count(void)
{
    // Includes attempts that returned null, since allocate() counts before it decides.
    return state().allocation_count;
}
