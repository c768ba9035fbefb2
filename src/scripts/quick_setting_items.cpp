/*
 * Declares, as constant tables, the controls of the quick-setting page and their places in its
 * grids. Each item table gives its controls a string key, and the row tables name controls by
 * those keys alone. The page code shown keeps its buttons, edits, checks, labels and tools in maps
 * under the same keys, and its click handlers compare the sender with a looked-up entry. A key
 * therefore has to be spelled alike in the item table, the row table and the handlers;
 * create_access_group leaves out a control whose key it does not find.
 */
#include "scripts/quick_setting_items.h"

namespace {

// Shared by the address and data width choices, so a width added here appears in both. The
// largest, 4 bytes, matches the 32 bits of the reg_addr and reg_data edits. Both shared lists stay
// above quick_setting_combo_items, which copies them while the file's statics are initialised from
// top to bottom.
const QList<QPair<qint32, QString>> k_byte_counts = {
    {1, QStringLiteral("1bytes")},
    {2, QStringLiteral("2bytes")},
    {3, QStringLiteral("3bytes")},
    {4, QStringLiteral("4bytes")},
};

const QList<QPair<qint32, QString>> k_endians = {
    {0, QStringLiteral("Little-endian")},
    {1, QStringLiteral("Big-endian")},
};

// Codes that tell the edit items apart, not the number bases 10 and 16.
constexpr qint32 k_decimal = 2;
constexpr qint32 k_hexadecimal = 3;

}  // namespace

// The number paired with a choice is a value, not its position: Protocol_V1 stands at position 1
// but has the value 2.
const QList<SQvComboItem> quick_setting_combo_items = {
    {3,
     QStringLiteral("usb_protocol"),
     QStringLiteral("USB data transmission protocol"),
     {{0, QStringLiteral("Transparent")}, {2, QStringLiteral("Protocol_V1")}, {3, QStringLiteral("Protocol_V2")}}},
    {0,
     QStringLiteral("chip_protocol"),
     QStringLiteral("Chip data transmission protocol"),
     {{0, QStringLiteral("Universal")}, {1, QStringLiteral("SOC")}}},
    {0, QStringLiteral("device_addr"), QStringLiteral("IIC device address"), {}},
    {1,
     QStringLiteral("iic_speend"),
     QStringLiteral("IIC transmission speed"),
     {{0, QStringLiteral("100KHz")}, {1, QStringLiteral("400KHz")}, {2, QStringLiteral("1MHz")}}},
    {1, QStringLiteral("reg_addr_bytes"), QStringLiteral("Number of bytes of register address"), k_byte_counts},
    {0, QStringLiteral("reg_addr_endian"), QStringLiteral("Endian of register address"), k_endians},
    {1, QStringLiteral("reg_data_bytes"), QStringLiteral("Number of bytes of register data"), k_byte_counts},
    {0, QStringLiteral("reg_data_endian"), QStringLiteral("Endian of register data"), k_endians},
};

// The tooltips repeat the limits of the decimal items as text, so a changed limit needs both
// edited. With a block of 255 and a repeat of 65535, a read job has 255 * 65535 = 16711425
// register lines, and the skip count made from that still fits its qint32.
const QList<SQvEditItem> quick_setting_edit_items = {
    {1, 1, 255, 8, 1, 80, k_decimal, QStringLiteral("addr_interval"),
     QStringLiteral("Addr interval of operating registers [1, 255]")},
    {1, 1, 65535, 16, 500, 80, k_decimal, QStringLiteral("time_out"),
     QStringLiteral("Communication timeout setting [1, 65535]")},
    {0, 0, 0, 32, 0, 80, k_hexadecimal, QStringLiteral("reg_addr"),
     QStringLiteral("Register address to be operated [0, 0xFFFFFFFF]")},
    {0, 0, 0, 32, 0, 80, k_hexadecimal, QStringLiteral("reg_data"),
     QStringLiteral("Register data to be operated [0, 0xFFFFFFFF]")},
    {0, 0, 0, 32, 0, 80, k_hexadecimal, QStringLiteral("compare"),
     QStringLiteral("Comparison value of the register to be operated [0, 0xFFFFFFFF]")},
    {1, 1, 255, 8, 1, 80, k_decimal, QStringLiteral("coutinue"),
     QStringLiteral("Number of consecutively operated registers [1, 255]")},
    {1, 1, 65535, 16, 1, 80, k_decimal, QStringLiteral("repeat"),
     QStringLiteral("Number of repetitive operation registers [1, 65535]")},
};

