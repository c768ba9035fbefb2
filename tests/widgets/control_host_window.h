#ifndef QV_TESTS_WIDGETS_CONTROL_HOST_WINDOW_H
#define QV_TESTS_WIDGETS_CONTROL_HOST_WINDOW_H

// A main window with a control map, standing in for the launcher in the
// tests of the bar builder and the tool bar. Every operation call is
// recorded with its value and its sender. Like the launcher, "menu_view" shows or hides the
// tool bar named by the sending action's text.

#include "widgets/control_host.h"

#include <QAction>
#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>

class CQvTestHostWindow : public QMainWindow, public CQvControlHost
{
public:
    struct SCall
    {
        QString name;
        QVariant value;
        QObject *sender;  // the action or control whose signal carried the value
        QString source;   // the sending action's text
    };

    explicit CQvTestHostWindow(const QStringList &slot_names) : m_slot_names(slot_names.begin(), slot_names.end()) { }

    bool has_control_slot(const QString &name) const override { return m_slot_names.contains(name); }

    void invoke_control_slot(const QString &name, const QVariant &value) override
    {
        QObject *source = sender();
        auto *action = qobject_cast<QAction *>(source);
        calls.append({name, value, source, action ? action->text() : QString()});
        if (name == QLatin1String("menu_view") && action != nullptr) {
            set_toolbar_visible(action->text(), value.toBool());
        }
    }

    void set_toolbar_visible(const QString &title, bool visible) override
    {
        if (toolbar_visibility) {
            toolbar_visibility(title, visible);
        }
    }

    QList<SCall> calls;
    std::function<void(const QString &, bool)> toolbar_visibility;

private:
    QSet<QString> m_slot_names;
};

#endif
