// The bootloader page's file tools: the recent-file lists, updates of the
// simulated chip from HEX, bin and register-pair files, the Boot and
// Firmware checks, the transforms into bin containers and C headers, and
// the image and text readers.
#include "boot_page_fixture.h"

#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_file.h"
#include "binfiles/formats/bin_header_export.h"
#include "binfiles/formats/hex_file.h"
#include "binfiles/formats/soc_app_bin.h"
#include "core/regular_file.h"
#include "support/idle_pipe.h"
#include "support/open_watch.h"
#include "support/total_bin.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Intel HEX text of the blocks (address -> bytes), 16 bytes a record, an
// extended linear address record wherever the upper 16 bits change.
QByteArray hex_text(const QList<QPair<quint32, QByteArray>> &blocks)
{
    // Blocks are written in the order given, not sorted by address, so a row can hand the reader a
    // file whose later addresses come first.
    QByteArray text;
    // Builds one record as raw bytes (length, offset high byte, offset low byte, type, data), then
    // appends the check sum and turns the lot into upper-case hex behind a colon.
    const auto record = [&text](quint8 type, quint16 offset, const QByteArray &data) {
        QByteArray bytes;
        bytes.append(char(data.size()));
        bytes.append(char(offset >> 8));
        bytes.append(char(offset & 0xFF));
        bytes.append(char(type));
        bytes.append(data);
        // The check sum makes the record's bytes add up to 0 modulo 256. For the end record the
        // sum is 0 + 0 + 0 + 1 = 1, so the last byte is 0x100 - 1 = 0xFF and the line reads
        // ":00000001FF".
        quint8 sum = 0;
        for (char byte : bytes)
            sum = quint8(sum + quint8(byte));
        bytes.append(char(quint8(0x100 - sum)));
        text += ':' + bytes.toHex().toUpper() + '\n';
    };
    // No address has -1 as its upper half, so the first chunk gets an extended address record even
    // when its upper 16 bits are 0.
    qint64 upper = -1;
    for (const auto &block : blocks) {
        for (int i = 0; i < block.second.size(); i += 16) {
            const quint32 address = block.first + quint32(i);
            if (qint64(address >> 16) != upper) {
                upper = address >> 16;
                // The padding to four digits keeps the payload at two bytes: for 0x08001000 the
                // upper half prints as "800", becomes "0800" and then the bytes 08 00.
                record(4, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
            }
            // The last chunk of a block may be shorter than 16 bytes: 18 bytes give a record of 16
            // and one of 2.
            const int size = qMin(16, block.second.size() - i);
            // A record does not cross a 64 KiB boundary.
            const int room = int(0x10000 - (address & 0xFFFF));
            // At address 0xFFF8 a chunk of 16 has room for 8 bytes. Those go out first, then an
            // address record for the next upper half, then the other 8 bytes at offset 0.
            const int count = qMin(size, room);
            record(0, quint16(address & 0xFFFF), block.second.mid(i, count));
            if (count < size) {
                // Remembering the new upper half here spares the next chunk a second address
                // record: after the split at 0xFFF8 it starts at 0x10008, whose upper half is
                // already 1.
                upper = (address + quint32(count)) >> 16;
                record(4, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
                record(0, 0, block.second.mid(i + count, size - count));
            }
        }
    }
    // The end-of-file record closes the text even when there are no blocks.
    record(1, 0, QByteArray());
    return text;
}

// Repeatable test bytes: with seed 3 they run 3, 10, 17 and so on, starting over after 256 bytes.
// Two seeds that differ modulo 256 differ at every position, so mixed-up images cannot compare
// equal.
QByteArray pattern_bytes(int count, int seed)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char((i * 7 + seed) & 0xFF));
    return bytes;
}

// Little-endian words of the bytes; a last word that the bytes do not fill
// is filled up with 0xFF, as erased flash reads.
QList<quint32> le_words(QByteArray bytes, int width = 4)
{
    // The bytes are taken by value, so the filling stays out of the caller's image. With width 4,
    // 18 bytes grow to 20.
    while (bytes.size() % width != 0)
        bytes.append(char(0xFF));
    QList<quint32> words;
    // The 18 bytes of pattern_bytes(18, 6) end in 0x76 and 0x7D, so their fifth word is
    // 0xFFFF7D76. No bytes give no words.
    for (int i = 0; i + width <= bytes.size(); i += width)
        words << quint32(read_le(bytes.constData() + i, width));
    return words;
}

// Returns the path so that a call can stand where a path is wanted, and an empty string when the
// file cannot be opened. The file is closed on return, so its content is on hand for the page to
// read.
QString write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    return path;
}

// A file that is missing and one that is empty both give no bytes, so a test that must tell them
// apart asks QFile::exists() itself.
QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The SoC application bin that the container itself writes for the image.
QByteArray app_bin_bytes(const QByteArray &image, quint32 start, const QString &version, quint32 dev_addr = 0x34,
                         const QString &chip = QStringLiteral("QVM32"))
{
    // Serves both as the input of bin updates and as the expected output of HEX transforms, so the
    // page's result is compared byte for byte with what the container classes build from the same
    // values.
    CQvBinFile bin;
    CQvSocAppBin app;
    QVariantMap values;
    // An image that cannot be packed gives an empty result, which callers can check before they
    // rely on it.
    if (!app.pack_app_param(values, g_bin_type_soc_app, dev_addr, 4, 4, bin.compare_data_version(), version, start,
                            image))
        return QByteArray();
    QByteArray item;
    bin.build_bin("0.1.0", chip, {{g_bin_type_soc_app, values}}, item);
    return item;
}

// The expected header has to be built for the same path the page saves to, since the path is an
// input of the export. The container bytes come from the caller, so one helper covers headers made
// of a HEX and of a bin source.
QByteArray header_text(const QString &path, const QByteArray &item)
{
    CQvBinHeaderExport exporter(QString(), QString(), 0, 0);
    QByteArray text;
    exporter.build_header_text(1, path, item, text);
    return text;
}

// The lines the page sent to its pane with their colours.
QList<QPair<QString, QString>> pane_log(const QSignalSpy &spy)
{
    // Argument 0 of the print signal is the text, argument 1 the colour. The order of the lines is
    // the order in which they were sent, which lets tests look at the first or the last one.
    QList<QPair<QString, QString>> lines;
    for (const QList<QVariant> &arguments : spy)
        lines << qMakePair(arguments.at(0).toString(), arguments.at(1).toString());
    return lines;
}

// Text and colour have to match exactly and in the same line, but the line may stand anywhere in
// the log.
bool has_line(const QSignalSpy &spy, const QString &text, const QString &colour)
{
    return pane_log(spy).contains(qMakePair(text, colour));
}

// A page whose updates take the start address from the image: no start
// addresses, every size a firmware, erased from 0x1000 over 1 KiB.
void free_start(CTestBootPage *page, quint32 offset)
{
    // With the start addresses gone there is no fixed address to hold the image to, so tests may
    // place it where they like.
    page->m_start_addresses.clear();
    // One size class from 0 to 0x1F000 makes a 16-byte test image count as firmware. The default
    // classes would take so small an image for a boot image, as update_runs_the_boot_check()
    // relies on.
    page->m_size_classes = {SQvBootSizeClass{"Firmware", 0, 0x1F000}};
    // The areas are changed in place through a reference; kinds other than "Firmware" keep their
    // settings.
    for (SQvBootImageArea &area : page->m_image_areas) {
        if (area.kind == "Firmware")
            area.erase_count = 8;
    }
    // The offset goes in through the page's own edit field, as a user would enter it, and the page
    // adds it to the address found in the file.
    page->m_edits.value("txt_customize_addr")->set_value(offset);
}

// Frames the banner line that opens both an update and a transform in the pane.
const QString k_banner_stars = QStringLiteral("**********************");

}  // namespace

