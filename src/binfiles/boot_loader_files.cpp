// The bootloader page's file tools: the recent-file lists of the update and
// transform tools, updates of the chip from a HEX, bin or register-pair text
// file, and the offline transforms of a HEX file into a bin container or a
// C header and of a bin container into a C header.
#include "binfiles/boot_loader_moudle.h"

#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_file.h"
#include "binfiles/formats/bin_header_export.h"
#include "binfiles/formats/hex_file.h"
#include "binfiles/formats/soc_app_bin.h"
#include "comm/comm_operate.h"
#include "core/convert.h"
#include "core/pair_lines.h"
#include "core/regular_file.h"
#include "widgets/dialog_seam.h"
#include "widgets/line_edit.h"
#include "widgets/push_button.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSequentialIterable>
#include <QVector>

namespace {

// These names are keys into m_buttons, m_combo_boxes and m_edits. They have to match the stored
// keys letter by letter, or the lookup yields a null pointer.
const QString k_update_button = QStringLiteral("btn_update_configuraion_file");
const QString k_update_combo = QStringLiteral("cmb_configuraion_files");
const QString k_transform_button = QStringLiteral("btn_transform_file");
const QString k_transform_combo = QStringLiteral("cmb_transform_files");
const QString k_customize_addr = QStringLiteral("txt_customize_addr");
const QString k_no_path = QStringLiteral("[Warning]: Failed to load file: no valid path selected.");
const QString k_no_save_name = QStringLiteral("The input name of the saved file is empty!");
const QString k_pack_failed = QStringLiteral("Failed to pack hex data.");
const QString k_boot = QStringLiteral("Boot");
const QString k_firmware = QStringLiteral("Firmware");
const QString k_black = QStringLiteral("black");
const QString k_orange = QStringLiteral("orange");
const QString k_red = QStringLiteral("red");
// Recent files a tool keeps.
constexpr int k_recent_files = 10;

QString stars(const QString &title)
{
    const QString line = QStringLiteral("**********************");
    return line + title + line;
}

// The ending of a file name: what follows its last dot, compared as it
// stands ("HEX" is no "hex"); empty without a dot.
QString ending_of(const QString &path)
{
    // The directory part is cut off first, so that a dot in a folder name is not taken for the
    // start of an ending: "/a.b/file" gives an empty one.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// The byte values a variant holds: a QList<int> as is, else any sequence of
// numbers; empty otherwise.
QList<int> byte_values_of(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QList<int>>())
        return value.value<QList<int>>();
    QList<int> values;
    if (!value.canConvert<QVariantList>())
        return values;
    const QSequentialIterable iterable = value.value<QSequentialIterable>();
    for (const QVariant &element : iterable)
        values << int(element.toUInt() & 0xFFu);
    return values;
}

// The loader writes these entries into the parameter map it was called with; the map is input and
// output at once.
const QString k_start_key = QStringLiteral("start_addr");
const QString k_data_key = QStringLiteral("data_list");

// Whether a loaded bin gave an application image: one of another data type
// loads without it.
bool holds_app_image(const QVariantMap &param)
{
    return param.contains(k_start_key) && param.contains(k_data_key);
}

QVariantMap app_bin_load_param(const QString &path, const QString &chip_model)
{
    return {{QStringLiteral("bin_name"), path},
            {QStringLiteral("valid_chip_lst"), QStringList{chip_model}},
            {QStringLiteral("load_bin_type_list"), QVariant::fromValue(QList<int>{g_bin_type_soc_app})}};
}

}  // namespace

// ---------------------------------------------------------------- recent files

void CQvBootLoaderMoudle::on_btn_configuraion_file_load_clicked()
{
    const QString path =
        CQvDialogSeam::open_file_name(this, QStringLiteral("Select load file"), QString(), m_config_filter);
    select_file(k_update_combo, k_update_button, path);
}

void CQvBootLoaderMoudle::on_btn_transform_file_load_clicked()
{
    const QString path = CQvDialogSeam::open_file_name(this, QStringLiteral("Select transform file"), QString(),
                                                       QStringLiteral("Hex file(*.hex);;Bin file(*.bin)"));
    select_file(k_transform_combo, k_transform_button, path);
}

