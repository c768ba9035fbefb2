// Menu, tool-bar and help actions of the launcher base, and the slots that
// the chip side (communication, register layout, conversion tools) reaches.

#include "launcher/chip_launch.h"

#include "core/file_check.h"
#include "core/global_function.h"
#include "core/path_util.h"
#include "launcher/help_about.h"
#include "launcher/launcher_consts.h"
#include "widgets/dialog_seam.h"
#include "widgets/save_file_dialog.h"
#include "widgets/tool_bar.h"

#include <QAction>
#include <QFileInfo>
#include <QUrl>

void CQvChipLaunch::menu_about_on_clicked(QVariant)
{
    if (!started)
        return;
    about_window()->show();
}

void CQvChipLaunch::menu_instruction_on_clicked(QVariant)
{
    const QString failed = QStringLiteral("Failed to open the instruction for UI: ");
    if (!started || reg_cfg_files.isEmpty()) {
        print_log(failed + QStringLiteral("UI layout is not initialized."), EQvLogType::Warning);
        return;
    }
    if (instruction_path.isEmpty())
        return;
    const QString path = qv_local_path(instruction_path);
    if (!QFileInfo::exists(path)) {
        print_log(failed + QStringLiteral("File is not exist!"), EQvLogType::Error);
        return;
    }
    // The guide is checked in every mode, debug mode too.
    if (check_file_md5(path, instruction_md5))
        CQvDialogSeam::open_url(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    else
        print_log(failed + QStringLiteral("File has been modified!"), EQvLogType::Error);
}

void CQvChipLaunch::menu_oss_licenses_on_clicked(QVariant)
{
    // The desktop may have no viewer for folders: then nothing would show.
    if (!CQvDialogSeam::open_url(QUrl::fromLocalFile(QFileInfo(g_oss_licenses_folder).absoluteFilePath())))
        print_log(QStringLiteral("Failed to open the open source software licenses: No viewer can open the folder."),
                  EQvLogType::Error);
}

void CQvChipLaunch::menu_view_on_clicked(QVariant value)
{
    // Only the View entries, one per tool bar, carry a tool-bar name.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    set_toolbar_visible(action->text(), value.toBool());
}

void CQvChipLaunch::init_on_clicked(QVariant)
{
    if (!started)
        return;
    print_log(QStringLiteral("Clicked the \"Init\" button."), EQvLogType::Info);
    init_handler();
}

void CQvChipLaunch::reset_on_clicked(QVariant)
{
    if (!started)
        return;
    print_log(QStringLiteral("Clicked the \"Reset\" button."), EQvLogType::Info);
    reset_handler();
}

// Chip configuration files.

bool CQvChipLaunch::chip_file_allowed(const QString &failed, const QString &filter)
{
    if (!started || filter.isEmpty()) {
        print_log(failed + QStringLiteral("no file filter specified."), EQvLogType::Error);
        return false;
    }
    if (reg_cfg_files.isEmpty()) {
        print_log(failed + QStringLiteral("UI layout is not initialized."), EQvLogType::Warning);
        return false;
    }
    return true;
}

void CQvChipLaunch::menu_load_on_clicked(QVariant)
{
    const QString failed = QStringLiteral("Failed to load chip configuration file: ");
    if (!chip_file_allowed(failed, load_filter))
        return;
    const QString path =
        CQvDialogSeam::open_file_name(this, QStringLiteral("Load chip configuration"), QString(), load_filter);
    if (path.isNull()) {
        print_log(failed + QStringLiteral("no valid path selected."), EQvLogType::Warning);
        return;
    }
    QString message;
    if (load_file(path, message))
        print_log(QStringLiteral("Loaded chip configuration file: %1, %2.").arg(path, message), EQvLogType::Info);
    else
        print_log(failed + QStringLiteral("%1.").arg(message), EQvLogType::Error);
}

void CQvChipLaunch::menu_save_on_clicked(QVariant)
{
    const QString failed = QStringLiteral("Failed to save chip configuration file: ");
    if (!chip_file_allowed(failed, save_filter))
        return;
    const QString path = get_save_file_path(QStringLiteral("Save chip configuration"), save_filter);
    if (path.isNull()) {
        print_log(failed + QStringLiteral("no valid path selected."), EQvLogType::Warning);
        return;
    }
    QString message;
    if (save_file(path, message))
        print_log(QStringLiteral("Save chip configuration file: %1.").arg(path), EQvLogType::Info);
    else
        print_log(failed + QStringLiteral("%1.").arg(message), EQvLogType::Error);
}

QString CQvChipLaunch::get_save_file_path(const QString &caption, const QString &filter)
{
    // Desktop dialogs on Linux add no suffix: a name typed without one is
    // saved in the form of the chosen filter.
    QString chosen;
    return qv_save_file_outside_system(this, caption, filter, &chosen);
}

void CQvChipLaunch::comm_on_finished(bool ok, EQvParentType requester, SQvCommRxParam *answer, void *user)
{
    if (requester != QV_PARENT_LAUNCHER)
        return;
    // The hook may tell its own jobs from the others by their user pointer.
    void *outer = finished_job_user;
    finished_job_user = user;
    comm_finished_handler(ok, answer);
    finished_job_user = outer;
}
