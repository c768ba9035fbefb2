// Start-up operations of the launcher base: log, layout files, central
// widget, style sheet and copy-right text.

#include "launcher/chip_launch.h"

#include "core/global_function.h"
#include "core/log_operate.h"
#include "core/path_util.h"
#include "launcher/help_about.h"
#include "launcher/launcher_consts.h"
#include "launcher/launcher_paths.h"
#include "widgets/bar_builder.h"
#include "widgets/tool_bar.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QSplitter>

bool CQvChipLaunch::init_log(QString *error)
{
    log = new CQvLogOperate(nullptr, debug_mode, app_name, app_version, g_launcher_log_folder);
    connect(log, SIGNAL(m_append_log(QString, QString)), this, SLOT(append_log(QString, QString)));
    global_function = new CQvGlobalFunction(nullptr, log, debug_mode);
    if (error)
        error->clear();
    return true;
}

bool CQvChipLaunch::load_layout_file(const QString &name, QString *error,
                                     const std::function<bool(const QString &, const QString &)> &build)
{
    QString path;
    QString digest;
    find_file_path(file_digests, name, &path, &digest, Qt::CaseInsensitive);
    // Debug mode uses the layout files as they are.
    if (debug_mode)
        digest.clear();
    if (build(qv_local_path(path), digest))
        return true;
    if (error)
        *error = QStringLiteral("missing configuration file in \"%1\".").arg(path);
    return false;
}

bool CQvChipLaunch::init_bar_layout(QString *error)
{
    return load_layout_file(g_bar_layout_name, error, [this](const QString &path, const QString &digest) {
        bar_layout = new CQvBarLayout(this, path, digest);
        return bar_layout->is_loaded();
    });
}

bool CQvChipLaunch::init_control_layout(QString *error)
{
    return load_layout_file(g_control_layout_name, error, [this](const QString &path, const QString &digest) {
        tool_bar = new CQvToolBar(this, path, digest);
        if (!tool_bar->is_loaded())
            return false;
        tool_bar->set_controls_enabled(true);
        return true;
    });
}

bool CQvChipLaunch::init_splitter()
{
    if (!central_tabs || !log)
        return false;
    splitter = new QSplitter(Qt::Vertical);
    central_tabs->set_pages(central_pages);
    splitter->addWidget(central_tabs);
    splitter->addWidget(bottom_tabs);
    setCentralWidget(splitter);
    splitter->setStretchFactor(0, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setAutoFillBackground(true);
    return true;
}

bool CQvChipLaunch::connect_field_controls()
{
    // Field controls exist only on the register pages of a chip start-up.
    return auto_layout != nullptr;
}

bool CQvChipLaunch::init_style_sheet(const QString &path)
{
    return apply_style_sheet(QString(path));
}

bool CQvChipLaunch::apply_style_sheet(const QString &path)
{
    QFile file(qv_local_path(path));
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    application->setStyleSheet(QString::fromUtf8(bytes));
    file.close();
    return true;
}

void CQvChipLaunch::init_copy_right()
{
    const QString year = QDateTime::currentDateTime().toString(QStringLiteral("yyyy"));
    const int first = first_release_year.toInt();
    if (first_release_year == year) {
        copy_right_text = QStringLiteral("\u00a9%1 %2").arg(year, g_copy_right_holder);
    } else if (first != 0 && first < year.toInt()) {
        copy_right_text = QStringLiteral("\u00a9%1-%2 %3").arg(first_release_year, year, g_copy_right_holder);
    } else {
        print_log(QStringLiteral("Failed to set copyright: the first release time is wrong."), EQvLogType::Error);
    }

    if (about)
        about->set_copy_right_text(copy_right_text);
    if (!bar_layout)
        return;
    if (auto *label = qobject_cast<QLabel *>(bar_layout->status_widgets.value(QStringLiteral("lbl_copy_right"))))
        label->setText(copy_right_text);
}
