// The launcher's Tools menu: text chip configuration file to register bin
// container, and register bin container to C header.
#include "chip_config_fixture.h"

#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_header_export.h"
#include "binfiles/formats/soc_app_bin.h"
#include "support/open_watch.h"
#include "support/seam_script.h"
#include "support/total_bin.h"

#include <cstdio>

// Runs the launcher's two conversion slots with scripted answers to their file dialogs, and judges
// them by the log lines, the dialogs asked and the files left on disk. Each test builds its own
// fixture, and the seam script has to hold its answers and be installed before a slot is called.
// Expected bytes come from a second route, either save_regs_to_bin() with the same pairs or a
// header exporter built in the test, so the tests hold no literal copy of a container or header.
class CTestConversionTools : public QObject
{
    Q_OBJECT

private slots:
    void nothing_before_start_up();
    void refusals_data();
    void refusals();
    void text_to_bin_equals_register_save();
    void text_without_data_lines_gives_empty_container();
    void bin_to_header_data();
    void bin_to_header();
    void bin_replaced_while_converted();
    void a_bin_without_registers_gives_no_header_data();
    void a_bin_without_registers_gives_no_header();

private:
    // Returns a bool because a failed QVERIFY would only leave the helper and let the calling test
    // run on. The fixture must be started already.
    bool convert_text(CQvChipConfigFixture &fixture, const QByteArray &text, const QString &bin);
};

namespace {

const QString k_txt_filter = QStringLiteral("Txt file(*.txt)");
const QString k_bin_filter = QStringLiteral("Bin file(*.bin)");

}  // namespace

// Uses make() where the other tests use start(), so both slots are called on a launcher that has
// not been started up. They must return without opening a dialog.
void CTestConversionTools::nothing_before_start_up()
{
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.make();
    SQvSeamScript seam;
    // The answers are supplied although none should be used: a slot that wrongly went on would
    // find them and show up in seam.asked.
    seam.answers = {fixture.path(QStringLiteral("a.txt")), fixture.path(QStringLiteral("a.bin"))};
    seam.install();
    launch->menu_txt2bin_on_clicked(QVariant());
    launch->menu_bin_to_h_on_clicked(QVariant());
    QVERIFY(seam.asked.isEmpty());
    // The exporter is still null here, while bin_to_header() finds it set after a conversion.
    QVERIFY(!launch->header_exporter);
}

void CTestConversionTools::refusals_data()
{
    QTest::addColumn<bool>("to_bin");
    QTest::addColumn<bool>("no_layout");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("logged");
    // Number of dialogs opened before the refusal. It pins the order of the checks: 0 means the
    // layout is checked before any question, 1 that the second file was never asked for.
    QTest::addColumn<int>("asked");

    QTest::newRow("txt2bin without register pages")
        << true << true << QStringList() << "1 Failed to load txt file: UI layout is not initialized." << 0;
    QTest::newRow("txt2bin, no text file chosen")
        << true << false << QStringList{QString()} << "1 Failed to load txt file: no valid path selected." << 1;
    // The second line of bad.txt is 0x02 with no value, so the reported line number counts from 1.
    // One dialog means that the text is parsed before the bin path is asked for.
    QTest::newRow("txt2bin, bad line") << true << false
                                       << QStringList{QStringLiteral("bad.txt"), QStringLiteral("out.bin")}
                                       << "1 Failed to read txt file: The data format is abnormal.  LINE:2." << 1;
    QTest::newRow("txt2bin, no bin file chosen") << true << false << QStringList{QStringLiteral("good.txt"), QString()}
                                                 << "1 Failed to load bin file: no valid path selected." << 2;
    // The folder named missing is never created, so the write itself fails. The %1 is filled with
    // the full target path in refusals().
    QTest::newRow("txt2bin, bin into a missing folder")
        << true << false << QStringList{QStringLiteral("good.txt"), QStringLiteral("missing/out.bin")}
        << "1 Save bin file error: Write bin file %1 error!" << 2;
    QTest::newRow("bin2h without register pages")
        << false << true << QStringList() << "1 Failed to get bin file: UI layout is not initialized." << 0;
    QTest::newRow("bin2h, no bin file chosen")
        << false << false << QStringList{QString()} << "1 Failed to get bin file: no valid path selected." << 1;
    // The message is the same as when no bin file is chosen; only the count of 2 dialogs tells the
    // two rows apart.
    QTest::newRow("bin2h, no header file chosen")
        << false << false << QStringList{QStringLiteral("good.bin"), QString()}
        << "1 Failed to get bin file: no valid path selected." << 2;
}

