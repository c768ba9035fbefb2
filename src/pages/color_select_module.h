#ifndef QV_PAGES_COLOR_SELECT_MODULE_H
#define QV_PAGES_COLOR_SELECT_MODULE_H

#include <QColor>
#include <QString>
#include <QWidget>

class Ui_CQvColorSelectModule;

// A small page for choosing one colour: the painted palette, a six-digit
// hexadecimal edit and a swatch. A pick in the palette and a committed
// hexadecimal value end in the same state: the edit shows the colour in
// upper-case digits, palette and swatch show it, the page keeps it and
// reports it with m_value_change (while signal_enabled is set). The page
// neither logs nor stores anything. GUI thread only.
class CQvColorSelectModule : public QWidget
{
    Q_OBJECT

public:
    explicit CQvColorSelectModule(QWidget *parent = nullptr);
    ~CQvColorSelectModule() override;

    // While true the page reports its colour; true from construction on.
    bool signal_enabled = true;

    // Set the kept colour only: nothing shown, nothing reported.
    void set_color(const QColor &color);
    // A channel above 255 keeps its old value and is refused in a warning
    // box; the valid ones are still set.
    void set_rgb(quint32 red, quint32 green, quint32 blue);
    void set_title(const QString &title);
    void enable_signal();

    // The kept colour: invalid until the first pick or commit.
    QColor color() const { return m_color; }

signals:
    void m_value_change(QColor *color);

public slots:
    // A pick in the palette.
    void color_on_changed(QColor *color);
    void on_edt_color_value_returnPressed();
    void on_edt_color_value_editingFinished();

private:
    void init_controls();
    void init_connections();
    // Commits the edit's hexadecimal text.
    void apply_hex_value();
    // Edit, palette, kept colour, swatch and report for six digits.
    void show_hex(const QString &hex);

    QColor m_color;
    Ui_CQvColorSelectModule *ui = nullptr;
};

#endif
