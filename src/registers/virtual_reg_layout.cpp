/*
 * Reads virtual register files, turns their entries into registers, fields and sub-fields, links
 * these to one another by name and builds a tab page for each register. load_virtual_reg_cfg runs
 * the two halves in order: parsing fills the three lists, then create_virtual_page builds from
 * them. Each file is first gathered in a Parsed of its own and takes over the member lists only
 * when it has both registers and fields, so with several such files the last one stays. The
 * objects have no QObject parent; this class deletes them through Parsed::release.
 */
#include "registers/virtual_reg_layout.h"

#include "core/file_check.h"
#include "core/global_function.h"
#include "core/path_util.h"
#include "core/regular_file.h"
#include "core/xml_operate.h"
#include "registers/virtual_reg.h"
#include "registers/virtual_reg_field.h"
#include "registers/virtual_reg_sub_field.h"
#include "widgets/tab.h"

#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QPalette>
#include <QScrollArea>
#include <QWidget>

namespace {

const QString k_basic_cfg = QStringLiteral("BasicCfg");
const QString k_virtual_registers = QStringLiteral("VirtualRegisters");
const QString k_virtual_fields = QStringLiteral("VirtualFields");
const QString k_virtual_sub_fields = QStringLiteral("VirtualSubFields");
const QString k_virtual_register = QStringLiteral("VirtualRegister");
const QString k_fld = QStringLiteral("Fld");
const QString k_det = QStringLiteral("Det");
const QString k_name = QStringLiteral("name");
const QString k_addr_bits = QStringLiteral("Addr_bits");
const QString k_data_bits = QStringLiteral("Data_bits");

// An unsigned decimal; a text that is no decimal number gives 0.
quint32 decimal(const QString &text)
{
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    return ok ? quint32(number) : 0u;
}

// The child elements of every element of the tag under the root, in
// document order; other nodes (comments, text) are no elements.
QList<QDomElement> entries_of(const CQvXmlOperate &xml, const QString &tag)
{
    QList<QDomElement> entries;
    for (const QDomElement &group : xml.get_elements_by_tag(tag)) {
        for (const QDomElement &child : xml.get_child_elements(group)) {
            if (!child.isNull()) {
                entries.append(child);
            }
        }
    }
    return entries;
}

// The items by each name their attribute maps give (attribute "name"),
// in item order, an item at most once under a name: one pass instead of
// comparing every item with every holder of a name.
template <class Item, class References>
QHash<QString, QList<Item *>> items_by_reference(const QList<Item *> &items, References references)
{
    QHash<QString, QList<Item *>> by_name;
    for (Item *item : items) {
        for (const QMap<QString, QString> &reference : references(item)) {
            QList<Item *> &named = by_name[reference.value(k_name)];
            // Comparing with the last entry is enough: items are walked one after another, so an
            // earlier mention of the same item can only be at the end. If A names R twice and B
            // names it once, R gets A, B.
            if (named.isEmpty() || named.last() != item) {
                named.append(item);
            }
        }
    }
    return by_name;
}

}  // namespace

void CQvVirtualRegLayout::Parsed::release()
{
    // Goes from the inside out: no sub-field outlives the fields it is linked to, and no field its
    // registers. qDeleteAll leaves the dead pointers in the lists, hence the clear calls.
    qDeleteAll(sub_fields);
    qDeleteAll(fields);
    qDeleteAll(registers);
    sub_fields.clear();
    fields.clear();
    registers.clear();
}

// A columns value of 0 is raised to 1, so the registers made here are given at least one column.
CQvVirtualRegLayout::CQvVirtualRegLayout(QObject *parent, bool detail_arg, bool header_arg, quint8 columns_arg,
                                         CQvGlobalFunction *global_function_arg)
    : QObject(parent),
      detail(detail_arg),
      header(header_arg),
      columns(qMax<quint8>(columns_arg, 1)),
      global_function(global_function_arg)
{
}

CQvVirtualRegLayout::~CQvVirtualRegLayout()
{
    // Boxes that went with their tab read as null, and deleting null does nothing; the others are
    // removed from pages that another owner may still show.
    for (const QPointer<QGroupBox> &box : qAsConst(page_boxes)) {
        delete box.data();
    }
    // Copies the pointer lists into a Parsed just to reuse its order of deletion; the member lists
    // are not read again after this.
    Parsed current{registers, fields, sub_fields};
    current.release();
    release_unplaced_tab();
}

