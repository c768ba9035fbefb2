#ifndef QV_TESTS_FAKE_DRIVER_LIBRARY_H
#define QV_TESTS_FAKE_DRIVER_LIBRARY_H

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include "support/fake_driver/fake_driver.h"

// One captured I/O control call of the fake driver.
struct SQvFakeDriverCall
{
    quint32 code = 0;
    QByteArray in;
    quint32 out_len = 0;
};

// The fake kernel driver library (support/fake_driver) loaded by path, with
// its controls resolved. The bridge exports are resolved too; the ones a
// variant lacks stay null. The library stays loaded for the whole process
// (its state is process-wide), so reset() it before each test:
//
//     CQvFakeDriverLibrary fake;
//     QVERIFY2(fake.load(), qPrintable(fake.error()));
//     fake.reset();
//     fake.add_interface("dev0", true);
class CQvFakeDriverLibrary
{
public:
    // variant: empty for the library with all its exports, else the name of
    // the export that the variant lacks ("qv_send_ioctl").
    explicit CQvFakeDriverLibrary(const QString &variant = QString());

    // The file of a variant in the build's tests folder (next to the tests).
    static QString path(const QString &variant = QString());

    bool load();
    QString error() const;

    // qv_uninit when the variant has it, then the fake's own reset.
    void reset();
    // The class the tests use unless they set another.
    static GUID test_class();

    // Every captured call, oldest first.
    QList<SQvFakeDriverCall> calls() const;

    qv_init_fn init = nullptr;
    qv_uninit_fn uninit = nullptr;
    qv_read_regs_fn read_regs = nullptr;
    qv_write_regs_fn write_regs = nullptr;
    qv_send_ioctl_fn send_ioctl = nullptr;
    qv_check_device_fn check_device = nullptr;

    qv_fake_reset_fn fake_reset = nullptr;
    qv_fake_set_class_fn set_class = nullptr;
    qv_fake_add_interface_fn add_interface_raw = nullptr;
    qv_fake_set_list_unavailable_fn set_list_unavailable = nullptr;
    qv_fake_set_detail_failure_fn set_detail_failure = nullptr;
    qv_fake_set_register_codes_fn set_register_codes = nullptr;
    qv_fake_set_passthrough_fn set_passthrough = nullptr;
    qv_fake_fail_ioctls_fn fail_ioctls = nullptr;
    qv_fake_fail_allocation_fn fail_allocation = nullptr;
    qv_fake_set_reply_limit_fn set_reply_limit = nullptr;
    qv_fake_register_fn reg = nullptr;
    qv_fake_set_register_fn set_reg = nullptr;
    qv_fake_call_count_fn call_count = nullptr;
    qv_fake_call_fn call = nullptr;
    qv_fake_open_index_fn open_index = nullptr;
    qv_fake_open_attempts_fn open_attempts = nullptr;
    qv_fake_close_count_fn close_count = nullptr;
    qv_fake_live_allocations_fn live_allocations = nullptr;
    qv_fake_live_lists_fn live_lists = nullptr;
    qv_fake_allocation_count_fn allocation_count = nullptr;

    void add_interface(const QByteArray &path, bool opens) { add_interface_raw(path.constData(), opens ? 1 : 0); }

private:
    QLibrary m_library;
    QString m_error;
};

#endif