void CTestConversionTools::refusals()
{
    QFETCH(bool, to_bin);
    QFETCH(bool, no_layout);
    QFETCH(QStringList, answers);
    QFETCH(QString, logged);
    QFETCH(int, asked);

    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    // The three input files are made for every row, whether the row uses them or not, so a refusal
    // cannot come from a file that was left out by accident.
    QVERIFY(CQvChipConfigFixture::write(fixture.path(QStringLiteral("bad.txt")), "0x00,0x01\n0x02\n"));
    QVERIFY(CQvChipConfigFixture::write(fixture.path(QStringLiteral("good.txt")), "0x00,0x01\n"));
    const QList<pair_addr_data> pairs{qMakePair(0u, 1u)};
    QString error;
    QVERIFY2(launch->save_regs_to_bin(fixture.path(QStringLiteral("good.bin")), error, &pairs), qPrintable(error));
    // Emptying the list gives the "UI layout is not initialized" case. It comes after good.bin is
    // saved, so that the save still runs with the register pages in place.
    if (no_layout)
        launch->reg_cfg_files.clear();

    SQvSeamScript seam;
    QString target;
    for (const QString &answer : answers) {
        // An empty answer is passed on as it is and stands for a cancelled dialog; other answers
        // become paths in the fixture's folder.
        seam.answers << (answer.isEmpty() ? answer : fixture.path(answer));
        // Ends up as the path of the last answer, which is the file the write error names.
        target = fixture.path(answer);
    }
    seam.install();
    if (to_bin)
        launch->menu_txt2bin_on_clicked(QVariant());
    else
        launch->menu_bin_to_h_on_clicked(QVariant());
    // The path is put in only where the text has a %1, because QString::arg() without a place
    // marker prints a warning.
    QVERIFY2(fixture.base.log.has(logged.contains(QLatin1String("%1")) ? logged.arg(target) : logged),
             qPrintable(fixture.base.log.lines().join(QLatin1Char('\n'))));
    QCOMPARE(seam.asked.size(), asked);
    // The first dialog tells which tool ran. Rows with no dialog have no entry 0 to look at.
    if (asked > 0)
        QCOMPARE(seam.asked.at(0).filter, to_bin ? k_txt_filter : k_bin_filter);
    // Matters for the bad line row, whose script offers out.bin as the second answer: a refused
    // text must not leave a container behind.
    QVERIFY(!QFileInfo::exists(fixture.path(QStringLiteral("out.bin"))));
}

// Runs Text to bin on a text file holding text; true when it logged success.
bool CTestConversionTools::convert_text(CQvChipConfigFixture &fixture, const QByteArray &text, const QString &bin)
{
    const QString txt = fixture.path(QStringLiteral("in.txt"));
    if (!CQvChipConfigFixture::write(txt, text))
        return false;
    SQvSeamScript seam;
    // The order is that of the dialogs: the text file to read first, then the bin file to write.
    seam.answers = {txt, bin};
    seam.install();
    fixture.base.launch()->menu_txt2bin_on_clicked(QVariant());
    // The size is compared first, so at(1) is reached only when there are two entries.
    return seam.asked.size() == 2 && seam.asked.at(1).title == QLatin1String("Save bin file")
           && seam.asked.at(1).filter == k_bin_filter
           && fixture.base.log.has(QStringLiteral("0 Convert file successfully: %1.").arg(bin));
}

void CTestConversionTools::text_to_bin_equals_register_save()
{
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    QVERIFY(fixture.show_wide());
    const QString bin = fixture.path(QStringLiteral("out.bin"));
    // Address 0x0010 comes twice with different values. A conversion that merged duplicates or
    // sorted by address would give other bytes than the direct save below.
    QVERIFY(convert_text(fixture, "// converted\n0x0010,0x0000BEEF\n0x1234,0x1\n0x0010,0x2\n", bin));

    // The pairs as the file holds them, duplicates too; widths of the
    // register bar.
    const QList<pair_addr_data> pairs{qMakePair(0x10u, 0xBEEFu), qMakePair(0x1234u, 1u), qMakePair(0x10u, 2u)};
    const QString direct = fixture.path(QStringLiteral("direct.bin"));
    QString error;
    QVERIFY2(launch->save_regs_to_bin(direct, error, &pairs), qPrintable(error));
    // Whole files are compared, so the container's header and the order of the pairs count as well
    // as the values.
    QCOMPARE(CQvChipConfigFixture::read(bin), CQvChipConfigFixture::read(direct));
    // Registers are not touched.
    QCOMPARE(fixture.reg(0x10)->get_value(), 0u);
}