void CQvVirtualRegLayout::release_unplaced_tab()
{
    // A tab widget that no owner placed is still ours.
    if (!tab_widget.isNull() && tab_widget->parentWidget() == nullptr) {
        delete tab_widget.data();
    }
    // Cleared in either case: a tab that was placed stays with its owner, and this object no
    // longer reaches it.
    tab_widget.clear();
}

QList<QGroupBox *> CQvVirtualRegLayout::get_page_boxes() const
{
    QList<QGroupBox *> list;
    for (const QPointer<QGroupBox> &box : page_boxes) {
        // A box whose page is gone gives null, so callers check each entry.
        list.append(box.data());
    }
    return list;
}

void CQvVirtualRegLayout::log(const QString &message) const
{
    if (global_function != nullptr) {
        global_function->print_log(message, EQvLogType::Error, true);
    }
}

bool CQvVirtualRegLayout::load_virtual_reg_cfg(const QStringList &paths, const QMap<QString, QString> &digests,
                                               QString *failing_path)
{
    // A false also comes back when no file held both registers and fields; the page is then not
    // built and an earlier tab stays.
    if (!parse_virtual_reg_cfg(paths, digests, failing_path)) {
        return false;
    }
    return create_virtual_page();
}

bool CQvVirtualRegLayout::check_virtual_reg_file(CQvXmlOperate &xml, const QString &path,
                                                 const QMap<QString, QString> &digests)
{
    // Read once: the bytes parsed are those whose digest was compared.
    QByteArray bytes;
    const bool read = qv_read_regular_file(qv_local_path(path), g_text_file_max_bytes, &bytes) == EQvFileRead::Read;
    // Looked up by the path as the caller wrote it, not by the local path that was read. A file
    // without an entry is loaded with no comparison.
    const auto expected = digests.constFind(path);
    // A file that cannot be read is reported as a checksum mismatch if a digest was given for it,
    // and as an illegal format if not.
    if (expected != digests.constEnd() && (!read || get_bytes_md5(bytes) != expected.value())) {
        log(QStringLiteral("Failed to parse the virtual register configuration file in \"%1\": checksum mismatch.")
                .arg(path));
        return false;
    }
    if (!read || !xml.load_bytes(bytes)) {
        log(QStringLiteral("Failed to parse the virtual register configuration file in \"%1\": illegal format.")
                .arg(path));
        return false;
    }
    return true;
}

void CQvVirtualRegLayout::read_basic_cfg(const CQvXmlOperate &xml, QMap<QString, QString> &keys)
{
    for (const QDomElement &group : xml.get_elements_by_tag(k_basic_cfg)) {
        for (const QDomElement &child : xml.get_child_elements(group)) {
            if (!child.isNull()) {
                // A key that occurs again, in this file or a later one, replaces the earlier text.
                keys.insert(xml.get_tag_name(child), xml.get_element_text(child));
            }
        }
    }
    // 16 bits give 2 bytes and 12 give 1; an absent or unreadable entry gives 0. Since keys
    // carries over from file to file, a file without its own entry uses that of an earlier file in
    // the same call.
    addr_bytes = quint8((decimal(keys.value(k_addr_bits)) / 8u) & 0xFFu);
    data_bytes = quint8((decimal(keys.value(k_data_bits)) / 8u) & 0xFFu);
}

void CQvVirtualRegLayout::parse_virtual_registers(const CQvXmlOperate &xml, Parsed &parsed) const
{
    for (const QDomElement &entry : entries_of(xml, k_virtual_registers)) {
        // Made without a parent, so parsed is the sole owner until its lists become the members.
        auto *reg = new CQvVirtualReg(nullptr, header, columns, global_function);
        const QMap<QString, QString> attributes = xml.get_attributes(entry);
        reg->parse_attributes(&attributes);
        parsed.registers.append(reg);
    }
}

void CQvVirtualRegLayout::parse_virtual_fields(const CQvXmlOperate &xml, Parsed &parsed) const
{
    for (const QDomElement &entry : entries_of(xml, k_virtual_fields)) {
        auto *field = new CQvVirtualRegField(nullptr, header, global_function);
        parsed.fields.append(field);
        const QMap<QString, QString> attributes = xml.get_attributes(entry);
        field->parse_attributes(&attributes);
        // Relies on read_basic_cfg having run for this file: data_bytes 2 gives a width of 16
        // bits, and segments beyond that are cut.
        field->set_width(quint16(data_bytes) * 8u);
        for (const QDomElement &child : xml.get_child_elements(entry)) {
            if (xml.get_tag_name(child) != k_virtual_register) {
                continue;
            }
            field->add_register_reference(xml.get_attributes(child));
            // Value and last value both start at the default, so a field that names a register
            // comes up as committed and not as changed.
            field->set_value(field->get_default());
            field->set_last_value(field->get_default());
        }
    }
}

