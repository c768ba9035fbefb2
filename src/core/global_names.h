#ifndef QV_CORE_GLOBAL_NAMES_H
#define QV_CORE_GLOBAL_NAMES_H

#include <QColor>
#include <QMap>
#include <QString>

// Program-wide read-only name tables: names from configuration and layout
// files, the tool bar and register scripts, mapped to the numbers and texts
// the code works with. Keys compare case-sensitively by UTF-16 code unit, so
// iteration runs in that order.
//
// They are inline variables: every unit that includes this header sees them
// initialised before its own static objects, so other static tables may be
// built from them.

// Link kind name -> interface number of the communication adapter.
inline const QMap<QString, int> g_protocol_types = {
    {QStringLiteral("IIC"), 0},  {QStringLiteral("SPI"), 1},  {QStringLiteral("ADB"), 2},
    {QStringLiteral("MIPI"), 3}, {QStringLiteral("UART"), 4}, {QStringLiteral("WIN"), 5},
};

// Platform name -> code.
inline const QMap<QString, int> g_platform_types = {
    {QStringLiteral("MTK"), 0},
    {QStringLiteral("QCom"), 1},
};

// Channel side -> code.
inline const QMap<QString, int> g_side_types = {
    {QStringLiteral("Left"), 0},
    {QStringLiteral("Right"), 1},
};

// SoC operation result code -> message.
inline const QMap<int, QString> g_soc_result_msgs = {
    {0, QStringLiteral("Soc operation OK")},
    {1, QStringLiteral("Soc operate error")},
    {2, QStringLiteral("Header verification error")},
    {3, QStringLiteral("Version verification error")},
    {4, QStringLiteral("Destination verification error")},
    {5, QStringLiteral("L3 data verification error")},
    {6, QStringLiteral("Instruction verification error")},
    {7, QStringLiteral("RAM/FLASH address error")},
    {16, QStringLiteral("Handshake error")},
    {32, QStringLiteral("Write ram error")},
    {48, QStringLiteral("Read ram error")},
    {49, QStringLiteral("Write flash error")},
    {50, QStringLiteral("Read flash error")},
    {51, QStringLiteral("Erase flash sector error")},
    {52, QStringLiteral("Erase flash error")},
    {64, QStringLiteral("End mode error")},
    {255, QStringLiteral("Abnormal error")},
};

// Colour name -> opaque RGB colour (blue, green and red keep 0x33 in their
// weaker channel).
inline const QMap<QString, QColor> g_color_names = {
    {QStringLiteral("black"), QColor(0, 0, 0)},   {QStringLiteral("white"), QColor(255, 255, 255)},
    {QStringLiteral("blue"), QColor(51, 0, 255)}, {QStringLiteral("green"), QColor(0, 255, 51)},
    {QStringLiteral("red"), QColor(255, 0, 51)},
};

// Display format name -> code.
inline const QMap<QString, int> g_display_formats = {
    {QStringLiteral("NORMAL"), 0},      {QStringLiteral("FLOAT"), 1},  {QStringLiteral("DECIMAL"), 2},
    {QStringLiteral("HEXADECIMAL"), 3}, {QStringLiteral("BINARY"), 4}, {QStringLiteral("SIGNIFICANT"), 5},
    {QStringLiteral("SPIN_NORMAL"), 6},
};

// Control type name -> control kind. "Value" and "Combo" share kind 4,
// "Slide" and "Spin" share kind 8.
inline const QMap<QString, int> g_control_types = {
    {QStringLiteral("Memory"), 0},    {QStringLiteral("Flag"), 1},        {QStringLiteral("Value"), 4},
    {QStringLiteral("Slide"), 8},     {QStringLiteral("Combo"), 4},       {QStringLiteral("Label"), 5},
    {QStringLiteral("Status"), 6},    {QStringLiteral("Edit"), 7},        {QStringLiteral("Spin"), 8},
    {QStringLiteral("SpinSlide"), 9}, {QStringLiteral("RadioGroup"), 10},
};

// Builds the register-script line patterns (see g_grammar_patterns).
QMap<QString, int> build_grammar_patterns();

// Register-script line pattern (regular expression, to be matched against
// the whole line, case-sensitively) -> statement kind: 0 delay, 1 print,
// 2 read, 3 write, 4 return, 5 break, 6 repeat, 7 if, 8 else, 9 tab-indented
// line. Interpreters try them in iteration order. Numbers are ASCII digits
// ([0-9], not \d: a QRegExp's \d takes the digits of every script).
inline const QMap<QString, int> g_grammar_patterns = build_grammar_patterns();

#endif
