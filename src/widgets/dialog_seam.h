#ifndef QV_WIDGETS_DIALOG_SEAM_H
#define QV_WIDGETS_DIALOG_SEAM_H

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>

class QDialog;
class QWidget;

// The one place where the program asks the user something or hands a file
// to the desktop: message boxes, file dialogs, modal dialogs and the
// desktop's default viewer. In normal use every call shows the real dialog.
// Tests install a handler that answers instead of a user (and records what
// was asked), so nothing blocks under the offscreen platform.
class CQvDialogSeam
{
public:
    enum class EKind {
        Information,  // message box, answer: QMessageBox::StandardButton as int
        Warning,
        Critical,
        Question,
        OpenFile,   // answer: QString (empty = cancelled)
        OpenFiles,  // answer: QStringList
        SaveFile,   // answer: QString
        Directory,  // answer: QString
        Dialog,     // a modal dialog run with exec(); answer: int result
        OpenUrl,    // desktop viewer; answer: bool (opened)
        CustomBox   // a box of our own drawing (CQvMessageBox); answer: the
                    // QDialogButtonBox::StandardButton clicked as int,
                    // 0 = closed without a button, -1 = could not be run
    };

    struct SRequest
    {
        EKind kind = EKind::Information;
        QString title;    // box or dialog title, caption of a file dialog
        QString text;     // message text, or the URL for OpenUrl
        QString dir;      // start folder of a file dialog
        QString filter;   // name filter of a file dialog
        int buttons = 0;  // QMessageBox::StandardButtons for message boxes
                          // (QDialogButtonBox::StandardButtons for CustomBox,
                          // same values)
        int default_button = 0;
        QDialog *dialog = nullptr;  // for EKind::Dialog and EKind::CustomBox
    };

    using Handler = std::function<QVariant(const SRequest &)>;

    // Installs a handler that answers every request; an empty handler
    // restores the real dialogs. Returns the previous handler.
    static Handler set_handler(Handler handler);
    static bool has_handler();

    static int information(QWidget *parent, const QString &title, const QString &text,
                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                           QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static int warning(QWidget *parent, const QString &title, const QString &text,
                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                       QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static int critical(QWidget *parent, const QString &title, const QString &text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                        QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static int question(QWidget *parent, const QString &title, const QString &text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::StandardButton default_button = QMessageBox::NoButton);

    static QString open_file_name(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                  const QString &filter = QString());
    static QStringList open_file_names(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                       const QString &filter = QString());
    // With selected_filter, the filter the user chose is stored there, and
    // a name chosen without a suffix gets the suffix of that filter (the
    // desktop's dialog does not add one). A handler answers the name, or
    // the name and the chosen filter as a QStringList; with the name alone
    // the first filter counts as chosen.
    static QString save_file_name(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                  const QString &filter = QString(), QString *selected_filter = nullptr);
    // The suffix of a filter's first pattern: "data files (*.bin&csv)" gives
    // "bin&csv"; empty for a pattern without one ("*", "*.*").
    static QString filter_suffix(const QString &filter);
    // The name with "." and the filter's suffix appended when its file name
    // has no suffix; otherwise (and for an empty name) the name unchanged.
    static QString with_filter_suffix(const QString &name, const QString &filter);
    static QString existing_directory(QWidget *parent, const QString &caption, const QString &dir = QString());

    // Runs dialog->exec(), or asks the handler for the result.
    static int exec_dialog(QDialog *dialog);

    // Runs a message box of our own drawing modally and returns its exec()
    // result. With a handler installed the handler is asked instead (kind
    // CustomBox, the box's title, the text, its buttons and default button,
    // the box in `dialog`); the box's button for the answer is clicked (so
    // the box ends as if the user had clicked it), an answer that names no
    // button of the box rejects it, and -1 is returned as it stands.
    static int exec_message_box(QDialog *box, const QString &text, int buttons, int default_button);

    // Opens a file, folder or URL in the desktop's default viewer.
    static bool open_url(const QUrl &url);

private:
    static int message(EKind kind, QWidget *parent, const QString &title, const QString &text,
                       QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button);
};

#endif
