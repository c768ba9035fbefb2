/*
 * Builds and takes apart the bridge's command frames inside the buffer of one SQvGlobalFrame. pack
 * puts three heads in front of the payload, innermost first, because each one describes the bytes
 * already behind it. unpack goes the other way: it checks the header, the CRC and the command pair
 * in that order, then parse_frame cuts out the data according to a rule table. The methods share
 * m_status, the last result code, whose text pack and unpack copy into the record's message. The
 * check steps set it on failure only, so a passed check leaves the earlier code standing.
 */
#include "comm/global_codec.h"

#include "core/convert.h"

#include <cstring>

namespace {

// How much of a reply's payload a parser keeps.
enum EKeep { KEEP_NONE, KEEP_ALL, KEEP_READ_DATA, KEEP_SCAN_DATA };

// Not a key of the result map, so it cannot be confused with a real result code.
constexpr int k_unchanged = -1;

// One row says which code a reply sets, how much of its payload stays and what parsing returns. A
// row with ok false is still carried out in full: 0x10/0x05 sets code 7, empties the record and
// returns false.
struct SReplyRule
{
    quint8 command;
    quint8 sub_command;
    int status;  // k_unchanged: the code stays
    EKeep keep;
    bool ok;
};

// Replies the codec understands; an allowed pair missing here keeps
// nothing, leaves the code and fails.
constexpr SReplyRule k_reply_rules[] = {
    {0x01, 0x02, 2, KEEP_NONE, true},           {0x01, 0x21, 3, KEEP_ALL, true},
    {0x01, 0x08, 0, KEEP_NONE, false},          {0x10, 0x02, 4, KEEP_READ_DATA, true},
    {0x10, 0x04, 6, KEEP_NONE, true},           {0x10, 0x05, 7, KEEP_NONE, false},
    {0x10, 0x12, 8, KEEP_NONE, true},           {0x10, 0x14, 10, KEEP_NONE, true},
    {0x10, 0x15, 9, KEEP_NONE, false},          {0x10, 0x40, 9, KEEP_NONE, false},
    {0x10, 0x21, 12, KEEP_NONE, true},          {0x10, 0x30, 5, KEEP_NONE, false},
    {0x10, 0x41, 13, KEEP_NONE, false},         {0x10, 0x51, 14, KEEP_SCAN_DATA, true},
    {0x10, 0x71, k_unchanged, KEEP_ALL, true},  {0x10, 0x73, k_unchanged, KEEP_NONE, true},
    {0x10, 0x75, k_unchanged, KEEP_NONE, true}, {0x10, 0x77, 35, KEEP_NONE, true},
    {0x10, 0xA9, 35, KEEP_NONE, true},          {0x10, 0x79, 38, KEEP_NONE, true},
    {0x20, 0x11, 15, KEEP_ALL, true},           {0x20, 0x12, 17, KEEP_NONE, true},
    {0x20, 0x13, 17, KEEP_NONE, true},          {0x20, 0x31, 42, KEEP_ALL, true},
    {0x20, 0x33, 43, KEEP_ALL, true},           {0x20, 0x91, 17, KEEP_ALL, true},
    {0x20, 0x95, 41, KEEP_NONE, true},          {0x30, 0x02, 30, KEEP_NONE, true},
    {0x40, 0x02, 21, KEEP_ALL, true},           {0x40, 0x11, 21, KEEP_NONE, true},
    {0x40, 0x21, 21, KEEP_NONE, true},          {0x40, 0x23, 21, KEEP_NONE, true},
    {0x40, 0x03, 22, KEEP_NONE, false},         {0x40, 0x1F, 22, KEEP_NONE, false},
    {0x40, 0x22, 22, KEEP_NONE, false},         {0x40, 0x04, 23, KEEP_NONE, false},
    {0x71, 0x00, 39, KEEP_ALL, true},           {0x71, 0x60, 39, KEEP_ALL, true},
    {0x71, 0x61, 39, KEEP_ALL, true},           {0x71, 0x91, 39, KEEP_ALL, true},
    {0x71, 0x92, 39, KEEP_ALL, true},           {0x71, 0x93, 39, KEEP_ALL, true},
    {0x71, 0x94, 39, KEEP_ALL, true},           {0x80, 0x02, 36, KEEP_NONE, true},
    {0x80, 0x03, 37, KEEP_NONE, false},
};

// Commands that have replies of their own above.
bool has_reply_rules(quint8 command)
{
    for (const SReplyRule &rule : k_reply_rules) {
        if (rule.command == command)
            return true;
    }
    return false;
}

inline quint16 read_le16(const quint8 *bytes)
{
    // Both bytes are promoted to int before the shift, so the high byte is not lost: 0x34, 0x12
    // reads as 0x1234.
    return static_cast<quint16>(bytes[0] | (bytes[1] << 8));
}

inline void write_le16(quint8 *bytes, quint16 value)
{
    bytes[0] = static_cast<quint8>(value & 0xFF);
    bytes[1] = static_cast<quint8>(value >> 8);
}

// Makes room for count bytes in front of the record's bytes; false when the
// result would not fit.
bool make_room(SQvGlobalFrame *frame, int count)
{
    // The sum is formed as int, so it cannot wrap at 16 bits before it is compared with the buffer
    // size.
    const int length = frame->length;
    if (length + count > QV_GLOBAL_FRAME_BYTES)
        return false;
    // Source and target overlap as soon as the record holds more than count bytes, which memcpy
    // does not allow.
    std::memmove(frame->data + count, frame->data, static_cast<size_t>(length));
    frame->length = static_cast<quint16>(length + count);
    return true;
}

}  // namespace

