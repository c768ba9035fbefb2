#ifndef QV_COMM_PROTOCOL_LIBRARY_H
#define QV_COMM_PROTOCOL_LIBRARY_H

#include "comm/comm_types.h"

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <cstddef>

class QLibrary;

// The block handed to the frame library (1032 bytes, little endian).
struct SQvProtocolBlock
{
    quint8 command;
    quint8 sub_command;
    quint16 length;  // bytes of data that count
    quint8 data[1024];
    qint32 result;  // a key of protocol_library_result_map
};
static_assert(sizeof(SQvProtocolBlock) == 1032, "frame library block layout");
static_assert(offsetof(SQvProtocolBlock, length) == 2, "frame library block layout");
static_assert(offsetof(SQvProtocolBlock, data) == 4, "frame library block layout");
static_assert(offsetof(SQvProtocolBlock, result) == 1028, "frame library block layout");

// Binding of the frame library that packs and unpacks the frames of bridge
// boards speaking the newer frame format. The library is loaded at run time
// and reached through four plain C functions:
//   int qv_init_protocol(void)                      called once after loading
//   int qv_uninit_protocol(void)                    called before unloading
//   int qv_package_data(int, SQvProtocolBlock *)    non-zero: packed
//   int qv_unpack_data(SQvProtocolBlock *)          non-zero: accepted
// A library that is missing or lacks one of them is left unloaded without a
// word, and every pack and unpack then fails with 41. One binding per
// adapter, used in the adapter's thread.
class CQvProtocolLibrary
{
public:
    enum { NOT_MATCH = 2, INCOMPLETE = 3, INVALID_ARGS = 5, NOT_INITIALIZED = 41 };

    // Largest frame a packed block may hold (one send record).
    static constexpr int max_frame_bytes = 256;

    // Loads the library from the program's working folder.
    CQvProtocolLibrary();
    ~CQvProtocolLibrary();
    CQvProtocolLibrary(const CQvProtocolLibrary &) = delete;
    CQvProtocolLibrary &operator=(const CQvProtocolLibrary &) = delete;

    // Keeps file as the library's path and loads it in place of the held one.
    bool set_library_path(const QString &file);
    // Loads file in place of the held library; the kept path stays.
    bool reload(const QString &file);
    // Loads the held library and resolves the four functions.
    bool load();

    // Payload (data, length bytes) -> the frame the library builds. False
    // for a null record (nothing changes), without a usable library (41),
    // for a payload above the record's data or a frame the library reports
    // above 256 bytes (5, nothing copied), or when the library refuses.
    bool pack(SQvLibraryFrame *frame);
    // Received bytes (data, length bytes) -> the reply's payload, and the
    // reply's command and sub-command as the library leaves them in the
    // block (0 when it does not name them). False as pack, with a reported
    // payload above 1024 bytes refused.
    bool unpack(SQvLibraryFrame *frame);

    static QString status_text(int code);
    // The result code of the last pack or unpack.
    int last_result() const { return m_last_result; }
    QString library_path() const { return m_path; }
    // The library is loaded and its four functions resolved.
    bool is_loaded() const;

    // "./" and the library's file name as the program folder holds it.
    static QString default_library_path();

    static const QMap<int, QString> protocol_library_result_map;

private:
    using FInit = int (*)();
    using FPackage = int (*)(int, SQvProtocolBlock *);
    using FUnpack = int (*)(SQvProtocolBlock *);

    // Uninitialises and unloads the held library and forgets its functions.
    void release();
    bool call(SQvLibraryFrame *frame, bool packing);

    QString m_path;
    QLibrary *m_library = nullptr;
    FInit m_init = nullptr;
    FInit m_uninit = nullptr;
    FPackage m_package = nullptr;
    FUnpack m_unpack = nullptr;
    int m_last_result = NOT_INITIALIZED;
};

#endif
