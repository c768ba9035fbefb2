// The bootloader page's user operations: erase sectors or the chip, read or
// write one word, read a block of words and write a word image with the
// erase before it and the check code after it.
#include "binfiles/boot_loader_moudle.h"

#include <cmath>
#include <limits>

#include "comm/comm_operate.h"
#include "widgets/dialog_seam.h"
#include "widgets/int_spin_box.h"
#include "widgets/line_edit.h"

namespace {

const QString k_erase = QStringLiteral("erase");
const QString k_read = QStringLiteral("read");
const QString k_write = QStringLiteral("write");
const QString k_flash = QStringLiteral("FLASH");
const QString k_single_address = QStringLiteral("txt_single_operation_addr");
const QString k_single_data = QStringLiteral("txt_single_operation_data");
const QString k_block_address = QStringLiteral("txt_block_operation_addr");

QString banner(const char *title)
{
    const QString stars = QStringLiteral("**********************");
    return stars + QLatin1String(title) + stars;
}

}  // namespace

quint32 CQvBootLoaderMoudle::edit_value(const QString &name) const
{
    const CQvLineEdit *edit = m_edits.value(name);
    return edit != nullptr ? edit->value() : 0;
}

quint32 CQvBootLoaderMoudle::spin_value(const QString &name) const
{
    return shown_count(m_spin_boxes.value(name));
}

quint32 CQvBootLoaderMoudle::shown_count(const CQvIntSpinBox *box)
{
    // What the box shows, which its raw value is only when the box starts
    // at 0 with steps of 1.
    if (box == nullptr)
        return 0;
    const double shown = std::round(box->shown_number());
    return quint32(qBound(0.0, shown, double(std::numeric_limits<quint32>::max())));
}

// ---------------------------------------------------------------- buttons

void CQvBootLoaderMoudle::on_btn_erase_sector_clicked()
{
    if (refuse_while_busy())
        return;
    print_line(banner("Erase Sector"));
    const quint32 count = spin_value(QStringLiteral("spin_erase_num"));
    quint32 address = edit_value(QStringLiteral("txt_erase_addr"));
    // Sectors outside the flash, or past its end, would be logged as
    // erased while the controller erases nothing there.
    QString region;
    if (!find_erase_region(address, qMax(count, 1u), &region, nullptr) || region != k_flash) {
        emit m_sig_print_log(
            QStringLiteral("The erase address %1 is not suitable, please check the address.").arg(value_hex(address)),
            QStringLiteral("red"));
        return;
    }
    COperationScope scope(this, QStringLiteral("Erase sector"));
    if (count > 1) {
        // One job per sector.
        for (quint32 i = 1; i <= count; ++i) {
            queue_template(m_templates.value(8), true, k_erase, false, {i, address}, address, 0, address);
            address += QV_BOOT_SECTOR_BYTES;
        }
    } else {
        queue_template(m_templates.value(8), true, k_erase, true, {count, address}, 0, 0, address);
    }
}

void CQvBootLoaderMoudle::on_btn_erase_chip_clicked()
{
    if (refuse_while_busy())
        return;
    print_line(banner("Erase Chip"));
    COperationScope scope(this, QStringLiteral("Erase chip"));
    queue_template(m_templates.value(12), false, k_erase, false, {}, 0, 0, 0);
}

void CQvBootLoaderMoudle::on_btn_single_read_clicked()
{
    if (refuse_while_busy())
        return;
    print_line(banner("Single Read"));
    read_step(edit_value(k_single_address));
}

void CQvBootLoaderMoudle::on_btn_single_write_clicked()
{
    if (refuse_while_busy())
        return;
    print_line(banner("Single Write"));
    write_step(edit_value(k_single_address), edit_value(k_single_data));
}

void CQvBootLoaderMoudle::on_btn_block_read_clicked()
{
    if (m_comm == nullptr)
        return;
    if (refuse_while_busy())
        return;
    if (!m_comm->is_idle()) {
        CQvDialogSeam::critical(this, QStringLiteral("Error"), QStringLiteral("System busy!"), QMessageBox::Ok);
        return;
    }
    print_line(banner("Block Read"));
    read_words(edit_value(k_block_address), spin_value(QStringLiteral("spin_block_operation_num")));
}

// ---------------------------------------------------------------- words

bool CQvBootLoaderMoudle::read_step(quint32 address)
{
    if (refuse_while_busy() || !words_in_memory(address, 1, k_read))
        return false;
    COperationScope scope(this, QStringLiteral("Single read"));
    // The address checked and logged is the one read, whatever the control
    // shows.
    queue_template(m_templates.value(0), true, k_read, true, {0, address}, 0, 0, address,
                   {{k_single_address, address}});
    return true;
}

