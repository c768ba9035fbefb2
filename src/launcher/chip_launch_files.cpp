// Chip configuration files (registers saved to and loaded from text lines or
// a bin container) and the conversion tools of the Tools menu.

#include "launcher/chip_launch.h"

#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_header_export.h"
#include "binfiles/formats/reg_bin.h"
#include "core/convert.h"
#include "core/global_function.h"
#include "core/pair_lines.h"
#include "core/pair_text_builder.h"
#include "core/regular_file.h"
#include "core/whole_file.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "widgets/dialog_seam.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// Registers are known in files by base address plus own address: saving, the excluded ranges, the
// clash checks and the matching of loaded pairs use this sum. A caller that used get_addr() alone
// would miss registers whose base is not zero.
quint32 bus_addr(const CQvChipRegister *reg)
{
    return reg->get_base_addr() + reg->get_addr();
}

// The test for four bytes comes first because a quint32 then fits whatever its value. Below that
// the limit is shifted in 64 bits: one byte takes 255 but not 256, zero bytes take just the value
// 0, and a negative width takes nothing.
bool fits(quint32 value, qint32 bytes)
{
    return bytes >= 4 || (bytes >= 0 && quint64(value) < (quint64(1) << (8 * bytes)));
}

QVariantList type_list(const QList<quint32> &types)
{
    QVariantList list;
    for (quint32 type : types)
        list << type;
    return list;
}

// The register pairs of a loaded bin. False for a valid container of
// another kind (an application image, a total bin): it holds no registers.
bool loaded_reg_pairs(const QVariantMap &param, QList<pair_addr_data> *pairs)
{
    const QString key = QStringLiteral("reg_lst");
    // Two things can make the result false: the key is absent, or the conversion clears ok.
    // Without the key the caller's list is emptied, so no pairs of an earlier load remain in it.
    bool ok = param.contains(key);
    *pairs = ok ? pair_list_from_variant(param.value(key), &ok) : QList<pair_addr_data>();
    return ok;
}

QString no_reg_data(const QString &path)
{
    return QStringLiteral("No register data in bin file %1").arg(path);
}

}  // namespace

// Hooks.

bool CQvChipLaunch::load_file(const QString &path, QString &error)
{
    // Values pushed into the controls during the load must raise no writes.
    const bool reload = !reload_field_names.isEmpty();
    // With no field names to reload, the emit flag is left untouched for the whole load.
    if (reload)
        set_regs_emit_flag(false);
    // suffix() is what follows the last dot, so "a.b.bin" takes the bin path. The two zeros ask
    // load_regs_from_bin to use the widths of the register bar.
    const bool ok = QFileInfo(path).suffix() == QLatin1String("bin") ? load_regs_from_bin(path, error, 0, 0)
                                                                     : load_regs_from_txt(path, error);
    if (reload) {
        // Reached after a failed load too, since nothing between the two calls returns. The flag
        // has to be on again before the named fields emit, or their values would be held back like
        // those of the load.
        set_regs_emit_flag(true);
        if (auto_layout) {
            const QMap<QString, CQvChipRegField *> fields = auto_layout->get_flds_by_name(reload_field_names);
            for (CQvChipRegField *field : fields) {
                if (field)
                    field->emit_ctrl_value();
            }
        }
    }
    // Runs whether or not the load succeeded and is not told which; the result goes just to the
    // caller.
    file_loaded_handler();
    return ok;
}

// The suffix picks the form. A path with another suffix, or with none, is written as text.
bool CQvChipLaunch::save_file(const QString &path, QString &error)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("bin"))
        return save_regs_to_bin(path, error);
    if (suffix == QLatin1String("json"))
        return save_json_file(path, error);
    return save_regs_to_txt(path, error);
}

bool CQvChipLaunch::save_json_file(const QString &path, QString &error)
{
    return save_json_handler(path, error);
}

// Register selection.

