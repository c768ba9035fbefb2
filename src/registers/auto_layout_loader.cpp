// Reading of the register configuration files by the register layout.

#include "registers/auto_layout.h"

#include "core/convert.h"
#include "core/file_check.h"
#include "core/global_function.h"
#include "core/path_util.h"
#include "core/regular_file.h"
#include "comm/request_fit.h"
#include "core/xml_tree.h"
#include "registers/attribute_reader.h"
#include "registers/chip_fld_block.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/reg_request_builder.h"

#include <QFuture>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QVector>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

namespace {

const QString k_basic_cfg = QStringLiteral("BasicCfg");
const QString k_groups = QStringLiteral("Groups");
const QString k_registers = QStringLiteral("Registers");
const QString k_fields = QStringLiteral("Fields");
const QString k_module = QStringLiteral("module");
const QString k_showable = QStringLiteral("showable");
const QString k_base_addr = QStringLiteral("base_addr");
const QString k_reg_addr_bits = QStringLiteral("reg_addr_bits");
const QString k_reg_bits = QStringLiteral("reg_bits");
const QString k_name = QStringLiteral("name");

// The digits of a plain unsigned decimal number, however many, without
// its sign and leading zeros; empty for any other text.
QString decimal_digits(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('+'))) {
        digits.remove(0, 1);
    }
    const bool number = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!number) {
        return QString();
    }
    int zeros = 0;
    while (zeros + 1 < digits.size() && digits.at(zeros) == QLatin1Char('0')) {
        ++zeros;
    }
    return digits.mid(zeros);
}

// A plain unsigned decimal number; one past 32 bits is 4294967295 (as a
// width, as far past any width held as the number itself); any other text
// is 0.
quint32 decimal_value(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (ok) {
        return value;
    }
    return decimal_digits(text).isEmpty() ? 0 : std::numeric_limits<quint32>::max();
}

// The elements among the children of each section element of this tag,
// in document order.
QVector<int> section_entries(const CQvXmlTree *document, const QString &tag)
{
    QVector<int> entries;
    const int root = document->root();
    for (int section = document->first_child(root, tag); section >= 0; section = document->next_sibling(section, tag)) {
        for (int child = document->first_child(section); child >= 0; child = document->next_sibling(child)) {
            entries.append(child);
        }
    }
    return entries;
}

// An address as wide as the width asks, however large: "0x" and upper-case
// hexadecimal digits, two for every started byte of the width.
QString address_text(quint64 address, int bits)
{
    return QStringLiteral("0x") + QString::number(address, 16).toUpper().rightJustified(2 * ((bits + 7) / 8), '0');
}

// The file's bytes; false when it cannot be read whole (no regular file,
// too large, cut while read).
bool read_file(const QString &path, QByteArray &bytes)
{
    return qv_read_regular_file(qv_local_path(path), g_text_file_max_bytes, &bytes) == EQvFileRead::Read;
}

// One register configuration file read and parsed: its bytes and the tree
// made of them; parsed false when it cannot be read or is no XML.
struct SParsedFile
{
    bool parsed = false;
    QByteArray bytes;
    CQvXmlTree document;
};

// Pure work on bytes, safe away from the GUI thread.
SParsedFile read_and_parse(const QString &path)
{
    SParsedFile file;
    file.parsed = read_file(path, file.bytes) && file.document.load_bytes(file.bytes);
    return file;
}

}  // namespace

bool CQvAutoLayout::check_reg_cfg_digest(const QString &path, const QMap<QString, QString> &digest_table)
{
    const auto found = digest_table.constFind(path);
    if (digest_table.isEmpty() || found == digest_table.constEnd()) {
        return true;
    }
    return check_file_md5(qv_local_path(path), found.value());
}

bool CQvAutoLayout::check_reg_cfg_digest(const QString &path, const QByteArray &bytes,
                                         const QMap<QString, QString> &digest_table)
{
    const auto found = digest_table.constFind(path);
    if (digest_table.isEmpty() || found == digest_table.constEnd()) {
        return true;
    }
    return get_bytes_md5(bytes) == found.value();
}

bool CQvAutoLayout::read_basic_cfg(const CQvXmlTree *document, QMap<QString, QString> *basic_cfg)
{
    if (document == nullptr || basic_cfg == nullptr) {
        return false;
    }
    const QVector<int> settings = section_entries(document, k_basic_cfg);
    for (const int setting : settings) {
        basic_cfg->insert(document->tag(setting), document->text(setting));
    }
    return true;
}