// The sub-command goes into the high byte: command 0x10 with sub-command 0x02 becomes 0x0210.
// is_valid_command has to build its search value the same way.
#define QV_PAIR(command, sub) static_cast<quint16>(((sub) << 8) | (command))

// A reply needs its pair here as well as a row in k_reply_rules, otherwise unpack refuses it. The
// entries fill the declared size exactly; change the size here and in the header together with the
// list, since unfilled places would be zero and would let the pair 0x00/0x00 pass.
const quint16 CQvGlobalCodec::global_codec_command_pairs[72] = {
    QV_PAIR(0x01, 0x01), QV_PAIR(0x01, 0x02), QV_PAIR(0x01, 0x08), QV_PAIR(0x01, 0x20), QV_PAIR(0x01, 0x21),
    QV_PAIR(0x10, 0x01), QV_PAIR(0x10, 0x02), QV_PAIR(0x10, 0x30), QV_PAIR(0x10, 0x03), QV_PAIR(0x10, 0x04),
    QV_PAIR(0x10, 0x05), QV_PAIR(0x10, 0x11), QV_PAIR(0x10, 0x12), QV_PAIR(0x10, 0x40), QV_PAIR(0x10, 0x13),
    QV_PAIR(0x10, 0x14), QV_PAIR(0x10, 0x15), QV_PAIR(0x10, 0x20), QV_PAIR(0x10, 0x21), QV_PAIR(0x10, 0x29),
    QV_PAIR(0x10, 0xA9), QV_PAIR(0x10, 0x41), QV_PAIR(0x10, 0x50), QV_PAIR(0x10, 0x51), QV_PAIR(0x10, 0x70),
    QV_PAIR(0x10, 0x71), QV_PAIR(0x10, 0x72), QV_PAIR(0x10, 0x73), QV_PAIR(0x10, 0x74), QV_PAIR(0x10, 0x75),
    QV_PAIR(0x10, 0x76), QV_PAIR(0x10, 0x77), QV_PAIR(0x10, 0x78), QV_PAIR(0x10, 0x79), QV_PAIR(0x20, 0x01),
    QV_PAIR(0x20, 0x11), QV_PAIR(0x20, 0x02), QV_PAIR(0x20, 0x12), QV_PAIR(0x20, 0x03), QV_PAIR(0x20, 0x13),
    QV_PAIR(0x20, 0x06), QV_PAIR(0x20, 0x30), QV_PAIR(0x20, 0x31), QV_PAIR(0x20, 0x32), QV_PAIR(0x20, 0x33),
    QV_PAIR(0x20, 0x81), QV_PAIR(0x20, 0x91), QV_PAIR(0x20, 0x94), QV_PAIR(0x20, 0x95), QV_PAIR(0x71, 0x00),
    QV_PAIR(0x71, 0x60), QV_PAIR(0x71, 0x61), QV_PAIR(0x71, 0x91), QV_PAIR(0x71, 0x92), QV_PAIR(0x71, 0x93),
    QV_PAIR(0x71, 0x94), QV_PAIR(0x30, 0x01), QV_PAIR(0x30, 0x02), QV_PAIR(0x80, 0x01), QV_PAIR(0x80, 0x02),
    QV_PAIR(0x80, 0x03), QV_PAIR(0x40, 0x01), QV_PAIR(0x40, 0x02), QV_PAIR(0x40, 0x03), QV_PAIR(0x40, 0x04),
    QV_PAIR(0x40, 0x10), QV_PAIR(0x40, 0x11), QV_PAIR(0x40, 0x1F), QV_PAIR(0x40, 0x20), QV_PAIR(0x40, 0x21),
    QV_PAIR(0x40, 0x22), QV_PAIR(0x40, 0x23),
};

