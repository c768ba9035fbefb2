/*
 * Sets up a sensor launcher for a small family of reference chips by filling in the settings its
 * base class works with. The constructor supplies the chip choices, file digests, guide paths,
 * JSON texts and field name templates; start() then runs the start-up steps in order. The layout
 * editor is made on first request and reuses the templates.
 */
#include "support/sensor/sensor_ref_launch.h"

#include "sensor/sensor_graphic_module.h"

#include <QDate>

#include <array>

const QString CQvSensorRefLaunch::family = QStringLiteral("QSR30");

CQvSensorRefLaunch::CQvSensorRefLaunch(const QString &name, const QString &user_mode_arg, QWidget *parent)
    : CQvSensorBaseLaunch(parent, name, QStringLiteral("1.0.0"), QStringLiteral("Normal"), user_mode_arg, QString(), 64,
                          1)
{
    chip_choices = {
        {4, 0x3001, QStringLiteral("QSR301"), family},
        {8, 0x3002, QStringLiteral("QSR302"), family},
        {2, 0x3003, QStringLiteral("QSR303"), family},
    };
    // Has to come before the guide digests below, which are looked up in this table by path; a
    // path without an entry gives an empty digest.
    file_digests = g_sensor_ref_digests;
    first_release_year = QString::number(QDate::currentDate().year());
    cn_guide_path = QStringLiteral("Document/UG_QSR30_CN.pdf");
    cn_guide_md5 = file_digests.value(cn_guide_path);
    en_guide_path = QStringLiteral("Document/UG_QSR30_EN.pdf");
    en_guide_md5 = file_digests.value(en_guide_path);
    json_hw_platform = QStringLiteral("HW");
    json_soc_id = QStringLiteral("SOC");
    json_sensor_name = QStringLiteral("sx");
    json_version = QStringLiteral("1.0");
    json_type = QStringLiteral("reg");
    json_enable_data = QStringLiteral("0x01");
    json_regs_per_file = 2;
    // The position of each name matters: create_layout_editor() copies the 16 entries by index
    // into the array it passes on.
    editor_field_templates = QStringList{
        QStringLiteral("IE_CH"),    QStringLiteral("IE_WEAR"), QStringLiteral("IE_UNWEAR"), QStringLiteral("IE_EN"),
        QStringLiteral("IE_START"), QStringLiteral("S%0_NUM"), QStringLiteral("S%0_Y"),     QStringLiteral("S%0_CONT"),
        QStringLiteral("S%0_BIT"),  QStringLiteral("S%0_IDX"), QStringLiteral("S%0_EN"),    QStringLiteral("S%0_START"),
        QStringLiteral("P%0_C%1"),  QStringLiteral("C%0_A"),   QStringLiteral("C%0_B"),     QStringLiteral("C%0_M")};
}

CQvSensorRefLaunch::~CQvSensorRefLaunch() = default;

bool CQvSensorRefLaunch::start()
{
    // Without a log the start ends here, before the chip dialog is shown.
    if (!start_log())
        return false;
    show_chip_dialog(true);
    return start_application();
}

CQvSensorGraphicModule *CQvSensorRefLaunch::create_layout_editor()
{
    // Returning the existing page keeps a second call from making another editor and connecting
    // update_fld twice.
    if (layout_editor_page)
        return layout_editor_page;
    std::array<QString, 16> templates;
    // value() gives an empty string past the end of the list, so a shorter list leaves the last
    // templates empty.
    for (int k = 0; k < 16; ++k)
        templates[size_t(k)] = editor_field_templates.value(k);
    auto *page = new CQvSensorGraphicModule(this, channel_count, templates);
    // An explicitly hidden child stays hidden when its parent window is shown, so the page appears
    // only when something shows it.
    page->hide();
    connect(page, &CQvSensorGraphicModule::m_sig_update_fld, this, &CQvSensorBaseLaunch::update_fld);
    layout_editor_page = page;
    return page;
}
