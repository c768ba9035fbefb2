/*
 * Exports binary items to C header text through CQvBinHeaderExport and checks the result at three
 * levels: the exact text, the files left on disk, and what a C compiler makes of them. Form 0
 * writes register pairs as a qv_reg array, and form 1 writes head info and data as a guarded byte
 * array. Table-driven cases take their rows from the slot of the same name ending in _data. Tests
 * that touch the disk share one temporary folder, which init() must create before path() or
 * compile() is used.
 */
#include "bin_test_util.h"

#include "binfiles/formats/bin_header_export.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "support/file_size_limit.h"

class CTestBinHeaderExport : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row, so no row sees
    // files left by another.
    void init();
    void register_form_reference();
    void application_form_reference();
    void register_forms_data();
    void register_forms();
    void application_data_words();
    void guard_from_path_data();
    void guard_from_path();
    void names_compile_data();
    void names_compile();
    void refusals_data();
    void refusals();
    void refused_commit_leaves_no_file();
    void register_form_compiles();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Runs the C compiler in the temporary folder: its errors, empty when it
    // succeeded.
    QByteArray compile(const QStringList &arguments) const;
    // Replacing the pointer in init() destroys the previous QTemporaryDir, which removes its
    // folder. It is null until the first init(), and path() dereferences it unchecked.
    QScopedPointer<QTemporaryDir> m_dir;
};

// Returning text instead of a bool lets a missing compiler or a timeout fail the calling test with
// its reason, in the same way as a compile error.
QByteArray CTestBinHeaderExport::compile(const QStringList &arguments) const
{
    const QString cc = QStandardPaths::findExecutable("cc");
    if (cc.isEmpty())
        return "a C compiler is needed (build-essential)";
    QProcess compiler;
    // Relative names in the arguments, such as main.c and the -o target, resolve inside the
    // temporary folder.
    compiler.setWorkingDirectory(m_dir->path());
    compiler.start(cc, arguments);
    if (!compiler.waitForFinished(120000))
        return "the C compiler did not end";
    // The "failed: " prefix keeps the result non-empty even if the compiler wrote nothing to its
    // error output, so callers can rely on isEmpty() alone.
    return compiler.exitCode() == 0 ? QByteArray() : "failed: " + compiler.readAllStandardError();
}

void CTestBinHeaderExport::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void CTestBinHeaderExport::register_form_reference()
{
    // The second argument names the register array and is lower-cased in the output. The last two
    // are the widths in bytes of an address and of a value.
    CQvBinHeaderExport exporter("", "VERBOLAN", 1, 1);
    QVERIFY(exporter.message.isNull());
    const QString file = path("regs.h");
    QVERIFY2(exporter.save_header_file(0, file, byte_array_to_list(reference_reg_item())),
             qPrintable(exporter.message));
    QCOMPARE(read_all(file), QByteArray("static qv_reg verbolan_reg_default[] = {\n"
                                        "\t{ .reg = 0x10, .val = 0xAB, },\n"
                                        "\t{ .reg = 0x11, .val = 0xCD, },\n"
                                        "};\n"));
    // A successful save must leave the message null, not merely empty.
    QVERIFY(exporter.message.isNull());
}

void CTestBinHeaderExport::application_form_reference()
{
    CQvBinHeaderExport exporter("", "", 0, 0);
    const QString file = path("fw_app.h");
    QVERIFY2(exporter.save_header_file(1, file, byte_array_to_list(reference_app_item())),
             qPrintable(exporter.message));
    const QByteArray text = read_all(file);
    // The size adds up as 73 bytes up to the opening brace, 21 for the head comment, 6 × 73 for
    // the head lines, 16 for the data comment, 19 for the data line and 10 for the ending, which
    // has no newline after #endif.
    QCOMPARE(text.size(), 577);
    QVERIFY(text.startsWith("#ifndef FW_APP_H\n#define FW_APP_H\n\nstatic unsigned char _para_data[] = {\n"
                            "\t/****head info****/\n"
                            "\t0x73, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x00, 0x00, 0x00,\n"));
    QCOMPARE(text.count("\n\t0x"), 7);  // six head lines of twelve bytes and one data line
    QVERIFY(text.contains("\t0x00, 0x03, 0x02, 0x01, 0x00, 0x80, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,\n"
                          "\t/****data****/\n"
                          "\t0x33, 0x22, 0x11,\n"));
    QVERIFY(text.endsWith("};\n\n#endif"));
    QVERIFY(!text.contains('\r'));

    // The first argument is the prefix of the application array. With an empty prefix the joining
    // underscore stays, which gives _para_data above, while "FW" gives fw_para_data.
    CQvBinHeaderExport named("FW", "", 0, 0);
    QVERIFY(named.save_header_file(1, file, byte_array_to_list(reference_app_item())));
    QVERIFY(read_all(file).contains("static unsigned char fw_para_data[] = {\n"));
}

