/*
 * Enciphers and deciphers byte arrays through one helper, run_ecb, which makes a fresh OpenSSL
 * context for each call and switches the library's padding off. encode and decode first bring
 * their input to whole blocks, one by zero filling and the other by cutting. A failure and an
 * empty input give the same empty array, so a caller cannot tell them apart by the result.
 */
#include "core/aes_cipher.h"

#include <openssl/evp.h>

#include <memory>

namespace {

struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Runs AES-128-ECB without library padding over data, whose length must be a
// multiple of the block size. Returns an empty array on failure.
QByteArray run_ecb(bool encrypt, const QByteArray &data, const QByteArray &key)
{
    if (key.size() != CQvAesCipher::key_size)
        return QByteArray();
    if (data.isEmpty())
        return QByteArray();

    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return QByteArray();
    const auto *raw_key = reinterpret_cast<const unsigned char *>(key.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, raw_key, nullptr, encrypt ? 1 : 0) != 1)
        return QByteArray();
    // With padding on, enciphering would add an extra block and deciphering would reject
    // zero-filled text.
    if (EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return QByteArray();

    // OpenSSL may write up to one block more than the input length, hence the spare block, cut off
    // again below.
    QByteArray out(data.size() + CQvAesCipher::block_size, Qt::Uninitialized);
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char *>(data.constData()),
                         data.size())
        != 1)
        return QByteArray();
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1)
        return QByteArray();
    out.truncate(written + tail);
    return out;
}

}  // namespace

QByteArray CQvAesCipher::encode(const QByteArray &plain, const QByteArray &key, const QByteArray &iv) const
{
    Q_UNUSED(iv)
    QByteArray padded = plain;
    const int rest = padded.size() % block_size;
    // A 20-byte text leaves rest 4 and gets 12 zero bytes. The original length is not stored.
    if (rest != 0)
        padded.append(block_size - rest, '\0');
    return run_ecb(true, padded, key);
}

QByteArray CQvAesCipher::decode(const QByteArray &cipher, const QByteArray &key, const QByteArray &iv) const
{
    Q_UNUSED(iv)
    const int whole = cipher.size() - cipher.size() % block_size;
    return run_ecb(false, cipher.left(whole), key);
}