bool CQvBootLoaderMoudle::select_file(const QString &combo_name, const QString &button_name, const QString &path)
{
    // An empty path stands for a dialog closed without a choice; the records stay as they are.
    if (path.isEmpty()) {
        emit m_sig_print_log(k_no_path, k_orange);
        return false;
    }
    add_recent_file(m_combo_boxes.value(combo_name), m_buttons.value(button_name), path);
    return true;
}

// Keeps one record per combo box: its button, the current path and up to k_recent_files paths. A
// first path creates the record, a new one is appended and shown, and a known one is only selected
// again, keeping its place in the list.
void CQvBootLoaderMoudle::add_recent_file(QComboBox *combo, CQvPushButton *button, const QString &path)
{
    int found = -1;
    for (int i = 0; i < m_file_records.size(); ++i) {
        if (m_file_records.at(i).combo == combo) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        if (combo == nullptr || button == nullptr)
            return;
        SQvBootFileRecord record;
        record.combo = combo;
        record.button = button;
        record.current_path = path;
        record.recent_paths = QStringList{path};
        m_file_records.append(record);
        // Connected to cmb_select_files_changed at its first refill.
        combo->addItem(path);
        return;
    }
    SQvBootFileRecord &record = m_file_records[found];
    if (!record.recent_paths.contains(path)) {
        QStringList paths = record.recent_paths;
        paths.append(path);
        // The oldest entry stands first: an eleventh path pushes out the one added first.
        // Selecting a known path again does not make it younger.
        if (paths.size() > k_recent_files)
            paths.removeFirst();
        record.recent_paths = paths;
        // The refill selects the new path with the slot disconnected, so the slot does not update
        // the record's current path and it has to be set below.
        refill_file_combo(record.combo, paths);
        // The refill may have run a slot that changed the records.
        m_file_records[found].current_path = path;
        return;
    }
    // Changing the selection can run cmb_select_files_changed, which writes the record too. The
    // assignment after it settles the path that was asked for.
    if (record.combo != nullptr)
        record.combo->setCurrentText(path);
    m_file_records[found].current_path = path;
}

bool CQvBootLoaderMoudle::refill_file_combo(QComboBox *combo, const QStringList &paths)
{
    if (combo == nullptr)
        return false;
    // clear() and addItems() change the current index. Without the disconnect, the slot would run
    // in the middle of the refill, read a half-built combo box and alter the records.
    disconnect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &CQvBootLoaderMoudle::cmb_select_files_changed);
    combo->clear();
    combo->addItems(paths);
    if (!paths.isEmpty())
        combo->setCurrentText(paths.constLast());
    // Connected exactly once, since the disconnect above removed any earlier connection; two would
    // run the slot twice for each change.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CQvBootLoaderMoudle::cmb_select_files_changed);
    return true;
}

// The button is the link between a click and its file. False means that no file was chosen for it
// yet, and *path is then left untouched; true can still come with an empty path, so the click
// slots test both.
bool CQvBootLoaderMoudle::file_path_of(CQvPushButton *button, QString *path) const
{
    for (const SQvBootFileRecord &record : m_file_records) {
        if (record.button == button) {
            if (path != nullptr)
                *path = record.current_path;
            return true;
        }
    }
    return false;
}