void CQvVirtualRegLayout::parse_virtual_sub_fields(const CQvXmlOperate &xml, Parsed &parsed) const
{
    for (const QDomElement &entry : entries_of(xml, k_virtual_sub_fields)) {
        auto *sub_field = new CQvVirtualRegSubField(nullptr, global_function);
        const QMap<QString, QString> attributes = xml.get_attributes(entry);
        sub_field->parse_attributes(&attributes);
        for (const QDomElement &child : xml.get_child_elements(entry)) {
            const QString tag = xml.get_tag_name(child);
            if (tag == k_fld) {
                sub_field->add_segment(xml.get_attributes(child));
            } else if (tag == k_det) {
                sub_field->add_control_details(xml.get_attributes(child));
            }
        }
        // A value other than 0 wins over the default: value 5 with default 3 makes both 5, while
        // value 0 with default 3 makes both 3.
        if (sub_field->get_value() != 0) {
            sub_field->set_default(sub_field->get_value());
        } else if (sub_field->get_default() != 0) {
            sub_field->set_value(sub_field->get_default());
        }
        // Comes after the choice above, so that the starting value is the one committed.
        sub_field->commit_value();
        sub_field->set_bit_label(detail);
        parsed.sub_fields.append(sub_field);
    }
}

void CQvVirtualRegLayout::link_fields_to_registers(const Parsed &parsed) const
{
    // Each register takes, in file order, every field that names it, once.
    const QHash<QString, QList<CQvVirtualRegField *>> fields_by_name = items_by_reference(
        parsed.fields, [](const CQvVirtualRegField *field) { return field->get_register_references(); });
    for (CQvVirtualReg *reg : parsed.registers) {
        // A name that no field refers to gives an empty list, and the register stays without
        // fields.
        for (CQvVirtualRegField *field : fields_by_name.value(reg->get_name())) {
            reg->add_field(field);
        }
    }
}

void CQvVirtualRegLayout::link_registers_to_fields(const Parsed &parsed) const
{
    QMap<QString, CQvVirtualReg *> by_name;
    for (CQvVirtualReg *reg : parsed.registers) {
        // insert replaces, so where registers share a name the fields are linked to the last of
        // them.
        by_name.insert(reg->get_name(), reg);
    }
    for (CQvVirtualRegField *field : parsed.fields) {
        for (const QMap<QString, QString> &reference : field->get_register_references()) {
            const auto found = by_name.constFind(reference.value(k_name));
            if (found != by_name.constEnd()) {
                field->add_register(found.value());
                // Set only for a field whose register was found; the others keep detail off, and
                // their value edit stays read-only.
                field->set_detail(detail);
            }
        }
    }
}

void CQvVirtualRegLayout::link_fields_to_sub_fields(const Parsed &parsed) const
{
    QMap<QString, CQvVirtualRegField *> by_name;
    for (CQvVirtualRegField *field : parsed.fields) {
        by_name.insert(field->get_name(), field);
    }
    for (CQvVirtualRegSubField *sub_field : parsed.sub_fields) {
        for (const QMap<QString, QString> &segment : sub_field->get_segments()) {
            const auto found = by_name.constFind(segment.value(k_name));
            if (found != by_name.constEnd()) {
                // Exactly one add_field call is made per segment, so position i in the sub-field's
                // fields matches position i in its segments. CQvVirtualRegField::update_sub_fields
                // pairs them by that index, and leaving one out would shift the bits of those
                // after it.
                sub_field->add_field(found.value());
                continue;
            }
            // The entry keeps its place, so that the entries after it stay
            // with their own fields; its bits go nowhere.
            sub_field->add_field(nullptr);
            // Only a warning: the load goes on with the segments that do have a field.
            if (global_function != nullptr) {
                global_function->print_log(
                    QStringLiteral("Subfield \"%1\" names the virtual field \"%2\" that the virtual register "
                                   "configuration file does not describe: those bits of the subfield are left out.")
                        .arg(sub_field->get_name(), segment.value(k_name)),
                    EQvLogType::Warning, true);
            }
        }
    }
}

void CQvVirtualRegLayout::link_sub_fields_to_fields(const Parsed &parsed) const
{
    // Each field takes, in file order, every sub-field that names it, once.
    const QHash<QString, QList<CQvVirtualRegSubField *>> sub_fields_by_name = items_by_reference(
        parsed.sub_fields, [](const CQvVirtualRegSubField *sub_field) { return sub_field->get_segments(); });
    // A sub-field that takes several runs of bits from one field is added to it once;
    // update_sub_fields then goes through its segments and picks out each run.
    for (CQvVirtualRegField *field : parsed.fields) {
        for (CQvVirtualRegSubField *sub_field : sub_fields_by_name.value(field->get_name())) {
            field->add_sub_field(sub_field);
        }
    }
}

