#ifndef QV_WIDGETS_SAVE_FILE_DIALOG_H
#define QV_WIDGETS_SAVE_FILE_DIALOG_H

#include <QString>

class QWidget;

// The save dialog of the launchers and pages: asks for a file (empty start
// folder, the given filter) and refuses one whose folder is a system folder
// (is_system_save_folder). A refusal asks in a Yes/No box titled "Tips"
// whether to choose again; Yes opens the dialog again, No gives an empty
// path. An empty path also means that the user cancelled. With
// selected_filter, the chosen filter is stored there and a name typed
// without a suffix gets that filter's suffix.
QString qv_save_file_outside_system(QWidget *parent, const QString &caption, const QString &filter,
                                    QString *selected_filter = nullptr);

#endif