// Four checks show the same text "Lock", so the key alone tells them apart. When compare and
// continue are both on, a read takes the compare path, one register per step.
const QList<SQvCheckItem> quick_setting_check_items = {
    {1, QStringLiteral("lock_protocol"), QStringLiteral("Lock"), QStringLiteral("Lock protocol setting")},
    {1, QStringLiteral("lock_device"), QStringLiteral("Lock"), QStringLiteral("Lock device setting")},
    {1, QStringLiteral("lock_reg_addr"), QStringLiteral("Lock"), QStringLiteral("Lock register address setting")},
    {1, QStringLiteral("lock_reg_data"), QStringLiteral("Lock"), QStringLiteral("Lock register data setting")},
    {0, QStringLiteral("active_coutinue"), QStringLiteral("Continue"),
     QStringLiteral("Continuous operation register is valid")},
    {0, QStringLiteral("active_repeat"), QStringLiteral("Active"),
     QStringLiteral("Repeat operation register is valid")},
    {0, QStringLiteral("active_compare"), QStringLiteral("Compare"), QStringLiteral("Compare register value")},
};

// btn_on_clicked ignores a sender that is neither of these two keys.
const QList<SQvButtonItem> quick_setting_button_items = {
    {QStringLiteral("read_reg"), QStringLiteral("Read")},
    {QStringLiteral("write_reg"), QStringLiteral("Write")},
};

// These texts last until the first cursor move, when cursor_on_changed replaces them with "Line:
// 1" and "Col: 1", counted from 1. It uses both labels without a null test, so the two keys must
// exist.
const QList<SQvLabelItem> quick_setting_label_items = {
    {100, QStringLiteral("line_num"), QStringLiteral("Line:"), QString()},
    {100, QStringLiteral("col_num"), QStringLiteral("Column:"), QString()},
};

// List order is the order of the buttons from left to right. A new entry also needs its branch in
// tool_on_clicked, or its click does nothing.
const QList<SQvToolItem> quick_setting_tool_items = {
    {QStringLiteral("new_file"), QStringLiteral(".\\Resource\\new.ico"), QStringLiteral("New file")},
    {QStringLiteral("load_file"), QStringLiteral(".\\Resource\\load.ico"), QStringLiteral("Load file")},
    {QStringLiteral("save_file"), QStringLiteral(".\\Resource\\save.ico"), QStringLiteral("Save file")},
    {QStringLiteral("run_file"), QStringLiteral(".\\Resource\\start.png"), QStringLiteral("Run file")},
    {QStringLiteral("stop_file"), QStringLiteral(".\\Resource\\stop.png"), QStringLiteral("Stop file")},
};

// Here the three lists of a row hold the keys of combos, edits and checks, in that order.
const QList<SQvRowItem> quick_setting_rows = {
    {QStringLiteral("Protocol"),
     {QStringLiteral("usb_protocol"), QStringLiteral("chip_protocol")},
     {},
     {QStringLiteral("lock_protocol")}},
    {QStringLiteral("Device"),
     {QStringLiteral("device_addr"), QStringLiteral("iic_speend")},
     {},
     {QStringLiteral("lock_device")}},
    {QStringLiteral("Reg Addr"),
     {QStringLiteral("reg_addr_bytes"), QStringLiteral("reg_addr_endian")},
     {},
     {QStringLiteral("lock_reg_addr")}},
    {QStringLiteral("Reg Data"),
     {QStringLiteral("reg_data_bytes"), QStringLiteral("reg_data_endian")},
     {},
     {QStringLiteral("lock_reg_data")}},
    {QStringLiteral("Addr Interval"), {}, {QStringLiteral("addr_interval")}, {}},
    {QStringLiteral("Timeout(ms)"), {}, {QStringLiteral("time_out")}, {}},
};

// Here the three lists hold edits, checks and buttons instead. Two edits take columns 1 and 2; the
// single edit of Repeat spans both, so the check lands in column 3 either way. The empty label
// marks the button row, which goes to a grid of its own below.
const QList<SQvRowItem> quick_setting_access_rows = {
    {QStringLiteral("Address"),
     {QStringLiteral("reg_addr"), QStringLiteral("coutinue")},
     {QStringLiteral("active_coutinue")},
     {}},
    {QStringLiteral("Data"),
     {QStringLiteral("reg_data"), QStringLiteral("compare")},
     {QStringLiteral("active_compare")},
     {}},
    {QStringLiteral("Repeat"), {QStringLiteral("repeat")}, {QStringLiteral("active_repeat")}, {}},
    {QString(), {}, {}, {QStringLiteral("read_reg"), QStringLiteral("write_reg")}},
};
