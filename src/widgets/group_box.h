#ifndef QV_WIDGETS_GROUP_BOX_H
#define QV_WIDGETS_GROUP_BOX_H

#include <QGroupBox>
#include <QString>

// Group box with a name, a title and the program's caption font.
class CQvGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    CQvGroupBox(QWidget *parent, const QString &name, const QString &title, bool checkable, bool checked);

    // Font, checkable and checked state, and the title when it is not empty.
    void apply_settings();
    // Stores new settings; apply_settings shows them.
    void set_settings(const QString &name, const QString &title, bool checkable, bool checked);

    QString name() const;
    QString title() const;
    bool is_checkable() const;
    bool is_checked() const;

private:
    QString m_name;
    QString m_title;
    bool m_checkable = false;
    bool m_checked = false;
};

#endif
