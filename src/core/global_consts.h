/*
 * Holds the texts the program shares, such as style sheets, layout-file names, paths and interface
 * words, and a table from font-weight names to numbers. These are inline variables, so the whole
 * program has one copy of each, while the fonts are only declared here and defined in
 * global_consts.cpp. Two style sheets are copied from earlier ones, which makes the order of
 * definition matter. Several constants hold equal text under different names, so a change to one
 * does not reach its twin.
 */
#ifndef QV_CORE_GLOBAL_CONSTS_H
#define QV_CORE_GLOBAL_CONSTS_H

#include "core/lazy_font.h"

#include <QMap>
#include <QString>

// Program-wide constant texts, fonts and the font-weight map. The texts are
// inline variables: every unit that includes this header sees them
// initialised (in the order written here) before its own static objects.
// Backslashes in path texts are part of the text; qv_local_path()
// (core/path_util.h) turns such a text into a local path where a file is
// opened.

// Style sheets.
inline const QString g_qss_progress_bar =
    QStringLiteral("QProgressBar{border:2px solid grey;border-radius:5px;background-color:#FFFFFF;}"
                   "QProgressBar::chunk{background-color:#85D7D1;width:20px;}"
                   "QProgressBar{border:2px solid grey;border-radius:5px;text-align:center;}");
// The last two rules select by object name, so they act only on group boxes whose objectName is
// exactly agc2_output_power or agc3_output_power. The title sits in the margin area, and the 10px
// top margin gives it room there.
inline const QString g_qss_group_box = QStringLiteral(
    "QGroupBox{background-color:transparent;border-top-left-radius:5px;border-top-right-radius:5px;"
    "border-bottom-left-radius:5px;border-bottom-right-radius:5px;border:2px solid #acacac;margin-top:10px;}"
    "QGroupBox::title{subcontrol-origin:margin;border:none;padding:2 2px;color:lightseagreen;left:10px;margin-top:1px;}"
    "QGroupBox#agc2_output_power::title{spacing:2;}"
    "QGroupBox#agc3_output_power::title{spacing:2;}");
inline const QString g_qss_tool_bar = QStringLiteral("QToolBar{spacing:4px;padding:1px;border:none}");
// Must stay below g_qss_group_box: the initialiser reads that variable, and placed above it would
// copy a string that is not yet constructed. The same holds for g_qss_progress_bar_2.
inline const QString g_qss_group_box_2 = g_qss_group_box;
inline const QString g_qss_progress_bar_2 = g_qss_progress_bar;
// A bare declaration without a selector: Qt applies it to the widget it is set on and to that
// widget's children. It cannot be joined to a sheet made of selector rules.
inline const QString g_qss_lightgray_background = QStringLiteral("background-color:lightgray");
// The gradient runs from top to bottom; on a widget 400 pixels high the palest colour lies at 300
// (stop 0.75). The QWidget rule also matches push buttons, since they are widgets. Both type
// selectors weigh the same and the later rule wins, so the QPushButton rules must stay after it;
// what they leave unset, such as the 20px radius, still comes from the QWidget rule.
inline const QString g_qss_gradient_dialog = QStringLiteral(
    "QWidget{border:1px solid lightgray;"
    "background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #70c1b8,stop:0.75 #ffffee,stop:1 "
    "#70c1b8);border-radius:20px;}"
    "QPushButton{border:none;margin:4px;background-color:#a1a1a1;width:110px;height:50px;font-size:20px;}"
    "QPushButton:hover{border:1px solid #ffff66;margin:0px;background-color:#e4e4e4;font-size:20px;}");
// The QWidget rule matches the progress bar as well, so the bar sets its own background to stay
// visible against the page.
inline const QString g_qss_loading_white =
    QStringLiteral("QWidget{background-color:rgb(255,255,255);}"
                   "QProgressBar{border:1px solid #FFFFFF;height:30;background:lightgray;text-align:center;"
                   "color:rgb(0,0,0);border-radius:10px;}"
                   "QProgressBar::chunk{border-radius:4px;background:cyan;width:8px;margin:0.8px;}");
// Differs from g_qss_loading_white only in the QWidget background. A change to the look of the bar
// has to be made in both texts to keep them alike.
inline const QString g_qss_loading_transparent =
    QStringLiteral("QWidget{background-color:transparent;}"
                   "QProgressBar{border:1px solid #FFFFFF;height:30;background:lightgray;text-align:center;"
                   "color:rgb(0,0,0);border-radius:10px;}"
                   "QProgressBar::chunk{border-radius:4px;background:cyan;width:8px;margin:0.8px;}");