void CQvBootLoaderMoudle::cmb_select_files_changed()
{
    // The slot learns from sender() which combo box changed; run outside of a signal, it finds
    // none and returns.
    auto *combo = qobject_cast<QComboBox *>(sender());
    if (combo == nullptr)
        return;
    int found = -1;
    for (int i = 0; i < m_file_records.size(); ++i) {
        if (m_file_records.at(i).combo == combo) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return;
    const QString previous = m_file_records.at(found).current_path;
    QStringList paths = m_file_records.at(found).recent_paths;
    const QString chosen = combo->currentText();
    // The file is looked up when it is selected, as it may have been moved or deleted since it was
    // added. Only an existing one becomes the current path.
    if (QFileInfo(chosen).isFile()) {
        m_file_records[found].current_path = chosen;
        return;
    }
    // The file went away: the list shows the others, while the record keeps
    // it, so that it comes back at the next refill.
    paths.removeOne(chosen);
    combo->setCurrentText(previous);
    refill_file_combo(combo, paths);
    emit m_sig_print_log(QStringLiteral("[Error]: No such file %1.").arg(chosen), k_red);
}

// ---------------------------------------------------------------- updates

void CQvBootLoaderMoudle::on_btn_update_configuraion_file_clicked()
{
    CQvPushButton *button = m_buttons.value(k_update_button);
    if (button == nullptr)
        return;
    QString path;
    if (!file_path_of(button, &path) || path.isEmpty()) {
        emit m_sig_print_log(k_no_path, k_orange);
        return;
    }
    if (refuse_while_busy())
        return;
    if (m_comm != nullptr && !m_comm->is_idle()) {
        CQvDialogSeam::critical(this, QStringLiteral("Error"), QStringLiteral("System busy!"), QMessageBox::Ok);
        return;
    }
    const QString ending = ending_of(path);
    const QString banner = stars(QStringLiteral("Update %1 file").arg(ending));
    if (ending == QLatin1String("hex")) {
        emit m_sig_print_log(banner, k_black);
        update_from_hex();
    } else if (ending == QLatin1String("bin")) {
        emit m_sig_print_log(banner, k_black);
        update_from_bin();
    } else if (ending == QLatin1String("txt")) {
        emit m_sig_print_log(banner, k_black);
        update_from_txt();
    }
}

bool CQvBootLoaderMoudle::update_file_path(QString *path) const
{
    CQvPushButton *button = m_buttons.value(k_update_button);
    return button != nullptr && file_path_of(button, path);
}

// Decides where an image goes. Without configured start addresses the image's own address plus the
// user's offset counts; with them the image size selects a kind, and check_boot_image judges the
// image and may set the start. After false the callers write nothing.
bool CQvBootLoaderMoudle::place_update(quint32 image_start, quint32 first_address, const QList<quint32> &words,
                                       quint32 *start)
{
    if (m_start_addresses.isEmpty()) {
        // No image kinds configured: where the image says, moved by the
        // offset the user gave.
        const CQvLineEdit *offset = m_edits.value(k_customize_addr);
        // Worked out wide: an image moved past the last address does not
        // start over at 0.
        const quint64 moved = quint64(image_start) + (offset != nullptr ? offset->value() : 0u);
        // 0xFFFFFFF0 moved by 0x20 gives 0x100000010 and is refused; in 32 bits it would have come
        // out as 0x10.
        if (moved > 0xFFFFFFFFull) {
            emit m_sig_print_log(
                QStringLiteral("The start address is not suitable for the updated file, please check the address."),
                k_red);
            return false;
        }
        *start = quint32(moved);
        return true;
    }
    QString kind;
    // *start is written for the kind Firmware only. For Boot, or when no kind is found for the
    // size, it keeps what the caller put in: 0 for a hex file, the container's address for a bin.
    return !find_region_by_size(words.size(), &kind) || check_boot_image(kind, start, first_address, words);
}

bool CQvBootLoaderMoudle::update_from_hex()
{
    QString path;
    if (!update_file_path(&path))
        return true;
    QList<quint32> words;
    QList<quint32> blocks;
    // Nothing was written: the update did not happen.
    if (!read_hex_image(true, path, &words, &blocks))
        return false;
    // The blocks arrive in rising address order, so the first is the lowest. Only its low 16 bits
    // are used: 0x08001000 becomes 0x1000, and this is the value check_boot_image compares with
    // the expected address.
    const quint32 first = blocks.isEmpty() ? 0 : blocks.constFirst() & 0xFFFFu;
    quint32 start = 0;
    return place_update(first, first, words, &start) && write_file(start, words);
}

bool CQvBootLoaderMoudle::update_from_bin()
{
    QString path;
    if (!update_file_path(&path))
        return true;
    QList<quint32> words;
    quint32 start = 0;
    if (!load_app_bin_image(path, &words, &start))
        return false;
    // start goes in twice by value before place_update overwrites it through the pointer, so the
    // address read from the bin is still the one that is checked.
    return place_update(start, start, words, &start) && write_file(start, words);
}

// The register pairs bring their own addresses, so this way goes without place_update and without
// the word packing of the other two.
bool CQvBootLoaderMoudle::update_from_txt()
{
    QString path;
    if (!update_file_path(&path))
        return false;
    QList<pair_addr_data> pairs;
    QString message;
    if (!read_pair_lines(path, &pairs, &message)) {
        // A file without a line gives the reader nothing to say.
        emit m_sig_print_log(
            message.isEmpty() ? QStringLiteral("The file %1 holds no register pair.").arg(path) : message, k_red);
        return false;
    }
    return write_pairs(pairs);
}

// ---------------------------------------------------------------- images

bool CQvBootLoaderMoudle::read_hex_image(bool pack, const QString &path, QList<quint32> *image,
                                         QList<quint32> *block_addresses)
{
    if (image != nullptr)
        image->clear();
    if (block_addresses != nullptr)
        block_addresses->clear();
    CQvHexFile hex;
    if (!hex.load_file(path)) {
        emit m_sig_print_log(hex.message(), k_red);
        return false;
    }
    // The blocks follow each other in the chip's memory: a gap would move
    // every later byte to a wrong address once the image is one run.
    QList<int> bytes;
    QList<quint32> addresses;
    // Where the following block has to begin. It is 64 bits wide, since a block that ends at
    // 0xFFFFFFFF puts it at 0x100000000, which 32 bits would turn into 0.
    quint64 next = 0;
    const QMap<quint32, QByteArray> &blocks = hex.byte_blocks();
    for (auto it = blocks.constBegin(); it != blocks.constEnd(); ++it) {
        // An empty block is no part of the image: it must neither count as the first address nor
        // be measured for a gap.
        if (it.value().isEmpty())
            continue;
        // A QMap iterates in key order, so comparing with the end of the block before is enough.
        // After 0x20 bytes at 0x1000 the next has to start at 0x1020; one at 0x1040 is refused.
        // The first block may start anywhere.
        if (!addresses.isEmpty() && quint64(it.key()) != next) {
            emit m_sig_print_log(
                QStringLiteral("The hex file has a gap after 0x%1.").arg(value_to_hex_text(32, quint32(next), false)),
                k_red);
            return false;
        }
        addresses.append(it.key());
        bytes.reserve(bytes.size() + it.value().size());
        // char may be signed, so the step through quint8 keeps 0xFF at 255 instead of -1.
        for (char byte : it.value())
            bytes.append(quint8(byte));
        next = quint64(it.key()) + quint64(it.value().size());
    }
    if (block_addresses != nullptr)
        *block_addresses = addresses;
    // Unpacked, each entry of the image is a single byte, as build_app_items needs it. Packed,
    // each is a word of m_data_bytes bytes, ready for write_file.
    if (!pack) {
        if (image != nullptr) {
            image->reserve(bytes.size());
            for (int byte : qAsConst(bytes))
                image->append(quint32(byte));
        }
        return true;
    }
    if (!pack_image(bytes, image)) {
        emit m_sig_print_log(k_pack_failed, k_red);
        return false;
    }
    return true;
}

bool CQvBootLoaderMoudle::load_app_bin_image(const QString &path, QList<quint32> *words, quint32 *start)
{
    if (words != nullptr)
        words->clear();
    CQvBinFile bin;
    QVariantMap param = app_bin_load_param(path, m_chip_model);
    if (!bin.load_bin(param)) {
        if (!bin.message.isEmpty())
            emit m_sig_print_log(bin.message, k_red);
        return false;
    }
    // Stays empty when the container has no application image; pack_image then adds no word, and
    // *start keeps the caller's value.
    QList<int> bytes;
    // A bin of another data type has no application image.
    if (holds_app_image(param)) {
        if (start != nullptr)
            *start = param.value(k_start_key).toUInt();
        bytes = byte_values_of(param.value(k_data_key));
    }
    if (!pack_image(bytes, words)) {
        emit m_sig_print_log(k_pack_failed, k_red);
        return false;
    }
    return true;
}

// Joins bytes into words of m_data_bytes bytes and appends them to *words, which it does not
// clear; both callers here do that beforehand.
bool CQvBootLoaderMoudle::pack_image(const QList<int> &bytes, QList<quint32> *words) const
{
    const int width = m_data_bytes;
    // A word is held in a quint32, so one of more than 4 bytes has no room, and a width of 0 would
    // divide by zero below.
    if (words == nullptr || width < 1 || width > 4)
        return false;
    // The byte count of bytes_to_values is 16 bits wide: a larger image
    // goes through in pieces of whole words, so nothing of it is lost. Bytes
    // that fill no whole word go into a last word filled up with 0xFF, as
    // erased flash reads: every byte of the image reaches the chip.
    const int piece = 0xFFFF / width * width;
    // Rounds the size up to whole words: 10 bytes at width 4 give (10 + 3) / 4 * 4 = 12. A piece
    // at that width is 65535 / 4 * 4 = 65532 bytes.
    const int whole = (bytes.size() + width - 1) / width * width;
    QVector<quint8> raw(qMin(piece, whole));
    QVector<quint32> values(raw.size() / width);
    words->reserve(words->size() + whole / width);
    // 70000 bytes at width 4 go through as 65532 and then 4468. Since a piece is a multiple of the
    // width, no word is split between two rounds.
    for (int offset = 0; offset < whole; offset += piece) {
        const int size = qMin(piece, whole - offset);
        // Places past the last image byte get the filler; with 10 bytes rounded to 12 these are
        // the bytes at index 10 and 11.
        for (int i = 0; i < size; ++i)
            raw[i] = offset + i < bytes.size() ? quint8(bytes.at(offset + i)) : quint8(0xFF);
        quint16 count = 0;
        if (!bytes_to_values(raw.constData(), quint16(size), quint8(width), &count, values.data(), false))
            return false;
        for (int i = 0; i < count; ++i)
            words->append(values.at(i));
    }
    return true;
}

// Looks for the base in three places: the configured one, then that of the first Boot image area,
// and 0 when there is neither.
quint32 CQvBootLoaderMoudle::boot_check_base() const
{
    if (m_boot_check_base_set)
        return m_boot_check_base;
    for (const SQvBootImageArea &area : m_image_areas) {
        if (area.kind == k_boot)
            return area.check_base;
    }
    return 0;
}

// Judges an image by its kind: Boot by its check value over the words, Firmware by its first
// address. *start changes only for an accepted Firmware image.
bool CQvBootLoaderMoudle::check_boot_image(const QString &kind, quint32 *start, quint32 first_address,
                                           const QList<quint32> &words)
{
    if (kind == k_boot) {
        if (calc_check_value(words, boot_check_base()) == m_boot_check)
            return true;
        emit m_sig_print_log(QStringLiteral("This Boot file is not applicable to the current chip"), k_red);
        return false;
    }
    if (kind == k_firmware) {
        if (first_address != quint32(m_expected_addresses.value(k_firmware, 0))) {
            emit m_sig_print_log(QStringLiteral("This Firmware file is not applicable to the current chip"), k_red);
            return false;
        }
        // place_update only knows that the map is not empty; it may hold Boot alone. value() would
        // then give 0 and the image would be written to address 0.
        if (!m_start_addresses.contains(k_firmware))
            return false;
        if (start != nullptr)
            *start = quint32(m_start_addresses.value(k_firmware));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- transforms

void CQvBootLoaderMoudle::on_btn_transform_file_clicked()
{
    CQvPushButton *button = m_buttons.value(k_transform_button);
    if (button == nullptr)
        return;
    QString source;
    if (!file_path_of(button, &source) || source.isEmpty()) {
        emit m_sig_print_log(k_no_path, k_orange);
        return;
    }
    emit m_sig_print_log(stars(QStringLiteral("Transform file")), k_black);
    const QString caption = QStringLiteral("Save transformed file");
    const QString ending = ending_of(source);
    if (ending == QLatin1String("hex")) {
        m_transform_save_path = get_save_file_name(this, caption,
                                                   QStringLiteral("Bin file(*.bin)") + QStringLiteral(";;")
                                                       + QStringLiteral("Header file(*.h)"));
        // The ending of the returned name decides the format, not the filter selected in the
        // dialog.
        const QString target = ending_of(m_transform_save_path);
        if (m_transform_save_path.isEmpty())
            emit m_sig_print_log(k_no_save_name, k_orange);
        else if (target == QLatin1String("bin"))
            hex_to_bin(source);
        else if (target == QLatin1String("h"))
            hex_to_header(source);
    } else if (ending == QLatin1String("bin")) {
        m_transform_save_path = get_save_file_name(this, caption, QStringLiteral("Header file(*.h)"));
        if (m_transform_save_path.isEmpty())
            emit m_sig_print_log(k_no_save_name, k_orange);
        else
            bin_to_header(source);
    }
}

// Reads a hex file and packs it as an application item, entered in *items under its bin type.
// hex_to_bin saves that map to a file, hex_to_header builds it in memory.
bool CQvBootLoaderMoudle::build_app_items(const QString &source, QMap<int, QVariantMap> *items)
{
    if (source.isEmpty()) {
        emit m_sig_print_log(QStringLiteral("The input name of the source hex file is empty!"), k_orange);
        return false;
    }
    // The application version stands in the file name after its last "_",
    // behind one letter: "fw_v1.2.3.hex" holds 1.2.3.
    QString version = QFileInfo(source).fileName();
    // The 4 characters are ".hex": the callers get here only for a name with that ending. What
    // remains of "fw_v1.2.3.hex" is "fw_v1.2.3".
    version.chop(4);
    // Leaves "v1.2.3" and, one letter less, "1.2.3". Without a "_" lastIndexOf gives -1, so the
    // cut starts at 0 and the whole name counts: "v1.2.3.hex" holds 1.2.3 as well.
    version = version.mid(version.lastIndexOf(QLatin1Char('_')) + 1).mid(1);

    QList<quint32> image;
    QList<quint32> blocks;
    if (!read_hex_image(false, source, &image, &blocks) || m_adapter_params == nullptr)
        return false;
    // A file of no data record (or only empty ones) has no image: a
    // firmware file of nothing would pass for one.
    if (image.isEmpty()) {
        emit m_sig_print_log(QStringLiteral("The hex file %1 holds no data.").arg(source), k_red);
        return false;
    }
    const quint32 start = blocks.isEmpty() ? 0 : blocks.constFirst() & 0xFFFFu;
    QByteArray bytes;
    bytes.reserve(image.size());
    for (quint32 byte : qAsConst(image))
        bytes.append(char(byte));

    CQvBinFile bin;
    CQvSocAppBin app;
    QVariantMap values;
    if (!app.pack_app_param(values, g_bin_type_soc_app, m_adapter_params->value(QStringLiteral("dev_addr"), 0),
                            m_addr_bytes, m_data_bytes, bin.compare_data_version(), version, start, bytes)) {
        if (!app.message().isEmpty())
            emit m_sig_print_log(app.message(), k_red);
        return false;
    }
    items->insert(g_bin_type_soc_app, values);
    return true;
}

// Last step of both header exports. The bytes handed in are a whole bin container, not the bare
// image, and source_kind serves only the message.
void CQvBootLoaderMoudle::save_app_header(const QString &source_kind, const QByteArray &bytes)
{
    // An exporter without names: its array is _para_data.
    CQvBinHeaderExport exporter(QString(), QString(), 0, 0);
    if (!exporter.save_header_file(1, m_transform_save_path, byte_array_to_list(bytes))) {
        if (!exporter.message.isEmpty())
            emit m_sig_print_log(exporter.message, k_red);
        return;
    }
    emit m_sig_print_log(QStringLiteral("Transformed %1 file to header file sucessfuly: %2").arg(source_kind, m_transform_save_path),
                         k_black);
}

void CQvBootLoaderMoudle::hex_to_bin(const QString &source)
{
    QMap<int, QVariantMap> items;
    if (!build_app_items(source, &items))
        return;
    CQvBinFile bin;
    if (!bin.save_bin(m_transform_save_path, m_ui_version, m_chip_model, items)) {
        if (!bin.message.isEmpty())
            emit m_sig_print_log(bin.message, k_red);
        return;
    }
    emit m_sig_print_log(QStringLiteral("Transformed hex file to bin file sucessfuly: %1").arg(m_transform_save_path),
                         k_black);
}

void CQvBootLoaderMoudle::hex_to_header(const QString &source)
{
    QMap<int, QVariantMap> items;
    if (!build_app_items(source, &items))
        return;
    CQvBinFile bin;
    QByteArray item;
    if (!bin.build_bin(m_ui_version, m_chip_model, items, item)) {
        if (!bin.message.isEmpty())
            emit m_sig_print_log(bin.message, k_red);
        return;
    }
    save_app_header(QStringLiteral("hex"), item);
}

void CQvBootLoaderMoudle::bin_to_header(const QString &source)
{
    if (source.isEmpty()) {
        emit m_sig_print_log(QStringLiteral("The input name of the source bin file is empty!"), k_orange);
        return;
    }
    // The header holds the very bytes that were checked: a second read
    // could meet another file under the name.
    CQvBinFile bin;
    QVariantMap param = app_bin_load_param(source, m_chip_model);
    QByteArray bytes;
    // load_bin_data runs only on bytes that were read. It serves as the check and fills param; the
    // bytes themselves go to the header unchanged.
    if (!bin.read_file(source, bytes) || !bin.load_bin_data(bytes, param)) {
        emit m_sig_print_log(QStringLiteral("[Error]: Failed to load bin file "), k_red);
        return;
    }
    // A valid container of another kind (a total bin) loads too, but holds
    // no application image.
    if (!holds_app_image(param)) {
        emit m_sig_print_log(QStringLiteral("[Error]: No application image in bin file %1").arg(source), k_red);
        return;
    }
    save_app_header(QStringLiteral("bin"), bytes);
}

// ---------------------------------------------------------------- text files

bool CQvBootLoaderMoudle::read_word_lines(const QString &path, QList<quint32> *words)
{
    // Exactly eight hexadecimal digits, with no prefix and no blanks: "0000ABCD" passes, "ABCD"
    // and "0x00ABCD" do not.
    const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{8}$"));
    QByteArray text;
    SQvFileReadFailure failure;
    if (qv_read_regular_file(path, g_text_file_max_bytes, &text, &failure) != EQvFileRead::Read) {
        if (failure.result == EQvFileRead::Missing)
            emit m_sig_print_log(QStringLiteral("FileNotFoundError: No such file or directory"), k_red);
        emit m_sig_print_log(qv_file_read_text(path, failure, QStringLiteral("Open the file %1 error").arg(path)),
                             k_red);
        return false;
    }
    // Read as text: a carriage return counts nowhere.
    text.replace('\r', QByteArray());
    QList<quint32> read;
    int line_number = 0;
    // A newline at the end opens no further line: in "00000001\n00000002\n" start goes from 0 to 9
    // to 18, which is the size, and the loop ends after two words. An empty line in between fails
    // the pattern.
    for (int start = 0; start < text.size();) {
        int end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QString line = QString::fromUtf8(text.constData() + start, end - start);
        start = end + 1;
        ++line_number;
        if (!pattern.match(line).hasMatch()) {
            emit m_sig_print_log(QStringLiteral("The data format is abnormal. LINE:%1").arg(line_number), k_red);
            return false;
        }
        read.append(line.toUInt(nullptr, 16));
    }
    // An empty file gives an empty list and false, without a message.
    if (words != nullptr)
        *words = read;
    return !read.isEmpty();
}

// Unlike read_word_lines it prints nothing: the reason goes into *message, and update_from_txt
// prints it. Both outputs may be null, and *pairs stays empty unless the whole text was parsed.
bool CQvBootLoaderMoudle::read_pair_lines(const QString &path, QList<pair_addr_data> *pairs, QString *message) const
{
    if (pairs != nullptr)
        pairs->clear();
    if (message != nullptr)
        message->clear();
    QByteArray text;
    SQvFileReadFailure failure;
    if (qv_read_regular_file(path, g_text_file_max_bytes, &text, &failure) != EQvFileRead::Read) {
        if (message != nullptr)
            *message = qv_file_read_text(path, failure, QStringLiteral("Open the file %1 error").arg(path));
        return false;
    }
    // Read as text: a carriage return counts nowhere.
    text.replace('\r', QByteArray());
    // Every line holds a pair: no header is skipped, and an empty or
    // comment-only line is malformed.
    SQvPairLineOptions options;
    options.require_pairs = true;
    QList<pair_addr_data> read;
    if (!parse_pair_lines(text, options, &read, message))
        return false;
    if (pairs != nullptr)
        *pairs = read;
    return true;
}