// Each body starts with a 4-byte little-endian record count, followed by the address and value of
// each record, also little-endian: 3412 is read as 0x1234.
void CTestBinHeaderExport::register_forms_data()
{
    QTest::addColumn<QByteArray>("body");  // after the 60-byte container header
    QTest::addColumn<int>("addr_bytes");
    QTest::addColumn<int>("data_bytes");
    QTest::addColumn<QByteArray>("lines");  // between the opening line and "};"
    QTest::newRow("no pairs") << hex_bytes("00000000") << 1 << 1 << QByteArray();
    QTest::newRow("2-byte addresses") << hex_bytes("02000000 3412 3A 1000 FF") << 2 << 1
                                      << QByteArray("\t{ .reg = 0x1234, .val = 0x3A, },\n"
                                                    "\t{ .reg = 0x0010, .val = 0xFF, },\n");
    QTest::newRow("4-byte values") << hex_bytes("01000000 12 78563412") << 1 << 4
                                   << QByteArray("\t{ .reg = 0x12, .val = 0x12345678, },\n");
    // The widths given to the exporter decide the split. With 2 + 1 bytes, 10 AB 11 becomes one
    // record, and the lone CD cannot fill the second one that the count announces, so it is
    // dropped.
    QTest::newRow("widths not those of the file")
        << hex_bytes("02000000 10AB 11CD") << 2 << 1 << QByteArray("\t{ .reg = 0xAB10, .val = 0x11, },\n");
    // The count says two records, but only 12 34 is complete. The trailing 56 yields no line, and
    // the export still succeeds.
    QTest::newRow("a last record cut short")
        << hex_bytes("02000000 1234 56") << 1 << 1 << QByteArray("\t{ .reg = 0x12, .val = 0x34, },\n");
}

void CTestBinHeaderExport::register_forms()
{
    QFETCH(QByteArray, body);
    QFETCH(int, addr_bytes);
    QFETCH(int, data_bytes);
    QFETCH(QByteArray, lines);
    CQvBinHeaderExport exporter("", "K58340", quint8(addr_bytes), quint8(data_bytes));
    QByteArray text;
    // The 60 filler bytes are not zero, so any header byte that leaked into the output would break
    // the exact comparison below.
    QVERIFY(exporter.build_header_text(0, "regs.h", QByteArray(60, '\x5A') + body, text));
    QCOMPARE(text, "static qv_reg k58340_reg_default[] = {\n" + lines + "};\n");
}