// Layout-file keys (attribute and element names).
inline const QString g_xml_enable = QStringLiteral("Enable");
inline const QString g_xml_select = QStringLiteral("Select");
inline const QString g_xml_control = QStringLiteral("Control");
inline const QString g_xml_field = QStringLiteral("field");
inline const QString g_xml_type = QStringLiteral("type");
inline const QString g_xml_combo = QStringLiteral("combo");
inline const QString g_xml_checkbox = QStringLiteral("checkbox");
inline const QString g_xml_text = QStringLiteral("text");
inline const QString g_xml_slider = QStringLiteral("slider");
inline const QString g_xml_title = QStringLiteral("title");
inline const QString g_xml_default = QStringLiteral("default");
// Not the same key as g_xml_enable, which is "Enable" with a capital and no final d. XML names are
// case-sensitive, so one cannot stand in for the other.
inline const QString g_xml_enabled = QStringLiteral("enabled");
inline const QString g_xml_name = QStringLiteral("name");
inline const QString g_xml_ico = QStringLiteral("ico");
inline const QString g_xml_ico_on = QStringLiteral("ico_on");
inline const QString g_xml_ico_off = QStringLiteral("ico_off");
inline const QString g_xml_tooltip = QStringLiteral("tooltip");
inline const QString g_xml_start = QStringLiteral("start");
inline const QString g_xml_single = QStringLiteral("single");
inline const QString g_xml_min_val = QStringLiteral("min_val");
inline const QString g_xml_max_val = QStringLiteral("max_val");
inline const QString g_xml_unit = QStringLiteral("unit");
// This and the next three constants repeat the texts of g_xml_start, g_xml_single, g_xml_min_val
// and g_xml_max_val. Renaming a key in the layout files means changing both sets.
inline const QString g_xml_start_2 = QStringLiteral("start");
inline const QString g_xml_single_2 = QStringLiteral("single");
inline const QString g_xml_min_val_2 = QStringLiteral("min_val");
inline const QString g_xml_max_val_2 = QStringLiteral("max_val");
inline const QString g_xml_cur_value = QStringLiteral("cur_value");
inline const QString g_xml_chip_root = QStringLiteral("QelvanChip");
inline const QString g_xml_pi_target = QStringLiteral("xml");
// Declares UTF-8, so a document that carries this text must also be written as UTF-8 bytes, or a
// parser will misread its non-ASCII characters.
inline const QString g_xml_pi_data = QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"");

// Resource paths (compiled-in resources).
inline const QString g_image_folder = QStringLiteral(":/image/Resource/Image/");
// The full paths below spell out the g_image_folder prefix instead of being built from it, so
// moving the images means editing each one. Resource paths are case-sensitive on every platform,
// Windows included.
inline const QString g_icon_clear = QStringLiteral(":/image/Resource/Image/clear.ico");
inline const QString g_icon_save = QStringLiteral(":/image/Resource/Image/save.ico");
inline const QString g_icon_reset = QStringLiteral(":/image/Resource/Image/reset.ico");
inline const QString g_image_connect = QStringLiteral(":/image/Resource/Image/connect.jpg");
inline const QString g_image_disconnect = QStringLiteral(":/image/Resource/Image/disconnect.jpg");
inline const QString g_icon_refresh = QStringLiteral(":/image/Resource/Image/refresh.ico");
inline const QString g_icon_show = QStringLiteral(":/image/Resource/Image/show.ico");
inline const QString g_icon_hide = QStringLiteral(":/image/Resource/Image/hide.ico");
inline const QString g_image_start = QStringLiteral(":/image/Resource/Image/start.png");
inline const QString g_image_stop = QStringLiteral(":/image/Resource/Image/stop.png");
inline const QString g_icon_fold = QStringLiteral(":/image/Resource/Image/fold.ico");
inline const QString g_icon_unfold = QStringLiteral(":/image/Resource/Image/unfold.ico");
inline const QString g_image_help_head = QStringLiteral(":/image/Resource/Image/help_head.png");
inline const QString g_image_help_people = QStringLiteral(":/image/Resource/Image/help_girl_boy.png");
inline const QString g_image_help_logo = QStringLiteral(":/image/Resource/Image/help_logo.png");
inline const QString g_image_help_web = QStringLiteral(":/image/Resource/Image/help_web.png");
inline const QString g_image_help_copy = QStringLiteral(":/image/Resource/Image/help_copy.png");

