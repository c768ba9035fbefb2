/*
 * Keeps a palette, a hexadecimal edit and a swatch on one colour. A palette pick is formatted as
 * six digits, a typed value is padded to six, and both then go through show_hex, which updates the
 * controls and the kept colour before it reports. set_color and set_rgb bypass that path.
 */
#include "pages/color_select_module.h"

#include "widgets/color_selector.h"
#include "widgets/dialog_seam.h"

#include "ui_color_select_module.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

CQvColorSelectModule::CQvColorSelectModule(QWidget *parent) : QWidget(parent), ui(new Ui_CQvColorSelectModule)
{
    ui->setupUi(this);
    signal_enabled = true;
    init_controls();
    init_connections();
}

CQvColorSelectModule::~CQvColorSelectModule()
{
    delete ui;
}

void CQvColorSelectModule::init_controls()
{
    ui->edt_color_value->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9a-fA-F]{1,6}$")), ui->edt_color_value));
    ui->lbl_color_show->setStyleSheet(QStringLiteral("QLabel{background-color: #000000}"));
}

void CQvColorSelectModule::init_connections()
{
    connect(ui->color_selector, &CQvColorSelector::m_value_change, this, &CQvColorSelectModule::color_on_changed,
            Qt::DirectConnection);
}

void CQvColorSelectModule::show_hex(const QString &hex)
{
    ui->edt_color_value->setText(hex);
    // Off while the palette is set from here, so that its change does not come back through
    // color_on_changed into this method.
    ui->color_selector->signals_enabled = false;
    QString text = QLatin1Char('#') + hex;
    ui->color_selector->set_color_text(text);
    ui->color_selector->signals_enabled = true;
    m_color = ui->color_selector->color();
    ui->lbl_color_show->setStyleSheet(QStringLiteral("QLabel{background-color: %1;}").arg(QLatin1Char('#') + hex));
    if (signal_enabled) {
        // Receivers get the address of the kept colour, not a copy: a later pick changes what it
        // points to.
        emit m_value_change(&m_color);
    }
}

void CQvColorSelectModule::color_on_changed(QColor *color)
{
    if (!color) {
        return;
    }
    // Two digits per channel, zero-padded: red 255, green 128, blue 0 gives "FF8000".
    show_hex(QStringLiteral("%1%2%3")
                 .arg(color->red(), 2, 16, QLatin1Char('0'))
                 .arg(color->green(), 2, 16, QLatin1Char('0'))
                 .arg(color->blue(), 2, 16, QLatin1Char('0'))
                 .toUpper());
}

void CQvColorSelectModule::apply_hex_value()
{
    // The validator lets 1 to 6 hexadecimal digits through, so the value
    // lies in 0 to 0xFFFFFF.
    const quint32 value = ui->edt_color_value->text().toUInt(nullptr, 16);
    // Short input is padded on the left: "F" becomes "00000F", a dark blue.
    show_hex(QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper());
}

// Connected by its name in setupUi, not in init_connections: renaming the slot or the edit breaks
// the link.
void CQvColorSelectModule::on_edt_color_value_returnPressed()
{
    apply_hex_value();
}

void CQvColorSelectModule::on_edt_color_value_editingFinished()
{
    apply_hex_value();
}

void CQvColorSelectModule::set_color(const QColor &color)
{
    m_color = color;
}

void CQvColorSelectModule::set_rgb(quint32 red, quint32 green, quint32 blue)
{
    // Each channel is judged alone: 300, 10, 20 warns about red and still sets green and blue. A
    // negative argument wraps to a large unsigned number and is refused too.
    if (red > 255) {
        CQvDialogSeam::warning(this, tr("Warning"), tr("Set red color out of range!"), QMessageBox::Ok);
    } else {
        m_color.setRed(int(red));
    }
    if (green > 255) {
        CQvDialogSeam::warning(this, tr("Warning"), tr("Set green color out of range!"), QMessageBox::Ok);
    } else {
        m_color.setGreen(int(green));
    }
    if (blue > 255) {
        CQvDialogSeam::warning(this, tr("Warning"), tr("Set blue color out of range!"), QMessageBox::Ok);
    } else {
        m_color.setBlue(int(blue));
    }
}

void CQvColorSelectModule::set_title(const QString &title)
{
    ui->lbl_select_color->setText(title);
}

void CQvColorSelectModule::enable_signal()
{
    signal_enabled = true;
}