void CTestBinHeaderExport::application_data_words()
{
    CQvBinHeaderExport exporter("", "", 0, 0);
    QByteArray text;
    QVERIFY(exporter.build_header_text(1, "a/b/app.h", QByteArray(72, '\0') + hex_bytes("0102030405"), text));
    // Data after the 72 head bytes is written in 4-byte words with their bytes reversed: 01 02 03
    // 04 comes out as 04 03 02 01. The single byte left over stands alone.
    QVERIFY(text.contains("\t/****data****/\n\t0x04, 0x03, 0x02, 0x01, 0x05,\n};"));

    // Bytes run on from line to line; the parts end with a shorter line.
    QByteArray image;
    // Thirty bytes make seven whole words and a rest of two. The rest is reversed as well, so 1C
    // 1D ends the output as 0x1D, 0x1C on a line of six bytes after two lines of twelve.
    for (int i = 0; i < 30; ++i)
        image.append(static_cast<char>(i));
    QVERIFY(exporter.build_header_text(1, "app.h", QByteArray(72, '\0') + image, text));
    QVERIFY(text.contains("\t/****data****/\n"
                          "\t0x03, 0x02, 0x01, 0x00, 0x07, 0x06, 0x05, 0x04, 0x0B, 0x0A, 0x09, 0x08,\n"
                          "\t0x0F, 0x0E, 0x0D, 0x0C, 0x13, 0x12, 0x11, 0x10, 0x17, 0x16, 0x15, 0x14,\n"
                          "\t0x1B, 0x1A, 0x19, 0x18, 0x1D, 0x1C,\n};"));

    // A file shorter than its header info: all of it is head info, no data.
    QVERIFY(exporter.build_header_text(1, "app.h", hex_bytes("0102"), text));
    // These two head bytes keep their file order, unlike a two-byte rest in the data part. The
    // data comment is written even with nothing below it.
    QVERIFY(text.contains("\t/****head info****/\n\t0x01, 0x02,\n\t/****data****/\n};\n"));
}

// The guard comes from the last path component only: upper-cased, with other characters turned
// into underscores and ending in _H.
void CTestBinHeaderExport::guard_from_path_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("guard");
    QTest::newRow("folders") << "/tmp/out/fw_app.h"
                             << "FW_APP_H";
    QTest::newRow("no folder") << "boot.h"
                               << "BOOT_H";
    // Only a .h ending is taken as the header ending. Any other stays part of the name and _H is
    // added, so image.hpp gives IMAGE_HPP_H.
    QTest::newRow("other ending") << "image.hpp"
                                  << "IMAGE_HPP_H";
    QTest::newRow("bin name") << "/tmp/out/out.bin"
                              << "OUT_BIN_H";
    QTest::newRow("no ending") << "fw"
                               << "FW_H";
    // The ending is matched without regard to case; otherwise this would give FW_H_H.
    QTest::newRow("upper-case ending") << "FW.H"
                                       << "FW_H";
    QTest::newRow("minus and blank") << "/tmp/my fw-2.h"
                                     << "MY_FW_2_H";
    // The dot in v1.2 must not be mistaken for the start of the file's ending.
    QTest::newRow("dot in a folder") << "/tmp/v1.2/fw.h"
                                     << "FW_H";
    // A C identifier cannot start with a digit, hence the leading underscore.
    QTest::newRow("starts with a digit") << "2fw.h"
                                         << "_2FW_H";
    // The four underscores stand for the accented letter, the underscore itself, the emoji and the
    // dot. The emoji takes two UTF-16 units in a QString but yields one underscore.
    QTest::newRow("not ASCII") << QStringLiteral("caf\u00E9_\U0001F600.h") << "CAF____H";
    QTest::newRow("ending only") << "/tmp/.h"
                                 << "_H";
}

void CTestBinHeaderExport::guard_from_path()
{
    QFETCH(QString, path);
    QFETCH(QString, guard);
    CQvBinHeaderExport exporter("", "", 0, 0);
    QByteArray text;
    QVERIFY(exporter.build_header_text(1, path, reference_app_item(), text));
    QVERIFY(text.startsWith("#ifndef " + guard.toLatin1() + "\n#define " + guard.toLatin1() + "\n\n"));
    // The static function must agree with the guard that build_header_text() puts in the text.
    QCOMPARE(CQvBinHeaderExport::include_guard(path), guard.toLatin1());
}

// Each row gives a file name or prefix that would not be a valid C identifier if used as it is, or
// an empty prefix, together with the array name expected from it.
void CTestBinHeaderExport::names_compile_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("file");  // in the temporary folder
    QTest::addColumn<QString>("name");  // array prefix given to the exporter
    QTest::addColumn<QString>("array");
    QTest::newRow("application, bin name") << 1 << "out.bin"
                                           << ""
                                           << "_para_data";
    QTest::newRow("application, minus and blank") << 1 << "my fw-2.h"
                                                  << "Fw App-2"
                                                  << "fw_app_2_para_data";
    QTest::newRow("application, digits first") << 1 << "2fw.h"
                                               << "2nd"
                                               << "_2nd_para_data";
    QTest::newRow("register, blank in the name") << 0 << "regs.h"
                                                 << "Sensor Tool"
                                                 << "sensor_tool_reg_default";
    QTest::newRow("register, digits only") << 0 << "regs.h"
                                           << "58340"
                                           << "_58340_reg_default";
}

