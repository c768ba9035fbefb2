// Feeds arbitrary bytes to the monitor page as its layout file (no digest):
// the page is built offscreen, packs its record, shows it again, and every
// slot runs once (Save and Load through a file in a private folder). It
// must end on every input without a crash, a sanitizer report or a hang.
// Without formulas (whose pairs the layout may give at will), a record
// whose values the file holds as they are packs as itself once shown
// again, and is saved and loads back as itself.
#include "core/global_function.h"
#include "pages/monitor_module.h"
#include "widgets/check_box.h"
#include "widgets/dialog_seam.h"

#include "fuzz_file_input.h"

#include <QMetaObject>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

CQvGlobalFunction *services = nullptr;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const char *const k_slots[] = {"on_save_btn_clicked",
                               "on_load_btn_clicked",
                               "on_monitor_flag_m_value_changed",
                               "on_ipeak_flag_m_value_changed",
                               "on_volume_flag_m_value_changed",
                               "on_vmax_flag_m_value_changed",
                               "on_temp_flag_m_value_changed",
                               "on_vol_flag_m_value_changed",
                               "on_temp_table_num_m_value_changed",
                               "on_vol_table_num_m_value_changed"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qv_fuzz_start_offscreen("fuzz_pages_monitor_layout");
    // A services object without a log: reports go nowhere, but the page
    // takes the paths it takes with one (two's complement steps, boxes).
    services = new CQvGlobalFunction(nullptr, nullptr, false);
    const QString data = qv_fuzz_folder->filePath(QStringLiteral("monitor.bin"));
    CQvDialogSeam::set_handler([data](const CQvDialogSeam::SRequest &request) -> QVariant {
        if (request.kind == CQvDialogSeam::EKind::OpenFile || request.kind == CQvDialogSeam::EKind::SaveFile)
            return data;
        return int(QMessageBox::Ok);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    const QString path = qv_fuzz_write_input("layout.XML", data, size);
    QFile::remove(qv_fuzz_folder->filePath(QStringLiteral("monitor.bin")));

    CQvMonitorModule page(path, QString(), nullptr, services, QStringLiteral("QV1234"), QStringLiteral("v1.0"));
    bool complete = false;
    QString unfit;
    const SQvMonitorParam record = page.pack_config(&complete, &unfit);
    const bool shown_again = page.unpack_config(record);
    bool formulas = false;
    for (const CQvMonitorModule::AttributeMap &attributes : page.attributes())
        formulas = formulas || attributes.contains(QStringLiteral("formula"))
                   || attributes.contains(QStringLiteral("anti_formula"));
    if (complete && unfit.isEmpty() && shown_again && !formulas) {
        check(CQvMonitorBinFile::first_difference(record, page.pack_config()).isEmpty());
        const QString file = qv_fuzz_folder->filePath(QStringLiteral("round.bin"));
        CQvMonitorBinFile writer;
        if (writer.save_file(file, record)) {
            SQvMonitorParam back;
            back.chip_name = record.chip_name;
            check(writer.load_file(file, back));
            check(CQvMonitorBinFile::first_difference(record, back).isEmpty());
        }
    }
    for (const char *slot : k_slots)
        QMetaObject::invokeMethod(&page, slot, Qt::DirectConnection);
    // The monitor switch acts only when a check box sends it.
    for (CQvCheckBox *box : page.findChildren<CQvCheckBox *>(QStringLiteral("monitor_flag"))) {
        box->setChecked(!box->isChecked());
        box->setChecked(!box->isChecked());
    }
    page.update_tables();
    return 0;
}
