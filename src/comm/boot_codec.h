#ifndef QV_COMM_BOOT_CODEC_H
#define QV_COMM_BOOT_CODEC_H

#include "comm/comm_types.h"

#include <QMap>
#include <QString>
#include <QtGlobal>

// Codec of the bridge boot loader's frames (little endian):
//
//   0xE0 handshake   E0                                  1 byte
//   0xE1 erase       E1 00 00 00, length word            8 bytes
//   0xE2 write       E2 00 00 00, address, 32 data bytes 40 bytes
//   0xE4 check app   E4 00 00 00, length word, boot word 12 bytes
//   0xE5 jump        E5                                  1 byte
//
// 0xE3 only answers a write. Every operation leaves a result code in the
// codec whose text goes into the record's message. One codec per adapter,
// used in the adapter's thread; it works in place and allocates nothing.
class CQvBootCodec
{
public:
    // Result codes (keys of boot_result_map); 255 has no text.
    enum {
        INVALID_ARGS = 0,
        INVALID_COMMAND = 1,
        HANDSHAKE_OK = 2,
        ERASE_OK = 4,
        ERASE_ERROR = 5,
        WRITE_OK = 6,
        CHECK_VALID = 8,
        CHECK_INVALID = 9,
        JUMP_OK = 10,
        JUMP_ERROR = 11,
        NO_STATUS = 255
    };

    // Handshake information a 0xE0 reply carries.
    static constexpr int handshake_bytes = 24;
    // Data bytes of a 0xE3 reply's data part.
    static constexpr int write_reply_bytes = 32;

    CQvBootCodec() = default;

    // Request (command, length, address and boot word, data) -> the frame
    // at the start of data with its size in length. False for a null
    // record (0) or a command that is no request (1); a successful pack
    // leaves the code as it was.
    bool pack(SQvBootFrame *frame);

    // Reply (received bytes in data, their count in length) -> the reply's
    // data part in data with its size in length, by the reply's first
    // byte. Reads no byte past the received count (at most the record's
    // data): bytes a reply lacks count as 0.
    bool unpack(SQvBootFrame *frame);

    static bool is_boot_command(quint8 command);

    // By the reply's first byte: 0xE5 jumped (10, true); 0xE0 to 0xE4 the
    // jump failed (11); anything else is no boot reply (1); null (0).
    bool check_jump_reply(const quint8 *reply);

    QString status_text() const;
    int status() const { return m_status; }

    static const QMap<int, QString> boot_result_map;

private:
    int m_status = NO_STATUS;
};

#endif