// The header of any file name and array prefix compiles, its guard keeps a
// second include out, and the array has the name given.
void CTestBinHeaderExport::names_compile()
{
    QFETCH(int, form);
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QString, array);
    // The name goes to the prefix that the chosen form uses, and the other prefix stays empty.
    CQvBinHeaderExport exporter(form == 1 ? name : QString(), form == 0 ? name : QString(), 1, 1);
    const QByteArray item = form == 0 ? reference_reg_item() : reference_app_item();
    QVERIFY2(exporter.save_header_file(form, path(file), byte_array_to_list(item)), qPrintable(exporter.message));
    // The register form has no guard: it is included once.
    const QByteArray include = "#include \"" + file.toUtf8() + "\"\n";
    // The register header uses qv_reg without defining it, so main.c declares the type before the
    // include. Naming the array in sizeof makes the compile fail if the exporter chose another
    // name. For form 1 the second include would redefine the array if the guard did not work.
    QVERIFY(write_all(path("main.c"), "typedef struct { unsigned int reg; unsigned int val; } qv_reg;\n" + include
                                          + (form == 1 ? include : QByteArray()) + "int main(void) { return sizeof "
                                          + array.toUtf8() + " == 0; }\n"));
    // With -c nothing is linked or run, and -Werror makes any warning from -Wall fail the row.
    const QByteArray errors = compile({"-std=c99", "-Wall", "-Werror", "-c", "-o", "main.o", "main.c"});
    QVERIFY2(errors.isEmpty(), errors.constData());
}

// A %1 in the expected message stands for the full path of the output file, which is known only
// once the temporary folder exists.
void CTestBinHeaderExport::refusals_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("name");  // file name in the temporary folder; empty: no path
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("addr_bytes");
    QTest::addColumn<int>("data_bytes");
    QTest::addColumn<QString>("message");
    const QByteArray item = reference_reg_item();
    QTest::newRow("empty path") << 0 << "" << item << 1 << 1 << "The input name of the saved header file is empty!";
    QTest::newRow("form 2") << 2 << "out.h" << item << 1 << 1 << "Failed to get bin header info length!";
    QTest::newRow("empty byte list") << 0 << "out.h" << QByteArray() << 1 << 1 << "The data list of bin file is empty!";
    QTest::newRow("address width 0") << 0 << "out.h" << item << 0 << 1 << "Pack data failed!";
    QTest::newRow("data width 0") << 0 << "out.h" << item << 1 << 0 << "Pack data failed!";
    // Four-byte values are accepted in register_forms(); eight is beyond what the exporter packs.
    QTest::newRow("data width 8") << 0 << "out.h" << item << 1 << 8 << "Pack data failed!";
    QTest::newRow("missing folder") << 0 << "missing/out.h" << item << 1 << 1 << "Open header file %1 error!";
    // The disk has room for the earlier header's size only.
    QTest::newRow("disk full") << 0 << "out.h" << item << 1 << 1 << "Cannot write %1: File too large.";
}

void CTestBinHeaderExport::refusals()
{
    QFETCH(int, form);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, addr_bytes);
    QFETCH(int, data_bytes);
    QFETCH(QString, message);
    // A header written before stays as it was.
    const QByteArray old("/* earlier export */\n");
    QVERIFY(write_all(path("out.h"), old));
    // An empty name must reach the exporter as an empty string, because path("") would return the
    // folder's own path.
    const QString file = name.isEmpty() ? QString() : path(name);
    CQvBinHeaderExport exporter("", "K58340", quint8(addr_bytes), quint8(data_bytes));
    {
        // Only the disk-full row gets a real limit: the 21 bytes of the earlier header, fewer than
        // the new text needs. The object lives in this inner block so that the limit covers the
        // save and not the checks after it.
        CQvFileSizeLimit disk(message.startsWith(QLatin1String("Cannot write")) ? rlim_t(old.size()) : RLIM_INFINITY);
        QVERIFY(disk.ok());
        QVERIFY(!exporter.save_header_file(form, file, byte_array_to_list(bytes)));
    }
    // Uses replace() because most messages have no %1, which arg() would warn about.
    QCOMPARE(exporter.message, QString(message).replace("%1", file));
    QCOMPARE(read_all(path("out.h")), old);
    // Besides the unchanged contents, the listing shows that no partly written file was left
    // beside out.h.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"out.h"});
}

