#ifndef QV_CORE_AES_CIPHER_H
#define QV_CORE_AES_CIPHER_H

#include <QByteArray>

// AES-128 in ECB mode over libcrypto, with the zero padding of the text
// cipher. Only encode and decode with a 16-byte key are offered; the
// initialisation vector is accepted for the shape of the call and unused
// (ECB chains nothing). Keeps no state: one object may be used from any
// thread, and each call stands alone.
class CQvAesCipher
{
public:
    static constexpr int block_size = 16;
    static constexpr int key_size = 16;

    // Appends zero bytes up to the next multiple of 16 (none when the length
    // already is one, so empty stays empty) and enciphers every block by
    // itself. Returns an empty array when the key is not 16 bytes long or
    // the library fails.
    QByteArray encode(const QByteArray &plain, const QByteArray &key, const QByteArray &iv = QByteArray()) const;

    // Deciphers every whole 16-byte block by itself; the zero padding stays.
    // A trailing partial block is not cipher output and is left out.
    // Returns an empty array when the key is not 16 bytes long or the
    // library fails.
    QByteArray decode(const QByteArray &cipher, const QByteArray &key, const QByteArray &iv = QByteArray()) const;
};

#endif