bool CQvBootLoaderMoudle::write_step(quint32 address, quint32 data_arg)
{
    if (refuse_while_busy() || !words_in_memory(address, 1, k_write))
        return false;
    COperationScope scope(this, QStringLiteral("Single write"));
    // The sector is erased first when the address lies in flash.
    const bool ok = erase_sectors(address, 1);
    if (ok)
        queue_template(m_templates.value(4), true, k_write, true, {address, data_arg}, 0, 0, address,
                       {{k_single_address, address}, {k_single_data, data_arg}});
    return ok;
}

bool CQvBootLoaderMoudle::read_words(quint32 address, quint32 count)
{
    // Outside the memory the controller reads nothing, and its data
    // register would be logged as the words there.
    if (refuse_while_busy() || !words_in_memory(address, qMax(count, 1u), k_read))
        return false;
    COperationScope scope(this, QStringLiteral("Block read"));
    if (count < 2) {
        queue_template(m_templates.value(2), true, k_read, true, {1, address}, 0, 0, address,
                       {{k_block_address, address}});
        return true;
    }
    for (quint32 i = 0; i < count; ++i) {
        const quint32 word_address = address + QV_BOOT_WORD_BYTES * i;
        queue_template(m_templates.value(2), true, k_read, false, {i + 1, word_address}, word_address, 0, word_address);
    }
    return true;
}

bool CQvBootLoaderMoudle::erase_sectors(quint32 address, quint32 count)
{
    if (refuse_while_busy())
        return false;
    COperationScope scope(this, QStringLiteral("Erase sector"));
    QString region;
    QString range;
    const bool ok = find_erase_region(address, count, &region, &range);
    if (ok && region == k_flash) {
        // One job per sector, each with the start address, so that the
        // progress note shows i of count.
        for (quint32 i = 0; i < count; ++i) {
            const quint32 sector = address + QV_BOOT_SECTOR_BYTES * i;
            queue_template(m_templates.value(10), true, k_erase, false, {address, i + 1, count}, sector, 0, sector);
        }
    }
    return ok;
}

bool CQvBootLoaderMoudle::find_erase_region(quint32 address, quint32 count, QString *region_name,
                                            QString *range_name) const
{
    bool result = true;
    QString region_found;
    QString range_found;
    for (const SQvBootRegion &region : m_regions) {
        if (region.start > address || address > region.end)
            continue;
        region_found = region.name;
        range_found.clear();
        // Worked out wide: a count of sectors that passes 4 GiB, or a region
        // that ends at the top of the address space, does not wrap.
        if (qint64(region.end) - qint64(address) + 4 < qint64(count) * QV_BOOT_SECTOR_BYTES) {
            result = false;
            continue;
        }
        for (const SQvBootRange &range : region.ranges) {
            if (range.start <= address && address <= range.end) {
                range_found = range.name;
                break;
            }
        }
    }
    if (region_name != nullptr)
        *region_name = region_found;
    if (range_name != nullptr)
        *range_name = range_found;
    return result;
}

bool CQvBootLoaderMoudle::words_in_memory(quint32 address, quint32 count, const QString &what)
{
    // Worked out wide: words past the top of the address space do not wrap.
    const quint64 last = quint64(address) + quint64(QV_BOOT_WORD_BYTES) * (quint64(qMax(count, 1u)) - 1);
    if (address % QV_BOOT_WORD_BYTES == 0) {
        for (const SQvBootRegion &region : qAsConst(m_regions)) {
            if (region.start <= address && last <= region.end)
                return true;
        }
    }
    emit m_sig_print_log(
        QStringLiteral("The %1 address %2 is not suitable, please check the address.").arg(what, value_hex(address)),
        QStringLiteral("red"));
    return false;
}

bool CQvBootLoaderMoudle::address_in_range(quint32 address, const QString &name) const
{
    quint32 start = 0;
    quint32 end = 0;
    for (const SQvBootRegion &region : m_regions) {
        for (const SQvBootRange &range : region.ranges) {
            if (range.name == name) {
                start = range.start;
                end = range.end;
                break;
            }
        }
    }
    return start <= address && address <= end;
}

quint32 CQvBootLoaderMoudle::calc_check_value(const QList<quint32> &words, quint32 base)
{
    quint32 sum = 0;
    for (quint32 word : words)
        sum += word;
    return base - quint32(words.size()) - sum;
}

