/*
 * Sets up the window around a CQvDialog made for the block: title bar on top, dialog below, and a
 * border painted by the window itself. Closing reports the name given to the constructor, which
 * can differ from the caption.
 */
#include "registers/chip_flow_dlg.h"

#include "core/path_util.h"
#include "registers/dialog.h"
#include "widgets/title_bar.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

CQvChipFlowDlg::CQvChipFlowDlg(QWidget *parent, const QString &name_arg, CQvChipFldBlock *block, const QString &icon)
    : QWidget(parent), name(name_arg)
{
    dialog = new CQvDialog(nullptr, name_arg, name_arg, block);
    setAutoFillBackground(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    title_bar = new CQvTitleBar(nullptr, false, false, true);
    // As an event filter the title bar sees the window's events before the window does.
    installEventFilter(title_bar);
    const QString title = dialog->get_title();
    // Only the caption is changed; name keeps its text.
    setWindowTitle(title == QStringLiteral("SHDN_BIAS") ? QStringLiteral("SHDN&BIAS") : title);
    setWindowIcon(QIcon(qv_local_path(icon)));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title_bar);
    layout->addWidget(dialog);
    layout->setSpacing(0);
    // Keeps the children off the border: of the 3 pixel line centred on the window's edge, about 2
    // pixels lie inside.
    layout->setContentsMargins(2, 2, 2, 2);
}

void CQvChipFlowDlg::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setPen(QPen(QColor(133, 215, 209), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void CQvChipFlowDlg::closeEvent(QCloseEvent *event)
{
    emit m_dlg_close(name);
    event->accept();
}
