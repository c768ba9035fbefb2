/*
 * Turns a generated register map into a loaded register layout: the constructor composes the map
 * as XML text, writes it into a temporary folder and has CQvAutoLayout load that file. The static
 * functions supply the names and defaults that go into the map, so expected values can be computed
 * from them. After construction, loaded tells whether the map went in, and field() then looks up
 * single fields.
 */
#ifndef QV_TESTS_SENSOR_TOUCH_LAYOUT_RIG_H
#define QV_TESTS_SENSOR_TOUCH_LAYOUT_RIG_H

#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The register map of a touch chip as the slider configuration needs it,
// loaded into a register layout (debug mode, no communication object):
// "SCANPERIOD" (default 20) and, for sliders 0 to slider_count - 1, the ten
// threshold fields, each a 16-bit field in a register of its own. Each
// threshold's default is 100 * (slider + 1) + its index in the threshold
// list, so that every value written tells where it came from. Fields named
// in omit are left out of the map.
class CQvTouchLayoutRig
{
public:
    static QStringList threshold_names()
    {
        return {QStringLiteral("TOUCH_TH_X_SLD0_R"),           QStringLiteral("TOUCH_TH_Y_SLD0_R"),
                QStringLiteral("POS_CALCULATE_TH_X_SLD0_R"),   QStringLiteral("POS_CALCULATE_TH_Y_SLD0_R"),
                QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0"), QStringLiteral("MOVE_DISTANCE_X_SLD0"),
                QStringLiteral("MOVE_DISTANCE_Y_SLD0"),        QStringLiteral("LONG_PRESS_TH_SLD0"),
                QStringLiteral("LONG_LONG_PRESS_TH_SLD0"),     QStringLiteral("SUPER_LONG_PRESS_TH_SLD0")};
    }

    // Puts the slider number into a copy of the list's slider 0 name: threshold(1, 2) gives
    // TOUCH_TH_Y_SLD2_R. The index must lie within the list, 0 to 9.
    static QString threshold(int index, int slider)
    {
        return QString(threshold_names().at(index))
            .replace(QStringLiteral("SLD0"), QStringLiteral("SLD%1").arg(slider));
    }

    // threshold_default(3, 1) is 203. With indexes below 10 no two thresholds share a default, and
    // the smallest, 100, differs from SCANPERIOD's 20.
    static quint32 threshold_default(int index, int slider) { return quint32(100 * (slider + 1) + index); }

    explicit CQvTouchLayoutRig(int slider_count = 3, const QSet<QString> &omit = {})
    {
        QString regs;
        QString fields;
        int addr = 0;
        const auto add = [&](const QString &name, quint32 value) {
            // An omitted field takes no address either, so later registers move down by one. With
            // nothing omitted, SCANPERIOD sits at 0x0, slider 0 at 0x1 to 0xa, and slider 1 starts
            // at 0xb.
            if (omit.contains(name))
                return;
            const QString reg = name + QStringLiteral("_REG");
            regs += QStringLiteral("<Reg name=\"%1\" group=\"Touch\" addr=\"0x%2\"/>\n")
                        .arg(reg, QString::number(addr++, 16));
            fields += QStringLiteral("<Field block=\"Params\" name=\"%1\" len=\"16\" type=\"Spin\" default=\"%2\">"
                                     "<Reg name=\"%3\" bitr=\"0\" bitf=\"0\" len=\"16\"/>"
                                     "<Det start=\"0\" interval=\"1\" min=\"0\" max=\"65535\"/></Field>\n")
                          .arg(name, QString::number(value), reg);
        };
        add(QStringLiteral("SCANPERIOD"), 20);
        for (int slider = 0; slider < slider_count; ++slider) {
            for (int i = 0; i < threshold_names().size(); ++i)
                add(threshold(i, slider), threshold_default(i, slider));
        }
        const QString text =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chip>\n<BasicCfg><module>TOUCH</module>"
                           "<showable>True</showable><base_addr>0x0</base_addr><reg_addr_bits>16</reg_addr_bits>"
                           "<reg_bits>16</reg_bits></BasicCfg>\n<Groups><Group name=\"Touch\" description=\"Touch\" "
                           "title=\"Touch\"><Block name=\"Params\" description=\"Parameters\"/></Group></Groups>\n"
                           "<Registers>%1</Registers>\n<Fields>%2</Fields>\n</Chip>\n")
                .arg(regs, fields);
        const QString path = folder.filePath(QStringLiteral("touch.xml"));
        QFile file(path);
        // If the file can't be written, the constructor ends here: layout stays null and loaded
        // false.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return;
        // Closing flushes the buffered text, so that the loader finds the whole file.
        file.close();
        layout = std::make_unique<CQvAutoLayout>(nullptr, nullptr, &adapter_params, 42, 10, 1, 2, 2, 1, nullptr,
                                                 QString(), QString(), QString(), QString(), QString(), 0, 1);
        loaded = layout->load_reg_cfg({path}, {}, message, true, false);
    }

    // Gives null for a name the layout doesn't return. It dereferences layout, which must
    // therefore exist.
    CQvChipRegField *field(const QString &name) const { return layout->get_flds_by_name({name}).value(name, nullptr); }

    QTemporaryDir folder;
    // Declared before layout, which gets its address: members are destroyed in reverse order, so
    // the map outlives the layout.
    QMap<QString, quint16> adapter_params;
    std::unique_ptr<CQvAutoLayout> layout;
    QString message;
    bool loaded = false;
};

#endif