bool CQvChipLaunch::is_reg_saved(CQvChipRegister *reg) const
{
    if (!reg)
        return false;
    if (!save_modified_only)
        return true;
    return reg->get_value() != reg->get_default();
}

// Both ends of an excluded range belong to it: with the range 0x10 to 0x1F the addresses 0x10 and
// 0x1F are refused and 0x20 is accepted. An automatically created register is refused wherever it
// lies, before the ranges are looked at.
bool CQvChipLaunch::is_reg_addr_valid(quint32 addr, CQvChipRegister *reg) const
{
    if (!reg)
        return true;
    if (reg->is_auto_created())
        return false;
    for (const auto &range : excluded_addr_ranges) {
        if (range.first <= addr && addr <= range.second)
            return false;
    }
    return true;
}

// Groups the registers so that a list with more than one entry marks a shared address.
// Automatically created registers are left out, so they neither cause a clash nor lend their width
// to the check in find_bad_reg_pair. Without a layout the result is empty and no pair can be found
// bad.
QHash<quint32, QList<CQvChipRegister *>> CQvChipLaunch::regs_by_bus_addr() const
{
    QHash<quint32, QList<CQvChipRegister *>> by_addr;
    if (!auto_layout)
        return by_addr;
    const QList<CQvChipRegister *> regs = auto_layout->get_registers();
    for (CQvChipRegister *reg : regs) {
        if (reg && !reg->is_auto_created())
            by_addr[bus_addr(reg)] << reg;
    }
    return by_addr;
}

namespace {

QString register_names(const QList<CQvChipRegister *> &regs)
{
    QStringList names;
    for (const CQvChipRegister *reg : regs)
        names << QStringLiteral("\"%1\"").arg(reg->get_name());
    return names.join(QStringLiteral(", "));
}

// The list must not be empty, as the width of the printed address is taken from its first
// register.
QString shared_address_text(quint32 address, const QList<CQvChipRegister *> &regs)
{
    return QStringLiteral("The registers %1 share the address %2")
        .arg(register_names(regs), value_to_hex_text(regs.first()->get_addr_bits(), address, true));
}

}  // namespace

// Returns the index of the first pair that cannot be applied, or -1. A shared address fills clash
// with the register names; a value that is too wide leaves clash as it came, so a caller that
// passes an empty list can tell the two apart. For a register of 8 data bits, 0xFF shifted right
// by 8 is 0 and passes, while 0x100 gives 1 and is refused.
int CQvChipLaunch::find_bad_reg_pair(const QList<pair_addr_data> &pairs, QStringList *clash) const
{
    const QHash<quint32, QList<CQvChipRegister *>> by_addr = regs_by_bus_addr();
    for (int i = 0; i < pairs.size(); ++i) {
        // An address without a register yields an empty list, which passes both tests: unknown
        // addresses are not an error here.
        const QList<CQvChipRegister *> regs = by_addr.value(pairs.at(i).first);
        if (regs.size() > 1) {
            if (clash) {
                clash->clear();
                for (const CQvChipRegister *reg : regs)
                    *clash << reg->get_name();
            }
            return i;
        }
        // A value wider than its register would be stored as it stands
        // and shown in no field.
        if (regs.size() == 1 && regs.first()->get_data_bits() < 32
            && quint64(pairs.at(i).second) >> regs.first()->get_data_bits() != 0)
            return i;
    }
    return -1;
}

// Compares just the registers handed in, so two that share an address are accepted when the
// selection holds one of them. The pointers must not be null, which regs_to_save ensures.
bool CQvChipLaunch::check_distinct_addresses(const QList<CQvChipRegister *> &regs, QString &error) const
{
    QHash<quint32, QList<CQvChipRegister *>> by_addr;
    for (CQvChipRegister *reg : regs)
        by_addr[bus_addr(reg)] << reg;
    // A second pass over the list, not over the hash, makes the message name the first clash in
    // register order; the order of a QHash is not defined.
    for (CQvChipRegister *reg : regs) {
        const QList<CQvChipRegister *> &same = by_addr[bus_addr(reg)];
        if (same.size() > 1) {
            error = shared_address_text(bus_addr(reg), same)
                    + QStringLiteral(": a file of addresses and values cannot tell them apart");
            return false;
        }
    }
    return true;
}

