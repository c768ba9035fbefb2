/*
 * Builds the constant table of test panel rows, using one small helper for each kind of row so
 * that an entry names just the fields its kind needs.
 */
#include "pages/dsp_panel_item.h"

namespace {

// An edit row leaves the button fields empty. With count above 1, all the row's edits share the
// one name; without a key, address_key stays empty.
SQvDspPanelItem edit(const char *label, const char *name, int count, bool read_only, const char *key = "")
{
    SQvDspPanelItem item;
    item.kind = QStringLiteral("edit");
    item.edit_label = QString::fromLatin1(label);
    item.edit_name = QString::fromLatin1(name);
    item.edit_count = count;
    item.read_only = read_only;
    item.address_key = QString::fromLatin1(key);
    return item;
}

SQvDspPanelItem button(const char *text, const char *name)
{
    SQvDspPanelItem item;
    item.kind = QStringLiteral("btn");
    item.button_text = QString::fromLatin1(text);
    item.button_name = QString::fromLatin1(name);
    return item;
}

}  // namespace

// List order is row order. The extern declaration in the header gives this const list external
// linkage. It is filled during static initialization, so initializers of statics in other source
// files must not rely on its content.
const QList<SQvDspPanelItem> g_dsp_test_items = {
    edit("Address 0x", "edit_test_addr", 1, false),
    edit("Read Data", "edit_test_read_data", 12, true),
    button("Read", "test_read"),
    edit("Write RAM Data 0x", "edit_test_write_ram_data", 1, false),
    button("Write All RAM", "test_write_all_ram"),
    button("Read All RAM", "test_read_all_ram"),
    button("Read All ROM", "test_read_all_rom"),
    edit("Read Code Size 0x", "edit_test_read_code_size", 1, false),
    edit("Read Code Start Addr 0x", "edit_test_read_code_start_addr", 1, false, "Code Addr"),
    button("Read Code RAM", "test_read_code_ram"),
    edit("Read/Load Data RAM Start Addr 0x", "edit_test_load_data_ram_addr", 1, false, "Data Addr"),
    button("Load Data RAM", "test_load_data_ram"),
    edit("Read Data RAM Size 0x", "edit_test_read_data_ram_size", 1, false),
    button("Read Data RAM", "test_read_data_ram"),
    button("Save Map", "test_save_map"),
    button("Save Cfg", "test_save_cfg"),
    button("Load Cfg", "test_load_cfg"),
};
