/*
 * Turns each "Block" of a layout configuration file into a CQvMoudleBlock. load_layout reads the
 * bytes once, parses them, checks their digest and then walks the blocks. Each "Ctl" goes through
 * parse_control, which fills one SQvBlockControlInfo by way of the member pointer tables below; a
 * control that fails is left out while the rest of its block goes on. The controls of a finished
 * block are merged into maps by name for the owner to look up. The blocks have no parent and live
 * until the destructor releases them.
 */
#include "registers/module_generator.h"

#include "core/convert.h"
#include "core/file_check.h"
#include "core/global_function.h"
#include "core/path_util.h"
#include "core/regular_file.h"
#include "core/xml_operate.h"
#include "registers/moudle_block.h"

#include <QFormLayout>

namespace {

const QString k_block = QStringLiteral("Block");
const QString k_title = QStringLiteral("Title");
const QString k_ctl = QStringLiteral("Ctl");
const QString k_cfg = QStringLiteral("Cfg");
const QString k_position = QStringLiteral("Position");

// The fields that the indexes of g_ctl_keys, g_cfg_keys and g_position_keys
// select. Under "Cfg" the first five indexes are numbers, the rest texts.
QString SQvBlockControlInfo::*const k_ctl_fields[] = {
    &SQvBlockControlInfo::name,    &SQvBlockControlInfo::title,         &SQvBlockControlInfo::type,
    &SQvBlockControlInfo::tooltip, &SQvBlockControlInfo::default_value, &SQvBlockControlInfo::enabled,
    &SQvBlockControlInfo::limit,
};
// Splits the "Cfg" indexes between the two tables: 0 to 4 select number fields, and a higher index
// is lowered by this count to select a text field. "prefix" has index 8, so it lands in
// k_cfg_text_fields[3].
constexpr int k_cfg_numbers = 5;
quint32 SQvBlockControlInfo::*const k_cfg_number_fields[k_cfg_numbers] = {
    &SQvBlockControlInfo::bits,  &SQvBlockControlInfo::min,    &SQvBlockControlInfo::max,
    &SQvBlockControlInfo::start, &SQvBlockControlInfo::single,
};
QString SQvBlockControlInfo::*const k_cfg_text_fields[] = {
    &SQvBlockControlInfo::cfg_type, &SQvBlockControlInfo::is_signed, &SQvBlockControlInfo::select_all,
    &SQvBlockControlInfo::prefix,   &SQvBlockControlInfo::editable,
};
constexpr int k_position_count = 4;
quint32 SQvBlockControlInfo::*const k_position_fields[k_position_count] = {
    &SQvBlockControlInfo::row,
    &SQvBlockControlInfo::col,
    &SQvBlockControlInfo::rows,
    &SQvBlockControlInfo::cols,
};

// An unsigned decimal; a text that is no decimal number gives 0.
quint32 decimal(const QString &text)
{
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    return ok ? quint32(number) : 0u;
}

template <typename T>
void merge(QMap<QString, T> &into, const QMap<QString, T> &from)
{
    // A name already in the map is overwritten, so of two controls with the same name in different
    // blocks the later one is found.
    for (auto it = from.constBegin(); it != from.constEnd(); ++it) {
        into.insert(it.key(), it.value());
    }
}

}  // namespace

CQvModuleGenerator::CQvModuleGenerator(QWidget *parent, const QString &path, const QString &digest,
                                       CQvGlobalFunction *global)
    : QWidget(parent), m_global(global)
{
    // During construction the virtual parse methods resolve to this class's own versions;
    // overrides of a subclass take effect only in a later call of load_layout.
    load_layout(path, digest);
}

CQvModuleGenerator::~CQvModuleGenerator()
{
    release_blocks();
}

void CQvModuleGenerator::forget_controls()
{
    m_check_boxes.clear();
    m_line_edits.clear();
    m_int_spin_boxes.clear();
    m_push_buttons.clear();
    m_combo_boxes.clear();
    m_blocks.clear();
    m_block_layouts.clear();
}

void CQvModuleGenerator::release_blocks()
{
    // The maps point at the blocks and their controls, so they are emptied before the blocks are
    // deleted.
    forget_controls();
    // Each block deletes only what the owner's page has not taken.
    qDeleteAll(m_made_blocks);
    m_made_blocks.clear();
}

void CQvModuleGenerator::log(const QString &message) const
{
    // Without a global object a failed load shows only in is_loaded() and get_load_error().
    if (m_global != nullptr) {
        m_global->print_log(message, EQvLogType::Error, true);
    }
}