// Picks the registers for both file forms and keeps the layout's order. The debug mode matters to
// the text form alone: a bin takes writable debug registers in either mode.
QList<CQvChipRegister *> CQvChipLaunch::regs_to_save(bool text) const
{
    QList<CQvChipRegister *> selected;
    if (!auto_layout)
        return selected;
    const QList<CQvChipRegister *> regs = auto_layout->get_registers();
    for (CQvChipRegister *reg : regs) {
        // The null test has to stay first, because bus_addr reads through the pointer.
        if (!reg || !reg->is_writable() || !is_reg_addr_valid(bus_addr(reg), reg) || !is_reg_saved(reg))
            continue;
        // Debug registers go to text files in debug mode only.
        if (text && reg->is_debug() && !debug_mode)
            continue;
        selected << reg;
    }
    return selected;
}

// Works on the registers of the whole layout, not just on those a file names. load_file turns the
// flag off and on again around a load, so a return added between its two calls would leave the
// fields silent.
void CQvChipLaunch::set_regs_emit_flag(bool flag)
{
    if (!auto_layout)
        return;
    const QList<CQvChipRegister *> regs = auto_layout->get_registers();
    for (CQvChipRegister *reg : regs) {
        if (reg)
            reg->set_fields_emit_flag(flag);
    }
}

// Address bytes first, data bytes second. Without a register bar both are 0, the same value that
// the bin methods take as "no width given".
QPair<quint32, quint32> CQvChipLaunch::register_bar_widths() const
{
    CQvRegisterBar *bar = auto_layout ? auto_layout->get_register_bar() : nullptr;
    if (!bar)
        return qMakePair(0u, 0u);
    return qMakePair(quint32(bar->get_addr_bytes()), quint32(bar->get_data_bytes()));
}

// Text form.

bool CQvChipLaunch::save_regs_to_txt(const QString &path, QString &error)
{
    SQvPairTextFormat format;
    // The file name alone switches the tag form on: "regs_tag.txt" gets it, "regs.txt" does not.
    format.tag_mode = path.endsWith(QLatin1String("tag.txt"));
    format.tag_prefix = tag_prefix;
    format.tag_suffix = tag_suffix;
    format.block_mode = txt_block_mode;
    format.header = txt_header;

    QList<SQvPairTextEntry> regs;
    const QList<CQvChipRegister *> selected = regs_to_save(true);
    // Checked before the file is touched, so a clash leaves an existing file as it is.
    if (!check_distinct_addresses(selected, error))
        return false;
    regs.reserve(selected.size());
    for (const CQvChipRegister *reg : selected)
        regs << SQvPairTextEntry{bus_addr(reg), reg->get_value(), reg->get_addr_bits(), reg->get_data_bits()};
    QList<SQvPairTextEntry> extras;
    // The extra registers carry their widths in bytes while an entry wants bits, hence the factor:
    // 2 bytes become 16 bits. They are written without passing the selection, so also when only
    // modified registers are saved.
    for (const pair_addr_data &pair : qAsConst(extra_regs))
        extras << SQvPairTextEntry{pair.first, pair.second, extra_addr_bytes * 8, extra_data_bytes * 8};

    // The whole text is written and committed at once: a failed write
    // leaves the file as it was.
    int write_error = 0;
    const EQvWholeFileResult saved = qv_write_whole_file(path, build_pair_text(regs, extras, format), &write_error);
    if (saved != EQvWholeFileResult::Saved) {
        // The system's error number is used for CannotWrite alone; other failures get a general
        // text.
        error = saved == EQvWholeFileResult::CannotWrite
                    ? qv_whole_file_write_text(path, write_error)
                    : QStringLiteral("An error was encountered while writing to %1").arg(path);
        return false;
    }
    return true;
}

