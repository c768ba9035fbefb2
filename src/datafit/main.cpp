// Entry point of the workbench program: builds the data-fitting launcher and
// runs it as the only instance of the tool. The command line is not read.

#include "core/log_operate.h"
#include "core/process_setup.h"
#include "datafit/k58340_launch.h"
#include "widgets/dialog_seam.h"

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QSharedMemory>
#include <QTextStream>

#include <cstdio>

namespace {

const QString single_instance_key = QStringLiteral("VERBOLAN");

// Set in the environment by the tests that start the program as a separate
// process: every box and viewer request is then answered with its default
// (OK for a message box) instead of waiting for a user, and reported on
// standard error as "dialog: <title>: <text>". Nothing else reads it.
const char *const auto_answer_variable = "QV_AUTO_ANSWER_DIALOGS";

void install_auto_answer()
{
    if (qEnvironmentVariableIsEmpty(auto_answer_variable))
        return;
    CQvDialogSeam::set_handler([](const CQvDialogSeam::SRequest &request) -> QVariant {
        QTextStream(stderr) << "dialog: " << request.title << ": " << request.text << Qt::endl;
        if (request.kind == CQvDialogSeam::EKind::OpenUrl)
            return false;
        return request.default_button != 0 ? request.default_button : static_cast<int>(QMessageBox::Ok);
    });
}

// A segment that a crashed instance left behind has no process attached to
// it any more; attaching and detaching once removes it. A segment that a
// running instance holds stays as it is. (Windows frees the segment with
// the last process by itself.)
void clear_stale_segment()
{
#ifndef Q_OS_WIN
    QSharedMemory stale;
    stale.setKey(single_instance_key);
    if (stale.attach(QSharedMemory::ReadOnly))
        stale.detach();
#endif
}

// The second instance ends without an event loop, so nothing announces the
// quit to the log writer: hand it the end here, so that the records of this
// run (the welcome line among them) reach its log file.
void finish_log(CQvK58340Launch *launcher)
{
    if (launcher != nullptr && launcher->log != nullptr)
        launcher->log->drain_and_stop();
}

}  // namespace

int main(int argc, char *argv[])
{
    // Before anything writes a file: a file-size limit fails a write, it
    // does not end the program.
    qv_set_up_process();
    QApplication app(argc, argv);
    install_auto_answer();

    CQvK58340Launch *launcher = create_launcher();

    clear_stale_segment();
    QSharedMemory shared_memory;
    shared_memory.setKey(single_instance_key);
    if (shared_memory.attach(QSharedMemory::ReadWrite)) {
        CQvDialogSeam::information(nullptr, QStringLiteral("Information"), QStringLiteral("The software is running."),
                                   QMessageBox::Ok, QMessageBox::NoButton);
        finish_log(launcher);
        return 0;
    }
    if (launcher != nullptr && shared_memory.create(1, QSharedMemory::ReadWrite)) {
        launcher->show();
        return app.exec();
    }
    QApplication::exit(0);
    finish_log(launcher);
    return 0;
}