void CTestConversionTools::text_without_data_lines_gives_empty_container()
{
    CQvChipConfigFixture fixture;
    QVERIFY(fixture.start());
    QVERIFY(fixture.show_wide());
    const QString bin = fixture.path(QStringLiteral("empty.bin"));
    // A comment and a blank line give no pairs. This is not an error: the container is still
    // written and success is logged.
    QVERIFY(convert_text(fixture, "// nothing here\n\n", bin));

    CQvBinFile reader;
    // The map goes both ways: it carries the path, the accepted chip names and the widths in, and
    // load_bin() puts the register list into it under reg_lst.
    QVariantMap param{{"bin_name", bin},
                      {"valid_chip_lst", QStringList{QStringLiteral("AMPLAB")}},
                      {"reg_addr_bytes", 2},
                      {"reg_bytes", 4}};
    QVERIFY2(reader.load_bin(param), qPrintable(reader.message));
    bool ok = false;
    // An empty list alone could also come from a value that is no pair list, so ok starts as false
    // and must be set by the call.
    QVERIFY(pair_list_from_variant(param.value(QStringLiteral("reg_lst")), &ok).isEmpty());
    QVERIFY(ok);
}

void CTestConversionTools::bin_to_header_data()
{
    QTest::addColumn<QString>("chip");
    QTest::newRow("this chip") << "AMPLAB";
    QTest::newRow("another chip") << "OTHER";
}

void CTestConversionTools::bin_to_header()
{
    QFETCH(QString, chip);
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    QVERIFY(fixture.show_wide());
    const QString bin = fixture.path(QStringLiteral("regs.bin"));
    const QString header = fixture.path(QStringLiteral("regs.h"));
    const QList<pair_addr_data> pairs{qMakePair(0x1234u, 0xCAFEBABEu), qMakePair(0x10u, 5u)};
    QString error;
    // The launcher's name is changed just for the save, so that the container is marked with the
    // row's chip. It is set back before the conversion, which then runs as AMPLAB.
    launch->app_name = chip;
    QVERIFY2(launch->save_regs_to_bin(bin, error, &pairs), qPrintable(error));
    launch->app_name = QStringLiteral("AMPLAB");

    SQvSeamScript seam;
    seam.answers = {bin, header};
    seam.install();
    launch->menu_bin_to_h_on_clicked(QVariant());
    // Both dialogs open even for the other chip's file, so the chip is checked only after the
    // header path has been chosen.
    QCOMPARE(seam.asked.size(), 2);
    QCOMPARE(seam.asked.at(1).title, QStringLiteral("Save header file"));
    QCOMPARE(seam.asked.at(1).filter, QStringLiteral("Header file(*.h)"));
    // The name is AMPLAB again at this point, so the branch is taken by the "another chip" row
    // alone.
    if (chip != launch->app_name) {
        QVERIFY(fixture.base.log.has(QStringLiteral("2 Save header file error: Load bin file failed!")));
        QVERIFY(!QFileInfo::exists(header));
        return;
    }
    QVERIFY(fixture.base.log.has(QStringLiteral("0 Convert file successfully: %1.").arg(header)));
    QVERIFY(launch->header_exporter);
    // The exporter's register form with the register bar's widths.
    CQvBinHeaderExport exporter(QString(), QStringLiteral("AMPLAB"), 2, 4);
    QByteArray expected;
    QVERIFY(exporter.build_header_text(0, header, CQvChipConfigFixture::read(bin), expected));
    const QByteArray written = CQvChipConfigFixture::read(header);
    QCOMPARE(written, expected);
    // Both texts come from the same exporter class and would also match if both lacked the data,
    // so one address and one value are looked for by themselves.
    QVERIFY(written.contains("0x1234") && written.contains("0xCAFEBABE"));
}