bool CQvChipLaunch::parse_reg_txt(const QString &path, QList<pair_addr_data> &pairs, QString &error)
{
    // Read as bytes: text mode would drop a lone "\r" and join the lines it
    // ends; the reader takes every line end itself.
    QByteArray text;
    SQvFileReadFailure failure;
    if (qv_read_regular_file(path, g_text_file_max_bytes, &text, &failure) != EQvFileRead::Read) {
        error = qv_file_read_text(path, failure, QStringLiteral("Open the file %0 error").arg(path));
        return false;
    }
    SQvPairLineOptions options;
    options.symbol_pattern = txt_symbol_pattern;
    options.number_pattern = txt_number_pattern;
    options.skip_contained_lines = true;
    // The same txt_header that save_regs_to_txt gives to its format, so a header changed between
    // saving and loading is no longer the text the parser is told to skip.
    options.skip_container = txt_header;
    options.skip_brace_lines = true;
    options.skip_blank_lines = true;
    return parse_pair_lines(text, options, &pairs, &error);
}

bool CQvChipLaunch::load_regs_from_txt(const QString &path, QString &error)
{
    QList<pair_addr_data> pairs;
    if (!parse_reg_txt(path, pairs, error))
        return false;
    // Lines count as the parser counts them: the accepted pairs.
    QStringList clash;
    // The whole file is checked before a register changes, so one bad line means that nothing of
    // the file is loaded.
    const int bad = find_bad_reg_pair(pairs, &clash);
    if (bad >= 0) {
        // An empty clash means a value that is too wide. QString::arg fills the lowest place
        // first: the line number goes to %0, then one call with two arguments fills %1 and %2, so
        // a percent sign in a register name is not taken for a place. The index counts from 0 and
        // the message from 1.
        if (clash.isEmpty())
            error = QStringLiteral("The data format is abnormal.  LINE:%0").arg(bad + 1);
        else
            error = QStringLiteral("The address %1 belongs to the registers \"%2\": the line cannot say which one "
                                   "it means.  LINE:%0")
                        .arg(bad + 1)
                        .arg(value_to_hex_text(32, pairs.at(bad).first, true), clash.join(QStringLiteral("\", \"")));
        return false;
    }
    // The same pairs have just passed the check that apply_reg_pairs repeats, so no error text is
    // needed here.
    return apply_reg_pairs(pairs);
}

// Takes over pairs from either file form, all or nothing: the check stands before the first
// change. It gives no reason for a refusal, so the callers run find_bad_reg_pair themselves to
// word their message.
bool CQvChipLaunch::apply_reg_pairs(const QList<pair_addr_data> &pairs)
{
    if (find_bad_reg_pair(pairs, nullptr) >= 0)
        return false;
    if (!extra_regs.isEmpty()) {
        QHash<quint32, int> first_of;
        // Walking backwards lets the lowest index overwrite the others, so the first pair of an
        // address is kept. For 0x10 = 1, 0x20 = 2, 0x10 = 3 the entry of 0x10 is first index 2,
        // then 0, and the extra register gets the value 1.
        for (int i = pairs.size() - 1; i >= 0; --i)
            first_of.insert(pairs.at(i).first, i);
        loaded_extra_regs.clear();
        for (const pair_addr_data &extra : qAsConst(extra_regs)) {
            const auto it = first_of.constFind(extra.first);
            // An extra register that the file does not name gets no entry, so loaded_extra_regs
            // can be shorter than extra_regs and must not be matched to it by index.
            if (it != first_of.constEnd())
                loaded_extra_regs << pairs.at(it.value());
        }
    }
    // Stands after the extra registers, which are taken over even without a layout. An empty list
    // counts as a successful load.
    if (!auto_layout || pairs.isEmpty())
        return true;

    // The registers are matched by their bus address, so an address without
    // a register changes nothing and shifts nothing.
    QList<quint32> addrs;
    // Leaves one copy of each address, in the order of first appearance, for the lookup in the
    // layout.
    QSet<quint32> seen;
    for (const pair_addr_data &pair : pairs) {
        if (!seen.contains(pair.first)) {
            seen.insert(pair.first);
            addrs << pair.first;
        }
    }
    QHash<quint32, CQvChipRegister *> by_addr;
    const QList<CQvChipRegister *> found = auto_layout->get_regs_by_addr(addrs);
    for (CQvChipRegister *reg : found) {
        if (reg && !by_addr.contains(bus_addr(reg)))
            by_addr.insert(bus_addr(reg), reg);
    }
    // Goes through the pairs in file order, so for a repeated address the last value stands in the
    // register: 0x10 = 1 followed by 0x10 = 3 leaves 3.
    for (const pair_addr_data &pair : pairs) {
        CQvChipRegister *reg = by_addr.value(pair.first, nullptr);
        if (!reg)
            continue;
        // What the engineer loaded stands, also where the page showed it
        // already, through the answers of the writes on their way, and on
        // every object that names the chip register.
        const bool moved = reg->get_value() != pair.second;
        // The comparison is stored beforehand, since after set_value both sides could be equal and
        // the refresh below would be skipped.
        if (moved)
            reg->set_value(pair.second, true);
        reg->note_page_change();
        if (moved)
            reg->refresh_fields(false);
    }
    return true;
}