// Qt Test runs each slot once per row of the slot of the same name ending in _data, or once when
// there is none. Every test makes its own bench, page and files, so no list, flash content or log
// line carries over and the tests can run alone or in another order.
class TestBootLoaderFiles : public QObject
{
    Q_OBJECT

private slots:
    void recent_file_lists();
    void missing_recent_file();
    void updates_write_the_image_data();
    void updates_write_the_image();
    void update_from_pairs();
    void update_refusals_data();
    void update_refusals();
    void direct_update_moved_past_32_bits();
    void update_callbacks_data();
    void update_callbacks();
    void boot_and_firmware_checks_data();
    void boot_and_firmware_checks();
    void update_runs_the_boot_check_data();
    void update_runs_the_boot_check();
    void transforms_data();
    void transforms();
    void transform_failures_data();
    void transform_failures();
    void sources_that_are_no_file_data();
    void sources_that_are_no_file();
    void a_bin_replaced_while_transformed();
    void empty_sources_data();
    void empty_sources();
    void hex_images_data();
    void hex_images();
    void packing_data();
    void packing();
    void pair_lines_data();
    void pair_lines();
    void word_lines_data();
    void word_lines();
};

// Drives the load button through scripted dialogs and checks three views of the same state after
// each step: the combo box, the page's file record and the path the update button would use.
void TestBootLoaderFiles::recent_file_lists()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    // Eleven files are one more than the list holds, which is what it takes to push one out.
    for (int i = 1; i <= 11; ++i)
        paths << write_file(dir.filePath(QStringLiteral("fw%1.hex").arg(i)), "x");
    // The bench is not linked: choosing files needs no chip.
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    QComboBox *combo = page->m_combo_boxes.value("cmb_configuraion_files");
    QVERIFY(combo != nullptr);
    CQvPushButton *load = page->m_buttons.value("btn_configuraion_file_load");
    QVERIFY(load != nullptr);
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    // The script answers the file dialogs and records what was asked. It has to be installed
    // before the first click.
    SQvSeamScript seam;
    seam.install();

    // The same file twice: one entry, selected.
    seam.answers = {paths.at(0), paths.at(0)};
    // Both clicks open a dialog, hence two answers and two recorded questions, although the second
    // choice adds no entry.
    load->click();
    load->click();
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->currentText(), paths.at(0));
    QCOMPARE(seam.asked.size(), 2);
    QCOMPARE(seam.asked.at(0).kind, CQvDialogSeam::EKind::OpenFile);
    QCOMPARE(seam.asked.at(0).title, QString("Select load file"));
    QCOMPARE(seam.asked.at(0).filter, QString("Hex file(*.hex);;Bin file(*.bin)"));
    QString current;
    // Asks for the path by button, the way the update does, so that the selection is proved to
    // reach the tool and not just the combo box.
    QVERIFY(page->file_path_of(page->m_buttons.value("btn_update_configuraion_file"), &current));
    QCOMPARE(current, paths.at(0));

    // Ten more: the oldest goes, the newest is selected.
    for (int i = 1; i <= 10; ++i) {
        // One answer per click. After the tenth, fw1 to fw11 have been chosen and fw1 has fallen
        // out.
        seam.answers = {paths.at(i)};
        load->click();
    }
    QCOMPARE(combo->count(), 10);
    QCOMPARE(combo->itemText(0), paths.at(1));
    QCOMPARE(combo->currentText(), paths.at(10));
    QCOMPARE(page->m_file_records.size(), 1);
    // The record holds the same ten paths, fw2 to fw11, oldest first.
    QCOMPARE(page->m_file_records.at(0).recent_paths, paths.mid(1));

    // An older one again: selected, the order stays.
    seam.answers = {paths.at(4)};
    // Choosing fw5 again moves the selection but not the entry, so the next file to fall out is
    // still the oldest loaded one and not the least recently used.
    load->click();
    QCOMPARE(combo->currentText(), paths.at(4));
    QCOMPARE(page->m_file_records.at(0).recent_paths, paths.mid(1));
    QCOMPARE(page->m_file_records.at(0).current_path, paths.at(4));

    // The user picks another entry.
    combo->setCurrentIndex(2);
    // Index 2 of a list that starts with fw2 is fw4, which is paths.at(3).
    QCOMPARE(page->m_file_records.at(0).current_path, paths.at(3));

    // Cancelled: a warning, nothing changes.
    spy.clear();
    // An empty path is what a cancelled dialog returns.
    seam.answers = {QString()};
    load->click();
    QCOMPARE(pane_log(spy),
             (QList<QPair<QString, QString>>{{"[Warning]: Failed to load file: no valid path selected.", "orange"}}));
    QCOMPARE(page->m_file_records.at(0).recent_paths, paths.mid(1));

    // The transform tool keeps its own list, with its own dialog.
    seam.answers = {paths.at(0)};
    page->m_buttons.value("btn_transform_file_load")->click();
    QCOMPARE(seam.asked.constLast().title, QString("Select transform file"));
    // The second record appears with the first file chosen for the transform tool; up to here
    // there was one.
    QCOMPARE(page->m_file_records.size(), 2);
    QCOMPARE(page->m_combo_boxes.value("cmb_transform_files")->currentText(), paths.at(0));
    QVERIFY(page->file_path_of(page->m_buttons.value("btn_transform_file"), &current));
    QCOMPARE(current, paths.at(0));
    // The update tool's list is still full and did not take in fw1, which was chosen for the other
    // tool.
    QCOMPARE(combo->count(), 10);
}

// A recent file deleted from the disk is hidden when it is picked, but stays in the record. The
// combo box and the record therefore differ on purpose until the next refill.
void TestBootLoaderFiles::missing_recent_file()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    // Three files fill the list; the fourth is kept back to cause the refill at the end.
    for (int i = 1; i <= 4; ++i)
        paths << write_file(dir.filePath(QStringLiteral("fw%1.bin").arg(i)), "x");
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    QComboBox *combo = page->m_combo_boxes.value("cmb_configuraion_files");
    // select_file() is the path behind the load button without the dialog, so no script is needed
    // here.
    for (int i = 0; i < 3; ++i)
        QVERIFY(page->select_file("cmb_configuraion_files", "btn_update_configuraion_file", paths.at(i)));
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);

    // The file has to be gone before its entry is picked, as the page checks for it at that
    // moment.
    QVERIFY(QFile::remove(paths.at(1)));
    combo->setCurrentText(paths.at(1));
    QVERIFY(has_line(spy, QStringLiteral("[Error]: No such file %1.").arg(paths.at(1)), "red"));
    // The others are shown, the last selected; the record keeps the file.
    QCOMPARE(combo->count(), 2);
    // fw1 and fw3 are left, and the selection moves to fw3 because the entry picked cannot be
    // used.
    QCOMPARE(combo->itemText(0), paths.at(0));
    QCOMPARE(combo->currentText(), paths.at(2));
    // All three paths are still recorded, the deleted one included, while the current path follows
    // the selection shown.
    QCOMPARE(page->m_file_records.at(0).recent_paths, paths.mid(0, 3));
    QCOMPARE(page->m_file_records.at(0).current_path, paths.at(2));

    // It reappears at the next refill.
    QVERIFY(page->select_file("cmb_configuraion_files", "btn_update_configuraion_file", paths.at(3)));
    // The refill shows the whole record: fw1, fw2, fw3 and fw4. The deleted fw2 is back at index 1
    // although it is still not on the disk, so a refill does not look for the files.
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->itemText(1), paths.at(1));
    QCOMPARE(combo->currentText(), paths.at(3));
}