// ---------------------------------------------------------------- images

bool CQvBootLoaderMoudle::write_file(quint32 start, QList<quint32> words)
{
    if (refuse_while_busy())
        return false;
    if (m_direct_write)
        return write_words_direct(start, words);
    if (m_data_bytes != QV_BOOT_WORD_BYTES) {
        // The jobs step by 4-byte flash words: any other width would write a
        // byte image at 4-byte strides.
        emit m_sig_print_log(QStringLiteral("The data width %1 does not fit 4-byte flash words.").arg(m_data_bytes),
                             QStringLiteral("red"));
        return false;
    }
    QString kind;
    const SQvBootImageArea *area = nullptr;
    if (find_region_by_size(words.size(), &kind)) {
        for (const SQvBootImageArea &candidate : qAsConst(m_image_areas)) {
            if (candidate.kind == kind) {
                area = &candidate;
                break;
            }
        }
    }
    // The whole image, not only its start, lies in its kind's range and,
    // where it is flash, in the sectors erased before it: words programmed
    // over flash that was not erased come out wrong, and the check code
    // written after them would mark that image valid. A kind without an
    // image area has nothing erased and no check code.
    // A start between two words would put every word where the controller
    // aligns it down, under the check code of the image as given.
    if (area == nullptr || start % QV_BOOT_WORD_BYTES != 0 || !address_in_range(start, kind)
        || !image_fits(start, words.size(), kind, *area)) {
        emit m_sig_print_log(
            QStringLiteral("The start address is not suitable for the updated file, please check the address."),
            QStringLiteral("red"));
        return false;
    }
    const quint32 erase_start = area->erase_start;
    const quint32 erase_count = area->erase_count;
    if (!find_erase_region(erase_start, erase_count, nullptr, nullptr)) {
        // Words written over flash that was not erased come out wrong.
        emit m_sig_print_log(QStringLiteral("[Error]: Write file stopped at addr = %1.").arg(value_hex(erase_start)),
                             QStringLiteral("red"));
        return false;
    }

    COperationScope scope(this, QStringLiteral("Write file"));
    queue_template(m_templates.value(14), false, QString(), false, {}, 0, 0, start);
    erase_sectors(erase_start, erase_count);
    const quint32 total = quint32(words.size());
    for (quint32 i = 0; i < total; ++i) {
        const quint32 address = start + QV_BOOT_WORD_BYTES * i;
        queue_template(m_templates.value(6), true, k_write, false, {start, i + 1, total}, address, words.at(int(i)),
                       address);
    }
    if (m_check_code)
        write_check_code(kind, words);
    queue_template(m_templates.value(15), false, QString(), false, {}, 0, 0, start);
    return true;
}

bool CQvBootLoaderMoudle::image_fits(quint32 start, int count, const QString &kind, const SQvBootImageArea &area) const
{
    if (count <= 0)
        return false;
    // Worked out wide: an image that runs past the top of the address
    // space does not wrap.
    const quint64 last_word = quint64(start) + quint64(QV_BOOT_WORD_BYTES) * quint64(count - 1);
    if (last_word > 0xFFFFFFFFu || !address_in_range(quint32(last_word), kind))
        return false;
    QString image_region;
    find_erase_region(start, 0, &image_region, nullptr);
    if (image_region != k_flash)
        return true;
    QString erase_region;
    find_erase_region(area.erase_start, area.erase_count, &erase_region, nullptr);
    if (erase_region != k_flash)
        return false;
    const quint64 erased_end = quint64(area.erase_start) + quint64(QV_BOOT_SECTOR_BYTES) * area.erase_count;
    return start >= area.erase_start && last_word + QV_BOOT_WORD_BYTES <= erased_end;
}

bool CQvBootLoaderMoudle::write_check_code(const QString &kind, const QList<quint32> &words)
{
    if (refuse_while_busy())
        return false;
    COperationScope scope(this, QStringLiteral("Write check code"));
    SQvBootImageArea area;
    for (const SQvBootImageArea &candidate : qAsConst(m_image_areas)) {
        if (candidate.kind == kind) {
            area = candidate;
            break;
        }
    }
    queue_template(m_templates.value(16), true, k_write, false, {area.check_enable_address, area.check_enable_data},
                   area.check_enable_address, area.check_enable_data, area.check_enable_address);
    const quint32 code = calc_check_value(words, area.check_base);
    queue_template(m_templates.value(18), true, k_write, false, {area.check_code_address, code},
                   area.check_code_address, code, area.check_code_address);
    return true;
}