bool CQvVirtualRegLayout::parse_virtual_reg_cfg(const QStringList &paths, const QMap<QString, QString> &digests,
                                                QString *failing_path)
{
    bool result = false;
    // BasicCfg keys of all files of this call.
    QMap<QString, QString> keys;
    for (const QString &path : paths) {
        CQvXmlOperate xml(path);
        if (!check_virtual_reg_file(xml, path, digests)) {
            if (failing_path != nullptr) {
                *failing_path = path;
            }
            // The lists of earlier files stay, but the load failed.
            return false;
        }
        // Has to precede parse_virtual_fields, which takes the width of the fields from
        // data_bytes.
        read_basic_cfg(xml, keys);

        Parsed parsed;
        parse_virtual_registers(xml, parsed);
        // Nothing was allocated yet, so there is nothing to release; further down, where registers
        // exist without fields, the release is needed.
        if (parsed.registers.isEmpty()) {
            continue;
        }
        parse_virtual_fields(xml, parsed);
        if (parsed.fields.isEmpty()) {
            parsed.release();
            continue;
        }
        parse_virtual_sub_fields(xml, parsed);
        // The four steps look names up in complete lists, so they wait until the three kinds are
        // parsed; the order of the sections within the file does not matter.
        link_fields_to_registers(parsed);
        link_registers_to_fields(parsed);
        link_fields_to_sub_fields(parsed);
        link_sub_fields_to_fields(parsed);

        // The members point to the new objects before the old ones are deleted, so they do not
        // hold dead pointers at any time. Deleting the old fields also takes their widgets off
        // pages that are still shown.
        Parsed replaced{registers, fields, sub_fields};
        registers = parsed.registers;
        fields = parsed.fields;
        sub_fields = parsed.sub_fields;
        replaced.release();
        result = true;
    }
    return result;
}

bool CQvVirtualRegLayout::create_virtual_page()
{
    release_unplaced_tab();
    tab_widget = new CQvTab(nullptr, QString(), 25, 25, QStringLiteral("NORTH"), QStringLiteral("TRIANGULAR"));
    // The tab is created before this test, so without registers the call returns false but
    // get_tab_widget gives an empty tab.
    if (registers.isEmpty() || tab_widget.isNull()) {
        return false;
    }
    tab_widget->setFont(QFont(QStringLiteral("times"), 9, QFont::Bold));
    tab_widget->setMovable(false);

    for (CQvVirtualReg *reg : qAsConst(registers)) {
        if (reg == nullptr) {
            continue;
        }
        auto *box = new QGroupBox;
        auto *page_layout = new QFormLayout;
        auto *scroll = new QScrollArea;
        // The result is not needed: a register whose fields built nothing still has an empty
        // layout, and so gets an empty page under its name.
        reg->create_layout();
        auto *content = new QWidget;
        // Setting the layout at once gives the field widgets a parent. If the next register shares
        // a field, that field finds its widget taken, leaves it on this page and builds another;
        // without a parent the widget would be deleted.
        content->setLayout(reg->get_layout());
        page_layout->addRow(box);
        page_boxes.append(box);
        scroll->setBackgroundRole(QPalette::Base);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // The content already has its layout here, as QScrollArea requires; a layout added
        // afterwards would not make the content show by itself.
        scroll->setWidget(content);
        page_layout->addRow(scroll);
        auto *page = new QWidget;
        page->setLayout(page_layout);
        SQvTabPage entry;
        entry.page = page;
        entry.title = reg->get_name();
        tab_widget->add_pages({entry});
    }
    return true;
}

QMap<QString, CQvVirtualRegField *> CQvVirtualRegLayout::get_flds_by_name(const QStringList &names) const
{
    QMap<QString, CQvVirtualRegField *> found;
    for (CQvVirtualRegField *field : fields) {
        if (names.contains(field->get_name())) {
            found.insert(field->get_name(), field);
        }
        // Ends early once the count matches. A name given twice or without a field keeps found
        // smaller than names, so the whole list is walked; names without a field have no entry in
        // the result.
        if (found.size() == names.size()) {
            break;
        }
    }
    return found;
}

CQvTab *CQvVirtualRegLayout::get_tab_widget() const
{
    // Null before the first create_virtual_page and after the owner of a placed tab has deleted
    // it.
    return tab_widget.data();
}