void CTestBinHeaderExport::refused_commit_leaves_no_file()
{
    // A folder in the way of the file: the save cannot commit.
    QVERIFY(QDir(m_dir->path()).mkdir("taken.h"));
    CQvBinHeaderExport exporter("", "K58340", 1, 1);
    QVERIFY(!exporter.save_header_file(0, path("taken.h"), byte_array_to_list(reference_reg_item())));
    // The message is the same as for a missing folder.
    QCOMPARE(exporter.message, QStringLiteral("Open header file %1 error!").arg(path("taken.h")));
    QVERIFY(QFileInfo(path("taken.h")).isDir());
}

void CTestBinHeaderExport::register_form_compiles()
{
    // Registers 0x0000 to 0x8FFF with 2-byte addresses and values: a body of
    // more than 65,535 bytes, converted whole.
    const int count = 0x9000;
    QByteArray body = value_to_byte_list(quint32(count), 4, "little");
    // The value differs from the address, so swapped or shifted fields show up. From i = 9363 on,
    // i * 7 + 1 no longer fits in 2 bytes: 65,542 is stored as 6.
    for (int i = 0; i < count; ++i)
        body += value_to_byte_list(quint32(i), 2, "little") + value_to_byte_list(quint32(i * 7 + 1), 2, "little");
    QVERIFY(body.size() > 65535);
    CQvBinHeaderExport exporter("", "K58340", 2, 2);
    QVERIFY(exporter.save_header_file(0, path("k58340_regs.h"), byte_array_to_list(QByteArray(60, '\0') + body)));

    // The program prints the number of array elements first and then one address=value line for
    // each, so the compiled data can be compared and not just the header text.
    QVERIFY(write_all(path("main.c"),
                      "#include <stdio.h>\n"
                      "typedef struct { unsigned int reg; unsigned int val; } qv_reg;\n"
                      "#include \"k58340_regs.h\"\n"
                      "int main(void)\n"
                      "{\n"
                      "    unsigned long n = sizeof k58340_reg_default / sizeof k58340_reg_default[0];\n"
                      "    printf(\"%lu\\n\", n);\n"
                      "    for (unsigned long i = 0; i < n; ++i)\n"
                      "        printf(\"%04X=%04X\\n\", k58340_reg_default[i].reg, "
                      "k58340_reg_default[i].val);\n"
                      "    return 0;\n"
                      "}\n"));
    // Without -c this also links, leaving the program print_regs in the temporary folder.
    const QByteArray errors = compile({"-std=c99", "-Wall", "-Werror", "-o", "print_regs", "main.c"});
    QVERIFY2(errors.isEmpty(), errors.constData());
    QProcess program;
    // Started by its full path, since this process has no working directory set, unlike the one in
    // compile().
    program.start(path("print_regs"), QStringList());
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    const QList<QByteArray> out = program.readAllStandardOutput().split('\n');
    QCOMPARE(out.at(0), QByteArray::number(count));
    for (int i = 0; i < count; ++i) {
        // The mask matches the 2 bytes kept in the body. The last record, i = 36,863, gives
        // 258,042, which is printed as 8FFF=EFFA.
        const QByteArray expected =
            QString::asprintf("%04X=%04X", unsigned(i), unsigned((i * 7 + 1) & 0xFFFF)).toLatin1();
        if (out.value(i + 1) != expected)
            QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(i + 1).arg(QString::fromLatin1(out.value(i + 1)))));
    }
}

// No application object is created, so no event loop runs; the tests use QProcess only through its
// blocking wait calls.
QTEST_APPLESS_MAIN(CTestBinHeaderExport)
#include "test_bin_header_export.moc"
