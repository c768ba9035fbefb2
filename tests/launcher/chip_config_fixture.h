#ifndef QV_TESTS_LAUNCHER_CHIP_CONFIG_FIXTURE_H
#define QV_TESTS_LAUNCHER_CHIP_CONFIG_FIXTURE_H

// The audio launcher started on a register configuration made for the chip
// configuration files (data/chip_config):
//   module NARROW (8-bit addresses and values, shown first): 0x00 VOLUME
//     (field VOL), 0x01 MODE (default 0x05, field MODE_SEL), 0x02 TRIM
//     (debug, default 0x11), 0x03 STATUS (read-only), 0x04..0x07 (defaults
//     0x20..0x23);
//   module WIDE (16-bit addresses, 32-bit values): 0x0010 COEF_A (field
//     COEF_A_VAL), 0x1234 COEF_B (default 0x12345678);
//   on request (extra_files) further modules of data/chip_config, such as
//     Config/shadow.xml: module SHADOW (8-bit), 0x05 SHADOW_EQ, at the
//     address of NARROW's EQ_MID; Config/tenths.xml: module TENTHS (8-bit),
//     0x0A FINE (field TENTHS_LVL, a spin-slider whose spin box rounds).
// Files go to a temporary working folder; no link is needed.

#include "chip_launch_fixture.h"

#include "registers/register_bar.h"
#include "support/test_paths.h"

class CQvChipConfigFixture
{
public:
    CTestAudioLaunch *start(const QString &user_mode = QStringLiteral("User"))
    {
        CTestAudioLaunch *launch = make(user_mode);
        if (!launch->start_application())
            return nullptr;
        base.log.attach(launch->global_function);
        return launch;
    }

    // Register configuration files loaded after NARROW and WIDE.
    QStringList extra_files;

    // Constructed and configured, not started.
    CTestAudioLaunch *make(const QString &user_mode = QStringLiteral("User"))
    {
        CTestAudioLaunch *launch = base.make(user_mode);
        launch->reg_cfg_files.clear();
        const QStringList files =
            QStringList{QStringLiteral("Config/narrow.xml"), QStringLiteral("Config/wide.xml")} + extra_files;
        for (const QString &name : files) {
            const QString target = path(name);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(qv_test_data_dir() + QStringLiteral("/chip_config/") + name, target);
            QFile file(target);
            if (file.open(QIODevice::ReadOnly))
                launch->file_digests.insert(name,
                                            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
            launch->reg_cfg_files << name;
        }
        launch->load_filter = QStringLiteral("Chip file(*.txt *.bin)");
        launch->save_filter = QStringLiteral("Chip file(*.txt *.bin)");
        return launch;
    }

    QString path(const QString &name) const { return base.work_path() + QLatin1Char('/') + name; }

    CQvChipRegister *reg(quint32 address) const { return base.reg(address); }
    CQvChipRegField *field(const QString &name) const { return base.field(name); }

    // Bus address -> value of every register of the layout.
    QMap<quint32, quint32> values() const
    {
        QMap<quint32, quint32> all;
        for (CQvChipRegister *r : base.launch()->auto_layout->get_registers())
            all.insert(r->get_base_addr() + r->get_addr(), r->get_value());
        return all;
    }
    void set(quint32 address, quint32 value) const { reg(address)->set_value(value, false); }
    void reset_to_defaults() const
    {
        for (CQvChipRegister *r : base.launch()->auto_layout->get_registers())
            r->set_value(r->get_default(), false);
    }
    // Shows the register pages, so that the fields have their controls.
    bool build_pages() const
    {
        CTestAudioLaunch *launch = base.launch();
        if (!launch->build_register_page() || !launch->init_splitter())
            return false;
        launch->show();
        return CQvChipLaunchFixture::wait(
            [this] {
                return field(QStringLiteral("VOL"))->get_value_control() != nullptr
                       && field(QStringLiteral("MODE_SEL"))->get_value_control() != nullptr;
            },
            10000);
    }
    // Makes a module the current one of the register pages and the bar.
    bool show_module(const QString &name) const
    {
        CQvAutoLayout *layout = base.launch()->auto_layout;
        for (int i = 0; i < layout->get_shown_modules().size(); ++i) {
            if (layout->get_shown_modules().at(i) == name)
                return layout->switch_module(i) && layout->get_register_bar()->get_current_module() == name;
        }
        return false;
    }
    // Makes the register bar show the WIDE module (2 and 4 bytes).
    bool show_wide() const
    {
        return show_module(QStringLiteral("WIDE"))
               && base.launch()->auto_layout->get_register_bar()->get_data_bytes() == 4;
    }

    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    CQvChipLaunchFixture base;
};

#endif