// Bin form.

bool CQvChipLaunch::save_regs_to_bin(const QString &path, QString &error, const QList<pair_addr_data> *pairs,
                                     quint32 addr_bytes, quint32 data_bytes)
{
    const QPair<quint32, quint32> bar = register_bar_widths();
    QMap<int, QVariantMap> items;
    // Type 0 is the one kind this method can fill; other types in the list are passed over. If 0
    // is not among them, save_bin is called with an empty map.
    for (quint32 type : qAsConst(save_bin_types)) {
        if (type != 0)
            continue;
        SQvRegBinRequest request;
        request.data_type = 0;
        request.versions = bin_file.compare_data_version();
        // A width given by the caller wins over that of the register bar; 0 means that none was
        // given.
        request.addr_bytes = qint32(addr_bytes != 0 ? addr_bytes : bar.first);
        request.data_bytes = qint32(data_bytes != 0 ? data_bytes : bar.second);
        request.dev_addr = adapter_params.value(QStringLiteral("dev_addr"), 0);
        const SQvRegBinParam param = make_reg_bin_param(request);

        QList<pair_addr_data> list;
        // Pairs handed in come from a file and are stored as they are, without the register
        // selection or the address check. Otherwise the list is built from the page, with the
        // extra registers after the selected ones.
        if (pairs) {
            list = *pairs;
        } else if (auto_layout) {
            const QList<CQvChipRegister *> selected = regs_to_save(false);
            if (!check_distinct_addresses(selected, error))
                return false;
            list.reserve(selected.size() + extra_regs.size());
            for (const CQvChipRegister *reg : selected)
                list << qMakePair(bus_addr(reg), reg->get_value());
            list += extra_regs;
        }
        // The container keeps the low bytes of what does not fit its
        // widths; such a file would name other registers and values.
        for (const pair_addr_data &pair : qAsConst(list)) {
            // Measured against the widths in param, the ones stored in the item, not those of the
            // request. With one address byte and two data bytes, 0x100 = 0 is refused for its
            // address and 0x10 = 0x10000 for its value.
            if (!fits(pair.first, param.addr_bytes) || !fits(pair.second, param.data_bytes)) {
                error = QStringLiteral("The register %1 = %2 does not fit %3 address bytes and %4 data bytes")
                            .arg(value_to_hex_text(32, pair.first, true), value_to_hex_text(32, pair.second, true))
                            .arg(param.addr_bytes)
                            .arg(param.data_bytes);
                return false;
            }
        }
        QVariantMap item;
        item.insert(QStringLiteral("header_ver"), param.header_ver);
        item.insert(QStringLiteral("data_type"), quint32(param.data_type));
        item.insert(QStringLiteral("data_ver"), quint32(param.data_ver));
        item.insert(QStringLiteral("addr_bytes"), quint32(param.addr_bytes));
        item.insert(QStringLiteral("data_bytes"), quint32(param.data_bytes));
        item.insert(QStringLiteral("dev_addr"), quint32(param.dev_addr));
        item.insert(QStringLiteral("reg_nums"), quint32(list.size()));
        item.insert(QStringLiteral("regs_info"), pair_list_to_variant(list));
        // The key is fixed, so a type 0 listed twice replaces its own item instead of adding a
        // second one.
        items.insert(0, item);
    }
    if (!bin_file.save_bin(path, app_version, app_name, items)) {
        error = bin_file.message;
        return false;
    }
    return true;
}

