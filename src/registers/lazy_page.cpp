#include "registers/lazy_page.h"

#include <QShowEvent>
#include <QVBoxLayout>

CQvLazyPage::CQvLazyPage(Builder builder_arg, QWidget *parent) : QWidget(parent), builder(std::move(builder_arg))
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
    // The content joins the page before it is filled, so that what it
    // holds takes the page's style once, as it is placed; it stays hidden
    // and undrawn until it is complete.
    content = new QWidget;
    content->setUpdatesEnabled(false);
    layout()->addWidget(content);
    if (builder) {
        builder(content);
    }
    content->setUpdatesEnabled(true);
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