// Each row gives a file, the offset typed into the page, and the address and bytes the flash must
// hold afterwards. The start column is worked out by hand, not by the page's code.
void TestBootLoaderFiles::updates_write_the_image_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<quint32>("offset");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<QByteArray>("image");

    const QByteArray image = pattern_bytes(64, 3);
    // Low 16 bits of the first block plus the offset.
    QTest::newRow("hex") << "fw.hex" << hex_text({{0x08001000, image}}) << 0x100u << 0x1100u << image;
    // The upper block stands first in the file. The two 32-byte blocks meet at 0x1020 and have to
    // reach the flash as one image of 64 bytes from 0x1000.
    QTest::newRow("hex, two blocks in one run")
        << "fw.hex" << hex_text({{0x1020, image.mid(32)}, {0x1000, image.mid(0, 32)}}) << 0u << 0x1000u << image;
    // The start address of the bin's item, plus the offset.
    QTest::newRow("bin") << "fw.bin" << app_bin_bytes(image, 0x1200, "1.0.0") << 0u << 0x1200u << image;
    // 0x1200 from the container plus the offset 0x80 gives 0x1280.
    QTest::newRow("bin with offset") << "fw.bin" << app_bin_bytes(image, 0x1200, "1.0.0") << 0x80u << 0x1280u << image;
    // Bytes that fill no whole word reach the flash too, in a last word
    // filled up with 0xFF.
    const QByteArray odd = pattern_bytes(1023, 5);
    // 1023 bytes need 256 words, the last with a single byte of filling. They cover 0x1000 to
    // 0x13FF, exactly the 1 KiB that free_start() has erased.
    QTest::newRow("bin of 1023 bytes") << "fw.bin" << app_bin_bytes(odd, 0x1000, "1.0.0") << 0u << 0x1000u << odd;
    const QByteArray eighteen = pattern_bytes(18, 6);
    // 18 bytes need five words, the last half filled: the HEX path has to round up just as the bin
    // path does.
    QTest::newRow("hex of 18 bytes") << "fw.hex" << hex_text({{0x1000, eighteen}}) << 0u << 0x1000u << eighteen;
}

// Clicks through a whole update and then reads the simulated flash back, comparing it with words
// computed here from the image and not with anything the page reports.
void TestBootLoaderFiles::updates_write_the_image()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(quint32, offset);
    QFETCH(quint32, start);
    QFETCH(QByteArray, image);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = write_file(dir.filePath(name), content);
    SBootBench bench;
    // The link comes up before the click, since an update needs a board to write to.
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    free_start(page, offset);
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    QVERIFY(page->select_file("cmb_configuraion_files", "btn_update_configuraion_file", path));
    page->m_buttons.value("btn_update_configuraion_file")->click();

    // The banner names the kind of file by its ending, "hex" for "fw.hex".
    const QString suffix = name.mid(name.indexOf('.') + 1);
    QCOMPARE(
        pane_log(spy).value(0),
        qMakePair(k_banner_stars + QStringLiteral("Update %1 file").arg(suffix) + k_banner_stars, QString("black")));
    // The flash is read back without further waiting, so this wait for the second write to k_fkey
    // has to come first.
    BOOT_WAIT_COMPARE(board_writes(bench.board, k_fkey), (QList<quint32>{0x5A5A, 0}), k_wait_ms);
    const QList<quint32> words = le_words(image);
    // Rounds up: 64 bytes are 16 words, 1023 are 256 and 18 are 5.
    QCOMPARE(words.size(), (image.size() + 3) / 4);
    QCOMPARE(bench.board.flash_words(start, words.size()), words);
    // The words just before and just after the image still read as erased, so the update neither
    // starts early nor runs on.
    QCOMPARE(bench.board.flash_word(start - 4), 0xFFFFFFFFu);
    QCOMPARE(bench.board.flash_word(start + 4 * quint32(words.size())), 0xFFFFFFFFu);
    // One write of 2 to k_fcmd for each word: no word is skipped, and none is written twice, which
    // the flash content alone would not show.
    QCOMPARE(board_writes(bench.board, k_fcmd).count(2), words.size());
    // The check code is that of the words the flash holds.
    BOOT_WAIT_COMPARE(bench.board.register_value(k_flash_device, k_fchk),
                      CQvBootLoaderMoudle::calc_check_value(bench.board.flash_words(start, words.size()), k_check_base),
                      k_wait_ms);
}

// A register-pair file goes to the board as plain register writes, one for each line and in the
// order of the file.
void TestBootLoaderFiles::update_from_pairs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The three lines use three spellings the reader accepts: a comma with a blank, a blank with a
    // comment behind, and a comma with a negative number. As 32 bits, -1 is 0xFFFFFFFF.
    const QString path = write_file(dir.filePath("regs.txt"), "0x40030000, 0x11\n0x40030004 0x22 // second\n"
                                                              "0x40030008,-1\n");
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page(true, 4, 42, boot_layout_path(), "DEBUG");
    QVERIFY(page->select_file("cmb_configuraion_files", "btn_update_configuraion_file", path));
    page->m_buttons.value("btn_update_configuraion_file")->click();
    // Waits for the last pair. As the pairs are sent in file order, the first two have been
    // written by then.
    BOOT_WAIT_COMPARE(board_writes(bench.board, 0x40030008), QList<quint32>{0xFFFFFFFFu}, k_wait_ms);
    // One write a pair, in file order.
    const QList<SBoardAccess> accesses = board_accesses(bench.board);
    // Exactly three accesses: nothing is read in between, and neighbouring addresses are not
    // joined into one longer write.
    QCOMPARE(accesses.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(accesses.at(i).write);
        // The expected addresses are 0x40030000, 0x40030004 and 0x40030008.
        QCOMPARE(accesses.at(i).address, 0x40030000u + 4u * quint32(i));
        QCOMPARE(accesses.at(i).count, 1u);
    }
    QCOMPARE(bench.board.register_value(k_flash_device, 0x40030000), 0x11u);
    QCOMPARE(bench.board.register_value(k_flash_device, 0x40030004), 0x22u);
}

// An expected line with a colour must be in the pane. A colour alone checks the last line's colour
// and leaves its wording open. Neither means that the pane stays silent.
void TestBootLoaderFiles::update_refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("asks_busy");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("colour");

    // A good image, used in the rows where something other than the content stops the update.
    const QByteArray hex = hex_text({{0x1000, pattern_bytes(16, 1)}});
    const QString no_path = "[Warning]: Failed to load file: no valid path selected.";
    // Without a file the queue is not even asked.
    QTest::newRow("no file") << "fw.hex" << hex << false << true << false << no_path << "orange";
    // A busy queue is reported in a message box and not in the pane.
    QTest::newRow("busy queue") << "fw.hex" << hex << true << true << true << QString() << QString();
    // File endings are matched with their case. An ending the page does not know is passed over
    // without a word, as in the next row.
    QTest::newRow("upper-case ending") << "FW.HEX" << hex << true << false << false << QString() << QString();
    QTest::newRow("other ending") << "fw.hx" << hex << true << false << false << QString() << QString();
    QTest::newRow("pairs that do not parse")
        << "regs.txt" << QByteArray("0x10 0x2G\n") << true << false << false
        << "The valid data segment contains invaild symbol.  LINE:1, INFO:0x10 0x2G"
        << "red";
    // A file without a line is said as such, not as an empty red line.
    QTest::newRow("pair file without a pair") << "regs.txt" << QByteArray() << true << false << false
                                              << "The file <path> holds no register pair."
                                              << "red";
    // test code never writes a file whose name starts with "gone", so the page holds a path that
    // leads nowhere.
    QTest::newRow("missing hex file") << "gone.hex" << QByteArray() << true << false << false
                                      << "FileNotFoundError: No such file or directory"
                                      << "red";
    // The first block fills 0x1000 to 0x100F, so 0x1010 is the first address without data, and the
    // message names it.
    QTest::newRow("hex file with a gap") << "fw.hex"
                                         << hex_text({{0x1000, pattern_bytes(16, 1)}, {0x1100, pattern_bytes(16, 2)}})
                                         << true << false << false << "The hex file has a gap after 0x00001010."
                                         << "red";
    // Eighty bytes that are no container: the row asks for a red line and leaves its wording to
    // the bin reader.
    QTest::newRow("broken bin") << "fw.bin" << QByteArray(80, 'x') << true << false << false << QString() << "red";
    // The controller would align the words down by 2 bytes.
    const QString unsuitable = "The start address is not suitable for the updated file, please check the address.";
    // 0x1002 is no multiple of 4. The same rule holds for the start address stored in a bin, as
    // the next row shows.
    QTest::newRow("hex between two words")
        << "fw.hex" << hex_text({{0x1002, pattern_bytes(16, 1)}}) << true << false << false << unsuitable << "red";
    QTest::newRow("bin between two words") << "fw.bin" << app_bin_bytes(pattern_bytes(16, 1), 0x1002, "1.0.0") << true
                                           << false << false << unsuitable << "red";
}

