#include "registers/lazy_page.h"

#include <QShowEvent>
#include <QVBoxLayout>

CQvLazyPage::CQvLazyPage(Builder builder, QWidget *parent) : QWidget(parent), builder(std::move(builder))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QWidget *CQvLazyPage::ensure_built()
{
    if (content != nullptr) {
        return content;
    }
    // Filled while it has no parent: nothing is drawn or laid out before
    // the content is complete.
    content = new QWidget;
    content->setUpdatesEnabled(false);
    if (builder) {
        builder(content);
    }
    content->setUpdatesEnabled(true);
    layout()->addWidget(content);
    if (isVisible()) {
        content->show();
    }
    return content;
}

void CQvLazyPage::showEvent(QShowEvent *event)
{
    ensure_built();
    QWidget::showEvent(event);
}
