// Feeds arbitrary bytes to the bridge frame codecs: replies into both
// unpacks (as received, with a claimed count that may exceed what arrived,
// and wrapped into a frame with a valid check word so that the reply
// parsers are reached), and payloads into both packs. No input may read or
// write outside a record.
#include "comm/boot_codec.h"
#include "comm/global_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

quint16 le16(const uint8_t *bytes)
{
    return static_cast<quint16>(bytes[0] | (bytes[1] << 8));
}

quint32 le32(const uint8_t *bytes)
{
    return static_cast<quint32>(bytes[0]) | (static_cast<quint32>(bytes[1]) << 8)
           | (static_cast<quint32>(bytes[2]) << 16) | (static_cast<quint32>(bytes[3]) << 24);
}

void unpack_global(const uint8_t *data, size_t size)
{
    if (size < 2)
        return;
    const quint16 claimed = le16(data);
    data += 2;
    size -= 2;
    const size_t copied = std::min<size_t>(size, QV_GLOBAL_FRAME_BYTES);

    CQvGlobalCodec codec;
    SQvGlobalFrame frame;
    std::memcpy(frame.data, data, copied);
    frame.length = static_cast<quint16>(copied);
    codec.unpack(&frame);

    SQvGlobalFrame claimed_frame;
    std::memcpy(claimed_frame.data, data, copied);
    claimed_frame.length = claimed;
    codec.unpack(&claimed_frame);

    // The same bytes from byte 12 on, behind a head with a matching L and
    // check word: command, sub-command, n and payload reach the parsers.
    if (copied >= 4) {
        const size_t body = std::min<size_t>(copied, QV_GLOBAL_FRAME_BYTES - 12);
        SQvGlobalFrame wrapped;
        std::memcpy(wrapped.data + 12, data, body);
        const quint16 after_length = static_cast<quint16>(body + 6);
        const quint16 crc = CQvGlobalCodec::crc16_calc(wrapped.data + 12, static_cast<quint16>(body));
        const quint8 head[12] = {
            0x5A, 0x5A, 0x04, 0x01, static_cast<quint8>(after_length & 0xFF), static_cast<quint8>(after_length >> 8),
            0,    0,    0,    0,    static_cast<quint8>(crc & 0xFF),          static_cast<quint8>(crc >> 8)};
        std::memcpy(wrapped.data, head, sizeof(head));
        wrapped.length = static_cast<quint16>(body + 12 + (claimed & 0x0F));
        codec.unpack(&wrapped);
        codec.parse_reply(&wrapped);
    }
}

void pack_global(const uint8_t *data, size_t size)
{
    if (size < 4)
        return;
    CQvGlobalCodec codec;
    SQvGlobalFrame frame;
    frame.command = data[0];
    frame.sub_command = data[1];
    const quint16 claimed = le16(data + 2);
    const size_t copied = std::min<size_t>(size - 4, QV_GLOBAL_FRAME_BYTES);
    std::memcpy(frame.data, data + 4, copied);
    frame.length = std::min<quint16>(claimed, static_cast<quint16>(copied));
    codec.pack(&frame);
    // The steps one by one on a length the caller may have set wrongly.
    SQvGlobalFrame raw = frame;
    raw.length = claimed;
    codec.add_command_head(&raw);
    codec.add_check_head(&raw);
    codec.add_frame_head(&raw);
}

void boot_codecs(const uint8_t *data, size_t size)
{
    if (size < 13)
        return;
    CQvBootCodec codec;
    SQvBootFrame request;
    request.command = data[0];
    request.length = le32(data + 1);
    request.address = le32(data + 5);
    request.word = le32(data + 9);
    const size_t copied = std::min<size_t>(size - 13, QV_BOOT_FRAME_BYTES);
    std::memcpy(request.data, data + 13, copied);
    codec.pack(&request);

    SQvBootFrame reply;
    std::memcpy(reply.data, data + 13, copied);
    reply.length = static_cast<quint32>(copied);
    codec.unpack(&reply);

    SQvBootFrame claimed;
    std::memcpy(claimed.data, data + 13, copied);
    claimed.length = le32(data + 1);
    codec.unpack(&claimed);
    codec.check_jump_reply(claimed.data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    unpack_global(data, size);
    pack_global(data, size);
    boot_codecs(data, size);
    return 0;
}
