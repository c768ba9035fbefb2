#ifndef QV_WIDGETS_CONTROL_HOST_H
#define QV_WIDGETS_CONTROL_HOST_H

#include <QString>
#include <QVariant>

// What the bar builder and the tool bar need of the main window that owns
// them: its control map (control name -> operation taking the control's new
// value) and the showing of a tool bar by title. The launcher base window
// implements it; the bars find it with dynamic_cast on the window they are
// given, and a window without it gets controls that report to nobody.
class CQvControlHost
{
public:
    virtual ~CQvControlHost() = default;

    // True when the control map holds an operation under this name.
    virtual bool has_control_slot(const QString &name) const = 0;
    // Calls the operation stored under this name with the control's value
    // (checked state, text or number); a name not in the map does nothing.
    virtual void invoke_control_slot(const QString &name, const QVariant &value) = 0;
    // Shows or hides the tool bar whose title is given.
    virtual void set_toolbar_visible(const QString &title, bool visible) = 0;
};

#endif