void CQvModuleGenerator::load_layout(const QString &path, const QString &digest)
{
    m_error.clear();
    m_load_error.clear();
    // Blocks of an earlier load stay where they are placed until the
    // generator goes.
    forget_controls();

    // Read once: the digest is that of the very bytes that are parsed.
    QByteArray bytes;
    // The document must exist to do the parsing, but is_loaded() tests nothing else than this
    // pointer, so both failures below have to reset it.
    m_xml = std::make_unique<CQvXmlOperate>(path);
    if (qv_read_regular_file(qv_local_path(path), g_text_file_max_bytes, &bytes) != EQvFileRead::Read
        || !m_xml->load_bytes(bytes)) {
        m_load_error =
            QStringLiteral("Failed to parse the layout configuration file in \"%0\": illegal format.").arg(path);
        log(m_load_error);
        m_xml.reset();
        return;
    }
    // Compared letter for letter, so the expected digest must use the letter case that
    // get_bytes_md5 gives. No block of this load exists yet, so a mismatch leaves none behind.
    if (!digest.isEmpty() && get_bytes_md5(bytes) != digest) {
        m_load_error =
            QStringLiteral("Failed to parse the layout configuration file in %0: checksum mismatch.").arg(path);
        log(m_load_error);
        m_xml.reset();
        return;
    }

    // The title carries over from block to block.
    QString title;
    for (const QDomElement &block : m_xml->get_elements_by_tag(k_block)) {
        QList<SQvBlockControlInfo> controls;
        for (const QDomElement &child : m_xml->get_child_elements(block)) {
            SQvBlockControlInfo info;
            QMap<QString, QString> attributes;
            const QString tag = m_xml->get_tag_name(child);
            if (tag == k_title) {
                title = m_xml->get_element_text(child);
            } else if (tag == k_ctl) {
                attributes = m_xml->get_attributes(child);
            }
            // Only a "Ctl" has attributes here, and one that comes before the first "Title" text
            // is left out. A failed parse drops the whole info, including the fields already
            // filled.
            if (!title.isEmpty() && !attributes.isEmpty()
                && parse_control(attributes, m_xml->get_child_elements(child), info)) {
                controls.append(info);
            }
        }
        // Made even when no control was accepted. A "Block" without its own "Title" takes the last
        // one read and so replaces that entry in m_blocks, while both layouts stay in
        // m_block_layouts.
        auto *made = new CQvMoudleBlock(nullptr, title, controls);
        m_made_blocks.append(made);
        merge_block_controls(made);
        m_block_layouts.append(made->get_form_layout());
        m_blocks.insert(title, made);
    }
}

void CQvModuleGenerator::merge_block_controls(const CQvMoudleBlock *block)
{
    merge(m_check_boxes, block->get_check_boxes());
    merge(m_line_edits, block->get_line_edits());
    merge(m_int_spin_boxes, block->get_int_spin_boxes());
    merge(m_push_buttons, block->get_push_buttons());
    merge(m_combo_boxes, block->get_combo_boxes());
}

bool CQvModuleGenerator::parse_control(const QMap<QString, QString> &attributes, const QList<QDomElement> &children,
                                       SQvBlockControlInfo &info)
{
    // The children are not read once an attribute has failed, so m_error then names the attribute.
    if (!parse_control_attributes(attributes, info)) {
        return false;
    }
    return parse_control_settings(children, info);
}

bool CQvModuleGenerator::parse_control_attributes(const QMap<QString, QString> &attributes, SQvBlockControlInfo &info)
{
    bool result = true;
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
        const int index = g_ctl_keys.value(it.key(), -1);
        // The loop goes on after an unknown name, so m_error ends up with the last one in key
        // order.
        if (index < 0) {
            m_error = QStringLiteral("%0 is a error description param, it can not be parsed.").arg(it.key());
            result = false;
            continue;
        }
        info.*k_ctl_fields[index] = it.value();
    }
    return result;
}

bool CQvModuleGenerator::parse_control_settings(const QList<QDomElement> &children, SQvBlockControlInfo &info)
{
    // The elements' own document reads them; a generator without one (its
    // file failed) still reads what it is given.
    std::unique_ptr<CQvXmlOperate> reader;
    const CQvXmlOperate *xml = m_xml.get();
    if (xml == nullptr) {
        reader = std::make_unique<CQvXmlOperate>(QString());
        xml = reader.get();
    }
    bool result = true;
    for (const QDomElement &child : children) {
        const QString tag = xml->get_tag_name(child);
        const QMap<QString, QString> attributes = xml->get_attributes(child);
        for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
            // A name of either set counts, by its index, under both tags.
            const int index = g_cfg_keys.value(it.key(), g_position_keys.value(it.key(), -1));
            if (index < 0) {
                m_error = QStringLiteral("%0 is a error configure param, it can not be parsed.").arg(it.key());
                result = false;
                continue;
            }
            // After a failure the remaining names are still checked, but nothing more is stored,
            // since the caller drops the info.
            if (!result) {
                continue;
            }
            if (tag == k_cfg) {
                if (index < k_cfg_numbers) {
                    info.*k_cfg_number_fields[index] = text_to_value(it.value());
                } else {
                    info.*k_cfg_text_fields[index - k_cfg_numbers] = it.value();
                }
            } else if (tag == k_position) {
                // Names such as "single" (index 4) have no position field. They are passed over
                // without failing the control; without this test the index would run past the
                // table.
                if (index >= k_position_count) {
                    continue;
                }
                // A text such as "-1" is no unsigned number and becomes 0. "255" is still
                // accepted, "256" leaves the control out.
                const quint32 number = decimal(it.value());
                if (number > k_position_limit) {
                    m_error = QStringLiteral("%0 is a error configure param, it can not be parsed.").arg(it.key());
                    result = false;
                    continue;
                }
                info.*k_position_fields[index] = number;
            } else {
                m_error = QStringLiteral("%0 is a error tag name, it can not be parsed.").arg(tag);
                result = false;
            }
        }
    }
    return result;
}
