/*
 * Binds a frame library at run time and sends packing and unpacking through one shared routine.
 * Changing the library releases the held one first, then loads the new file; loading either
 * resolves all four functions and initialises the library, or leaves nothing held. The function
 * pointers therefore belong to the loaded library and are cleared when it goes. A request travels
 * from the caller's record into a zeroed block, through the library and, when accepted, back into
 * the same record, with the result code kept and its text put in the record's message.
 */
#include "comm/protocol_library.h"

#include "core/path_util.h"

#include <QLibrary>

#include <cstring>

// Texts for the codes a block's result may carry. Codes 5 and 41 are also set by call() itself,
// without the library reporting them.
const QMap<int, QString> CQvProtocolLibrary::protocol_library_result_map = {
    {0, QStringLiteral("Operation OK")},
    {1, QStringLiteral("Operation error")},
    {2, QStringLiteral("Protocol not match")},
    {3, QStringLiteral("Incomplete data or transmission error")},
    {4, QStringLiteral("Invalid object")},
    {5, QStringLiteral("Invalid args")},
    {6, QStringLiteral("Invalid protocol command")},
    {7, QStringLiteral("Insufficient resource")},
    {8, QStringLiteral("System busy")},
    {9, QStringLiteral("Get info OK")},
    {10, QStringLiteral("Read regs OK")},
    {11, QStringLiteral("Read regs timeout")},
    {12, QStringLiteral("Write regs OK")},
    {13, QStringLiteral("Write regs timeout")},
    {14, QStringLiteral("Init SW IIC OK")},
    {15, QStringLiteral("Init SW IIC error")},
    {16, QStringLiteral("Init SPI OK")},
    {17, QStringLiteral("Init SPI error")},
    {18, QStringLiteral("Scan IIC OK")},
    {19, QStringLiteral("Control GPIO OK")},
    {20, QStringLiteral("Control GPIO error")},
    {21, QStringLiteral("Control PULSE OK")},
    {22, QStringLiteral("Control PULSE error")},
    {23, QStringLiteral("Control PWM OK")},
    {24, QStringLiteral("Control PWM error")},
    {25, QStringLiteral("Control SOC OK")},
    {26, QStringLiteral("Control SOC error")},
    {27, QStringLiteral("Trigger SOC OK")},
    {28, QStringLiteral("Trigger SOC error")},
    {29, QStringLiteral("SOC version error")},
    {30, QStringLiteral("Init MIPI OK")},
    {31, QStringLiteral("Init MIPO error")},
    {32, QStringLiteral("Control FLASH OK")},
    {33, QStringLiteral("Control FLASH error")},
    {34, QStringLiteral("Set bus speed OK")},
    {35, QStringLiteral("Set mcu iic speed OK")},
    {36, QStringLiteral("Set mcu iic speed error")},
    {37, QStringLiteral("Control TIMER OK")},
    {38, QStringLiteral("Write RTP OK")},
    {39, QStringLiteral("Write RTP error")},
    {40, QStringLiteral("Control socket error")},
    {41, QStringLiteral("Protocol not initialized")},
};

QString CQvProtocolLibrary::default_library_path()
{
    return qv_local_path(QStringLiteral("./qelvan_ui_protocol_v2_1_32-bit.dll"));
}

CQvProtocolLibrary::CQvProtocolLibrary()
{
    set_library_path(default_library_path());
}

CQvProtocolLibrary::~CQvProtocolLibrary()
{
    release();
}

void CQvProtocolLibrary::release()
{
    // load() sets m_uninit only just before it runs m_init, so a library that was never
    // initialised is not uninitialised here. The call has to precede unload(), after which the
    // pointer may lead to code no longer in memory.
    if (m_uninit)
        m_uninit();
    m_init = nullptr;
    m_uninit = nullptr;
    m_package = nullptr;
    m_unpack = nullptr;
    if (m_library) {
        if (m_library->isLoaded())
            m_library->unload();
        delete m_library;
        m_library = nullptr;
    }
}