// Values, formats and user-interface words.
inline const QString g_text_left_bracket = QStringLiteral("[");
inline const QString g_text_right_bracket = QStringLiteral("]");
inline const QString g_text_default_state = QStringLiteral("QvDefault");
// Spelled like the key in g_display_formats (core/global_names.h), as are g_format_bin and
// g_format_significant. Those keys compare case-sensitively, and QMap::value() returns 0 for a
// missing key, which is also the code of "NORMAL", so a changed spelling would go unnoticed.
inline const QString g_format_hexadecimal = QStringLiteral("HEXADECIMAL");
inline const QString g_hex_prefix = QStringLiteral("0x");
inline const QString g_format_bin = QStringLiteral("BINARY");
// Qt 5's QString::toInt() with base 0 recognises 0x but not 0b. A text such as 0b101 needs the two
// prefix characters removed and base 2 given to yield 5.
inline const QString g_bin_prefix = QStringLiteral("0b");
inline const QString g_format_significant = QStringLiteral("SIGNIFICANT");
inline const QString g_text_true = QStringLiteral("TRUE");
inline const QString g_text_false = QStringLiteral("FALSE");
inline const QString g_text_blank = QStringLiteral(" ");
inline const QString g_text_newline_tabs = QStringLiteral("\n\t\t");
inline const QString g_filter_txt = QStringLiteral("(*.txt)");
inline const QString g_text_select_all = QStringLiteral("Select All");
inline const QString g_text_clear_all = QStringLiteral("Clear All");
inline const QString g_text_save = QStringLiteral("Save");
// QColor and style sheets accept colour names in either case, but g_color_names does not: it has
// "white" and no entry for yellow, so this text cannot be looked up there.
inline const QString g_colour_edit = QStringLiteral("Yellow");
inline const QString g_colour_normal = QStringLiteral("white");
inline const QString g_formula_value_word = QStringLiteral("val");

// File words and paths (Windows form; qv_local_path() turns them into local paths).
inline const QString g_gui_tag_suffix = QStringLiteral("_GUI_TAG");
// The suffixes carry no dot, which is the form QFileInfo::suffix() returns. Building a file name
// from one needs the dot added.
inline const QString g_suffix_bin = QStringLiteral("bin");
inline const QString g_suffix_txt = QStringLiteral("txt");
inline const QString g_suffix_hex = QStringLiteral("hex");
inline const QString g_suffix_h = QStringLiteral("h");
inline const QString g_tag_file_name = QStringLiteral("tag.txt");
inline const QString g_suffix_json = QStringLiteral("json");
inline const QString g_suffix_c = QStringLiteral("c");
// The doubled backslash is one character in the text. The upper-case extension must match the
// file's own name where the file system is case-sensitive.
inline const QString g_bar_layout_path = QStringLiteral("Layout\\qv_bar_layout.XML");
inline const QString g_monitor_layout_path = QStringLiteral("Layout\\qv_monitor_cfg.XML");
// The leading dot stands for the working directory, which need not be the folder of the program.
inline const QString g_bridge_library_path = QStringLiteral(".\\regio_relay.dll");