QList<CQvChipRegGroup *> CQvAutoLayout::read_groups(const CQvXmlTree *document)
{
    QList<CQvChipRegGroup *> groups;
    const QVector<int> elements = section_entries(document, k_groups);
    for (const int element : elements) {
        auto *group = new CQvChipRegGroup(nullptr, global_function, page_columns);
        all_groups.append(group);
        const QMap<QString, QString> attributes = document->attribute_map(element);
        group->set_attributes(&attributes);
        for (int child = document->first_child(element); child >= 0; child = document->next_sibling(child)) {
            auto *block = new CQvChipFldBlock(nullptr, global_function, fold_icon, unfold_icon);
            connect(block, &CQvChipFldBlock::m_read_clicked, this, &CQvAutoLayout::block_read_on_clicked);
            connect(block, &CQvChipFldBlock::m_write_clicked, this, &CQvAutoLayout::block_write_on_clicked);
            const QMap<QString, QString> block_attributes = document->attribute_map(child);
            block->set_attributes(&block_attributes);
            if (!group->add_block(block)) {
                // A group holds at most 255 blocks.
                delete block;
            }
        }
        groups.append(group);
    }
    return groups;
}

quint32 CQvAutoLayout::written_addr_bits(const QMap<QString, QString> &basic_cfg)
{
    return decimal_value(basic_cfg.value(k_reg_addr_bits, QStringLiteral("8")));
}

quint32 CQvAutoLayout::written_data_bits(const QMap<QString, QString> &basic_cfg)
{
    return decimal_value(basic_cfg.value(k_reg_bits, QStringLiteral("8")));
}

QList<CQvChipRegister *> CQvAutoLayout::read_registers(const CQvXmlTree *document,
                                                       const QMap<QString, QString> &basic_cfg)
{
    const quint32 base = text_to_value(basic_cfg.value(k_base_addr, QStringLiteral("0")));
    const quint32 written_bits = written_addr_bits(basic_cfg);
    const quint8 addr_bits = held_bits(written_bits);
    const quint8 data_bits = held_bits(written_data_bits(basic_cfg));
    QList<CQvChipRegister *> list;
    left_out_registers.clear();
    const QVector<int> elements = section_entries(document, k_registers);
    // Every request carries a register's address as one 32-bit number: a
    // wider address would be refused on every read and write.
    const int widest_address = CQvRequestFit::max_value_bytes * 8;
    if (!elements.isEmpty() && written_bits > quint32(widest_address)) {
        log(QStringLiteral("Module \"%1\" takes %2-bit addresses, wider than the %3 bits of a register request: its "
                           "registers are never read or written.")
                .arg(basic_cfg.value(k_module, QStringLiteral("MAIN")),
                     decimal_digits(basic_cfg.value(k_reg_addr_bits)))
                .arg(widest_address),
            1);
    }
    list.reserve(elements.size());
    for (const int element : elements) {
        auto *reg = new CQvChipRegister(nullptr, global_function, debug_mode != 0, fold_icon, unfold_icon);
        reg->load_attributes(CQvAttributeReader(document->attributes(element), document->attribute_count(element)));
        // The file's settings win over what the element says.
        reg->set_base_addr(base);
        reg->set_addr_bits(addr_bits);
        reg->set_data_bits(data_bits);
        // Every request would carry the address cut to the module's width
        // and reach another register of the chip: the map is wrong there,
        // and the register is not offered.
        if (!CQvRegRequestBuilder::address_fits(reg)) {
            log(QStringLiteral("Register \"%1\" at %2 does not fit the module's %3-bit addresses: the register is "
                               "left out.")
                    .arg(reg->get_name(), address_text(quint64(base) + reg->get_addr(), reg->get_addr_bits()))
                    .arg(int(reg->get_addr_bits())),
                1);
            left_out_registers.append(reg->get_name());
            delete reg;
            continue;
        }
        reg->set_value(reg->get_default(), false);
        reg->set_last_value(reg->get_default());
        reg->set_value_editable(debug_mode != 0);
        list.append(reg);
    }
    return list;
}

