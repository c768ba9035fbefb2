/*
 * Repeats the file-name dialog until the chosen folder passes the system-folder check; an empty
 * result means the user gave up.
 */
#include "widgets/save_file_dialog.h"

#include "core/path_util.h"
#include "widgets/dialog_seam.h"

#include <QFileInfo>

QString qv_save_file_outside_system(QWidget *parent, const QString &caption, const QString &filter,
                                    QString *selected_filter)
{
    // Asked again until the user picks a folder that may be written or gives up.
    for (;;) {
        const QString path = CQvDialogSeam::save_file_name(parent, caption, QString(), filter, selected_filter);
        if (path.isEmpty())
            return QString();
        // The check gets the folder without the file name: C:/Data for C:/Data/a.txt.
        if (!is_system_save_folder(QFileInfo(path).absolutePath()))
            return path;
        const int answer = CQvDialogSeam::question(
            parent, QStringLiteral("Tips"),
            QStringLiteral("Can not save to system path %1.\nPlease select the path again.").arg(path),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        // Only Yes leads to another round; any other answer ends like a cancelled file dialog.
        if (answer != QMessageBox::Yes)
            return QString();
    }
}