// Texts of the sensor tool.
inline const QString g_text_select_chip = QStringLiteral("Select chip:");
inline const QString g_text_enter_offline = QStringLiteral("Enter offline mode.");
inline const QString g_text_select_chip_offline = QStringLiteral("Please select chip to enter offline mode.");
inline const QString g_text_yes = QStringLiteral("Yes");
inline const QString g_text_tips = QStringLiteral("Tips");
inline const QString g_text_layout_error = QStringLiteral("Create layout error.Please check and restart!");
inline const QString g_text_restart = QStringLiteral("Restart");
inline const QString g_text_close = QStringLiteral("Close");
inline const QString g_text_loading = QStringLiteral("Loading, please wait...");
inline const QString g_text_guide_map = QStringLiteral("Guide Map");
inline const QString g_text_result = QStringLiteral("Result");
inline const QString g_text_linear_slider = QStringLiteral("Linear slider");
inline const QString g_text_length = QStringLiteral("Length");
inline const QString g_text_width = QStringLiteral("Width");
inline const QString g_text_cover_thick = QStringLiteral("Cover thick");
inline const QString g_text_cover_constant = QStringLiteral("Cover constant");
inline const QString g_text_pad_num = QStringLiteral("Pad num");
inline const QString g_text_end_to_end = QStringLiteral("End to end");
inline const QString g_text_approach_th = QStringLiteral("ApproachTH");
inline const QString g_text_leave_th = QStringLiteral("LeaveTH");
inline const QString g_text_click_interval = QStringLiteral("Click interval");
inline const QString g_text_long_press = QStringLiteral("Long press");
inline const QString g_text_th1 = QStringLiteral("TH1");
inline const QString g_text_th2 = QStringLiteral("TH2");
inline const QString g_text_th3 = QStringLiteral("TH3");
inline const QString g_text_pin = QStringLiteral("Pin");
inline const QString g_text_ring_slider = QStringLiteral("Ring slider");
inline const QString g_text_button = QStringLiteral("Button");
inline const QString g_text_in_ear_detect = QStringLiteral("In ear detect");
inline const QString g_text_next = QStringLiteral("Next");
inline const QString g_text_back = QStringLiteral("Back");
inline const QString g_text_finish = QStringLiteral("Finish");
inline const QString g_text_cancel = QStringLiteral("Cancel");

// Keys and pictures of the sensor tool.
inline const QString g_image_linear_slider = QStringLiteral("Resource\\Linear slider.png");
// With no leading colon, Qt looks for these pictures on disk and not among the compiled-in
// resources, so the files have to be present when the program runs. The spaces are part of the
// file names.
inline const QString g_image_ring_slider = QStringLiteral("Resource\\Ring slider.png");
inline const QString g_image_button = QStringLiteral("Resource\\Button.png");
inline const QString g_image_in_ear_detect = QStringLiteral("Resource\\In ear detect.png");
inline const QString g_image_pin = QStringLiteral("Resource\\pin.png");
inline const QString g_image_threshold = QStringLiteral("Resource\\threshold.png");
inline const QString g_xml_min = QStringLiteral("min");
inline const QString g_xml_max = QStringLiteral("max");
inline const QString g_xml_unit_2 = QStringLiteral("unit");
inline const QString g_xml_tooltip_2 = QStringLiteral("tooltip");
// XML names cannot contain spaces, so these keys are written together, unlike the labels such as
// g_text_linear_slider and the picture names.
inline const QString g_xml_linear_slider = QStringLiteral("LinearSlider");
inline const QString g_xml_ring_slider = QStringLiteral("RingSlider");
// Equal to g_text_button, but this one is a key and that one a label; keeping them apart lets the
// label be reworded without breaking the files.
inline const QString g_xml_button = QStringLiteral("Button");
inline const QString g_xml_in_ear_detect = QStringLiteral("InEarDetect");
inline const QString g_xml_pad_param = QStringLiteral("PadParam");
inline const QString g_xml_pin_param = QStringLiteral("PinParam");
inline const QString g_xml_threshold_param = QStringLiteral("ThresholdParam");

// Fonts: family "times", 8 points, not italic; built on first use (they
// need the application object). Use them wherever a QFont is expected.
extern const CQvLazyFont g_font_caption;  // bold: control captions and labels
// The normal-weight fonts have equal settings but are separate objects, each building its own
// QFont. Changing one definition restyles only the places that use that name.
extern const CQvLazyFont g_font_normal_2;
extern const CQvLazyFont g_font_normal_3;
extern const CQvLazyFont g_font_normal_4;
extern const CQvLazyFont g_font_item;  // radio group items, register bar
extern const CQvLazyFont g_font_normal_6;
extern const CQvLazyFont g_font_spin;  // the double spin box
extern const CQvLazyFont g_font_normal_8;
extern const CQvLazyFont g_font_bar;  // bold: the bar builder's default font

// Lower-case font-weight name -> QFont weight (Qt 5 values).
inline const QMap<QString, int> g_font_weights = {
    {QStringLiteral("thin"), 0},    {QStringLiteral("extralight"), 12}, {QStringLiteral("light"), 25},
    {QStringLiteral("normal"), 50}, {QStringLiteral("medium"), 57},     {QStringLiteral("demibold"), 63},
    {QStringLiteral("bold"), 75},   {QStringLiteral("extrabold"), 81},  {QStringLiteral("black"), 87},
};

#endif
