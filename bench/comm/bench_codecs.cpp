// Frame throughput of the built-in command codec: a register read request
// and reply, and a 230-byte register write frame (204 data bytes behind
// the 10-byte register head and the 16-byte frame head). Each iteration fills the record as
// the adapter does (payload or received bytes) and packs or unpacks it.
#include "comm/global_codec.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Register read of 4 registers of 2 bytes at 0x1234.
const std::vector<quint8> k_read_payload = {0x01, 0x34, 0x02, 0x02, 0x04, 0x00, 0x12, 0x34, 0x00, 0x00};

std::vector<quint8> write_payload()
{
    std::vector<quint8> payload = {0x01, 0x34, 0x02, 0x01, 0xCC, 0x00, 0x00, 0x10, 0x00, 0x00};
    for (int i = 0; i < 204; ++i)
        payload.push_back(static_cast<quint8>(i * 7));
    return payload;
}

// The frame a bridge board sends back for the request's command and the
// given reply sub-command, with the payload the request carried.
std::vector<quint8> reply_of(quint8 sub_command, const std::vector<quint8> &payload)
{
    CQvGlobalCodec codec;
    SQvGlobalFrame frame;
    frame.command = 0x10;
    frame.sub_command = sub_command;
    frame.length = static_cast<quint16>(payload.size());
    std::memcpy(frame.data, payload.data(), payload.size());
    codec.pack(&frame);
    return std::vector<quint8>(frame.data, frame.data + frame.length);
}

void run_pack(benchmark::State &state, quint8 sub_command, const std::vector<quint8> &payload)
{
    CQvGlobalCodec codec;
    SQvGlobalFrame frame;
    frame.command = 0x10;
    frame.sub_command = sub_command;
    for (auto _ : state) {
        std::memcpy(frame.data, payload.data(), payload.size());
        frame.length = static_cast<quint16>(payload.size());
        benchmark::DoNotOptimize(codec.pack(&frame));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.length));
}

void run_unpack(benchmark::State &state, const std::vector<quint8> &received)
{
    CQvGlobalCodec codec;
    SQvGlobalFrame frame;
    for (auto _ : state) {
        std::memcpy(frame.data, received.data(), received.size());
        frame.length = static_cast<quint16>(received.size());
        benchmark::DoNotOptimize(codec.unpack(&frame));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(received.size()));
}

void bm_pack_read_frame(benchmark::State &state)
{
    run_pack(state, 0x01, k_read_payload);
}
BENCHMARK(bm_pack_read_frame);

void bm_pack_write_frame(benchmark::State &state)
{
    run_pack(state, 0x11, write_payload());
}
BENCHMARK(bm_pack_write_frame);

void bm_unpack_read_reply(benchmark::State &state)
{
    // The read reply echoes the request and carries the 8 register bytes.
    std::vector<quint8> payload = k_read_payload;
    for (int i = 0; i < 8; ++i)
        payload.push_back(static_cast<quint8>(0xA0 + i));
    run_unpack(state, reply_of(0x02, payload));
}
BENCHMARK(bm_unpack_read_reply);

void bm_unpack_write_frame(benchmark::State &state)
{
    // A write-sized reply frame: the whole frame is checked and parsed.
    run_unpack(state, reply_of(0x71, write_payload()));
}
BENCHMARK(bm_unpack_write_frame);

}  // namespace
