/*
 * Loads one variant of the fake driver library and fills the object's function pointers by symbol
 * name, so that tests call the bridge and the fake's controls directly. load() has to succeed
 * before reset() or calls(), which go through pointers that are null until then.
 */
#include "support/fake_driver_library.h"

#include <QCoreApplication>

#include <type_traits>

CQvFakeDriverLibrary::CQvFakeDriverLibrary(const QString &variant) : m_library(path(variant)) { }

QString CQvFakeDriverLibrary::path(const QString &variant)
{
    // The variant "qv_send_ioctl" gives libqv_fake_driver_no_qv_send_ioctl.so.
    QString name = QStringLiteral("libqv_fake_driver");
    if (!variant.isEmpty())
        name += QStringLiteral("_no_") + variant;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QStringLiteral(".so");
}

bool CQvFakeDriverLibrary::load()
{
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return false;
    }
    bool ok = true;
    // Casts each address to the type of the pointer it fills. A missing required symbol does not
    // stop the loading, so m_error ends up naming all of them.
    const auto resolve = [this, &ok](auto &target, const char *name, bool required) {
        target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(m_library.resolve(name));
        if (target == nullptr && required) {
            m_error += QStringLiteral("missing %1; ").arg(QLatin1String(name));
            ok = false;
        }
    };
    // The bridge exports are optional because a variant lacks one on purpose; the fake's controls
    // must all be there.
    resolve(init, "qv_init", false);
    resolve(uninit, "qv_uninit", false);
    resolve(read_regs, "qv_read_regs", false);
    resolve(write_regs, "qv_write_regs", false);
    resolve(send_ioctl, "qv_send_ioctl", false);
    resolve(check_device, "qv_check_device", false);
    resolve(fake_reset, "qv_fake_reset", true);
    resolve(set_class, "qv_fake_set_class", true);
    resolve(add_interface_raw, "qv_fake_add_interface", true);
    resolve(set_list_unavailable, "qv_fake_set_list_unavailable", true);
    resolve(set_detail_failure, "qv_fake_set_detail_failure", true);
    resolve(set_register_codes, "qv_fake_set_register_codes", true);
    resolve(set_passthrough, "qv_fake_set_passthrough", true);
    resolve(fail_ioctls, "qv_fake_fail_ioctls", true);
    resolve(fail_allocation, "qv_fake_fail_allocation", true);
    resolve(set_reply_limit, "qv_fake_set_reply_limit", true);
    resolve(reg, "qv_fake_register", true);
    resolve(set_reg, "qv_fake_set_register", true);
    resolve(call_count, "qv_fake_call_count", true);
    resolve(call, "qv_fake_call", true);
    resolve(open_index, "qv_fake_open_index", true);
    resolve(open_attempts, "qv_fake_open_attempts", true);
    resolve(close_count, "qv_fake_close_count", true);
    resolve(live_allocations, "qv_fake_live_allocations", true);
    resolve(live_lists, "qv_fake_live_lists", true);
    resolve(allocation_count, "qv_fake_allocation_count", true);
    return ok;
}

QString CQvFakeDriverLibrary::error() const
{
    return m_error;
}

void CQvFakeDriverLibrary::reset()
{
    // Goes first, so that the bridge closes its device while the fake still knows the handle. The
    // class is set last because fake_reset() zeroes it.
    if (uninit != nullptr)
        uninit();
    fake_reset();
    const GUID guid = test_class();
    set_class(&guid);
}

GUID CQvFakeDriverLibrary::test_class()
{
    return GUID{0x6c1d2a4eu, 0x93b0, 0x4f17, {0x8a, 0x52, 0x0d, 0x3e, 0x71, 0xc9, 0x05, 0xb8}};
}

QList<SQvFakeDriverCall> CQvFakeDriverLibrary::calls() const
{
    QList<SQvFakeDriverCall> result;
    const quint32 count = call_count();
    for (quint32 i = 0; i < count; ++i) {
        SQvFakeDriverCall entry;
        // Asks for the length with a null buffer, then fetches the bytes in a second call once
        // entry.in has that size.
        const quint32 size = call(i, &entry.code, nullptr, 0, &entry.out_len);
        entry.in.resize(static_cast<int>(size));
        call(i, nullptr, reinterpret_cast<uint8_t *>(entry.in.data()), size, nullptr);
        result.append(entry);
    }
    return result;
}
