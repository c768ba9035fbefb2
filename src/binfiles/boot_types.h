#ifndef QV_BINFILES_BOOT_TYPES_H
#define QV_BINFILES_BOOT_TYPES_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include "comm/comm_types.h"

class CQvPushButton;
class QComboBox;

// Records of the bootloader page: how its jobs drive the chip's flash
// controller register by register (job templates and their operations), the
// tables the jobs read their register addresses and data words from, the
// chip's memory map and image areas, and the recent-file lists of its file
// tools. They carry no behaviour; the page and its configuration reader
// give the fields their meaning.

// Job templates of a page, numbered 0 to 19.
constexpr int QV_BOOT_TEMPLATE_COUNT = 20;
// Bytes of one flash sector.
constexpr quint32 QV_BOOT_SECTOR_BYTES = 128;
// Bytes of one flash word: the address step of block reads and file writes.
constexpr quint32 QV_BOOT_WORD_BYTES = 4;
// Bytes of a frame that carry no register data.
constexpr quint16 QV_BOOT_FRAME_OVERHEAD = 10;
// Lines the page's log pane holds.
constexpr int QV_BOOT_LOG_ROWS = 65535;

// One register access of a job template.
struct SQvBootOperation
{
    bool enabled = false;                // only enabled operations become steps
    bool from_value_table = false;       // data word from a named value table
    bool from_address_table = false;     // register address and data word from the address table
    quint32 address = 0;                 // register address of the step
    quint32 kind = QV_STEP_READ_REGS;    // step kind (SQvCommStep::kind)
    FQvCommHandler on_answer = nullptr;  // the step's answer check, null for none
    QString control_type;                // "edit" or "spin": kind of the control that supplies the value
    QString control_name;                // object name of that control; also tested for "addr" and "data"
    QList<quint32> data;                 // preset words first, filled words appended
};

// The description of one job.
struct SQvBootJobTemplate
{
    bool by_signal = false;              // end reported by m_comm_finished, else by the handlers
    FQvCommHandler on_error = nullptr;   // error handler of the job
    FQvCommHandler on_end = nullptr;     // end handler of the job
    QList<SQvBootOperation> operations;  // in step order
    bool run_without_chip = false;       // the job may run without a chip connection
};

// One range of a named value table: value for lower <= x <= upper.
struct SQvBootValueRange
{
    quint32 lower = 0;
    quint32 upper = 0;
    quint32 value = 0;
};

// A named table that turns an address into a data word (an erase command
// by address, say).
struct SQvBootValueTable
{
    QString name;
    QList<SQvBootValueRange> ranges;
};

// An address range that selects a register and its data word.
struct SQvBootAddressRange
{
    quint32 lower = 0;
    quint32 upper = 0;
    quint32 address = 0;  // register address
    quint32 data = 0;     // data word
};

// A named sub-range of a memory region (an image kind).
struct SQvBootRange
{
    QString name;
    quint32 start = 0;
    quint32 end = 0;
};

// One region of the chip's memory map; "FLASH" marks erasable flash.
struct SQvBootRegion
{
    QString name;
    quint32 start = 0;  // first byte address
    quint32 end = 0;    // address of the last 32-bit word
    QList<SQvBootRange> ranges;
};

// Per image kind: where it is erased and where its check code goes.
struct SQvBootImageArea
{
    QString kind;
    quint32 erase_start = 0;
    quint32 check_base = 0;
    quint32 erase_count = 0;  // 128-byte sectors
    quint32 check_enable_address = 0;
    quint32 check_enable_data = 0;
    quint32 check_code_address = 0;
};

// The kind of an image by its size in bytes: lower < size <= upper.
struct SQvBootSizeClass
{
    QString kind;  // "Boot" or "Firmware"
    qint32 lower = 0;
    qint32 upper = 0;
};

// One recent-file list of the file tools.
struct SQvBootFileRecord
{
    QComboBox *combo = nullptr;       // not owned
    CQvPushButton *button = nullptr;  // the tool's button, not owned; the key of the record
    QString current_path;
    QStringList recent_paths;  // at most 10, oldest first
};

// One step of a SoC command job.
struct SQvBootSocCommand
{
    quint16 module = 0;
    quint16 event = 0;
    quint32 address = 0;
    quint32 count = 0;
    FQvCommHandler check = nullptr;
    QList<quint32> data;
    QList<quint32> expected;
};

// Where a named callback of the configuration may stand.
enum class EQvBootCallbackRole {
    Note,   // an operation's answer check (on_answer)
    Error,  // a template's error handler (on_error)
    End     // a template's end handler (on_end), the status checks included
};

struct SQvBootCallback
{
    EQvBootCallbackRole role = EQvBootCallbackRole::Note;
    FQvCommHandler handler = nullptr;
};

// Callback name -> role and function, as the page offers them.
using QvBootCallbackTable = QMap<QString, SQvBootCallback>;

// Everything the page's configuration gives: the twenty job templates and
// the tables of the jobs, the memory operations and the file tools.
struct SQvBootConfig
{
    QVector<SQvBootJobTemplate> templates = QVector<SQvBootJobTemplate>(QV_BOOT_TEMPLATE_COUNT);
    QList<SQvBootRegion> regions;
    QList<SQvBootValueTable> value_tables;
    QList<SQvBootAddressRange> address_ranges;
    QList<SQvBootSizeClass> size_classes;
    QMap<QString, qint32> start_addresses;     // image kind -> start address
    QMap<QString, qint32> expected_addresses;  // image kind -> address of the first data block
    quint32 boot_check = 0;                    // expected boot check value
    bool boot_check_base_set = false;          // the boot check base is given
    quint32 boot_check_base = 0;               // base of the boot check value
};

#endif
