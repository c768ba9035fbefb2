#ifndef QV_BINFILES_BOOT_CONFIG_READER_H
#define QV_BINFILES_BOOT_CONFIG_READER_H

#include <QByteArray>
#include <QDomElement>
#include <QString>

#include "binfiles/boot_types.h"

// Reads the bootloader page's configuration: how its jobs drive the chip's
// flash controller and the chip's memory map. It stands in the page's
// layout file, as further children of the root beside the "Block" elements
// of the controls (which the layout generator reads and this reader skips):
//
//   <BootLoader>
//     <Block> ... </Block>
//     <Template id="6" by_signal="FALSE" run_without_chip="FALSE"
//               on_error="" on_end="check_7">
//       <Op enabled="TRUE" kind="1" address="0x40020000" control_name="addr"/>
//       <Op enabled="TRUE" kind="1" address="0x40020004" control_name="data"/>
//       <Op enabled="TRUE" kind="1" address="0x40020008" data="0x2"/>
//       <Op enabled="TRUE" kind="0" address="0x4002000C"/>
//     </Template>
//     <Region name="FLASH" start="0x0" end="0x7FFC">
//       <Range name="Firmware" start="0x1000" end="0x7FFC"/>
//     </Region>
//     <ValueTable name="erase">
//       <Range lower="0x0" upper="0x7FFF" value="0x3"/>
//     </ValueTable>
//     <AddressRange lower="0x0" upper="0x7FFF" address="0x40020008" data="0x3"/>
//     <SizeClass kind="Firmware" lower="0" upper="0x8000"/>
//     <StartAddress kind="Firmware" value="0x1000"/>
//     <ExpectedAddress kind="Firmware" value="0x1000"/>
//     <BootCheck value="0x5A5A0000" base="0x5A5A0000"/>
//   </BootLoader>
//
// Elements, each optional and in any order:
// - Template: one job template. id 0 to 19 (required, each id once);
//   by_signal and run_without_chip (flags, default FALSE); on_error names an
//   error handler and on_end an end handler (empty or absent: none). Its
//   children are Op elements, in step order.
// - Op: one register access. enabled, from_value_table, from_address_table
//   (flags, default FALSE); kind (step kind 0 to 5, default 0); address
//   (default 0); control_type ("edit", "spin" or empty) and control_name
//   (the control that supplies the value; the name is also tested for
//   "addr" and "data" when values are filled in); on_answer names an answer
//   note (empty or absent: none); data: preset words separated by blanks or
//   commas.
// - Region: a region of the memory map, name (required), start and end (the
//   address of its last 32-bit word); "FLASH" marks erasable flash. Children:
//   Range with name, start and end, the image kinds inside it.
// - ValueTable: name (required); children Range with lower, upper and value.
// - AddressRange: lower, upper, address (register) and data (word).
// - SizeClass: kind ("Boot" or "Firmware"), lower (exclusive) and upper
//   (inclusive) image size in bytes, signed 32-bit.
// - StartAddress, ExpectedAddress: kind and value (signed 32-bit); one per
//   kind.
// - BootCheck: value, the expected boot check value, and base, the base of
//   the check (base - word count - sum of the words, wrapping; without it the
//   check base of the page's "Boot" image area); at most once.
// Flags read TRUE or FALSE in any case. Numbers are "0x" hexadecimal, "0b"
// binary or decimal, at most 32 bits; signed values may also be negative
// decimals. Handler and note names come from the page's fixed set (the
// callback table handed to the reader), each in its own place: notes only
// in on_answer, error handlers only in on_error, end handlers (the status
// checks "check_N" among them) only in on_end.
//
// An element the reader cannot take (an unknown attribute or child, a
// number that does not read, a name that is not in the table or not in its
// place, an id given twice) refuses the whole configuration: nothing is
// filled and error() says which element and why. Other root children are
// not looked at.
class CQvBootConfigReader
{
public:
    explicit CQvBootConfigReader(const QvBootCallbackTable &callbacks);

    // Reads the children of root into *config, which is replaced only when
    // everything read. True also when root holds no configuration.
    bool read(const QDomElement &root, SQvBootConfig *config);
    // The same for a whole document as bytes (plain or enciphered, as the
    // layout files are stored).
    bool read_bytes(const QByteArray &bytes, SQvBootConfig *config);

    // Why the last read failed, empty after a good one.
    QString error() const { return m_error; }

private:
    bool read_template(const QDomElement &element, SQvBootConfig &config);
    bool read_operation(const QDomElement &element, SQvBootOperation &operation);
    bool read_region(const QDomElement &element, SQvBootConfig &config);
    bool read_value_table(const QDomElement &element, SQvBootConfig &config);
    bool read_address_range(const QDomElement &element, SQvBootConfig &config);
    bool read_size_class(const QDomElement &element, SQvBootConfig &config);
    bool read_kind_value(const QDomElement &element, QMap<QString, qint32> &table);
    bool read_boot_check(const QDomElement &element, SQvBootConfig &config, bool &seen);

    // Attribute readers; each false with m_error set.
    bool check_attributes(const QDomElement &element, const QStringList &allowed);
    bool check_no_children(const QDomElement &element);
    bool flag(const QDomElement &element, const QString &name, bool &value);
    bool number(const QDomElement &element, const QString &name, bool required, quint32 &value);
    bool signed_number(const QDomElement &element, const QString &name, bool required, qint32 &value);
    bool text(const QDomElement &element, const QString &name, bool required, QString &value);
    bool words(const QDomElement &element, const QString &name, QList<quint32> &value);
    bool callback(const QDomElement &element, const QString &name, EQvBootCallbackRole role, FQvCommHandler &value);
    bool fail(const QDomElement &element, const QString &reason);

    QvBootCallbackTable m_callbacks;
    QString m_error;
};

#endif