#undef QV_PAIR

const QMap<int, QString> CQvGlobalCodec::global_codec_result_map = {
    {0, QStringLiteral("Protocol not match")},
    {1, QStringLiteral("Invalid protocol command")},
    {2, QStringLiteral("Get protocol info OK")},
    {3, QStringLiteral("Get device info OK")},
    {4, QStringLiteral("Read regs OK")},
    {5, QStringLiteral("Read regs timeout")},
    {6, QStringLiteral("Load regs head OK")},
    {7, QStringLiteral("Load regs head error")},
    {8, QStringLiteral("Write regs OK")},
    {9, QStringLiteral("Write regs timeout")},
    {10, QStringLiteral("Load regs OK")},
    {11, QStringLiteral("Load regs error")},
    {12, QStringLiteral("Init SW IIC OK")},
    {13, QStringLiteral("Init SW IIC error")},
    {14, QStringLiteral("Scan IIC OK")},
    {15, QStringLiteral("Control GPIO OK")},
    {16, QStringLiteral("Control GPIO error")},
    {17, QStringLiteral("Control PULSE OK")},
    {18, QStringLiteral("Control PULSE error")},
    {19, QStringLiteral("Control PWM OK")},
    {20, QStringLiteral("Control PWM error")},
    {21, QStringLiteral("Control SOC OK")},
    {22, QStringLiteral("Control SOC error")},
    {23, QStringLiteral("Control soc version error")},
    {24, QStringLiteral("Trigger SOC OK")},
    {25, QStringLiteral("Trigger SOC error")},
    {26, QStringLiteral("Init MIPI OK")},
    {27, QStringLiteral("Init MIPO error")},
    {28, QStringLiteral("Control MEC OK")},
    {29, QStringLiteral("Control MEC error")},
    {30, QStringLiteral("Control FLASH OK")},
    {31, QStringLiteral("Control FLASH error")},
    {32, QStringLiteral("Invalid args")},
    {33, QStringLiteral("Data length not match")},
    {34, QStringLiteral("Data verification error")},
    {35, QStringLiteral("Set bus speed ok")},
    {36, QStringLiteral("Set mcu iic speed ok")},
    {37, QStringLiteral("Set mcu iic speed error")},
    {38, QStringLiteral("Control TIMER ok")},
    {39, QStringLiteral("Control PD OK")},
    {40, QStringLiteral("Control PD ERROR")},
    {41, QStringLiteral("Send Trim Code OK")},
    {42, QStringLiteral("Enter Test Mode OK")},
    {43, QStringLiteral("Enter Small Test Mode OK")},
    {44, QStringLiteral("Protocol not initialized")},
};

// Works one byte at a time: the low byte of the running value, XORed with the input byte, picks
// the table entry, and the remaining high byte moves down. The index reaches 255, so the table
// must have 256 entries. A null pointer gives 0 whatever the count, the same as no bytes.
quint16 CQvGlobalCodec::crc16_calc(const quint8 *bytes, quint16 count)
{
    quint16 crc = 0;
    if (!bytes)
        return crc;
    const QList<quint16> &table = g_crc16_table;
    for (quint16 i = 0; i < count; ++i)
        crc = static_cast<quint16>((crc >> 8) ^ table.at((crc ^ bytes[i]) & 0xFF));
    return crc;
}

bool CQvGlobalCodec::is_valid_command(quint8 command, quint8 sub_command)
{
    const quint16 pair = static_cast<quint16>((sub_command << 8) | command);
    for (quint16 allowed : global_codec_command_pairs) {
        if (allowed == pair)
            return true;
    }
    return false;
}

