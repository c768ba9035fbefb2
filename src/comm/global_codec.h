#ifndef QV_COMM_GLOBAL_CODEC_H
#define QV_COMM_GLOBAL_CODEC_H

#include "comm/comm_types.h"

#include <QMap>
#include <QString>
#include <QtGlobal>

// Codec of the USB bridge's own command frames:
//
//   0-1   5A 5A
//   2     04
//   3     01
//   4-5   L = n + 10, the bytes after byte 5 (little endian)
//   6-9   0
//   10-11 CRC-16/ARC of bytes 12 to the end (little endian)
//   12    command
//   13    sub-command
//   14-15 n, the payload length (little endian)
//   16..  payload
//
// Only the (command, sub-command) pairs of a fixed list pass, in requests
// and in replies. Every operation leaves a result code in the codec whose
// text goes into the record's message. One codec per adapter, used in the
// adapter's thread; packing and unpacking work in place and allocate
// nothing.
class CQvGlobalCodec
{
public:
    // Result codes of the codec (keys of global_codec_result_map).
    enum {
        PROTOCOL_NOT_MATCH = 0,
        INVALID_COMMAND = 1,
        INVALID_ARGS = 32,
        LENGTH_NOT_MATCH = 33,
        VERIFICATION_ERROR = 34,
        NOT_INITIALIZED = 44
    };

    // Frame bytes in front of the payload.
    static constexpr int head_bytes = 16;
    // Largest payload: the frame must fit the record's data.
    static constexpr int max_payload = QV_GLOBAL_FRAME_BYTES - head_bytes;

    CQvGlobalCodec() = default;

    // Payload (data, length bytes) -> frame (data, length). False, with the
    // frame untouched, for a null record (32), a pair outside the list (1)
    // or a payload above max_payload bytes (32). The message receives the
    // status text in every non-null case; a successful pack leaves the
    // status as it was.
    bool pack(SQvGlobalFrame *frame);

    // Received bytes (data, length bytes) -> the reply's data part, kept at
    // the start of data with its size in length. Checks magic, lengths and
    // CRC, then parses by command and reply sub-command. Nothing is read or
    // copied outside the received bytes; a refused reply keeps its bytes.
    bool unpack(SQvGlobalFrame *frame);

    // The pair is in global_codec_command_pairs.
    static bool is_valid_command(quint8 command, quint8 sub_command);

    // Magic and length check of a received frame: 0 for a wrong magic, 33
    // when the count holds no whole header, L is below 10 or the frame is
    // longer than the count.
    bool check_frame_header(const quint8 *bytes, quint16 count);
    // CRC check of a frame from its byte 6 on (bytes 6-9 zero, 10-11 the
    // check word, then L - 6 checked bytes): 34 on a mismatch.
    bool check_crc(const quint8 *bytes, quint16 length);

    // The steps of pack, in order, each working in place on the record and
    // refusing a null record (32) or a frame that would not fit (32):
    // command, sub-command and length in front of the payload;
    bool add_command_head(SQvGlobalFrame *frame);
    // four zero bytes and the CRC of what is there in front of it;
    bool add_check_head(SQvGlobalFrame *frame);
    // the magic, the two fixed bytes and L in front of it.
    bool add_frame_head(SQvGlobalFrame *frame);

    // Cuts the data part out of a checked reply frame (data, length bytes)
    // by its command and sub-command; false for a null record (32).
    bool parse_reply(SQvGlobalFrame *frame);

    QString status_text() const;
    int status() const { return m_status; }

    // CRC-16/ARC (initial value 0, no final XOR) of count bytes; 0 for none.
    static quint16 crc16_calc(const quint8 *bytes, quint16 count);

    // Allowed pairs as sub-command * 256 + command, searched in order.
    static const quint16 global_codec_command_pairs[72];
    static const QMap<int, QString> global_codec_result_map;

private:
    bool refuse(SQvGlobalFrame *frame, int code);
    // Moves the record's bytes count places on; 32 for a null record or a
    // frame that would not fit.
    bool make_head_room(SQvGlobalFrame *frame, int count);
    // Parses the reply frame in the first frame_bytes bytes of data.
    bool parse_frame(SQvGlobalFrame *frame, int frame_bytes);

    int m_status = NOT_INITIALIZED;
};

#endif