// Whatever the reason for the refusal, the test ends by showing that the flash controller was not
// touched.
void TestBootLoaderFiles::update_refusals()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, select);
    QFETCH(bool, busy);
    QFETCH(bool, asks_busy);
    QFETCH(QString, line);
    QFETCH(QString, colour);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Choosing a path does not require the file to exist; the missing file is found when the
    // update reads it.
    const QString path = name.startsWith("gone") ? dir.filePath(name) : write_file(dir.filePath(name), content);
    line.replace("<path>", path);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    free_start(page, 0);
    // Without this call the page has no current file, which is the case the first row is about.
    if (select)
        QVERIFY(page->select_file("cmb_configuraion_files", "btn_update_configuraion_file", path));
    if (busy) {
        // Five reads answered 100 ms late hold the queue for about half a second, long enough for
        // the click to find it busy.
        bench.board.set_latency(100);
        post_job(bench.comm, blocker_job(5));
        // Posting the job is not enough: the click must not come before the queue has taken it up.
        BOOT_WAIT_VERIFY(!bench.comm->is_idle(), k_wait_ms);
    }
    SQvSeamScript seam;
    seam.install();
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    page->m_buttons.value("btn_update_configuraion_file")->click();

    // The rows that expect no box matter too. With no file chosen, the page warns in the pane even
    // though the queue is busy, so the path is checked first.
    QCOMPARE(seam.asked.size(), asks_busy ? 1 : 0);
    if (asks_busy) {
        QCOMPARE(seam.asked.at(0).kind, CQvDialogSeam::EKind::Critical);
        QCOMPARE(seam.asked.at(0).title, QString("Error"));
        QCOMPARE(seam.asked.at(0).text, QString("System busy!"));
        QCOMPARE(seam.asked.at(0).buttons, int(QMessageBox::Ok));
    }
    // The refusals are printed during the click itself, so the log can be read without waiting.
    const QList<QPair<QString, QString>> lines = pane_log(spy);
    if (!line.isEmpty())
        QVERIFY2(lines.contains(qMakePair(line, colour)), qPrintable(lines.value(lines.size() - 1).first));
    else if (!colour.isEmpty())
        QCOMPARE(lines.constLast().second, colour);
    else
        QVERIFY(lines.isEmpty());
    // The blocking job finishes sooner without the delay. Draining then lets anything the click
    // may have queued reach the board before its writes are counted.
    bench.board.set_latency(0);
    QVERIFY(bench.drain());
    // Nothing reached the flash controller.
    QVERIFY(board_writes(bench.board, k_fkey).isEmpty());
    QVERIFY(board_writes(bench.board, k_fcmd).isEmpty());
}

// An offset that moves the image past the last 32-bit address would start
// the direct write over again at 0.
void TestBootLoaderFiles::direct_update_moved_past_32_bits()
{
    // The file itself is sound; it is the offset that makes the update impossible.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = write_file(dir.filePath("fw.hex"), hex_text({{0x1000, pattern_bytes(16, 1)}}));
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    // Direct writing takes another path than the flash controller, and it needs the same check of
    // the address range.
    page->m_direct_write = true;
    // 0x1000 from the file plus 0xFFFFF000 is 0x100000000, which is 0 once cut to 32 bits. Being a
    // multiple of 4, that 0 would pass the word alignment check.
    free_start(page, 0xFFFFF000u);
    QVERIFY(page->select_file("cmb_configuraion_files", "btn_update_configuraion_file", path));
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    page->m_buttons.value("btn_update_configuraion_file")->click();
    QVERIFY(has_line(spy, "The start address is not suitable for the updated file, please check the address.", "red"));
    QVERIFY(bench.drain());
    // Not a single request may go out, reads included; checking k_fkey and k_fcmd would miss
    // direct writes.
    QVERIFY(bench.board.requests().isEmpty());
}

// The result line is put together from the file's ending and the outcome. The texts are compared
// letter for letter, so a reworded message has to be changed here as well.
void TestBootLoaderFiles::update_callbacks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("colour");
    QTest::newRow("hex done") << "fw.hex" << true << "Update hex file sucessfully"
                              << "black";
    QTest::newRow("hex failed") << "fw.hex" << false << "Failed to update hex file"
                                << "red";
    QTest::newRow("bin done") << "fw.bin" << true << "Update bin file sucessfully"
                              << "black";
    QTest::newRow("txt failed") << "regs.txt" << false << "Failed to update txt file"
                                << "red";
}

// Calls the two end-of-job callbacks directly with the page as their context. No job runs and no
// board is linked, so the line can come from nowhere else.
void TestBootLoaderFiles::update_callbacks()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QString, line);
    QFETCH(QString, colour);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    // The content does not matter; the callbacks take the kind of file from the path currently
    // chosen.
    QVERIFY(page->select_file("cmb_configuraion_files", "btn_update_configuraion_file",
                              write_file(dir.filePath(name), "x")));
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    if (ok)
        CQvBootLoaderMoudle::update_on_finished(page, nullptr);
    else
        CQvBootLoaderMoudle::update_on_failed(page, nullptr);
    // The line may reach the pane after the callback has returned, so the test waits for it.
    BOOT_WAIT_COMPARE(spy.size(), 1, k_wait_ms);
    QCOMPARE(pane_log(spy).at(0), qMakePair(line, colour));
}

// The start column holds 0x77, the value the test puts in beforehand, wherever the check must
// leave the address alone. A boot image that passes leaves it alone too; a firmware image that
// passes has it set.
void TestBootLoaderFiles::boot_and_firmware_checks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<bool>("boot_value_matches");
    QTest::addColumn<bool>("base_in_config");
    QTest::addColumn<bool>("firmware_start");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<QString>("line");

    const QString boot_line = "This Boot file is not applicable to the current chip";
    const QString firmware_line = "This Firmware file is not applicable to the current chip";
    QTest::newRow("boot value matches") << "Boot" << 0u << true << false << true << true << 0x77u << QString();
    QTest::newRow("boot value with its own base") << "Boot" << 0u << true << true << true << true << 0x77u << QString();
    QTest::newRow("boot value differs") << "Boot" << 0u << false << false << true << false << 0x77u << boot_line;
    QTest::newRow("firmware at its address")
        << "Firmware" << 0x1000u << false << false << true << true << 0x1000u << QString();
    // 0x2000 is not the 0x1000 that the configuration expects for firmware.
    QTest::newRow("firmware elsewhere") << "Firmware" << 0x2000u << false << false << true << false << 0x77u
                                        << firmware_line;
    // With no start address configured the check fails without a line, unlike an image at the
    // wrong address.
    QTest::newRow("firmware without a start address")
        << "Firmware" << 0x1000u << false << false << false << false << 0x77u << QString();
    // The check value would match, but "boot" is not "Boot": an unknown kind is refused silently.
    QTest::newRow("kinds are case-sensitive") << "boot" << 0u << true << false << true << false << 0x77u << QString();
}

// Calls the check alone, with words made up here, so no file and no link are involved.
void TestBootLoaderFiles::boot_and_firmware_checks()
{
    QFETCH(QString, kind);
    QFETCH(quint32, first);
    QFETCH(bool, boot_value_matches);
    QFETCH(bool, base_in_config);
    QFETCH(bool, firmware_start);
    QFETCH(bool, ok);
    QFETCH(quint32, start);
    QFETCH(QString, line);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    // From the example configuration.
    QCOMPARE(page->m_start_addresses.value("Firmware"), 0x1000);
    // Pins the values read from the example configuration, on which the rows' 0x1000 depends.
    QCOMPARE(page->m_expected_addresses.value("Firmware"), 0x1000);
    QCOMPARE(page->m_boot_check, 0x5A5A0000u);
    // The last word makes the sum overflow: 0x11 + 0x22 + 0xFFFFFFFF is 0x32 in 32 bits.
    const QList<quint32> words{0x11, 0x22, 0xFFFFFFFF};
    quint32 base = k_check_base;  // the "Boot" image area's
    if (base_in_config) {
        // A base of its own from the configuration has to win over the one of the image area. The
        // value and the flag that marks it as set belong together, so both are written.
        base = 0x12345678;
        page->m_boot_check_base = base;
        page->m_boot_check_base_set = true;
    }
    const quint32 value = CQvBootLoaderMoudle::calc_check_value(words, base);
    // The check value is the base less the number of words less their sum, in 32 bits. With the
    // base 0x12345678 that is 0x12345678 - 3 - 0x32 = 0x12345643.
    QCOMPARE(value, base - 3u - 0x32u);
    // A difference of 1 is enough to be refused.
    page->m_boot_check = boot_value_matches ? value : value + 1;
    if (!firmware_start)
        page->m_start_addresses.remove("Firmware");
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    // A mark that no row expects from the check itself, so an address that was written shows.
    quint32 address = 0x77;
    QCOMPARE(page->check_boot_image(kind, &address, first, words), ok);
    QCOMPARE(address, start);
    if (line.isEmpty())
        QVERIFY(spy.isEmpty());
    else
        QCOMPARE(pane_log(spy), (QList<QPair<QString, QString>>{{line, "red"}}));
}

