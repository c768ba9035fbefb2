#ifndef QV_LAUNCHER_LAUNCHER_CONSTS_H
#define QV_LAUNCHER_LAUNCHER_CONSTS_H

#include <QString>

// Texts of the launcher frame that are ours to choose.

// The running line of the about window.
inline const QString g_about_motto =
    QStringLiteral("Measure carefully, fit honestly, and let the data speak for the chip.");
// The page that the about window's web button opens.
inline const QString g_about_web_link = QStringLiteral("https://www.qelvan.example/");
// The rights holder written after the years of the copy-right text.
inline const QString g_copy_right_holder = QStringLiteral("Qelvan. All rights reserved.");

// Files of the program folder that the frame reads (Windows form, turned
// into local paths where they are opened).
inline const QString g_launcher_log_folder = QStringLiteral(".\\Log");
inline const QString g_launcher_icon = QStringLiteral(".\\Resource\\launch.ico");
inline const QString g_launcher_debug_icon = QStringLiteral(".\\Resource\\debug.ico");
inline const QString g_launcher_clear_icon = QStringLiteral(".\\Resource\\clear.ico");
inline const QString g_launcher_save_icon = QStringLiteral(".\\Resource\\save.ico");
inline const QString g_oss_licenses_folder = QStringLiteral("./OpenSourceSoftwareLicenses");

// Pictures of the register pages, in the program's "Resource" folder.
inline const QString g_launcher_fold_icon = QStringLiteral(".\\Resource\\fold.ico");
inline const QString g_launcher_unfold_icon = QStringLiteral(".\\Resource\\unfold.ico");
inline const QString g_launcher_set_icon = QStringLiteral(".\\Resource\\set.ico");
inline const QString g_launcher_download_icon = QStringLiteral(".\\Resource\\download.ico");
inline const QString g_launcher_upload_icon = QStringLiteral(".\\Resource\\upload.ico");

// The style sheet compiled into the program.
inline const QString g_launcher_style_sheet = QStringLiteral(":/qt/Resource/Qss/qt_stylesheet.qss");

// Names under which the layout files are looked up in the digest table.
inline const QString g_bar_layout_name = QStringLiteral("qv_bar_layout.xml");
inline const QString g_control_layout_name = QStringLiteral("qv_control_layout.xml");

#endif