bool CQvProtocolLibrary::set_library_path(const QString &file)
{
    release();
    // The path is kept even when loading fails, so library_path() can name a file that is not
    // loaded.
    m_path = file;
    m_library = new QLibrary(m_path);
    return load();
}

bool CQvProtocolLibrary::reload(const QString &file)
{
    release();
    m_library = new QLibrary(file);
    return load();
}

bool CQvProtocolLibrary::load()
{
    if (!m_library)
        return false;
    m_init = nullptr;
    m_uninit = nullptr;
    m_package = nullptr;
    m_unpack = nullptr;
    if (m_library->load()) {
        auto init = reinterpret_cast<FInit>(m_library->resolve("qv_init_protocol"));
        auto uninit = reinterpret_cast<FInit>(m_library->resolve("qv_uninit_protocol"));
        auto package = reinterpret_cast<FPackage>(m_library->resolve("qv_package_data"));
        auto unpack = reinterpret_cast<FUnpack>(m_library->resolve("qv_unpack_data"));
        // All or nothing: the members are filled only when the four lookups succeed, so a library
        // lacking one function is never initialised and is unloaded again below.
        if (init && uninit && package && unpack) {
            m_init = init;
            m_uninit = uninit;
            m_package = package;
            m_unpack = unpack;
            m_init();
            return true;
        }
        m_library->unload();
    }
    // With the object gone, a later load() returns false at once; set_library_path() or reload()
    // has to create a new one.
    delete m_library;
    m_library = nullptr;
    return false;
}

bool CQvProtocolLibrary::is_loaded() const
{
    return m_library && m_init && m_uninit && m_package && m_unpack;
}

QString CQvProtocolLibrary::status_text(int code)
{
    // A code outside the map gives an empty string, QMap's default value.
    return protocol_library_result_map.value(code);
}

bool CQvProtocolLibrary::call(SQvLibraryFrame *frame, bool packing)
{
    SQvProtocolBlock block;
    // Zeroing keeps command and sub_command at 0 for an unpack unless the library fills them in.
    std::memset(&block, 0, sizeof(block));
    if (!frame)
        return false;
    if (!m_library || (packing ? !m_package : !m_unpack)) {
        m_last_result = NOT_INITIALIZED;
        frame->message = status_text(NOT_INITIALIZED);
        return false;
    }
    // This has to come before the memcpy into the block, which would otherwise write past its 1024
    // data bytes.
    if (frame->length > sizeof(block.data)) {
        m_last_result = INVALID_ARGS;
        frame->message = status_text(INVALID_ARGS);
        return false;
    }
    if (packing) {
        block.command = frame->command;
        block.sub_command = frame->sub_command;
    }
    block.length = frame->length;
    std::memcpy(block.data, frame->data, frame->length);

    bool ok = (packing ? m_package(0, &block) : m_unpack(&block)) != 0;
    int code = block.result;
    if (ok) {
        // The length the library reports is checked before anything is copied back. If it reports
        // 300, a pack fails with 5 and the record keeps its data and length, while an unpack goes
        // through because its limit is 1024.
        const int limit = packing ? max_frame_bytes : static_cast<int>(sizeof(block.data));
        if (block.length > limit) {
            code = INVALID_ARGS;
            ok = false;
        } else {
            frame->length = block.length;
            std::memcpy(frame->data, block.data, block.length);
            // An unpacked reply's command and sub-command, as far as the
            // library names them (0 when it does not).
            if (!packing) {
                frame->command = block.command;
                frame->sub_command = block.sub_command;
            }
        }
    }
    m_last_result = code;
    frame->message = status_text(code);
    return ok;
}

bool CQvProtocolLibrary::pack(SQvLibraryFrame *frame)
{
    return call(frame, true);
}

bool CQvProtocolLibrary::unpack(SQvLibraryFrame *frame)
{
    return call(frame, false);
}