void TestBootLoaderFiles::update_runs_the_boot_check_data()
{
    QTest::addColumn<bool>("matches");
    QTest::newRow("matching boot check") << true;
    QTest::newRow("other chip") << false;
}

// Shows that an update from a HEX file really goes through the boot check, and that the check
// comes before anything is sent.
void TestBootLoaderFiles::update_runs_the_boot_check()
{
    QFETCH(bool, matches);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A boot image (at most 4 KiB) stored at 0x08000400: written at 0.
    const QByteArray image = pattern_bytes(48, 9);
    const QString path = write_file(dir.filePath("boot.hex"), hex_text({{0x08000400, image}}));
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    const QList<quint32> words = le_words(image);
    const quint32 value = CQvBootLoaderMoudle::calc_check_value(words, k_check_base);
    // The inverted value differs in every bit, so it can never match by chance.
    page->m_boot_check = matches ? value : ~value;
    QVERIFY(page->select_file("cmb_configuraion_files", "btn_update_configuraion_file", path));
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    // Called without the button, so that the return value can be tested. It is true once the
    // update has started; the writing itself goes on afterwards, hence the wait below.
    QCOMPARE(page->update_from_hex(), matches);
    if (matches) {
        BOOT_WAIT_COMPARE(board_writes(bench.board, k_fkey), (QList<quint32>{0x5A5A, 0}), k_wait_ms);
        QCOMPARE(bench.board.flash_words(0, words.size()), words);
        // The board's own check register ends up with the value computed from the file: both sides
        // use the same sum and base.
        QCOMPARE(bench.board.register_value(k_flash_device, k_fchk), value);
    } else {
        QVERIFY(has_line(spy, "This Boot file is not applicable to the current chip", "red"));
        QVERIFY(bench.drain());
        // The image is refused on the page's side; the board sees no request at all.
        QVERIFY(bench.board.requests().isEmpty());
    }
}

// The filter column doubles as the number of save dialogs expected: one entry means one dialog
// with that filter, an empty list means that the page must not ask.
void TestBootLoaderFiles::transforms_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");  // "bin", "header", "" for nothing
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<bool>("dev_addr");
    QTest::newRow("hex to bin") << "app_v2.0.1.hex"
                                << "out.bin"
                                << "bin" << QStringList{"Bin file(*.bin);;Header file(*.h)"} << true;
    // Without a device address in the adapter map the bin stores 0.
    QTest::newRow("hex to bin without a device address")
        << "app_v2.0.1.hex"
        << "out.bin"
        << "bin" << QStringList{"Bin file(*.bin);;Header file(*.h)"} << false;
    QTest::newRow("hex to header") << "app_v2.0.1.hex"
                                   << "out.h"
                                   << "header" << QStringList{"Bin file(*.bin);;Header file(*.h)"} << true;
    // The user is asked and the banner appears, but a target ending that is neither bin nor h
    // produces no file.
    QTest::newRow("hex to another ending") << "app_v2.0.1.hex"
                                           << "out.txt"
                                           << "" << QStringList{"Bin file(*.bin);;Header file(*.h)"} << true;
    QTest::newRow("bin to header") << "app_v2.0.1.bin"
                                   << "out.h"
                                   << "header" << QStringList{"Header file(*.h)"} << true;
    // Whatever its name, a bin source gives a header.
    QTest::newRow("bin to header named bin") << "app_v2.0.1.bin"
                                             << "out.bin"
                                             << "header" << QStringList{"Header file(*.h)"} << true;
    // Endings of sources are matched with their case, so this one is turned away before the
    // dialog.
    QTest::newRow("upper-case ending") << "APP_V2.0.1.HEX"
                                       << "out.bin"
                                       << "" << QStringList{} << true;
}

// Builds the expected container first, then lets the page transform the same image and compares
// the files byte for byte. A header is expected to hold that same container, whether it was made
// of a HEX or of a bin file.
void TestBootLoaderFiles::transforms()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    QFETCH(QStringList, filter);
    QFETCH(bool, dev_addr);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray image = pattern_bytes(40, 5);
    // Version 2.0.1 is the one in the source's name and 0x1000 the low half of 0x08001000. The
    // page has to find both by itself.
    const QByteArray bin = app_bin_bytes(image, 0x1000, "2.0.1", dev_addr ? k_flash_device : 0);
    QVERIFY(!bin.isEmpty());
    // The case is ignored here, unlike in the page, so that the upper-case row gets a valid HEX
    // text and can fail through its name alone.
    const bool hex_source = source.endsWith(".hex", Qt::CaseInsensitive);
    const QString source_path = write_file(dir.filePath(source), hex_source ? hex_text({{0x08001000, image}}) : bin);
    const QString target_path = dir.filePath(target);
    SBootBench bench;
    // The address has to be removed from the map before the page is made from the bench.
    if (!dev_addr)
        bench.params.remove("dev_addr");
    CTestBootPage *page = bench.make_page();
    QVERIFY(page->select_file("cmb_transform_files", "btn_transform_file", source_path));
    SQvSeamScript seam;
    // The target path is what the scripted save dialog will return.
    seam.answers = {target_path};
    seam.install();
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    page->m_buttons.value("btn_transform_file")->click();

    QCOMPARE(seam.asked.size(), filter.size());
    if (!filter.isEmpty()) {
        QCOMPARE(seam.asked.at(0).kind, CQvDialogSeam::EKind::SaveFile);
        QCOMPARE(seam.asked.at(0).title, QString("Save transformed file"));
        QCOMPARE(seam.asked.at(0).filter, filter.at(0));
        // The page keeps the chosen path, which the transform functions use as their target.
        QCOMPARE(page->m_transform_save_path, target_path);
        QCOMPARE(pane_log(spy).value(0),
                 qMakePair(k_banner_stars + "Transform file" + k_banner_stars, QString("black")));
    }
    if (expected.isEmpty()) {
        QVERIFY(!QFile::exists(target_path));
        // At most the banner may have been printed, and no line that claims success.
        QVERIFY(spy.size() <= 1);
        return;
    }
    if (expected == "bin") {
        // The container's own writer, version from the file name, the
        // page's chip and UI version, start at the low 16 bits.
        QCOMPARE(file_bytes(target_path), bin);
        QCOMPARE(pane_log(spy).constLast(),
                 qMakePair("Transformed hex file to bin file sucessfuly: " + target_path, QString("black")));
    } else {
        // The comparison alone would also hold for two empty texts; the check for "_para_data"
        // below rules that out.
        QCOMPARE(file_bytes(target_path), header_text(target_path, bin));
        QVERIFY(file_bytes(target_path).contains("_para_data"));
        // The line names the kind of file the header was made of.
        QCOMPARE(pane_log(spy).constLast(),
                 qMakePair(QString("Transformed %1 file to header file sucessfuly: %2")
                               .arg(hex_source ? "hex" : "bin", target_path),
                           QString("black")));
    }
}

