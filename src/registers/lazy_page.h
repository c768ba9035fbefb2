#ifndef QV_REGISTERS_LAZY_PAGE_H
#define QV_REGISTERS_LAZY_PAGE_H

#include <QWidget>

#include <functional>

class QShowEvent;

// A page whose content is made when the page is first shown, or earlier
// when someone asks for it: the builder fills a fresh content widget, which
// then goes into the page. Updates are held back while it is filled.
class CQvLazyPage : public QWidget
{
    Q_OBJECT

public:
    using Builder = std::function<void(QWidget *content)>;

    explicit CQvLazyPage(Builder builder, QWidget *parent = nullptr);

    // Makes the content unless it is made; the content widget.
    QWidget *ensure_built();
    bool is_built() const { return content != nullptr; }
    QWidget *get_content() const { return content; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Builder builder;
    QWidget *content = nullptr;
};

#endif
