/*
 * Builds boot loader requests and decodes replies in place, inside the caller's frame record. The
 * record's length field has two roles: going in it is the erase or check length, or the count of
 * received bytes, and coming out it is the size of the result. Pack, unpack and the jump check
 * share one status code, which lasts until a later call replaces it; pack and unpack also copy its
 * text into the record.
 */
#include "comm/boot_codec.h"

#include <cstring>

namespace {

// Lowest byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
inline void write_le32(quint8 *bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<quint8>((value >> (8 * i)) & 0xFF);
}

}  // namespace

const QMap<int, QString> CQvBootCodec::boot_result_map = {
    {0, QStringLiteral("Invalid args")},         {1, QStringLiteral("Invalid protocol command")},
    {2, QStringLiteral("Boot handshake OK")},    {3, QStringLiteral("Boot handshake error")},
    {4, QStringLiteral("Boot erase OK")},        {5, QStringLiteral("Boot erase error")},
    {6, QStringLiteral("Boot write OK")},        {7, QStringLiteral("Boot write error")},
    {8, QStringLiteral("Boot check app valid")}, {9, QStringLiteral("Boot check app invalid")},
    {10, QStringLiteral("Boot jump app OK")},    {11, QStringLiteral("Boot jump app error")},
};

// The range includes 0xE3, which pack refuses as a request.
bool CQvBootCodec::is_boot_command(quint8 command)
{
    return command >= 0xE0 && command <= 0xE5;
}

QString CQvBootCodec::status_text() const
{
    // A code without an entry, such as the initial 255, gives an empty string.
    return boot_result_map.value(m_status);
}

bool CQvBootCodec::pack(SQvBootFrame *frame)
{
    if (!frame) {
        m_status = INVALID_ARGS;
        return false;
    }
    quint8 *out = frame->data;
    bool ok = true;
    switch (frame->command) {
    case 0xE0:
    case 0xE5:
        out[0] = frame->command;
        frame->length = 1;
        break;
    case 0xE1:
        out[0] = 0xE1;
        std::memset(out + 1, 0, 3);
        // The length word must be written before length is overwritten with the frame size.
        write_le32(out + 4, frame->length);
        frame->length = 8;
        break;
    case 0xE2:
        // The chunk moves behind the frame head before the head is written.
        std::memmove(out + 8, out, QV_BOOT_DATA_BYTES);
        out[0] = 0xE2;
        std::memset(out + 1, 0, 3);
        write_le32(out + 4, frame->address);
        frame->length = 8 + QV_BOOT_DATA_BYTES;
        break;
    case 0xE4:
        out[0] = 0xE4;
        std::memset(out + 1, 0, 3);
        write_le32(out + 4, frame->length);
        write_le32(out + 8, frame->word);
        frame->length = 12;
        break;
    default:
        m_status = INVALID_COMMAND;
        ok = false;
        break;
    }
    // After success this is the text of the previous result, since only failures set the code
    // here.
    frame->message = status_text();
    return ok;
}

bool CQvBootCodec::unpack(SQvBootFrame *frame)
{
    if (!frame) {
        m_status = INVALID_ARGS;
        return false;
    }
    const quint32 received = qMin<quint32>(frame->length, QV_BOOT_FRAME_BYTES);
    quint8 *reply = frame->data;
    // A byte of the reply, 0 when it was not received.
    auto byte_at = [reply, received](quint32 i) -> quint8 { return i < received ? reply[i] : 0; };

    bool ok = false;
    // An empty reply selects 0 and so ends as an invalid command.
    switch (received > 0 ? reply[0] : 0) {
    case 0xE0: {
        // At least one byte was received here, so the subtraction cannot wrap; 10 received bytes
        // keep 9.
        const quint32 kept = qMin<quint32>(handshake_bytes, received - 1);
        std::memmove(reply, reply + 1, kept);
        frame->length = kept;
        m_status = HANDSHAKE_OK;
        ok = true;
        break;
    }
    case 0xE1:
        ok = byte_at(1) == 1;
        m_status = ok ? ERASE_OK : ERASE_ERROR;
        break;
    case 0xE3: {
        // Reply bytes 28-31, 32-35 and 36-39 behind 20 zero bytes.
        quint8 words[12];
        // Copied out first because the zeroing and the copy below overwrite bytes 0-31, which
        // include reply bytes 28-31. With 30 bytes received, only the first two are real and the
        // rest are 0.
        for (quint32 i = 0; i < 12; ++i)
            words[i] = byte_at(28 + i);
        std::memset(reply, 0, 20);
        std::memcpy(reply + 20, words, sizeof(words));
        frame->length = write_reply_bytes;
        m_status = WRITE_OK;
        ok = true;
        break;
    }
    case 0xE4:
        ok = byte_at(1) == 1;
        m_status = ok ? CHECK_VALID : CHECK_INVALID;
        break;
    case 0xE5:
        m_status = JUMP_OK;
        ok = true;
        break;
    default: m_status = INVALID_COMMAND; break;
    }
    frame->message = status_text();
    return ok;
}

// Reads one byte without a count, so the caller must pass at least one.
bool CQvBootCodec::check_jump_reply(const quint8 *reply)
{
    if (!reply) {
        m_status = INVALID_ARGS;
        return false;
    }
    if (reply[0] == 0xE5) {
        m_status = JUMP_OK;
        return true;
    }
    m_status = (reply[0] >= 0xE0 && reply[0] <= 0xE4) ? JUMP_ERROR : INVALID_COMMAND;
    return false;
}