// An empty target stands for a cancelled save dialog. An empty line leaves the wording open and
// checks the colour alone.
void TestBootLoaderFiles::transform_failures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("colour");
    const QByteArray hex = hex_text({{0x1000, pattern_bytes(16, 1)}});
    QTest::newRow("no save name") << "app_v1.0.0.hex" << hex << ""
                                  << "The input name of the saved file is empty!"
                                  << "orange";
    QTest::newRow("no save name for a bin") << "app_v1.0.0.bin" << QByteArray("x") << ""
                                            << "The input name of the saved file is empty!"
                                            << "orange";
    // For a bin the message ends after the words shown, without the path, so the text is compared
    // with its closing blank.
    QTest::newRow("bin that does not load") << "app_v1.0.0.bin" << QByteArray(80, 'x') << "out.h"
                                            << "[Error]: Failed to load bin file "
                                            << "red";
    // The first block ends at 0x100F and the next starts at 0x1020, which leaves 0x1010 to 0x101F
    // without data.
    QTest::newRow("hex with a gap to bin")
        << "app_v1.0.0.hex" << hex_text({{0x1000, pattern_bytes(16, 1)}, {0x1020, pattern_bytes(16, 1)}}) << "out.bin"
        << "The hex file has a gap after 0x00001010."
        << "red";
    QTest::newRow("hex with a gap to header")
        << "app_v1.0.0.hex" << hex_text({{0x1000, pattern_bytes(16, 1)}, {0x1020, pattern_bytes(16, 1)}}) << "out.h"
        << "The hex file has a gap after 0x00001010."
        << "red";
    // A HEX file that reads but holds no data record has no image to
    // transform: a firmware bin or header of nothing is no success.
    const QString no_data = "The hex file <path> holds no data.";
    // The text is a valid HEX file made of the end record alone, so the reader itself has nothing
    // to complain about.
    QTest::newRow("hex without data to bin") << "app_v1.0.0.hex" << QByteArray(":00000001FF\n") << "out.bin" << no_data
                                             << "red";
    QTest::newRow("hex without data to header")
        << "app_v1.0.0.hex" << QByteArray(":00000001FF\n") << "out.h" << no_data << "red";
    // A data record of length 0 at 0x1000: the bytes add up to 0x10, so its check sum is 0xF0. It
    // is well formed but still brings no image.
    QTest::newRow("hex of an empty data record to bin")
        << "app_v1.0.0.hex" << QByteArray(":00100000F0\n:00000001FF\n") << "out.bin" << no_data << "red";
    // A valid total bin of the page's chip loads, but holds no application
    // image of its own: its header would pass for a firmware image.
    QTest::newRow("total bin to header") << "app_v1.0.0.bin" << qv_total_bin("QVM32", pattern_bytes(16, 1)) << "out.h"
                                         << "[Error]: No application image in bin file <path>"
                                         << "red";
    // The wording comes from the HEX reader, so the row checks just the colour.
    QTest::newRow("hex that does not read")
        << "app_v1.0.0.hex" << QByteArray("garbage\n") << "out.bin" << QString() << "red";
}

// Each failure must end with its message as the last line and leave the folder as it was, without
// an empty or half-written target.
void TestBootLoaderFiles::transform_failures()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, content);
    QFETCH(QString, target);
    QFETCH(QString, line);
    QFETCH(QString, colour);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty name joined to the folder would give a path that is not empty, and the dialog would
    // no longer look cancelled.
    const QString target_path = target.isEmpty() ? QString() : dir.filePath(target);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    QVERIFY(page->select_file("cmb_transform_files", "btn_transform_file", write_file(dir.filePath(source), content)));
    SQvSeamScript seam;
    seam.answers = {target_path};
    seam.install();
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    page->m_buttons.value("btn_transform_file")->click();
    const QList<QPair<QString, QString>> lines = pane_log(spy);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.constLast().second, colour);
    if (!line.isEmpty())
        QCOMPARE(lines.constLast().first, QString(line).replace("<path>", dir.filePath(source)));
    if (!target_path.isEmpty())
        QVERIFY(!QFile::exists(target_path));
    // Listing the folder also catches files left under another name, such as a temporary one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{source});
}

// Each way of opening a source is tried with both kinds of odd file, since each kind of source has
// its own reader and its own messages.
void TestBootLoaderFiles::sources_that_are_no_file_data()
{
    QTest::addColumn<QString>("tool");    // "update" or a transform's target
    QTest::addColumn<QString>("source");  // its name says its kind
    QTest::addColumn<QString>("kind");    // "pipe" or "large"
    QTest::addColumn<QString>("line");    // <path> stands for the source
    const QString hex_open = "Load hex file <path> failed";
    // 3221225472 is 3 x 1024 x 1024 x 1024, the size the test gives the file. The limit is filled
    // in from the constant, so a new limit needs no change here.
    const QString hex_large =
        QString("File <path> is too large: 3221225472 bytes, at most %1 bytes are read.").arg(g_hex_max_file_bytes);
    QTest::newRow("update from a hex pipe") << "update" << "fw.hex" << "pipe" << hex_open;
    QTest::newRow("update from a bin pipe") << "update" << "fw.bin" << "pipe" << "Read bin file <path> error!";
    QTest::newRow("update from a pair pipe") << "update" << "regs.txt" << "pipe" << "Open the file <path> error";
    QTest::newRow("hex pipe to bin") << "out.bin" << "app_v1.0.0.hex" << "pipe" << hex_open;
    QTest::newRow("hex pipe to header") << "out.h" << "app_v1.0.0.hex" << "pipe" << hex_open;
    // Bin transforms give the same short message for a pipe, an oversized file and a broken
    // container.
    QTest::newRow("bin pipe to header") << "out.h" << "app_v1.0.0.bin" << "pipe"
                                        << "[Error]: Failed to load bin file ";
    QTest::newRow("update from a hex file over 2 GB") << "update" << "fw.hex" << "large" << hex_large;
    QTest::newRow("update from a bin file over 2 GB")
        << "update" << "fw.bin" << "large"
        << QString("Bin file <path> is too large: 3221225472 bytes, a bin file may hold at most %1 bytes.")
               .arg(g_bin_max_file_bytes);
    QTest::newRow("update from a pair file over 2 GB")
        << "update" << "regs.txt" << "large"
        << QString("File <path> is too large: 3221225472 bytes, at most %1 bytes are read.")
               .arg(g_text_file_max_bytes);
    QTest::newRow("hex file over 2 GB to bin") << "out.bin" << "app_v1.0.0.hex" << "large" << hex_large;
    QTest::newRow("hex file over 2 GB to header") << "out.h" << "app_v1.0.0.hex" << "large" << hex_large;
    QTest::newRow("bin file over 2 GB to header") << "out.h" << "app_v1.0.0.bin" << "large"
                                                  << "[Error]: Failed to load bin file ";
}

// A source that is a named pipe nobody writes, or a file over 2 GB (which
// Qt reads as no byte and no error), is refused at once with a red line:
// nothing reaches the chip and nothing is saved. A tool that waits for the
// pipe is let go once the bound is out, and then reads an empty file.
void TestBootLoaderFiles::sources_that_are_no_file()
{
    // The elapsed time is part of the result: a refusal that comes after waiting for the pipe
    // counts as a failure.
    QFETCH(QString, tool);
    QFETCH(QString, source);
    QFETCH(QString, kind);
    QFETCH(QString, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(source);
    // An update saves nothing, so it has no target and asks for none.
    const QString target = tool == "update" ? QString() : dir.filePath(tool);
    std::unique_ptr<CQvIdlePipe> idle;
    if (kind == "pipe") {
        // The bound of 10 s is twice the 5 s allowed below. A tool that blocks on the pipe is
        // freed in the end, and the test then fails on time instead of hanging.
        idle = std::make_unique<CQvIdlePipe>(path, 10000);
        QVERIFY(idle->made());
    } else {
        QFile large(path);
        // Resizing sets the length to 3 GiB without the test having to write the bytes.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(3) << 30));
    }
    line.replace("<path>", path);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    free_start(page, 0);
    const bool update = tool == "update";
    QVERIFY(update ? page->select_file("cmb_configuraion_files", "btn_update_configuraion_file", path)
                   : page->select_file("cmb_transform_files", "btn_transform_file", path));
    SQvSeamScript seam;
    seam.answers = {target};
    seam.install();
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    QElapsedTimer timer;
    timer.start();
    page->m_buttons.value(update ? "btn_update_configuraion_file" : "btn_transform_file")->click();
    // Taken before the pipe is given up, so that only the click is measured.
    const qint64 took = timer.elapsed();
    if (idle)
        idle->done();
    QVERIFY2(took < 5000, qPrintable(QString("waited %1 ms").arg(took)));
    const QList<QPair<QString, QString>> lines = pane_log(spy);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.constLast(), qMakePair(line, QString("red")));
    // A named pipe is no regular file to Qt and is listed only with QDir::System; without that
    // flag the pipe rows would see an empty folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System), QStringList{source});
    // Anything queued by mistake gets its chance to reach the board before the writes are looked
    // at.
    QVERIFY(bench.drain());
    QVERIFY(board_writes(bench.board, k_fkey).isEmpty());
    QVERIFY(board_writes(bench.board, k_fcmd).isEmpty());
}