QList<CQvChipRegField *> CQvAutoLayout::read_fields(const CQvXmlTree *document)
{
    QList<CQvChipRegField *> list;
    const QVector<int> elements = section_entries(document, k_fields);
    list.reserve(elements.size());
    const QString reg_tag = QStringLiteral("Reg");
    const QString det_tag = QStringLiteral("Det");
    for (const int element : elements) {
        // Fields that no register lists are freed with the layout.
        auto *field = new CQvChipRegField(this, global_function);
        field->load_attributes(CQvAttributeReader(document->attributes(element), document->attribute_count(element)));
        for (int child = document->first_child(element); child >= 0; child = document->next_sibling(child)) {
            const QString tag = document->tag(child);
            if (tag == reg_tag) {
                field->add_segment(document->attribute_map(child));
            } else if (tag == det_tag) {
                field->add_control_settings(document->attribute_map(child));
            }
        }
        field->settle_values();
        field->set_show_bit_range(debug_mode != 0 && show_bit_range != 0);
        list.append(field);
    }
    return list;
}

QMap<QString, CQvChipRegGroup *> CQvAutoLayout::map_groups_by_name(const QList<CQvChipRegGroup *> &groups)
{
    QMap<QString, CQvChipRegGroup *> map;
    for (CQvChipRegGroup *group : groups) {
        map.insert(group->get_name(), group);
    }
    return map;
}

QHash<QString, CQvChipRegister *> CQvAutoLayout::map_registers_by_name(const QList<CQvChipRegister *> &registers)
{
    QHash<QString, CQvChipRegister *> map;
    map.reserve(registers.size());
    for (CQvChipRegister *reg : registers) {
        map.insert(reg->get_name(), reg);
    }
    return map;
}

QList<CQvChipRegGroup *> CQvAutoLayout::assign_registers_to_groups(QList<CQvChipRegGroup *> groups,
                                                                   const QList<CQvChipRegister *> &registers_arg)
{
    if (groups.isEmpty()) {
        return groups;
    }
    QMap<QString, CQvChipRegGroup *> by_name = map_groups_by_name(groups);
    for (CQvChipRegister *reg : registers_arg) {
        CQvChipRegGroup *group = by_name.value(reg->get_group(), nullptr);
        if (group == nullptr) {
            // The default group, made on first need and found by the empty
            // name from then on.
            group = by_name.value(QString(), nullptr);
            if (group == nullptr) {
                group = new CQvChipRegGroup(nullptr, global_function, page_columns);
                all_groups.append(group);
                group->set_icon(settings_icon);
                group->set_checkable(false);
                groups.append(group);
                by_name.insert(QString(), group);
            }
        }
        group->add_register(reg);
    }
    return groups;
}

void CQvAutoLayout::link_fields_to_registers(const QList<CQvChipRegister *> &registers_arg,
                                             const QList<CQvChipRegField *> &fields)
{
    const QHash<QString, CQvChipRegister *> by_name = map_registers_by_name(registers_arg);
    for (CQvChipRegField *field : fields) {
        const QList<CQvChipRegField::Segment> segments = field->get_reg_segments();
        for (int i = 0; i < segments.size(); ++i) {
            const QString name = segments.at(i).value(k_name);
            CQvChipRegister *reg = by_name.value(name, nullptr);
            if (reg != nullptr) {
                field->add_register(reg);
                // A segment that runs past the register's width names bits
                // the chip does not have: the map is wrong, and says where.
                const CQvChipRegField::SegmentBits bits = field->segment_bits_at(i);
                if (int(bits.bitr) + int(bits.len) > int(reg->get_data_bits())) {
                    log(QStringLiteral("Field \"%1\" does not fit in the register \"%2\": bits %3-%4 of a register "
                                       "of %5 bits.")
                            .arg(field->get_name(), name)
                            .arg(int(bits.bitr))
                            .arg(int(bits.bitr) + int(bits.len) - 1)
                            .arg(int(reg->get_data_bits())),
                        2);
                }
                continue;
            }
            // The segment keeps its place, so that the segments after it
            // stay with their own registers; its bits go nowhere.
            field->add_missing_register();
            if (left_out_registers.contains(name)) {
                log(QStringLiteral("Field \"%1\" names the register \"%2\", which was left out: those bits of the "
                                   "field are left out.")
                        .arg(field->get_name(), name),
                    1);
                continue;
            }
            log(QStringLiteral("Field \"%1\" names the register \"%2\" that the register configuration file does not "
                               "describe: those bits of the field are left out.")
                    .arg(field->get_name(), name),
                1);
        }
    }
}

