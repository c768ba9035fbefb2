#ifndef QV_WIDGETS_SCROLLLABEL_H
#define QV_WIDGETS_SCROLLLABEL_H

#include <QColor>
#include <QLabel>
#include <QString>

#include <memory>

class QFont;
class QTimer;

// A label that paints its text as an endless ticker running from right to
// left, one step per tick of its own timer. The text first enters from the
// middle of the label; after the first pass two copies follow each other
// with a gap of |width - 100| pixels.
class CQvScrolllabel : public QLabel
{
    Q_OBJECT

public:
    CQvScrolllabel(QWidget *parent, const QString &text, const QColor &colour, quint8 font_size, quint16 width,
                   quint8 interval_ms, quint8 step);
    ~CQvScrolllabel() override;

    // One tick: moves the text on by one step, wrapping after a full pass.
    void scroll_on_timeout();

    quint8 baseline() const { return m_baseline; }
    quint16 gap() const { return m_gap; }
    quint16 text_width() const { return m_text_width; }
    QTimer *timer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void init_scroll(const QString &text, const QColor &colour, quint8 font_size, quint16 width, quint8 interval_ms,
                     quint8 step);

    quint8 m_wrapped = 0;
    quint8 m_font_size = 0;
    quint8 m_baseline = 0;
    quint8 m_step = 0;
    quint16 m_gap = 0;
    quint16 m_text_width = 0;
    qint32 m_counter = 0;
    QString m_text;
    QColor m_colour;
    QTimer *m_timer = nullptr;
    std::unique_ptr<QFont> m_font;
};

#endif