QString CQvGlobalCodec::status_text() const
{
    // A code without an entry in the map gives an empty text, so a new code needs its entry there
    // too.
    return global_codec_result_map.value(m_status);
}

// Sets code and message together and returns false, so that a caller can refuse in one statement.
// The record's data and length stay as they are. unpack passes back the code a failed check has
// just stored, which merely adds the text.
bool CQvGlobalCodec::refuse(SQvGlobalFrame *frame, int code)
{
    m_status = code;
    if (frame)
        frame->message = status_text();
    return false;
}

// Sets the code but not the message; whoever calls the add steps directly has to ask status() or
// status_text() for the reason.
bool CQvGlobalCodec::make_head_room(SQvGlobalFrame *frame, int count)
{
    if (!frame || !make_room(frame, count)) {
        m_status = INVALID_ARGS;
        return false;
    }
    return true;
}

bool CQvGlobalCodec::add_command_head(SQvGlobalFrame *frame)
{
    // Taken before room is made, because make_head_room adds the four head bytes to length.
    const quint16 payload = frame ? frame->length : 0;
    if (!make_head_room(frame, 4))
        return false;
    frame->data[0] = frame->command;
    frame->data[1] = frame->sub_command;
    write_le16(frame->data + 2, payload);
    return true;
}

bool CQvGlobalCodec::add_check_head(SQvGlobalFrame *frame)
{
    // The count covers the command head and the payload: 8 bytes for a payload of 4. After the
    // move these bytes start at offset 6, where the CRC begins.
    const quint16 checked = frame ? frame->length : 0;
    if (!make_head_room(frame, 6))
        return false;
    // The move leaves old bytes in the gap, so the zeros have to be written explicitly.
    std::memset(frame->data, 0, 4);
    write_le16(frame->data + 4, crc16_calc(frame->data + 6, checked));
    return true;
}

bool CQvGlobalCodec::add_frame_head(SQvGlobalFrame *frame)
{
    // With the two inner heads in place this is n + 10, the L of the frame: a payload of 4 gives
    // 14, and the finished frame has 20 bytes.
    const quint16 after_length = frame ? frame->length : 0;
    if (!make_head_room(frame, 6))
        return false;
    frame->data[0] = 0x5A;
    frame->data[1] = 0x5A;
    frame->data[2] = 0x04;
    frame->data[3] = 0x01;
    write_le16(frame->data + 4, after_length);
    return true;
}

bool CQvGlobalCodec::pack(SQvGlobalFrame *frame)
{
    if (!frame) {
        m_status = INVALID_ARGS;
        return false;
    }
    if (!is_valid_command(frame->command, frame->sub_command))
        return refuse(frame, INVALID_COMMAND);
    // This limit leaves room for exactly the 4 + 6 + 6 head bytes, so the three steps below cannot
    // run out of space and their results need no test.
    if (frame->length > max_payload)
        return refuse(frame, INVALID_ARGS);
    add_command_head(frame);
    add_check_head(frame);
    add_frame_head(frame);
    // Success sets no code of its own, so this text is that of the last result stored before the
    // call.
    frame->message = status_text();
    return true;
}

bool CQvGlobalCodec::check_frame_header(const quint8 *bytes, quint16 count)
{
    if (!bytes) {
        m_status = INVALID_ARGS;
        return false;
    }
    if (count < 2) {
        m_status = LENGTH_NOT_MATCH;
        return false;
    }
    // The magic is tested before the full header length, so that foreign data is reported as such
    // even when short: five bytes starting with 00 give code 0, five starting with 5A 5A give 33.
    if (bytes[0] != 0x5A || bytes[1] != 0x5A) {
        m_status = PROTOCOL_NOT_MATCH;
        return false;
    }
    if (count < head_bytes) {
        m_status = LENGTH_NOT_MATCH;
        return false;
    }
    const int after_length = read_le16(bytes + 4);
    // L counts from byte 6, so a header without payload has L = 10 and the whole frame is L + 6
    // bytes. Extra bytes are accepted: 64 received bytes with L = 14 pass as a 20-byte frame.
    if (after_length < head_bytes - 6 || count < after_length + 6) {
        m_status = LENGTH_NOT_MATCH;
        return false;
    }
    return true;
}