// Builds the map that carries the request into bin_file and the result back out: after a load,
// loaded_reg_pairs looks for the registers in the same map.
QVariantMap CQvChipLaunch::bin_load_param(const QString &path, quint32 addr_bytes, quint32 data_bytes) const
{
    QVariantMap param;
    param.insert(QStringLiteral("bin_name"), path);
    param.insert(QStringLiteral("valid_chip_lst"), QStringList{app_name});
    param.insert(QStringLiteral("load_bin_type_list"), type_list(load_bin_types));
    // The register widths are passed along just when type 0, the register kind, may be loaded.
    if (load_bin_types.contains(0)) {
        param.insert(QStringLiteral("reg_addr_bytes"), addr_bytes);
        param.insert(QStringLiteral("reg_bytes"), data_bytes);
    }
    return param;
}

bool CQvChipLaunch::load_regs_from_bin(const QString &path, QString &error, quint32 addr_bytes, quint32 data_bytes)
{
    const QPair<quint32, quint32> bar = register_bar_widths();
    QVariantMap param =
        bin_load_param(path, addr_bytes != 0 ? addr_bytes : bar.first, data_bytes != 0 ? data_bytes : bar.second);
    // param is changed by this call, so it must be a variable of this method and be read only
    // after success.
    if (!bin_file.load_bin(param)) {
        error = bin_file.message;
        return false;
    }
    QList<pair_addr_data> pairs;
    if (!loaded_reg_pairs(param, &pairs)) {
        error = no_reg_data(path);
        return false;
    }
    QStringList clash;
    const int bad = find_bad_reg_pair(pairs, &clash);
    // The order matters: a bad pair ends the condition before apply_reg_pairs is called, so the
    // registers stay untouched.
    if (bad >= 0 || !apply_reg_pairs(pairs)) {
        error = QStringLiteral("Updating regs by bin file %1 error").arg(path);
        if (bad >= 0) {
            const pair_addr_data &pair = pairs.at(bad);
            error += clash.isEmpty()
                         ? QStringLiteral(": the value %1 is wider than the register at %2")
                               .arg(value_to_hex_text(32, pair.second, true), value_to_hex_text(32, pair.first, true))
                         : QStringLiteral(": the address %1 belongs to the registers \"%2\"")
                               .arg(value_to_hex_text(32, pair.first, true), clash.join(QStringLiteral("\", \"")));
        }
        return false;
    }
    return true;
}

// Conversion tools.

