/*
 * Puts one replaceable handler in front of message boxes, file dialogs, custom dialogs and the
 * opening of URLs. If a handler is set, a request is packed into an SRequest and the handler's
 * QVariant answer is converted to the method's return type; otherwise the matching Qt call runs.
 * The handler sits in handler_ref and is shared by the whole process. A save dialog that reports
 * its filter also completes the file name with that filter's suffix.
 */
#include "widgets/dialog_seam.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>

namespace {
CQvDialogSeam::Handler &handler_ref()
{
    // Built on first use, so a handler can be set even from another file's static initialiser.
    static CQvDialogSeam::Handler handler;
    return handler;
}
}  // namespace

CQvDialogSeam::Handler CQvDialogSeam::set_handler(Handler handler)
{
    // The old handler is returned so that a caller can put it back later; an empty one switches
    // back to the Qt dialogs.
    Handler old = handler_ref();
    handler_ref() = std::move(handler);
    return old;
}

bool CQvDialogSeam::has_handler()
{
    return static_cast<bool>(handler_ref());
}

int CQvDialogSeam::message(EKind kind, QWidget *parent, const QString &title, const QString &text,
                           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    // The answer is a StandardButton number; one that does not convert becomes 0, which is
    // NoButton. The parent is not passed on.
    if (handler_ref()) {
        SRequest req;
        req.kind = kind;
        req.title = title;
        req.text = text;
        req.buttons = static_cast<int>(buttons);
        req.default_button = static_cast<int>(default_button);
        return handler_ref()(req).toInt();
    }
    switch (kind) {
    case EKind::Warning: return QMessageBox::warning(parent, title, text, buttons, default_button);
    case EKind::Critical: return QMessageBox::critical(parent, title, text, buttons, default_button);
    case EKind::Question: return QMessageBox::question(parent, title, text, buttons, default_button);
    default: return QMessageBox::information(parent, title, text, buttons, default_button);
    }
}

int CQvDialogSeam::information(QWidget *parent, const QString &title, const QString &text,
                               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    return message(EKind::Information, parent, title, text, buttons, default_button);
}

int CQvDialogSeam::warning(QWidget *parent, const QString &title, const QString &text,
                           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    return message(EKind::Warning, parent, title, text, buttons, default_button);
}

int CQvDialogSeam::critical(QWidget *parent, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    return message(EKind::Critical, parent, title, text, buttons, default_button);
}

int CQvDialogSeam::question(QWidget *parent, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    return message(EKind::Question, parent, title, text, buttons, default_button);
}

namespace {
QVariant ask(CQvDialogSeam::EKind kind, const QString &caption, const QString &dir, const QString &filter)
{
    // The handler is called without a test, so callers check handler_ref() first.
    CQvDialogSeam::SRequest req;
    req.kind = kind;
    req.title = caption;
    req.dir = dir;
    req.filter = filter;
    return handler_ref()(req);
}
}  // namespace

QString CQvDialogSeam::open_file_name(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    // An invalid answer converts to an empty string, the same result as a cancelled Qt dialog.
    if (handler_ref())
        return ask(EKind::OpenFile, caption, dir, filter).toString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList CQvDialogSeam::open_file_names(QWidget *parent, const QString &caption, const QString &dir,
                                           const QString &filter)
{
    if (handler_ref())
        return ask(EKind::OpenFiles, caption, dir, filter).toStringList();
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString CQvDialogSeam::save_file_name(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter, QString *selected_filter)
{
    // Without selected_filter the name is returned exactly as chosen, with no suffix added.
    if (selected_filter == nullptr) {
        if (handler_ref())
            return ask(EKind::SaveFile, caption, dir, filter).toString();
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    }
    QString name;
    // The first filter is the default: "A (*.a);;B (*.b)" gives "A (*.a)". Qt takes it as the
    // preselected one and overwrites it with the user's choice.
    QString chosen = filter.split(QStringLiteral(";;")).value(0);
    if (handler_ref()) {
        const QVariant answer = ask(EKind::SaveFile, caption, dir, filter);
        // A handler may answer with just the name, or with a list of name and filter to stand for
        // a user who changed the filter.
        if (answer.type() == QVariant::StringList) {
            const QStringList parts = answer.toStringList();
            name = parts.value(0);
            if (parts.size() > 1)
                chosen = parts.at(1);
        } else {
            name = answer.toString();
        }
    } else {
        name = QFileDialog::getSaveFileName(parent, caption, dir, filter, &chosen);
    }
    *selected_filter = chosen;
    return with_filter_suffix(name, chosen);
}

QString CQvDialogSeam::filter_suffix(const QString &filter)
{
    // The last pair of brackets is used, as the label may hold brackets too: "Data (raw) (*.bin
    // *.dat)" gives "*.bin *.dat", then "*.bin", then "bin". Wildcard suffixes as in "*.*" give an
    // empty result.
    const int open = filter.lastIndexOf(QLatin1Char('('));
    const int close = filter.lastIndexOf(QLatin1Char(')'));
    const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    const QString first = patterns.trimmed().section(QLatin1Char(' '), 0, 0);
    if (!first.startsWith(QLatin1String("*.")))
        return QString();
    const QString suffix = first.mid(2);
    if (suffix.isEmpty() || suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')))
        return QString();
    return suffix;
}

QString CQvDialogSeam::with_filter_suffix(const QString &name, const QString &filter)
{
    if (name.isEmpty())
        return name;
    const QString suffix = filter_suffix(filter);
    // Only the part after the last slash is searched for a dot: with suffix "txt", "a.b/note"
    // becomes "a.b/note.txt", while "note.md" stays.
    const QString file_name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (suffix.isEmpty() || file_name.isEmpty() || file_name.contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + suffix;
}

QString CQvDialogSeam::existing_directory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (handler_ref())
        return ask(EKind::Directory, caption, dir, QString()).toString();
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int CQvDialogSeam::exec_dialog(QDialog *dialog)
{
    // The handler is asked even for a null dialog; without a handler, null gives 0, the same as
    // Rejected.
    if (handler_ref()) {
        SRequest req;
        req.kind = EKind::Dialog;
        req.title = dialog ? dialog->windowTitle() : QString();
        req.dialog = dialog;
        return handler_ref()(req).toInt();
    }
    return dialog ? dialog->exec() : 0;
}

int CQvDialogSeam::exec_message_box(QDialog *box, const QString &text, int buttons, int default_button)
{
    if (!box)
        return 0;
    if (!handler_ref())
        return box->exec();

    SRequest req;
    req.kind = EKind::CustomBox;
    req.title = box->windowTitle();
    req.text = text;
    req.buttons = buttons;
    req.default_button = default_button;
    req.dialog = box;
    const int answer = handler_ref()(req).toInt();
    // An answer of -1 leaves the box untouched, with no button clicked and no result read.
    if (answer == -1)
        return -1;

    // The button is looked up and clicked so that the box's own slots run as for a user. NoButton,
    // or a button the box lacks, rejects it.
    QAbstractButton *button = nullptr;
    if (answer != QDialogButtonBox::NoButton) {
        if (auto *button_box = box->findChild<QDialogButtonBox *>())
            button = button_box->button(static_cast<QDialogButtonBox::StandardButton>(answer));
    }
    if (button)
        button->click();
    else
        box->reject();
    // Read only after the click or reject, since those are what set it.
    return box->result();
}

bool CQvDialogSeam::open_url(const QUrl &url)
{
    if (handler_ref()) {
        SRequest req;
        req.kind = EKind::OpenUrl;
        req.text = url.toString();
        return handler_ref()(req).toBool();
    }
    return QDesktopServices::openUrl(url);
}