// Another program puts another chip's bin in the source's place just as
// the transform opens it (a build that writes its output anew): the header
// is made of the container that was checked as this chip's, or of none.
void TestBootLoaderFiles::a_bin_replaced_while_transformed()
{
    // If the page opened the name twice, once to check the container and once to export it, the
    // two opens could give different files. The test makes that happen at the first open.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The watch reports the opened file by name and the test compares it as text, so a folder
    // reached through a symbolic link has to be resolved first. The target lies outside this
    // folder, so writing it does not concern the watch.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath() + "/in";
    QVERIFY(QDir().mkpath(folder));
    const QString source = folder + "/app_v1.0.0.bin";
    const QString other = folder + "/other.bin";
    const QString target = dir.filePath("out.h");
    const QByteArray checked = app_bin_bytes(pattern_bytes(40, 5), 0x1000, "1.0.0");
    // The same length, start address and version, but other bytes and another chip: nothing except
    // the content tells the two files apart.
    const QByteArray foreign = app_bin_bytes(pattern_bytes(40, 9), 0x1000, "1.0.0", 0x34, "OTHER");
    QVERIFY(!checked.isEmpty() && !foreign.isEmpty());
    QVERIFY(!write_file(source, checked).isEmpty());
    QVERIFY(!write_file(other, foreign).isEmpty());
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    QVERIFY(page->select_file("cmb_transform_files", "btn_transform_file", source));
    SQvSeamScript seam;
    seam.answers = {target};
    seam.install();
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    // Declared outside the block so that the result outlives the watch, which has ended before the
    // files are examined.
    bool acted = false;
    {
        // The replacement runs while the page's open is being held. A rename within one folder
        // swaps the file in a single step, so the page never finds the name missing or a file half
        // written.
        CQvOpenWatch watch(
            folder, [&](const QString &opened) { return opened == source; },
            [&] { std::rename(QFile::encodeName(other).constData(), QFile::encodeName(source).constData()); });
        // Where the system does not grant such a watch, the test is skipped, as it could not place
        // the replacement at the right moment.
        if (!watch.ok())
            QSKIP("no fanotify permission events here");
        page->m_buttons.value("btn_transform_file")->click();
        acted = watch.acted();
    }
    // If the replacement never took place, the checks below would pass without having tested
    // anything.
    QVERIFY(acted);
    const QList<QPair<QString, QString>> lines = pane_log(spy);
    QVERIFY(!lines.isEmpty());
    // Refusing the source is a valid outcome, provided that it is said in red and no file is left.
    if (!QFile::exists(target)) {
        QCOMPARE(lines.constLast().second, QString("red"));
        return;
    }
    // If there is a header, it must be the one of the checked container, down to the last byte.
    QCOMPARE(file_bytes(target), header_text(target, checked));
}

// The number picks the function: 0 for hex_to_bin(), 1 for hex_to_header(), 2 for bin_to_header().
void TestBootLoaderFiles::empty_sources_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("line");
    QTest::newRow("hex to bin") << 0 << "The input name of the source hex file is empty!";
    QTest::newRow("hex to header") << 1 << "The input name of the source hex file is empty!";
    QTest::newRow("bin to header") << 2 << "The input name of the source bin file is empty!";
}

// Calls the transforms directly with an empty source path, which does not go through the button's
// own check for a chosen file.
void TestBootLoaderFiles::empty_sources()
{
    QFETCH(int, operation);
    QFETCH(QString, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    // A valid target is set so that the missing source is the one thing wrong.
    page->m_transform_save_path = dir.filePath("out");
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    if (operation == 0)
        page->hex_to_bin(QString());
    else if (operation == 1)
        page->hex_to_header(QString());
    else
        page->bin_to_header(QString());
    // One orange line and nothing else; the banner belongs to the button, not to these functions.
    QCOMPARE(pane_log(spy), (QList<QPair<QString, QString>>{{line, "orange"}}));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The bytes column holds the image before packing; the test forms the expected words from it. The
// blocks column lists the address of each block read, in ascending order.
void TestBootLoaderFiles::hex_images_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("pack");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");  // the image read, before packing
    QTest::addColumn<QList<quint32>>("blocks");
    QTest::addColumn<QString>("line");

    const QByteArray ten = pattern_bytes(10, 1);
    // 10 bytes are filled up to 12, which makes three words.
    QTest::newRow("10 bytes, data width 4: three words, the last filled up")
        << hex_text({{0x0, ten}}) << true << true << ten << QList<quint32>{0} << QString();
    QTest::newRow("10 bytes unpacked") << hex_text({{0x0, ten}}) << false << true << ten << QList<quint32>{0}
                                       << QString();
    const QByteArray two = pattern_bytes(0x200, 2);
    // The file brings the block at 0x100 before the one at 0x0. The image comes out in address
    // order and joined, while both block addresses are still reported.
    QTest::newRow("blocks that join") << hex_text({{0x100, two.mid(0x100)}, {0x0, two.left(0x100)}}) << false << true
                                      << two << QList<quint32>{0x0, 0x100} << QString();
    // The data ends at 0xF and goes on at 0x100, so the first address missing is 0x10.
    QTest::newRow("a gap is refused") << hex_text({{0x0, pattern_bytes(16, 1)}, {0x100, pattern_bytes(16, 2)}}) << false
                                      << false << QByteArray() << QList<quint32>{}
                                      << "The hex file has a gap after 0x00000010.";
    QTest::newRow("a gap refused when packed")
        << hex_text({{0x0, pattern_bytes(16, 1)}, {0x100, pattern_bytes(16, 2)}}) << true << false << QByteArray()
        << QList<quint32>{} << "The hex file has a gap after 0x00000010.";
    // 70,000 bytes are more than 64 KiB, so the text needs a second address record at 0x08010000.
    // The run must still count as one block and lose nothing.
    const QByteArray large = pattern_bytes(70000, 3);
    QTest::newRow("70,000 bytes packed whole")
        << hex_text({{0x08000000, large}}) << true << true << large << QList<quint32>{0x08000000} << QString();
    // The bytes 01 00 00 00 01 add up to 2, which calls for the check sum 0xFE; the record says
    // 0xFF.
    QTest::newRow("bad check sum") << QByteArray(":0100000001FF\n") << true << false << QByteArray() << QList<quint32>{}
                                   << QString();
    // An empty record between a block and a record that overlaps it.
    QTest::newRow("overlap behind an empty record")
        << QByteArray(":10000000000102030405060708090A0B0C0D0E0F78\n:00000100FF\n:0200040000F802\n") << false << false
        << QByteArray() << QList<quint32>{} << "OverlapError: Line 3 found overlapping data in '<path>'";
}

// Tests the reader apart from any update or transform, so its outputs can be looked at as they
// are.
void TestBootLoaderFiles::hex_images()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, pack);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<quint32>, blocks);
    QFETCH(QString, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = write_file(dir.filePath("image.hex"), content);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    // Both lists start with a value that is in no expected result, so a reader that appends to
    // them instead of replacing their content is caught.
    QList<quint32> image{0xDEAD};
    QList<quint32> addresses{0xBEEF};
    QCOMPARE(page->read_hex_image(pack, path, &image, &addresses), ok);
    if (!ok) {
        // A refused file leaves an empty image, so a caller cannot go on with old or partial data.
        QVERIFY(image.isEmpty());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(pane_log(spy).at(0).second, QString("red"));
        if (!line.isEmpty())
            QCOMPARE(pane_log(spy).at(0).first, QString(line).replace("<path>", path));
        return;
    }
    QVERIFY(spy.isEmpty());
    QCOMPARE(addresses, blocks);
    if (pack) {
        QCOMPARE(image, le_words(bytes));
    } else {
        QList<quint32> expected;
        // Without packing, each list element is one byte. The cast to quint8 comes first because a
        // signed char such as 0x80 would otherwise widen to 0xFFFFFF80.
        for (char byte : bytes)
            expected << quint8(byte);
        QCOMPARE(image, expected);
    }
}