void CQvChipLaunch::menu_txt2bin_on_clicked(QVariant)
{
    if (!started)
        return;
    if (reg_cfg_files.isEmpty()) {
        print_log(QStringLiteral("Failed to load txt file: UI layout is not initialized."), EQvLogType::Warning);
        return;
    }
    const QString txt_path = CQvDialogSeam::open_file_name(this, QStringLiteral("Select txt file"), QString(),
                                                           QStringLiteral("Txt file(*.txt)"));
    if (txt_path.isEmpty()) {
        print_log(QStringLiteral("Failed to load txt file: no valid path selected."), EQvLogType::Warning);
        return;
    }
    QList<pair_addr_data> pairs;
    QString message;
    // Read before the target is asked for, so an unreadable file is reported without a second
    // dialog.
    if (!parse_reg_txt(txt_path, pairs, message)) {
        print_log(QStringLiteral("Failed to read txt file: %1.").arg(message), EQvLogType::Warning);
        return;
    }
    const QString bin_path = get_save_file_path(QStringLiteral("Save bin file"), QStringLiteral("Bin file(*.bin)"));
    if (bin_path.isEmpty()) {
        print_log(QStringLiteral("Failed to load bin file: no valid path selected."), EQvLogType::Warning);
        return;
    }
    // With the pairs given, the bin holds what the text file holds and nothing from the page. The
    // zeros select the widths of the register bar, and a pair that does not fit them ends the
    // conversion with an error.
    if (save_regs_to_bin(bin_path, message, &pairs, 0, 0))
        print_log(QStringLiteral("Convert file successfully: %1.").arg(bin_path), EQvLogType::Info);
    else
        print_log(QStringLiteral("Save bin file error: %1").arg(message), EQvLogType::Warning);
}

void CQvChipLaunch::menu_bin_to_h_on_clicked(QVariant)
{
    if (!started)
        return;
    const QString failed = QStringLiteral("Failed to get bin file: ");
    if (reg_cfg_files.isEmpty()) {
        print_log(failed + QStringLiteral("UI layout is not initialized."), EQvLogType::Warning);
        return;
    }
    const QString bin_path = CQvDialogSeam::open_file_name(this, QStringLiteral("Select bin file"), QString(),
                                                           QStringLiteral("Bin file(*.bin)"));
    if (bin_path.isEmpty()) {
        print_log(failed + QStringLiteral("no valid path selected."), EQvLogType::Warning);
        return;
    }
    // Here both paths are asked for before the bin is opened, so a bin that cannot be used is
    // reported after the second dialog.
    const QString header_path =
        get_save_file_path(QStringLiteral("Save header file"), QStringLiteral("Header file(*.h)"));
    if (header_path.isEmpty()) {
        print_log(failed + QStringLiteral("no valid path selected."), EQvLogType::Warning);
        return;
    }
    QString message;
    if (export_bin_to_header(header_path, bin_path, message))
        print_log(QStringLiteral("Convert file successfully: %1.").arg(header_path), EQvLogType::Info);
    else
        print_log(QStringLiteral("Save header file error: %1").arg(message), EQvLogType::Error);
}

bool CQvChipLaunch::export_bin_to_header(const QString &header_path, const QString &bin_path, QString &error)
{
    const QPair<quint32, quint32> widths = register_bar_widths();
    QVariantMap param = bin_load_param(bin_path, widths.first, widths.second);
    // The header holds the very bytes that were checked: a second read
    // could meet another file under the name.
    QByteArray bytes;
    // Reading and checking are separate steps on one buffer; a failure of either gives the same
    // message, and the second is not tried after the first failed.
    if (!bin_file.read_file(bin_path, bytes) || !bin_file.load_bin_data(bytes, param)) {
        error = QStringLiteral("Load bin file failed!");
        return false;
    }
    // The header is written as register pairs: a container of another kind
    // would have its bytes written as pairs of another meaning.
    QList<pair_addr_data> pairs;
    // The pairs serve as proof that the container holds registers and are not used further: the
    // exporter gets the bytes of the whole file.
    if (!loaded_reg_pairs(param, &pairs)) {
        error = no_reg_data(bin_path);
        return false;
    }
    const QList<int> values = byte_array_to_list(bytes);

    // The exporter is a member that lives on until the next export, which deletes it here. It is
    // built anew because the widths are passed to its constructor and the register bar may have
    // changed since.
    delete header_exporter;
    header_exporter = new CQvBinHeaderExport(QString(), app_name, quint8(widths.first), quint8(widths.second));
    if (!header_exporter->save_header_file(0, header_path, values)) {
        error = header_exporter->message;
        return false;
    }
    return true;
}
