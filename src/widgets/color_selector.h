#ifndef QV_WIDGETS_COLOR_SELECTOR_H
#define QV_WIDGETS_COLOR_SELECTOR_H

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>

// A painted colour wheel: a click on the disc picks the colour under the
// cursor; a colour can also be set from a hexadecimal text.
class CQvColorSelector : public QWidget
{
    Q_OBJECT

public:
    explicit CQvColorSelector(QWidget *parent = nullptr);

    bool set_color(const QColor &color);
    // Accepts "rrggbb" (the text is turned into "#rrggbb") or "#rrggbb";
    // anything else is refused with false and changes nothing.
    bool set_color_text(QString &text);
    void reset();
    bool is_in_wheel() const;

    QColor color() const { return m_color; }
    QRect wheel_rect() const { return m_wheel_rect; }

    // Whether colour changes are reported; owners switch it off around
    // changes they make themselves.
    bool signals_enabled = true;

signals:
    void m_value_change(QColor *color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void report();

    QColor m_color;
    QRect m_wheel_rect;
    QPoint m_press_point;
};

#endif
