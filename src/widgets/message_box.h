#ifndef QV_WIDGETS_MESSAGE_BOX_H
#define QV_WIDGETS_MESSAGE_BOX_H

#include "widgets/custom_window.h"

#include <QDialogButtonBox>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QPushButton;

// A custom window with a picture, a text and a row of standard buttons;
// ends with the standard-button value of the clicked button.
class CQvMessageBox : public CQvCustomWindow
{
    Q_OBJECT

public:
    CQvMessageBox(QWidget *parent, const QString &title, const QString &text,
                  QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok,
                  QDialogButtonBox::StandardButton default_button = QDialogButtonBox::NoButton,
                  const QString &icon_path = QString());

    // Shows an error box modally (through CQvDialogSeam) and returns the
    // clicked button: QDialogButtonBox::NoButton when it was closed without
    // one, QDialogButtonBox::Cancel when it could not be run.
    static QDialogButtonBox::StandardButton
    show_error(QWidget *parent, const QString &title, const QString &text,
               QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok,
               QDialogButtonBox::StandardButton default_button = QDialogButtonBox::NoButton,
               const QString &icon_path = QString());

    void set_default_button(QPushButton *button);
    void set_default_button(QDialogButtonBox::StandardButton button);
    QPushButton *default_button() const { return m_default_button; }

    QDialogButtonBox::StandardButton standard_button(QAbstractButton *button) const;
    QAbstractButton *clicked_button() const { return m_clicked_button; }
    QDialogButtonBox *button_box() const { return m_button_box; }

    void set_title(const QString &title);
    void set_text(const QString &text);
    void set_picture(const QString &file_path);
    // Puts a widget where the text was; the text label is hidden.
    void set_widget(QWidget *widget);

    QLabel *picture_label() const { return m_picture_label; }
    QLabel *text_label() const { return m_text_label; }

public slots:
    void on_button_clicked(QAbstractButton *button);

protected:
    void changeEvent(QEvent *event) override;

private:
    void translate_buttons();

    QLabel *m_picture_label = nullptr;
    QLabel *m_text_label = nullptr;
    QGridLayout *m_grid = nullptr;
    QDialogButtonBox *m_button_box = nullptr;
    QAbstractButton *m_clicked_button = nullptr;
    QPushButton *m_default_button = nullptr;
};

#endif