// Seven bytes leave a last word to fill at widths 2, 3 and 4: they make 4, 3 and 2 words, against
// 7 at width 1.
void TestBootLoaderFiles::packing_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    for (int width = 1; width <= 4; ++width) {
        QTest::addRow("width %d, 7 bytes", width) << width << 7;
        // 70,001 bytes run past 64 Ki elements and again leave a rest at the widths above 1; at
        // width 4 they make 17,501 words.
        QTest::addRow("width %d, 70,001 bytes", width) << width << 70001;
    }
    // No bytes are packed into no words, and that counts as success.
    QTest::newRow("no bytes") << 4 << 0;
}

void TestBootLoaderFiles::packing()
{
    QFETCH(int, width);
    QFETCH(int, count);
    SBootBench bench;
    // The word width is a property of the page, given when it is made.
    CTestBootPage *page = bench.make_page(true, quint8(width));
    const QByteArray bytes = pattern_bytes(count, 11);
    QList<int> values = byte_array_to_list(bytes);
    // Only the low 8 bits of each element count.
    if (!values.isEmpty())
        values[0] += 0x300;
    QList<quint32> words;
    QVERIFY(page->pack_image(values, &words));
    // The first element was raised from 0x0B to 0x30B, yet the words have to be those of the plain
    // bytes. Bits above the low 8 must not spill into the neighbouring byte.
    QCOMPARE(words, le_words(bytes, width));
    // Without a list to fill, packing reports failure.
    QVERIFY(!page->pack_image(values, nullptr));
}

// The pairs column is flat, address and value in turn. A line that is refused must leave it empty,
// whatever the lines before it held.
void TestBootLoaderFiles::pair_lines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<quint32>>("pairs");  // address, value, ...
    QTest::addColumn<QString>("message");

    const QString abnormal = "The data format is abnormal.  LINE:%1";
    QTest::newRow("comma") << QByteArray("0x10, 0x22\n") << true << QList<quint32>{0x10, 0x22} << QString();
    QTest::newRow("blank and comment") << QByteArray("0x10 0x22 // c\n") << true << QList<quint32>{0x10, 0x22}
                                       << QString();
    // Negative numbers are taken as 32 bits, so -1 gives 0xFFFFFFFF. The text also lacks a final
    // line break, which must not cost the last pair.
    QTest::newRow("negative value") << QByteArray("-1 5") << true << QList<quint32>{0xFFFFFFFF, 5} << QString();
    // Number bases and separators may be mixed within a file, and the carriage return of a CRLF
    // ending is not part of the number.
    QTest::newRow("binary, decimal, tab, CRLF")
        << QByteArray("0b101\t7\r\n16,0xFFFFFFFF\r\n") << true << QList<quint32>{5, 7, 16, 0xFFFFFFFF} << QString();
    // The message quotes the line as it stands, and the good second line does not save the file.
    QTest::newRow("invalid symbol") << QByteArray("0x10 0x2G\n0x1 0x2\n") << false << QList<quint32>{}
                                    << "The valid data segment contains invaild symbol.  LINE:1, INFO:0x10 0x2G";
    QTest::newRow("invalid symbol after the comment cut")
        << QByteArray("1 2\n3;4 // x\n") << false << QList<quint32>{}
        << "The valid data segment contains invaild symbol.  LINE:2, INFO:3;4 ";
    // From here on the symbols are fine but the line does not hold exactly two numbers, which
    // gives the other message.
    QTest::newRow("one number") << QByteArray("0x10\n") << false << QList<quint32>{} << abnormal.arg(1);
    QTest::newRow("three numbers") << QByteArray("1 2\n1 2 3\n") << false << QList<quint32>{} << abnormal.arg(2);
    // An empty line is an error and is not skipped; the same goes for a line that holds nothing
    // but a comment.
    QTest::newRow("empty line") << QByteArray("1 2\n\n3 4\n") << false << QList<quint32>{} << abnormal.arg(2);
    QTest::newRow("comment only") << QByteArray("// header\n1 2\n") << false << QList<quint32>{} << abnormal.arg(1);
    // "3/a4" is made of permitted symbols, so it passes the first check and fails when it is read
    // as a number.
    QTest::newRow("slash token") << QByteArray("3/a4 1\n") << false << QList<quint32>{} << abnormal.arg(1);
    // 4294967296 is 2 to the power of 32, one more than fits; the value is refused and not cut to
    // 0.
    QTest::newRow("decimal above 32 bits")
        << QByteArray("1 4294967296\n") << false << QList<quint32>{} << abnormal.arg(1);
    // An empty file fails without a message of the reader. The update button adds its own, which
    // update_refusals() checks.
    QTest::newRow("empty file") << QByteArray() << false << QList<quint32>{} << QString();
}

// The reader hands its message back to the caller and does not print it, so no signal is watched
// here.
void TestBootLoaderFiles::pair_lines()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QList<quint32>, pairs);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = write_file(dir.filePath("regs.txt"), text);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    // The pair and the text put in beforehand must both be gone afterwards: the reader clears the
    // list, and it clears the message even when it succeeds.
    QList<pair_addr_data> read{{9, 9}};
    QString said = "old";
    QCOMPARE(page->read_pair_lines(path, &read, &said), ok);
    QCOMPARE(said, message);
    // Flattened to compare with the row's address and value list in one step.
    QList<quint32> flat;
    for (const pair_addr_data &pair : read)
        flat << pair.first << pair.second;
    // A bad line keeps none of the lines before it either.
    QCOMPARE(flat, pairs);

    // The same list and text are used again, as by a caller who tries a second file. A file that
    // cannot be opened has a message of its own.
    QVERIFY(!page->read_pair_lines(dir.filePath("missing.txt"), &read, &said));
    QCOMPARE(said, "Open the file " + dir.filePath("missing.txt") + " error");
}

// This format is stricter than the pair lines: eight hex digits a line, without a prefix. The
// message has one blank before LINE where the one of the pair reader has two.
void TestBootLoaderFiles::word_lines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<quint32>>("words");
    QTest::addColumn<QString>("line");
    QTest::newRow("eight digits") << QByteArray("0000ABCD\nffffffff\n") << true << QList<quint32>{0xABCD, 0xFFFFFFFF}
                                  << QString();
    QTest::newRow("four digits") << QByteArray("ABCD\n") << false << QList<quint32>{}
                                 << "The data format is abnormal. LINE:1";
    QTest::newRow("prefix") << QByteArray("00000001\n0x0000ABCD\n") << false << QList<quint32>{}
                            << "The data format is abnormal. LINE:2";
    // An empty file fails without a line in the pane, as with the pair reader.
    QTest::newRow("empty file") << QByteArray() << false << QList<quint32>{} << QString();
}

// Unlike read_pair_lines(), this reader prints its errors to the pane itself, so the test watches
// the print signal.
void TestBootLoaderFiles::word_lines()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QList<quint32>, words);
    QFETCH(QString, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = write_file(dir.filePath("words.txt"), text);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    QSignalSpy spy(page, &CQvBootLoaderMoudle::m_sig_print_log);
    QList<quint32> read;
    // The words are compared on success only; what the list holds after a failure is left open
    // here.
    QCOMPARE(page->read_word_lines(path, &read), ok);
    if (ok)
        QCOMPARE(read, words);
    if (line.isEmpty())
        QVERIFY(spy.isEmpty());
    else
        QCOMPARE(pane_log(spy), (QList<QPair<QString, QString>>{{line, "red"}}));

    spy.clear();
    const QString missing = dir.filePath("missing.txt");
    QVERIFY(!page->read_word_lines(missing, &read));
    // A missing file gives two lines in this order, first the general one and then the one that
    // names the path.
    QCOMPARE(pane_log(spy), (QList<QPair<QString, QString>>{{"FileNotFoundError: No such file or directory", "red"},
                                                            {"Open the file " + missing + " error", "red"}}));
}

// The page is a widget, so the tests need the application object this macro sets up. The moc
// output is included below because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestBootLoaderFiles)
#include "test_boot_loader_files.moc"