void CQvAutoLayout::link_registers_to_fields(const QList<CQvChipRegister *> &registers,
                                             const QList<CQvChipRegField *> &fields)
{
    // Each register lists the fields (in file order, each once) whose
    // segments were linked to that very register: of two registers with one
    // name the field writes only the one it found, so only that one's reads
    // reach the field.
    const QSet<CQvChipRegister *> of_file(registers.begin(), registers.end());
    QSet<CQvChipRegister *> linked;
    for (CQvChipRegField *field : fields) {
        linked.clear();
        const int count = field->register_count();
        for (int i = 0; i < count; ++i) {
            CQvChipRegister *reg = field->register_at(i);
            if (reg == nullptr || linked.contains(reg) || !of_file.contains(reg)) {
                continue;
            }
            linked.insert(reg);
            reg->add_field(field);
        }
    }
}

void CQvAutoLayout::settle_start_values(const QList<CQvChipRegister *> &registers_arg,
                                        const QList<CQvChipRegField *> &fields)
{
    // A register starts from its own default with the defaults of its
    // fields put in, where the map gives them: the page shows one value per
    // register, and Write sends it.
    for (CQvChipRegister *reg : registers_arg) {
        const quint32 own = reg->fit_value(reg->get_default());
        if (own != reg->get_default()) {
            // The register has no bits for the rest: the chip never gets it.
            log(QStringLiteral("The default %1 of register \"%2\" disagrees with its %3 bits: the register keeps %4.")
                    .arg(value_to_hex_text(reg->get_data_bits(), reg->get_default(), true), reg->get_name())
                    .arg(int(reg->get_data_bits()))
                    .arg(value_to_hex_text(reg->get_data_bits(), own, true)),
                1);
        }
        quint32 start = own;
        for (CQvChipRegField *field : reg->get_fields()) {
            if (!field->is_default_given()) {
                continue;
            }
            const int count = qMin(field->register_count(), field->segment_count());
            for (int i = 0; i < count; ++i) {
                if (field->register_at(i) == reg) {
                    start = field->put_into_register(i, start, field->get_default());
                }
            }
        }
        if (reg->is_default_given() && start != own) {
            log(QStringLiteral("The default %1 of register \"%2\" disagrees with the defaults of its fields: the "
                               "register starts at %3.")
                    .arg(value_to_hex_text(reg->get_data_bits(), own, true), reg->get_name(),
                         value_to_hex_text(reg->get_data_bits(), start, true)),
                1);
        }
        reg->set_default(start);
        reg->set_value(start, false);
        reg->set_last_value(start);
    }
    // Every field then starts from what its registers hold: a field without
    // a default of its own takes the register's, and fields that lie over
    // each other show the same bits.
    for (CQvChipRegField *field : fields) {
        if (field->register_count() == 0) {
            continue;
        }
        const quint32 start = field->take_from_registers(field->get_default());
        if (field->is_default_given() && start != field->get_default()) {
            const CQvChipRegister *first = field->first_register();
            log(QStringLiteral("The default %1 of field \"%2\" disagrees with the other defaults of register "
                               "\"%3\": the field starts at %4.")
                    .arg(QString::number(field->get_default()), field->get_name(),
                         first != nullptr ? first->get_name() : QString(), QString::number(start)),
                1);
        }
        field->set_default(start);
        field->set_value(start);
        field->commit_value();
    }
}

void CQvAutoLayout::free_objects(const QList<CQvChipRegGroup *> &groups, const QList<CQvChipRegister *> &list)
{
    qDeleteAll(groups);
    qDeleteAll(list);
}

void CQvAutoLayout::store_module(const QString &name, SQvAutoLayoutData *record, bool shown)
{
    SQvAutoLayoutData *earlier = modules.value(name, nullptr);
    if (earlier != nullptr) {
        // The later file replaces the module: its registers stay in the
        // list of all registers, its pages go, and the module is shown (at
        // the later file's place) only when the later file shows it.
        qDeleteAll(earlier->groups);
        delete earlier;
        shown_modules.removeAll(name);
    }
    modules.insert(name, record);
    if (shown) {
        shown_modules.append(name);
    }
}

