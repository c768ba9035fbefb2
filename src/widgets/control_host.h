#ifndef QV_WIDGETS_CONTROL_HOST_H
#define QV_WIDGETS_CONTROL_HOST_H

#include <QObject>
#include <QString>
#include <QVariant>

// What the bar builder and the tool bar need of the main window that owns
// them: its control map (control name -> operation taking the control's new
// value) and the showing of a tool bar by title. The launcher base window
// implements it; the bars find it with dynamic_cast on the window they are
// given, and a window without it gets controls that report to nobody.
//
// The bars connect each bound control with the window as the context
// object, so invoke_control_slot runs in the GUI thread and, inside it, the
// window's QObject::sender() is the action or control whose signal carried
// the value (the "menu_view" operation reads the tool-bar title from the
// sending action's text).
class CQvControlHost
{
public:
    virtual ~CQvControlHost() = default;

    // True when the control map holds an operation under this name.
    virtual bool has_control_slot(const QString &name) const = 0;
    // Calls the operation stored under this name with the control's value
    // (checked state as bool, text as QString or number as double); a name
    // not in the map does nothing.
    virtual void invoke_control_slot(const QString &name, const QVariant &value) = 0;
    // Shows or hides the tool bar whose title is given.
    virtual void set_toolbar_visible(const QString &title, bool visible) = 0;
};

// Binds a control to the window's operation stored under name: every
// emission of signal (which carries one Value) reaches invoke_control_slot
// with convert(value), a QVariant. Nothing is connected when the window is
// no CQvControlHost or its map lacks the name. Returns whether the control
// was bound.
template <typename Value, typename Sender, typename Signal, typename Convert>
bool bind_to_control_host(QObject *window, Sender *sender, Signal signal, const QString &name, Convert convert)
{
    auto *host = dynamic_cast<CQvControlHost *>(window);
    if (host == nullptr || name.isEmpty() || !host->has_control_slot(name)) {
        return false;
    }
    QObject::connect(sender, signal, window,
                     [host, name, convert](Value value) { host->invoke_control_slot(name, convert(value)); });
    return true;
}

// The same for signals whose value (bool, QString or double) is passed on
// as it is.
template <typename Value, typename Sender, typename Signal>
bool bind_to_control_host(QObject *window, Sender *sender, Signal signal, const QString &name)
{
    return bind_to_control_host<Value>(window, sender, signal, name, [](Value value) { return QVariant(value); });
}

#endif