// Another program puts another chip's bin in the file's place just as the
// conversion opens it (a build that writes its output anew): the header is
// made of the bytes that were checked as this chip's, or of none.
void CTestConversionTools::bin_replaced_while_converted()
{
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    QVERIFY(fixture.show_wide());
    const QString folder = fixture.path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    // The watch compares the opened path with this string exactly, so a symbolic link in the
    // temporary path would keep it from matching. The folder has to exist by now, because
    // canonicalFilePath() returns an empty string for a missing one.
    const QString bin = QFileInfo(folder).canonicalFilePath() + QStringLiteral("/regs.bin");
    // Lies in the same folder as the target, so the rename stays within one file system.
    const QString other = QFileInfo(folder).canonicalFilePath() + QStringLiteral("/other.bin");
    const QString header = fixture.path(QStringLiteral("regs.h"));
    const QList<pair_addr_data> pairs{qMakePair(0x10u, 5u)};
    const QList<pair_addr_data> others{qMakePair(0x1234u, 0xDEADBEEFu)};
    QString error;
    QVERIFY2(launch->save_regs_to_bin(bin, error, &pairs), qPrintable(error));
    // Kept in memory now, because after the swap the path holds the other chip's bytes.
    const QByteArray checked = CQvChipConfigFixture::read(bin);
    launch->app_name = QStringLiteral("OTHER");
    QVERIFY2(launch->save_regs_to_bin(other, error, &others), qPrintable(error));
    launch->app_name = QStringLiteral("AMPLAB");

    SQvSeamScript seam;
    seam.answers = {bin, header};
    seam.install();
    bool acted = false;
    {
        // The watch lives in its own block and is gone before the checks below open any files. Its
        // second function swaps the files when the first one recognises the opened path.
        CQvOpenWatch watch(
            folder, [&](const QString &opened) { return opened == bin; },
            [&] { std::rename(QFile::encodeName(other).constData(), QFile::encodeName(bin).constData()); });
        if (!watch.ok())
            QSKIP("no fanotify permission events here");
        launch->menu_bin_to_h_on_clicked(QVariant());
        acted = watch.acted();
    }
    // Without this the test would also pass when the swap never took place.
    QVERIFY(acted);
    const QString log = fixture.base.log.lines().join(QLatin1Char('\n'));
    // Two outcomes are accepted. Without a header it is enough that no success was logged; with
    // one, its text must come from the first container.
    if (!QFileInfo::exists(header)) {
        QVERIFY2(!fixture.base.log.has(QStringLiteral("0 Convert file successfully: %1.").arg(header)),
                 qPrintable(log));
        return;
    }
    CQvBinHeaderExport exporter(QString(), QStringLiteral("AMPLAB"), 2, 4);
    QByteArray expected;
    QVERIFY(exporter.build_header_text(0, header, checked, expected));
    const QByteArray written = CQvChipConfigFixture::read(header);
    // This value is only in the other chip's container, so finding it means that the file was read
    // again after the check.
    QVERIFY2(!written.contains("0xDEADBEEF"), qPrintable(log));
    QCOMPARE(written, expected);
}

void CTestConversionTools::a_bin_without_registers_gives_no_header_data()
{
    QTest::addColumn<bool>("total");
    QTest::newRow("application image") << false;
    QTest::newRow("total bin") << true;
}

// A valid container of this chip that holds no register bin (an
// application image the bootloader page made, a total bin) has no register
// pairs: its bytes would be written as pairs of another meaning.
void CTestConversionTools::a_bin_without_registers_gives_no_header()
{
    QFETCH(bool, total);
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    QVERIFY(fixture.show_wide());
    const QString bin = fixture.path(QStringLiteral("app.bin"));
    const QString header = fixture.path(QStringLiteral("app.h"));
    const QByteArray image = QByteArray::fromHex("0011223344556677");
    if (total) {
        const QByteArray bytes = qv_total_bin(QStringLiteral("AMPLAB"), image);
        QVERIFY(!bytes.isEmpty());
        // The file object closes at the end of this block, which flushes the bytes to disk before
        // the conversion reads them.
        QFile file(bin);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    } else {
        // pack_app_param() fills values, and save_bin() then stores them under the application
        // image type, so the container has no register entry.
        CQvBinFile maker;
        CQvSocAppBin app;
        QVariantMap values;
        QVERIFY2(app.pack_app_param(values, g_bin_type_soc_app, 0x34, 2, 4, maker.compare_data_version(), "1.2.3",
                                    0x100, image),
                 qPrintable(app.message()));
        QVERIFY2(
            maker.save_bin(bin, QStringLiteral("1.0.0"), QStringLiteral("AMPLAB"), {{g_bin_type_soc_app, values}}),
            qPrintable(maker.message));
    }

    SQvSeamScript seam;
    seam.answers = {bin, header};
    seam.install();
    launch->menu_bin_to_h_on_clicked(QVariant());
    const QString log = fixture.base.log.lines().join(QLatin1Char('\n'));
    QVERIFY2(!QFileInfo::exists(header), CQvChipConfigFixture::read(header).constData());
    QVERIFY2(!fixture.base.log.has(QStringLiteral("0 Convert file successfully: %1.").arg(header)), qPrintable(log));
    // The chip name is the right one here, so the refusal has to name the missing register data
    // and not a failed load as for another chip's file.
    QVERIFY2(fixture.base.log.has(QStringLiteral("2 Save header file error: No register data in bin file %1").arg(bin)),
             qPrintable(log));
}

QTEST_MAIN(CTestConversionTools)
#include "test_conversion_tools.moc"
