#ifndef QV_WIDGETS_TOOL_BAR_H
#define QV_WIDGETS_TOOL_BAR_H

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QToolBar>

class CQvXmlOperate;
class QAction;
class QMainWindow;

// Builds the tool bars of a launcher window from the control layout file
// (plain or enciphered XML). Every child of the root is one tool bar whose
// tag is its title; its children are the items, in order:
//
//   <Root>
//     <IICCfg>
//       <Item name="cmb_comm_mode" type="combo" title="Mode:" default="IIC" enabled="true">
//         <Entry name="IIC" ico="iic.png"/> ...
//       </Item>
//       <Item name="txt_drv_path" type="text" title="Path:" default="..." enabled="true"/>
//       <Item name="chk_x" type="checkbox" title="..." default="true" enabled="true" tooltip="..."/>
//       <Item name="sld_x" type="slider" title="..." enable="true">
//         <Setting start="0" min="0" max="10" interval="0.5" unit="dB"/>
//       </Item>
//       <Item name="switch_connect" ico_on="on.png" ico_off="off.png" tooltip="..."/>
//       <Item name="btn_init" title="Init" enabled="true" tooltip="..."/>
//     </IICCfg>
//   </Root>
//
// Each control whose name is in the window's control map (CQvControlHost)
// reports its new value (text, checked state or number) to the operation of
// that name. A file that cannot be loaded, or that does not match the given
// digest, builds nothing at all; is_loaded() then reports false.
//
// This object is never shown: it builds the visible tool bars (which the
// window owns), is the first parent of the controls and keeps them by name.
class CQvToolBar : public QToolBar
{
    Q_OBJECT

public:
    // digest: the expected MD5 of the file in lower-case hexadecimal, or
    // empty for no check.
    CQvToolBar(QMainWindow *main_window, const QString &path, const QString &digest);
    ~CQvToolBar() override;

    bool is_loaded() const;
    void load_layout(const QString &path, const QString &digest);
    // The items of every tool-bar element with this tag, in file order.
    QList<QDomElement> collect_items(const QString &name) const;
    void build(QMainWindow *window);
    QToolBar *build_tool_bar(QMainWindow *window, const QString &name, const QList<QDomElement> &items);
    QWidget *create_control(const QMap<QString, QString> &attributes, const QDomElement &item);

    // Every control under its name and every title label under the name
    // followed by "_lbl".
    const QMap<QString, QWidget *> &controls() const;
    QList<QToolBar *> tool_bars() const;
    // The titles of the tool bars, in file order.
    QStringList bar_names() const;
    QWidget *control(const QString &name) const;

    // The first tool bar with the title; nothing when there is none.
    void set_toolbar_visible(const QString &name, bool visible);
    void set_toolbar_enabled(const QString &name, bool enabled);
    // Shows or hides a control or label in its tool bar; false when there
    // is none under the name.
    bool set_control_visible(const QString &name, bool visible);
    // Every control and label except "switch_connect".
    void set_controls_enabled(bool enabled);
    // The control "switch_connect" only; nothing when there is none.
    void set_connect_switch_enabled(bool enabled);

private:
    QToolBar *find_tool_bar(const QString &name) const;
    void add_to_bar(QToolBar *bar, const QString &key, QWidget *widget);
    void bind_control(QMainWindow *window, const QString &type, const QMap<QString, QString> &attributes,
                      QWidget *control);

    CQvXmlOperate *xml = nullptr;
    QStringList m_bar_names;
    QList<QList<QDomElement>> bar_items;
    QList<QToolBar *> bars;
    QMap<QString, QWidget *> control_widgets;
    QMap<QString, QAction *> control_actions;
};

#endif