bool CQvAutoLayout::parse_reg_cfg_files(const QStringList &paths, const QMap<QString, QString> &digest_table,
                                        QString &message, bool block_write, bool show_base_addr)
{
    if (paths.isEmpty()) {
        return true;
    }
    const int n = paths.size();
    const int step = 100 / (n + 1);
    // The files are read and parsed side by side on a pool of their own and
    // taken here one after the other, in their order, each as soon as its
    // own parse is done; everything else happens here, as before. When the
    // load stops at a file, the files after it are still parsed (the pool
    // waits for them as it goes) and nothing is made of them.
    QThreadPool pool;
    pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), n));
    QVector<QFuture<SParsedFile>> parses;
    parses.reserve(n);
    for (const QString &path : paths) {
        parses.append(QtConcurrent::run(&pool, read_and_parse, path));
    }
    for (int i = 0; i < n; ++i) {
        const QString &path = paths.at(i);
        // The digest is taken of the very bytes that are parsed.
        const SParsedFile file = parses.at(i).result();
        parses[i] = QFuture<SParsedFile>();
        const QByteArray &bytes = file.bytes;
        const CQvXmlTree &document = file.document;
        if (!file.parsed) {
            log(QStringLiteral("Failed to parse the register configuration file in \"%1\": illegal format.").arg(path),
                2);
            message = path;
            return false;
        }
        if (!check_reg_cfg_digest(path, bytes, digest_table)) {
            log(QStringLiteral("Failed to parse the register configuration file in %1: checksum mismatch.").arg(path),
                2);
            message = path;
            return false;
        }
        progress = float(100 - (n + 1 - i) * step);
        report_progress();

        QMap<QString, QString> basic_cfg;
        read_basic_cfg(&document, &basic_cfg);
        QList<CQvChipRegGroup *> groups = read_groups(&document);
        const QList<CQvChipRegister *> file_registers = read_registers(&document, basic_cfg);
        progress_unit = file_registers.isEmpty() ? float(step) : float(step) / float(file_registers.size() + 5);
        progress += progress_unit;
        report_progress();
        if (file_registers.isEmpty()) {
            free_objects(groups, {});
            continue;
        }

        const QList<CQvChipRegField *> fields = read_fields(&document);
        if (fields.isEmpty()) {
            progress_unit = float(step) - progress_unit;
        }
        progress += progress_unit;
        report_progress();
        if (fields.isEmpty()) {
            free_objects(groups, file_registers);
            continue;
        }

        const QString module_name = basic_cfg.value(k_module, QStringLiteral("MAIN"));
        groups = assign_registers_to_groups(groups, file_registers);
        progress += progress_unit;
        report_progress();
        link_fields_to_registers(file_registers, fields);
        progress += progress_unit;
        report_progress();
        link_registers_to_fields(file_registers, fields);
        settle_start_values(file_registers, fields);
        progress += progress_unit;
        report_progress();

        auto *record = new SQvAutoLayoutData;
        record->basic_cfg = basic_cfg;
        record->groups = groups;
        record->registers = file_registers;
        record->fields = fields;

        bool shown = false;
        if (is_true_text(basic_cfg.value(k_showable, QStringLiteral("False")))) {
            if (!groups.isEmpty()) {
                progress_unit = (float(step) - 5.0f * progress_unit) / float(groups.size());
            }
            shown = create_group_pages(record, block_write, show_base_addr);
            if (shown) {
                for (CQvChipRegister *reg : file_registers) {
                    connect(reg, &CQvChipRegister::m_read_clicked, this, &CQvAutoLayout::read_on_clicked);
                    connect(reg, &CQvChipRegister::m_write_clicked, this, &CQvAutoLayout::write_on_clicked);
                }
            }
        }
        store_module(module_name, record, shown);
        registers.append(file_registers);
        index_registers(file_registers);

        if (!widths_set) {
            widths_set = true;
            // A started byte counts: 12-bit addresses take two bytes.
            addr_bytes = quint8((held_bits(written_addr_bits(basic_cfg)) + 7) / 8);
            data_bytes = quint8((held_bits(written_data_bits(basic_cfg)) + 7) / 8);
        }
    }
    return true;
}