bool CQvGlobalCodec::check_crc(const quint8 *bytes, quint16 length)
{
    if (!bytes) {
        m_status = INVALID_ARGS;
        return false;
    }
    // Without this test the subtraction below would wrap to a huge count for lengths under 6.
    if (length < 6) {
        m_status = LENGTH_NOT_MATCH;
        return false;
    }
    // Offsets count from frame byte 6 here: bytes + 4 is the check word at frame byte 10, and
    // bytes + 6 is the command at frame byte 12.
    if (crc16_calc(bytes + 6, static_cast<quint16>(length - 6)) != read_le16(bytes + 4)) {
        m_status = VERIFICATION_ERROR;
        return false;
    }
    return true;
}

bool CQvGlobalCodec::parse_reply(SQvGlobalFrame *frame)
{
    if (!frame) {
        m_status = INVALID_ARGS;
        return false;
    }
    // Magic, CRC and the allowed list are not looked at here, and the message is not updated;
    // unpack does both around parse_frame. The length is capped so that parsing stays inside the
    // buffer.
    return parse_frame(frame, qMin<int>(frame->length, QV_GLOBAL_FRAME_BYTES));
}

bool CQvGlobalCodec::parse_frame(SQvGlobalFrame *frame, int frame_bytes)
{
    if (frame_bytes < head_bytes) {
        m_status = LENGTH_NOT_MATCH;
        return false;
    }
    const quint8 command = frame->data[12];
    const quint8 sub_command = frame->data[13];
    const int payload = read_le16(frame->data + 14);
    // n is measured against the frame's own size, so bytes received after the frame cannot be
    // taken for payload.
    if (payload > frame_bytes - head_bytes) {
        m_status = LENGTH_NOT_MATCH;
        return false;
    }

    const SReplyRule *found = nullptr;
    for (const SReplyRule &rule : k_reply_rules) {
        if (rule.command == command && rule.sub_command == sub_command) {
            found = &rule;
            break;
        }
    }
    if (!found) {
        // Each command in the allowed list has at least one row, so after unpack's pair check this
        // holds and the record is emptied. It can be false only when parse_reply is called
        // directly with a command outside that list.
        if (has_reply_rules(command))
            frame->length = 0;
        return false;
    }

    int keep = 0;
    switch (found->keep) {
    case KEEP_NONE: break;
    case KEEP_ALL: keep = payload; break;
    case KEEP_READ_DATA:
        // Ten bytes of request echo come before the register data.
        if (payload < 10) {
            m_status = LENGTH_NOT_MATCH;
            return false;
        }
        keep = payload - 10;
        break;
    case KEEP_SCAN_DATA:
        if (payload < 1) {
            m_status = LENGTH_NOT_MATCH;
            return false;
        }
        keep = payload - 1;
        break;
    }
    // The length checks are done by now; the returns for a bad length above leave the record's
    // bytes and size untouched.
    if (found->status != k_unchanged)
        m_status = found->status;
    // What stays is the tail of the payload. A register read with 14 payload bytes keeps 4, copied
    // from offset 16 + 14 - 4 = 26 to the start of data. The ranges may overlap, hence memmove.
    std::memmove(frame->data, frame->data + head_bytes + payload - keep, static_cast<size_t>(keep));
    frame->length = static_cast<quint16>(keep);
    return found->ok;
}

bool CQvGlobalCodec::unpack(SQvGlobalFrame *frame)
{
    if (!frame) {
        m_status = INVALID_ARGS;
        return false;
    }
    // A length beyond the buffer is cut to the buffer size, which also bounds what the checks
    // below may read.
    const quint16 count = static_cast<quint16>(qMin<int>(frame->length, QV_GLOBAL_FRAME_BYTES));
    if (!check_frame_header(frame->data, count))
        return refuse(frame, m_status);
    const quint16 after_length = read_le16(frame->data + 4);
    // Relies on the header check: L is at least 10 and the frame lies within count, so the CRC
    // reads received bytes only and bytes 12 and 13 exist for the pair test.
    if (!check_crc(frame->data + 6, after_length))
        return refuse(frame, m_status);
    if (!is_valid_command(frame->data[12], frame->data[13]))
        return refuse(frame, INVALID_COMMAND);
    // The frame ends where L says; bytes received after it are not its own.
    const bool ok = parse_frame(frame, after_length + 6);
    // Set for failing replies too, so the message then names the error the bridge reported.
    frame->message = status_text();
    return ok;
}
