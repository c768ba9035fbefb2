/*
 * Checks constants of the core library against literal texts and Qt enum values, so that a changed
 * constant fails here before it shows up elsewhere. The static list k_prefixes is built before
 * main() runs, and a test slot later compares it with literals to see which values it picked up
 * then. The slots share nothing else that changes and can run in any order.
 */
#include "core/global_consts.h"

#include <QFont>
#include <QtTest>

// A static table built from the constants in another unit must see them
// already initialised.
static const QStringList k_prefixes = {g_hex_prefix, g_bin_prefix};

class CTestGlobalConsts : public QObject
{
    Q_OBJECT

private slots:
    void copies_equal_originals();
    void static_tables_see_constants();
    void texts();
    void font_weights();
    void fonts();
};

void CTestGlobalConsts::copies_equal_originals()
{
    QVERIFY(!g_qss_group_box.isEmpty());
    QVERIFY(!g_qss_progress_bar.isEmpty());
    // The non-empty checks come first because two empty strings would also compare equal.
    QCOMPARE(g_qss_group_box_2, g_qss_group_box);
    QCOMPARE(g_qss_progress_bar_2, g_qss_progress_bar);
}

void CTestGlobalConsts::static_tables_see_constants()
{
    QCOMPARE(k_prefixes, (QStringList{"0x", "0b"}));
}

void CTestGlobalConsts::texts()
{
    QCOMPARE(g_text_newline_tabs, QStringLiteral("\n\t\t"));
    // One line feed and two tabs; the size is checked as a number so that a lost escape is easy to
    // spot.
    QCOMPARE(g_text_newline_tabs.size(), 3);
    QCOMPARE(g_text_blank, QStringLiteral(" "));
    QCOMPARE(g_bridge_library_path, QStringLiteral(".\\regio_relay.dll"));
    QCOMPARE(g_bar_layout_path, QStringLiteral("Layout\\qv_bar_layout.XML"));
    QCOMPARE(g_image_linear_slider, QStringLiteral("Resource\\Linear slider.png"));
    QCOMPARE(g_xml_pi_data, QStringLiteral("version=\"1.0\" encoding=\"UTF-8\""));
    QCOMPARE(g_formula_value_word, QStringLiteral("val"));
    QCOMPARE(g_qss_tool_bar, QStringLiteral("QToolBar{spacing:4px;padding:1px;border:none}"));
    QVERIFY(g_icon_clear.startsWith(g_image_folder));
}

void CTestGlobalConsts::font_weights()
{
    QCOMPARE(g_font_weights.size(), 9);
    // The default of -1 marks a missing name. A default of 0 would hide a missing "thin", since
    // QFont::Thin is 0 in Qt 5.
    QCOMPARE(g_font_weights.value("bold", -1), int(QFont::Bold));
    QCOMPARE(g_font_weights.value("normal", -1), int(QFont::Normal));
    QCOMPARE(g_font_weights.value("thin", -1), int(QFont::Thin));
    QCOMPARE(g_font_weights.value("extralight", -1), int(QFont::ExtraLight));
    QCOMPARE(g_font_weights.value("light", -1), int(QFont::Light));
    QCOMPARE(g_font_weights.value("medium", -1), int(QFont::Medium));
    QCOMPARE(g_font_weights.value("demibold", -1), int(QFont::DemiBold));
    QCOMPARE(g_font_weights.value("extrabold", -1), int(QFont::ExtraBold));
    QCOMPARE(g_font_weights.value("black", -1), int(QFont::Black));
    // Keys are case-sensitive, so a caller holding "BOLD" must lower it before the lookup.
    QVERIFY(!g_font_weights.contains("BOLD"));
}

void CTestGlobalConsts::fonts()
{
    // The conversion yields a reference, not a copy; the address check below relies on this.
    const QFont &caption = g_font_caption;
    QCOMPARE(caption.family(), QStringLiteral("times"));
    QCOMPARE(caption.pointSize(), 8);
    QCOMPARE(caption.weight(), int(QFont::Bold));
    QVERIFY(!caption.italic());
    QCOMPARE(&g_font_caption.font(), &caption);  // built once
    QCOMPARE(QFont(g_font_bar).weight(), int(QFont::Bold));
    // Pointers go into the list so that the original objects are tested.
    for (const CQvLazyFont *font : {&g_font_normal_2, &g_font_normal_3, &g_font_normal_4, &g_font_item,
                                    &g_font_normal_6, &g_font_spin, &g_font_normal_8}) {
        QCOMPARE(font->font().weight(), int(QFont::Normal));
        QCOMPARE(font->font().pointSize(), 8);
    }
}

QTEST_MAIN(CTestGlobalConsts)
#include "test_global_consts.moc"
