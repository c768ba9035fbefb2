#ifndef QV_LAUNCHER_HELP_ABOUT_H
#define QV_LAUNCHER_HELP_ABOUT_H

#include <QString>
#include <QWidget>

class QEvent;
class QLabel;
class QToolButton;
class CQvScrolllabel;

// The small frameless about window of the Help menu: a header picture with
// the launcher's name and "GUI" version line painted into it, the version
// line with a button that copies it to the clipboard, a running motto, a
// button that opens the web link and the copy-right line. It closes itself
// as soon as it stops being the active window.
class CQvHelpAbout : public QWidget
{
    Q_OBJECT

public:
    CQvHelpAbout(QWidget *parent, const QString &name, const QString &user_mode, const QString &version,
                 const QString &header_picture, const QString &logo_picture, const QString &corner_picture,
                 const QString &motto, const QString &copy_picture, const QString &web_picture,
                 const QString &copy_right, const QString &link);

    void set_copy_right_text(const QString &text);

    // "GUI " + the user mode with its first letter upper-cased and the rest
    // lower-cased + " " + version.
    static QString make_version_text(const QString &user_mode, const QString &version);

    QString version() const { return version_text; }
    QString web_link() const { return link; }
    quint16 width_of_header() const { return header_width; }
    QLabel *header() const { return header_label; }
    QLabel *copy_right() const { return copy_right_label; }
    QToolButton *copy_tool() const { return copy_button; }
    QToolButton *web_tool() const { return web_button; }

protected:
    bool event(QEvent *event) override;

private:
    quint16 header_width = 0;
    QString link;
    QString version_text;
    QLabel *header_label = nullptr;
    QLabel *version_label = nullptr;
    CQvScrolllabel *motto_label = nullptr;
    QLabel *copy_right_label = nullptr;
    QToolButton *copy_button = nullptr;
    QToolButton *web_button = nullptr;
};

#endif
