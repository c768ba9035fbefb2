/*
 * Builds the whole about window in its constructor and afterwards changes only the copy-right
 * line. The version text is made once and then serves three places: the painted header, the
 * version label and the clipboard. The header is finished as a pixmap before a label takes it, and
 * its width fixes the width of the window. Below it a grid holds the remaining widgets. As the
 * window has no frame to close it by, the event handler does so when it loses activation.
 */
#include "launcher/help_about.h"

#include "widgets/dialog_seam.h"
#include "widgets/scrolllabel.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QFont about_font(int points)
{
    QFont font(QStringLiteral("times"), points, QFont::Bold);
    font.setItalic(false);
    return font;
}

// The picture is stretched to exactly the given size, even if that changes its proportions. A
// picture that cannot be loaded gives an empty icon.
QIcon scaled_icon(const QString &picture, int width, int height)
{
    return QIcon(QPixmap(picture).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

// For example, "RELEASE" and "1.2" give "GUI Release 1.2". The empty check guards the access to
// the first letter; an empty mode leaves two spaces before the version.
QString CQvHelpAbout::make_version_text(const QString &user_mode, const QString &version)
{
    QString mode = user_mode.toLower();
    if (!mode.isEmpty())
        mode[0] = mode.at(0).toUpper();
    return QStringLiteral("GUI ") + mode + QLatin1Char(' ') + version;
}

CQvHelpAbout::CQvHelpAbout(QWidget *parent, const QString &name, const QString &user_mode, const QString &version,
                           const QString &header_picture, const QString &logo_picture, const QString &corner_picture,
                           const QString &motto, const QString &copy_picture, const QString &web_picture,
                           const QString &copy_right, const QString &link_arg)
    : QWidget(parent), link(link_arg)
{
    // The about pictures are compiled into this library.
    Q_INIT_RESOURCE(launcher);
    version_text = make_version_text(user_mode, version);

    // Header picture with the name and the version line painted in; the
    // version line ends where the name ends.
    QPixmap header(header_picture);
    const QPixmap logo(logo_picture);
    const QPixmap corner(corner_picture);
    header_width = static_cast<quint16>(header.width());
    // A QPainter cannot paint on a null pixmap, so the painting is skipped if the picture did not
    // load. header_width is then 0, and so is the fixed width of the window.
    if (!header.isNull()) {
        QPainter painter(&header);
        painter.drawPixmap(15, 30, logo);
        painter.setPen(Qt::white);
        const QFont name_font = about_font(25);
        painter.setFont(name_font);
        // The logo starts at 15, so the added 30 leaves a gap of 15 after it: a logo 60 wide ends
        // at 75 and the name starts at 90.
        const int name_x = logo.width() + 30;
        painter.drawText(name_x, 55, name);
        const int name_width = QFontMetrics(name_font).horizontalAdvance(name);
        const QFont version_font = about_font(8);
        painter.setFont(version_font);
        const int version_width = QFontMetrics(version_font).horizontalAdvance(version_text);
        painter.drawText(name_x + name_width - version_width, 73, version_text);
        painter.drawPixmap(header.width() - 15 - corner.width(), header.height() - corner.height(), corner);
    }
    header_label = new QLabel(this);
    // The label keeps the pixmap as it is now, so this must come after the painting.
    header_label->setPixmap(header);
    header_label->setFixedSize(header.size());

    copy_button = new QToolButton(this);
    copy_button->setIcon(scaled_icon(copy_picture, 17, 20));
    copy_button->setIconSize(QSize(17, 20));
    copy_button->setAutoRaise(true);

    version_label = new QLabel(version_text);
    version_label->setStyleSheet(QStringLiteral("color:white"));
    version_label->setFont(about_font(12));
    version_label->setFixedSize(400, 36);
    motto_label = new CQvScrolllabel(nullptr, motto, QColor(Qt::black), 12, 400, 30, 1);

    copy_right_label = new QLabel(copy_right);
    copy_right_label->setFont(about_font(8));
    copy_right_label->setFixedSize(400, 16);

    web_button = new QToolButton(this);
    web_button->setIcon(scaled_icon(web_picture, 80, 24));
    web_button->setIconSize(QSize(80, 24));
    web_button->setFixedSize(80, 24);
    web_button->setAutoRaise(true);

    // The layouts set the parents: adding to the grid moves the labels and buttons into inner,
    // including the buttons created with this as parent, and adding inner to the box makes it a
    // child of the window. Qt then deletes them all with the window.
    auto *inner = new QWidget();
    auto *grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(copy_button, 0, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(version_label, 0, 2, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(motto_label, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(web_button, 1, 3, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(copy_right_label, 2, 2, Qt::AlignLeft | Qt::AlignBottom);
    // Columns 0 and 4 and row 3 hold no widgets; their minimum sizes serve as margins.
    grid->setColumnMinimumWidth(0, 30);
    grid->setColumnMinimumWidth(2, 400);
    grid->setColumnMinimumWidth(3, 100);
    grid->setColumnMinimumWidth(4, 40);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 3);
    grid->setRowStretch(2, 1);
    grid->setRowMinimumHeight(3, 10);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(header_label);
    box->addWidget(inner);

    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    setFixedSize(header_width, 300);
    setStyleSheet(QStringLiteral("background:rgb(180, 180, 180)"));

    connect(copy_button, &QToolButton::clicked, this,
            [this]() { QApplication::clipboard()->setText(version_text, QClipboard::Clipboard); });
    connect(web_button, &QToolButton::clicked, this,
            [this]() { CQvDialogSeam::open_url(QUrl(this->link, QUrl::TolerantMode)); });
}

// Replaces the text given to the constructor. The label stays 400 by 16, so longer text is cut
// off.
void CQvHelpAbout::set_copy_right_text(const QString &text)
{
    copy_right_label->setText(text);
}

// ActivationChange arrives both on gaining and on losing activation, so isActiveWindow tells the
// two apart; without that test the window would close as soon as it was activated. The event still
// goes on to QWidget.
bool CQvHelpAbout::event(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        close();
    return QWidget::event(event);
}
