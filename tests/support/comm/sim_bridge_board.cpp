/*
 * Plays a USB HID bridge board in memory, so that code using the HID device interface can run
 * without hardware. Reports passed to write() are joined into frames, checked, recorded and
 * answered from register maps, a DSP memory, a flash model or a boot loader image. The answer is
 * cut into reports with a due time each, which read_timeout() hands out. One mutex guards the
 * board's state; methods ending in _locked need it held by their caller. Plug events gather in
 * m_events and are emitted after the mutex is released. Fault settings wait in members until a
 * later request, write or answer uses them up.
 */
#include "support/comm/sim_bridge_board.h"

#include <chrono>
#include <cstring>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes of one report without the report ID. An answer of 65 bytes takes two reports, the second
// padded with zeros.
constexpr int k_report_data = 64;
// Content of the extra reports queued behind an answer; it differs from the zeros that pad an
// answer's own last report.
constexpr quint8 k_report_filler = 0xEE;
// Longest frame the board waits for; a longer one is taken as garbage.
constexpr int k_longest_frame = 4096;
// Flash of the boot loader.
constexpr quint32 k_flash_bytes = 1024 * 1024;
// Length of the text in the 0xE0 answer: longer text is cut, shorter text is filled up with 0xFF.
constexpr int k_boot_text_bytes = 17;
// An application release with this value switches the board to the 0x51 frame format; see
// library_format_locked().
constexpr quint16 k_library_release = 0x2001;

// Due times and deadlines both come from this steady clock, so a change of the system time cannot
// shift them against each other.
qint64 now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Reads past the end give 0, so decoders can look at fields of a short request before they check
// its size. The index must not be negative.
quint8 byte_at(const QByteArray &bytes, int index)
{
    return index < bytes.size() ? static_cast<quint8>(bytes.at(index)) : 0;
}

// Low byte first: the bytes 34 12 give 0x1234.
quint32 le16(const QByteArray &bytes, int index)
{
    return byte_at(bytes, index) | (quint32(byte_at(bytes, index + 1)) << 8);
}

quint32 le32(const QByteArray &bytes, int index)
{
    return le16(bytes, index) | (le16(bytes, index + 2) << 16);
}

// Bits above the lower 16 are dropped: 0x12345 is stored as 45 23.
void append16(QByteArray &bytes, quint32 value)
{
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
}

void append32(QByteArray &bytes, quint32 value)
{
    append16(bytes, value & 0xFFFF);
    append16(bytes, value >> 16);
}

// CRC-16/ARC, bit by bit.
quint16 crc16_arc(const QByteArray &bytes, int from)
{
    // Starts from 0 and has no final inversion, so an empty range gives 0.
    quint16 crc = 0;
    for (int i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<quint8>(bytes.at(i));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
    }
    return crc;
}

// Keeps the low byte of the sum: 0x10 + 0xF8 = 0x108 gives 0x08.
quint8 sum8(const QByteArray &bytes, int from, int count)
{
    unsigned sum = 0;
    for (int i = from; i < from + count; ++i)
        sum += byte_at(bytes, i);
    return static_cast<quint8>(sum & 0xFF);
}

// The bytes of a boot command by its first byte; 0 for no command.
int boot_command_bytes(quint8 command)
{
    // The count includes the command byte itself. For 0xE2 it is 8 bytes of head, with the address
    // at 4, and 32 bytes of data.
    switch (command) {
    case 0xE0:
    case 0xE5: return 1;
    case 0xE1: return 8;
    case 0xE2: return 40;
    case 0xE4: return 12;
    default: return 0;
    }
}

// Register r of a run from address, among those n address bytes can name.
quint32 run_address(quint32 address, int r, int addr_bytes)
{
    const quint32 target = address + static_cast<quint32>(r);
    // The run wraps inside the address width: address 0xFF with r = 1 and one address byte gives
    // 0x100 & 0xFF = 0. Four bytes are handled apart because shifting a 32-bit value by 32 is
    // undefined; there the sum wraps by itself. With no address bytes the mask is 0 and each
    // register of the run is register 0.
    return addr_bytes >= 4 ? target : target & ((quint32(1) << (8 * addr_bytes)) - 1);
}

}  // namespace

CQvSimBridgeBoard::CQvSimBridgeBoard(QObject *parent) : QObject(parent) { }

CQvSimBridgeBoard::~CQvSimBridgeBoard()
{
    // Leaves the device interface before the state is torn down. Handles the user never closed
    // belong to the board and are deleted below.
    uninstall();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SHandle *handle : qAsConst(m_handles))
        delete handle;
    m_handles.clear();
}

void CQvSimBridgeBoard::install()
{
    if (m_installed)
        return;
    CQvHidDeviceInterface::install(this);
    m_installed = true;
}

void CQvSimBridgeBoard::uninstall()
{
    if (!m_installed)
        return;
    // Another implementation may have been installed since; that one must stay in place.
    if (CQvHidDeviceInterface::current() == this)
        CQvHidDeviceInterface::install(nullptr);
    m_installed = false;
}

quint32 CQvSimBridgeBoard::image_checksum(const QByteArray &image)
{
    quint32 sum = 0;
    // The cast matters where char is signed: without it a byte 0xFF would subtract 1 instead of
    // adding 255. The sum wraps at 32 bits.
    for (char c : image)
        sum += static_cast<quint8>(c);
    return sum;
}

// ---------------------------------------------------------------- identity

void CQvSimBridgeBoard::set_application_ids(quint16 vendor_id, quint16 product_id, quint16 release)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The release does more than identify the board: it also selects the frame format for requests
    // and answers.
    m_application_ids = {vendor_id, product_id, release};
}

void CQvSimBridgeBoard::set_boot_ids(quint16 vendor_id, quint16 product_id, quint16 release)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boot_ids = {vendor_id, product_id, release};
}

void CQvSimBridgeBoard::set_serial_number(const QString &serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serial = serial;
}

void CQvSimBridgeBoard::set_manufacturer(const QString &manufacturer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manufacturer = manufacturer;
}

// These devices only show up in enumerate(); open() compares with the bridge's own IDs and never
// looks at them.
void CQvSimBridgeBoard::add_other_device(quint16 vendor_id, quint16 product_id, quint16 release)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_others.append({vendor_id, product_id, release});
}

bool CQvSimBridgeBoard::in_boot_loader() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boot_mode;
}

void CQvSimBridgeBoard::enter_boot_loader()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    drop_connection_locked();
    m_boot_mode = true;
    // A plugged board seems to vanish and return, so listeners get an unplug followed by a plug.
    // An unplugged one just changes its mode, which shows at the next plug().
    if (m_plugged)
        m_events << false << true;
    emit_pending_events(lock);
}

void CQvSimBridgeBoard::start_application()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Handles opened on the boot loader go dead here, and answers not yet read are lost; the user
    // has to open the board again.
    drop_connection_locked();
    m_boot_mode = false;
    if (m_plugged)
        m_events << false << true;
    emit_pending_events(lock);
}

CQvSimBridgeBoard::SIds CQvSimBridgeBoard::ids_locked() const
{
    return m_boot_mode ? m_boot_ids : m_application_ids;
}

bool CQvSimBridgeBoard::library_format_locked() const
{
    // The boot loader has no frames, so its mode rules the library format out whatever the release
    // says.
    return !m_boot_mode && m_application_ids.release == k_library_release;
}

// ---------------------------------------------------------------- plugging

void CQvSimBridgeBoard::plug()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A second call sends no event. Handles from before an unplug stay dead, because unplug()
    // already raised the generation.
    if (!m_plugged) {
        m_plugged = true;
        m_events << true;
    }
    emit_pending_events(lock);
}

void CQvSimBridgeBoard::unplug()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_plugged) {
        m_plugged = false;
        drop_connection_locked();
        m_events << false;
    }
    emit_pending_events(lock);
}

bool CQvSimBridgeBoard::is_plugged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_plugged;
}

// Ends the current connection for plugging and restarting alike. Raising the generation makes
// older handles fail in alive_locked() without deleting them, so their users must still close
// them.
void CQvSimBridgeBoard::drop_connection_locked()
{
    ++m_generation;
    m_pending.clear();
    m_answers.clear();
    // Wakes readers blocked in read_timeout(), which then find their handle dead and return -1
    // rather than sleep on to their deadline.
    m_answer_ready.notify_all();
}

// Must be called with the lock held and returns with it released, so callers may touch no guarded
// state afterwards.
void CQvSimBridgeBoard::emit_pending_events(std::unique_lock<std::mutex> &lock)
{
    const QList<bool> events = m_events;
    m_events.clear();
    // A directly connected slot may call back into the board, for example to enumerate or open it.
    // As std::mutex is not recursive, emitting under the lock would deadlock there.
    lock.unlock();
    for (bool plugged : events)
        emit m_device_plug(plugged);
}

// ---------------------------------------------------------------- answers to set

void CQvSimBridgeBoard::set_identity(const QByteArray &prefix, const QByteArray &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The two parts are simply joined to form the payload of the identity answer.
    m_identity_prefix = prefix;
    m_identity_text = text;
}

void CQvSimBridgeBoard::set_boot_text(const QByteArray &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boot_text = text;
}

// Affects only devices first touched later: device_locked() copies the order into a new entry, and
// existing entries keep theirs.
void CQvSimBridgeBoard::set_default_byte_order(bool addr_big_endian, bool data_big_endian)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default_addr_big = addr_big_endian;
    m_default_data_big = data_big_endian;
}

void CQvSimBridgeBoard::set_device(quint16 dev_addr, bool addr_big_endian, bool data_big_endian)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Creates the device if it is new; registers already set are kept.
    SDevice &device = device_locked(dev_addr);
    device.addr_big = addr_big_endian;
    device.data_big = data_big_endian;
}

// In the built-in format a request to an absent device gets a refusal frame, in the library format
// it gets no answer at all.
void CQvSimBridgeBoard::set_device_absent(quint16 dev_addr, bool absent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (absent)
        m_absent.insert(dev_addr);
    else
        m_absent.remove(dev_addr);
}

quint32 CQvSimBridgeBoard::register_value(quint16 dev_addr, quint32 address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Looks up with value(), so asking for an unknown device or register gives 0 and creates no
    // entry.
    return m_devices.value(dev_addr).registers.value(address);
}

// Stores the value directly: neither the flash controller nor the DSP pointer reacts, unlike a
// write that arrives in a request.
void CQvSimBridgeBoard::set_register_value(quint16 dev_addr, quint32 address, quint32 value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    device_locked(dev_addr).registers[address] = value;
}

// The code is returned in byte 18 of the answer. Any value other than 0 also keeps the request
// from touching the memory.
void CQvSimBridgeBoard::set_soc_result(quint8 code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soc_result = code;
}

quint32 CQvSimBridgeBoard::soc_word(quint32 address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The address is used as it is, without rounding to a word, so addresses 0 and 2 name separate
    // words.
    return m_soc_memory.value(address);
}

void CQvSimBridgeBoard::set_soc_word(quint32 address, quint32 value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soc_memory[address] = value;
}

// The reply stays in force for each later request of this kind and replaces the built-in handling,
// side effects included: with a reply set for 0x30 0x01 the board no longer restarts.
void CQvSimBridgeBoard::set_reply(quint8 command, quint8 sub_command, quint8 reply_sub, const QByteArray &payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The sub command is the high byte of the key: command 0x10 with sub 0x01 gives 0x0110. The
    // switch in answer_application_locked() uses the opposite order, so the two keys must not be
    // mixed.
    m_replies.insert(static_cast<quint16>(sub_command * 256 + command), qMakePair(reply_sub, payload));
}

// Used up by the next matching request and preferred to a reply from set_reply().
void CQvSimBridgeBoard::reply_once(quint8 command, quint8 sub_command, quint8 reply_sub, const QByteArray &payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_once_replies.insert(static_cast<quint16>(sub_command * 256 + command), qMakePair(reply_sub, payload));
}

void CQvSimBridgeBoard::send_unasked_frame(quint8 command, quint8 sub_command, const QByteArray &payload, int delay_ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The delay counts from now and replaces one set by delay_next_answer(). The frame takes the
    // normal way through the queue, so pending drop and corruption settings hit it like any other
    // answer.
    m_next_delay_ms = qMax(0, delay_ms);
    send_frame_locked(command, sub_command, payload, library_format_locked());
}

void CQvSimBridgeBoard::send_unasked_boot(const QByteArray &reply, int delay_ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next_delay_ms = qMax(0, delay_ms);
    // Boot answers carry no frame, so the bytes are queued exactly as given.
    queue_answer_locked(reply);
}

// The frame goes out ahead of the real answer to the next valid request. A later call replaces a
// frame still waiting.
void CQvSimBridgeBoard::answer_first_once(quint8 command, quint8 sub_command, const QByteArray &payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_first_answers = {qMakePair(qMakePair(command, sub_command), payload)};
}

// Sets the data length of the next register read answer in the built-in format, however much was
// asked for. A negative value turns this off.
void CQvSimBridgeBoard::set_next_read_bytes(int bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next_read_bytes = bytes;
}

// Makes erasing (0xE1) and the final check (0xE4) report failure; blocks sent with 0xE2 are still
// stored.
void CQvSimBridgeBoard::set_boot_failure(bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boot_failing = failing;
}

// The image written through the boot loader. The memory behind the flash controller is separate;
// flash_word() reads that one.
QByteArray CQvSimBridgeBoard::flash() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash;
}

// ---------------------------------------------------------------- DSP data port

void CQvSimBridgeBoard::set_dsp_port(quint16 dev_addr, quint32 addr_reg, quint32 data_reg)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dsp_port = true;
    m_dsp_device = dev_addr;
    m_dsp_addr_reg = addr_reg;
    m_dsp_data_reg = data_reg;
    // Fills the memory only once, so words set before the port are kept. The fill is needed:
    // register reads index the memory with a pointer of up to 0xFFFF.
    if (m_dsp_memory.isEmpty())
        m_dsp_memory.fill(0, 0x10000);
}

quint16 CQvSimBridgeBoard::dsp_word(quint32 address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the low 16 address bits count: 0x12345 reads word 0x2345. Before the memory is filled
    // the result is 0.
    return m_dsp_memory.value(static_cast<int>(address & 0xFFFF));
}

void CQvSimBridgeBoard::set_dsp_word(quint32 address, quint16 value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dsp_memory.isEmpty())
        m_dsp_memory.fill(0, 0x10000);
    m_dsp_memory[static_cast<int>(address & 0xFFFF)] = value;
}

quint32 CQvSimBridgeBoard::dsp_pointer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dsp_pointer;
}

QList<SQvSimDspAccess> CQvSimBridgeBoard::dsp_accesses() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dsp_accesses;
}

// ---------------------------------------------------------------- flash controller

void CQvSimBridgeBoard::set_flash_controller(const SQvSimFlashController &controller)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flash_on = true;
    m_flash_controller = controller;
    // An empty map is an erased flash, because lookups fall back to 0xFFFFFFFF for a missing word.
    m_flash_memory.clear();
    m_flash_busy = 0;
    m_flash_programs = 0;
}

quint32 CQvSimBridgeBoard::flash_word(quint32 address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Rounds down to a whole word: 0x1003 reads the word at 0x1000.
    return m_flash_memory.value(address & ~3u, 0xFFFFFFFFu);
}

QList<quint32> CQvSimBridgeBoard::flash_words(quint32 address, int count) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<quint32> words;
    for (int i = 0; i < count; ++i)
        words.append(m_flash_memory.value((address & ~3u) + 4u * static_cast<quint32>(i), 0xFFFFFFFFu));
    return words;
}

// Replaces the whole word, whereas a program command can only clear bits.
void CQvSimBridgeBoard::set_flash_word(quint32 address, quint32 value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flash_memory[address & ~3u] = value;
}

int CQvSimBridgeBoard::flash_programs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash_programs;
}

// Programs are numbered from 1, counted since set_flash_controller(). The number is compared for
// equality, so one already passed does not trigger. Each call also ends a fault that is active.
void CQvSimBridgeBoard::set_flash_fault(EQvSimFlashFault fault, int program_number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flash_fault = fault;
    m_flash_fault_at = program_number;
    m_flash_fault_active = false;
}

bool CQvSimBridgeBoard::flash_status_locked(quint16 dev_addr, quint32 address, quint32 &value)
{
    if (!m_flash_on || dev_addr != m_flash_controller.dev_addr || address != m_flash_controller.status_register)
        return false;
    // Each read of the status register uses up one busy poll: with busy_polls = 2 the reads after
    // a command give 1, 1, 0. For any other register the caller's value is left alone.
    value = m_flash_busy > 0 ? 1u : 0u;
    if (m_flash_busy > 0)
        --m_flash_busy;
    return true;
}

// Called after each register write, but acts only on the command register. Address and data are
// taken from the registers as they stand, so they must be written before the command.
void CQvSimBridgeBoard::flash_written_locked(quint16 dev_addr, quint32 address, quint32 value)
{
    const SQvSimFlashController &c = m_flash_controller;
    if (!m_flash_on || dev_addr != c.dev_addr || address != c.command_register)
        return;
    SDevice &device = device_locked(dev_addr);
    const quint32 target = device.registers.value(c.address_register) & ~3u;
    // The first test keeps the subtraction from wrapping below zero, and comparing the difference
    // avoids computing an end address that might overflow.
    const bool inside = target >= c.flash_start && target - c.flash_start < c.flash_bytes;
    // Any value written to the command register makes the controller busy, even one that matches
    // no command.
    m_flash_busy = c.busy_polls;
    if (value == c.read_command) {
        if (inside)
            device.registers[c.data_register] = m_flash_memory.value(target, 0xFFFFFFFFu);
    } else if (value == c.program_command) {
        // Programs outside the flash count too, so a fault number refers to commands sent, not to
        // words changed.
        ++m_flash_programs;
        if (inside) {
            // Programming can only turn 1 bits into 0: 0xFFFF00FF programmed with 0x0F0F0F0F
            // becomes 0x0F0F000F. Only an erase brings bits back to 1.
            const quint32 old = m_flash_memory.value(target, 0xFFFFFFFFu);
            m_flash_memory[target] = old & device.registers.value(c.data_register);
        }
        // The write that carries this command has not been answered yet, so its own answer is the
        // first one the fault hits.
        if (m_flash_fault != EQvSimFlashFault::None && m_flash_programs == m_flash_fault_at)
            m_flash_fault_active = true;
    } else if (value == c.erase_sector_command) {
        if (inside) {
            // A sector is 128 bytes: target 0x10A4 erases 0x1080 to 0x10FF. Removed words read as
            // 0xFFFFFFFF again.
            const quint32 sector = target & ~127u;
            for (quint32 a = sector; a < sector + 128u; a += 4u)
                m_flash_memory.remove(a);
        }
    } else if (value == c.erase_chip_command) {
        m_flash_memory.clear();
    }
}

// ---------------------------------------------------------------- faults

void CQvSimBridgeBoard::set_latency(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Applies to answers without a delay of their own; a delay set for the next answer replaces it
    // rather than adding to it.
    m_latency_ms = qMax(0, milliseconds);
}

void CQvSimBridgeBoard::delay_next_answer(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A delay of 0 is a real setting that overrides the latency; the idle value is -1.
    m_next_delay_ms = qMax(0, milliseconds);
}

void CQvSimBridgeBoard::split_next_answer(int gap_milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next_gap_ms = qMax(0, gap_milliseconds);
}

void CQvSimBridgeBoard::delay_rest_of_next_answer(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Falls between the first report and the second only; split_next_answer() sets a gap behind
    // each report, and the two add up.
    m_next_rest_delay_ms = qMax(0, milliseconds);
}

// Sets the number still to be lost, not a further amount. Unasked frames count as answers here.
void CQvSimBridgeBoard::drop_answers(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_drop_answers = qMax(0, count);
}

// The index counts through the whole answer before it is cut into reports, so 70 hits the second
// report. An index past the end changes nothing but is still used up.
void CQvSimBridgeBoard::corrupt_next_answer(int index, quint8 mask)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_corrupt_index = index;
    m_corrupt_mask = mask;
}

void CQvSimBridgeBoard::fault_next_answer_to(quint8 command, quint8 sub_command, EQvSimAnswerFault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Faults for the same command line up and are used one per request, oldest first.
    m_answer_faults[static_cast<quint16>(sub_command * 256 + command)].append(fault);
}

// Moves the oldest fault for this command to where queue_answer_locked() looks for it. Callers
// clear m_fault_armed after answering, so a request that gets no answer cannot pass its fault on
// to another one.
void CQvSimBridgeBoard::arm_answer_fault_locked(quint8 command, quint8 sub_command)
{
    const auto it = m_answer_faults.find(static_cast<quint16>(sub_command * 256 + command));
    if (it == m_answer_faults.end() || it.value().isEmpty())
        return;
    m_armed_fault = it.value().takeFirst();
    m_fault_armed = true;
    if (it.value().isEmpty())
        m_answer_faults.erase(it);
}

void CQvSimBridgeBoard::add_extra_reports(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_extra_reports = qMax(0, count);
}

// A positive count fails that many writes, a negative one fails them until it is set again, and 0
// ends it.
void CQvSimBridgeBoard::fail_writes(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fail_writes = count;
}

void CQvSimBridgeBoard::unplug_on_next_request()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The request is still decoded and shows up in requests(), but gets no answer.
    m_unplug_on_request = true;
}

void CQvSimBridgeBoard::unplug_after_reports(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The last counted report is still taken in before the board goes away; an answer it caused is
    // lost with the connection.
    m_unplug_after_reports = qMax(0, count);
}

void CQvSimBridgeBoard::refuse_open(bool refusing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuse_open = refusing;
}

// ---------------------------------------------------------------- history

QList<QByteArray> CQvSimBridgeBoard::written_reports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

QList<SQvSimBridgeRequest> CQvSimBridgeBoard::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int CQvSimBridgeBoard::request_count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

// Gives the answer as it was built, before any fault dropped or changed it.
QByteArray CQvSimBridgeBoard::last_answer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last_answer;
}

int CQvSimBridgeBoard::ready_reports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 now = now_ms();
    int ready = 0;
    // Counts each due report, even one behind a first report that is not due yet; read_timeout()
    // would still wait for that first one.
    for (const SReport &report : m_answers)
        ready += report.ready_at <= now ? 1 : 0;
    return ready;
}

int CQvSimBridgeBoard::queued_reports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answers.size();
}

int CQvSimBridgeBoard::bad_frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bad_frames;
}

int CQvSimBridgeBoard::open_handles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handles.size();
}

// Access 1 is the next request to the data register, and 0 turns the fault off. A negative delay
// loses the answer, others postpone it.
void CQvSimBridgeBoard::fault_dsp_data_answer(int access, int delay_ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dsp_fault_at = qMax(0, access);
    m_dsp_fault_delay_ms = delay_ms;
}

void CQvSimBridgeBoard::dsp_data_access_locked(char kind, int count)
{
    // Records the pointer before the run moves it. A run of several words is one access.
    m_dsp_accesses.append(SQvSimDspAccess{kind, m_dsp_pointer, count});
    // With the fault set to 2, the first access counts down to 1 and returns, the second reaches 0
    // and acts. After that 0 keeps it off.
    if (m_dsp_fault_at == 0 || --m_dsp_fault_at > 0)
        return;
    // This request's answer is the next one queued.
    if (m_dsp_fault_delay_ms < 0)
        ++m_drop_answers;
    else
        m_next_delay_ms = m_dsp_fault_delay_ms;
}

void CQvSimBridgeBoard::clear_history()
{
    // Only the records are cleared. Registers, memories, the program count and pending faults stay
    // as they are.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_written.clear();
    m_requests.clear();
    m_bad_frames = 0;
    m_dsp_accesses.clear();
}

// ---------------------------------------------------------------- device interface

QList<SQvHidDeviceInfo> CQvSimBridgeBoard::enumerate(quint16 vendor_id, quint16 product_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<SQvHidDeviceInfo> list;
    auto add = [&](const SIds &ids, const QByteArray &path, const QString &serial) {
        // An ID of 0 in the search matches every device.
        if ((vendor_id != 0 && ids.vendor_id != vendor_id) || (product_id != 0 && ids.product_id != product_id))
            return;
        SQvHidDeviceInfo info;
        info.path = path;
        info.vendor_id = ids.vendor_id;
        info.product_id = ids.product_id;
        info.release_number = ids.release;
        info.serial_number = serial;
        info.interface_number = 0;
        list.append(info);
    };
    for (int i = 0; i < m_others.size(); ++i)
        add(m_others.at(i), QByteArray("sim-other-") + QByteArray::number(i), QStringLiteral("OTHER%1").arg(i));
    // Remembers the length so that the names below are added only if the bridge itself passed the
    // filter; otherwise the last entry would be another device.
    const int others = list.size();
    if (m_plugged) {
        // The path holds the generation, so it changes with each unplug or restart.
        add(ids_locked(), QByteArray("sim-bridge-") + QByteArray::number(m_generation), m_serial);
        if (list.size() > others) {
            list.last().manufacturer = m_manufacturer;
            list.last().product = m_boot_mode ? QStringLiteral("Bridge boot loader") : QStringLiteral("Bridge");
        }
    }
    return list;
}

SQvHidHandle *CQvSimBridgeBoard::open(quint16 vendor_id, quint16 product_id, const QString &serial_number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SIds ids = ids_locked();
    // Unlike in enumerate(), an ID of 0 is no wildcard here.
    if (!m_plugged || m_refuse_open || ids.vendor_id != vendor_id || ids.product_id != product_id)
        return nullptr;
    // A null string accepts any serial number; an empty string that is not null has to match.
    if (!serial_number.isNull() && serial_number != m_serial)
        return nullptr;
    // The handle only holds the generation it was opened in. The board owns it until close(), and
    // callers see it as an opaque pointer.
    auto *handle = new SHandle{m_generation};
    m_handles.insert(handle);
    return reinterpret_cast<SQvHidHandle *>(handle);
}

bool CQvSimBridgeBoard::alive_locked(SQvHidHandle *handle) const
{
    auto *h = reinterpret_cast<SHandle *>(handle);
    // The set is asked before the generation is read, so a pointer to a handle already closed is
    // never dereferenced.
    return h != nullptr && m_handles.contains(h) && m_plugged && h->generation == m_generation;
}

void CQvSimBridgeBoard::close(SQvHidHandle *handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto *h = reinterpret_cast<SHandle *>(handle);
    // remove() is false for a null or unknown pointer, so closing twice does nothing. A handle
    // that died through an unplug is still freed here.
    if (m_handles.remove(h))
        delete h;
}

int CQvSimBridgeBoard::manufacturer_string(SQvHidHandle *handle, QString *text, int max_chars)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!alive_locked(handle) || max_chars <= 0)
        return -1;
    if (text != nullptr)
        *text = m_manufacturer.left(max_chars);
    return 0;
}

int CQvSimBridgeBoard::write(SQvHidHandle *handle, const quint8 *data, int length)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!alive_locked(handle) || data == nullptr || length <= 0)
        return -1;
    // A failed write leaves no trace: it is neither recorded nor decoded.
    if (m_fail_writes != 0) {
        if (m_fail_writes > 0)
            --m_fail_writes;
        return -1;
    }
    m_written.append(QByteArray(reinterpret_cast<const char *>(data), length));
    // Byte 0 is the report ID.
    take_report_locked(data + 1, length - 1);
    // Runs after the report was handled, so a request it completed is in the history. The request
    // itself may already have unplugged the board, hence the last test.
    if (m_unplug_after_reports > 0 && --m_unplug_after_reports == 0 && m_plugged) {
        m_plugged = false;
        drop_connection_locked();
        m_events << false;
    }
    // From here on the lock is released; only the local length may be used.
    emit_pending_events(lock);
    return length;
}

// Returns the number of bytes copied, 0 when the time ran out, or -1 for a dead handle.
int CQvSimBridgeBoard::read_timeout(SQvHidHandle *handle, quint8 *data, int length, int timeout_ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A negative timeout waits without end and is marked by the largest value.
    const qint64 deadline = timeout_ms < 0 ? std::numeric_limits<qint64>::max() : now_ms() + timeout_ms;
    for (;;) {
        // Checked again after each wait, because the board may have been unplugged or restarted
        // meanwhile.
        if (!alive_locked(handle) || data == nullptr || length < 0)
            return -1;
        const qint64 now = now_ms();
        // Only the first report is looked at, so a delayed answer holds back those queued behind
        // it and their order is kept.
        if (!m_answers.isEmpty() && m_answers.first().ready_at <= now) {
            const SReport report = m_answers.takeFirst();
            const int count = qMin(length, report.data.size());
            std::memcpy(data, report.data.constData(), static_cast<size_t>(count));
            // The restart waits until its answer is read. Done any earlier, it would clear the
            // queue and the user would never see the answer. This read still succeeds; the next
            // one on this handle gives -1.
            if (report.after != EAfterAnswer::None)
                restart_locked(report.after == EAfterAnswer::BootLoader);
            emit_pending_events(lock);
            return count;
        }
        // Comes after the look at the queue, so a timeout of 0 still fetches a report that is due.
        if (now >= deadline)
            return 0;
        // Sleeps until the deadline or the first due time, whichever is sooner; the loop then
        // decides afresh, which also covers early wake-ups.
        qint64 wake = deadline;
        if (!m_answers.isEmpty())
            wake = qMin(wake, m_answers.first().ready_at);
        // The endless case needs a plain wait, since a duration that large could overflow the time
        // computed in wait_for().
        if (wake == std::numeric_limits<qint64>::max())
            m_answer_ready.wait(lock);
        else
            m_answer_ready.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(1, wake - now)));
    }
}

// ---------------------------------------------------------------- decoding

void CQvSimBridgeBoard::take_report_locked(const quint8 *data, int length)
{
    const QByteArray report(reinterpret_cast<const char *>(data), qMax(0, length));
    // In the boot loader each report is a complete command, so nothing is gathered.
    if (m_boot_mode) {
        handle_boot_locked(report);
        return;
    }
    m_pending.append(report);
    const bool library = library_format_locked();
    int total = 0;
    if (library) {
        // A wrong start discards all that was gathered, and the next report is taken as the start
        // of a new frame. An empty report reads as 0 here and counts as bad.
        if (byte_at(m_pending, 0) != 0x51) {
            ++m_bad_frames;
            m_pending.clear();
            return;
        }
        // The length field is not complete yet; keep the bytes and wait for the next report.
        if (m_pending.size() < 5)
            return;
        // The 6 bytes around the payload are start, command, sub command, two length bytes and the
        // sum.
        total = static_cast<int>(le16(m_pending, 3)) + 6;
    } else {
        if (byte_at(m_pending, 0) != 0x5A || byte_at(m_pending, 1) != 0x5A) {
            ++m_bad_frames;
            m_pending.clear();
            return;
        }
        if (m_pending.size() < 6)
            return;
        // This length counts what follows it: four bytes, the CRC, command, sub command and
        // payload length make 10, then comes the payload. An empty payload gives 10 and a frame of
        // 16 bytes.
        const int l = static_cast<int>(le16(m_pending, 4));
        // A smaller value could not hold the fixed fields that handle_frame_locked() reads up to
        // byte 15.
        if (l < 10) {
            ++m_bad_frames;
            m_pending.clear();
            return;
        }
        total = l + 6;
    }
    // Without the limit a damaged length, up to 65535, would swallow the reports of many following
    // requests.
    if (total > k_longest_frame) {
        ++m_bad_frames;
        m_pending.clear();
        return;
    }
    if (m_pending.size() < total)
        return;
    // What follows the frame in its last report is padding.
    const QByteArray frame = m_pending.left(total);
    m_pending.clear();
    handle_frame_locked(frame);
}

void CQvSimBridgeBoard::handle_frame_locked(const QByteArray &frame)
{
    const bool library = library_format_locked();
    SQvSimBridgeRequest request;
    request.library = library;
    request.frame = frame;
    if (library) {
        const int n = static_cast<int>(le16(frame, 3));
        // The sum covers command, sub command, length and payload, but not the start byte.
        if (sum8(frame, 1, 4 + n) != byte_at(frame, 5 + n)) {
            ++m_bad_frames;
            return;
        }
        request.command = byte_at(frame, 1);
        request.sub_command = byte_at(frame, 2);
        request.payload = frame.mid(5, n);
    } else {
        const int l = static_cast<int>(le16(frame, 4));
        const int n = static_cast<int>(le16(frame, 14));
        // The CRC runs from the command byte to the end of the frame. The two lengths must also
        // agree: a payload of 4 needs an outer length of 14.
        if (crc16_arc(frame, 12) != le16(frame, 10) || n != l - 10) {
            ++m_bad_frames;
            return;
        }
        request.command = byte_at(frame, 12);
        request.sub_command = byte_at(frame, 13);
        request.payload = frame.mid(16, n);
    }
    // Recorded before any answer or unplugging, so the history also holds requests that stay
    // unanswered.
    m_requests.append(request);
    if (m_unplug_on_request) {
        m_unplug_on_request = false;
        m_plugged = false;
        drop_connection_locked();
        m_events << false;
        return;
    }
    if (!m_first_answers.isEmpty()) {
        const auto first = m_first_answers.takeFirst();
        // The delay set for the next answer belongs to the real one, so it is put aside while the
        // extra frame goes out with no delay.
        const int delay = m_next_delay_ms;
        m_next_delay_ms = 0;
        send_frame_locked(first.first.first, first.first.second, first.second, library);
        m_next_delay_ms = delay;
    }
    // Armed only after the extra frame, so that the fault hits the answer to this request.
    arm_answer_fault_locked(request.command, request.sub_command);
    answer_application_locked(request, library);
    m_fault_armed = false;
}

CQvSimBridgeBoard::SDevice &CQvSimBridgeBoard::device_locked(quint16 dev_addr)
{
    auto it = m_devices.find(dev_addr);
    if (it == m_devices.end()) {
        SDevice device;
        // A new device takes the default byte order of this moment; later changes of the default
        // do not reach it.
        device.addr_big = m_default_addr_big;
        device.data_big = m_default_data_big;
        it = m_devices.insert(dev_addr, device);
    }
    return it.value();
}

quint32 CQvSimBridgeBoard::decode_address_locked(quint16 dev_addr, const QByteArray &bytes)
{
    const bool big = device_locked(dev_addr).addr_big;
    quint32 address = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        // Walks from the highest byte to the lowest: 12 34 gives 0x1234 in big endian order and
        // 0x3412 in little. No bytes give 0.
        const quint32 b = static_cast<quint8>(bytes.at(big ? i : bytes.size() - 1 - i));
        address = (address << 8) | b;
    }
    return address;
}

QByteArray CQvSimBridgeBoard::read_registers_locked(quint16 dev_addr, quint32 address, int count, int addr_bytes,
                                                    int data_bytes)
{
    const SDevice &device = device_locked(dev_addr);
    // Only the start address decides: a run starting at the DSP data register reads DSP words
    // throughout, while one that merely passes over it reads plain registers.
    const bool dsp_data = m_dsp_port && dev_addr == m_dsp_device && address == m_dsp_data_reg;
    if (dsp_data)
        dsp_data_access_locked('R', count);
    QByteArray data;
    for (int r = 0; r < count; ++r) {
        quint32 value = 0;
        if (dsp_data) {
            value = m_dsp_memory.at(static_cast<int>(m_dsp_pointer));
            // The pointer moves with each word and wraps: three words from 0xFFFF come from
            // 0xFFFF, 0 and 1.
            m_dsp_pointer = (m_dsp_pointer + 1) & 0xFFFF;
        } else {
            const quint32 target = run_address(address, r, addr_bytes);
            // The status register is computed, and reading it uses up a busy poll; other registers
            // come from the map, 0 if never set.
            if (!flash_status_locked(dev_addr, target, value))
                value = device.registers.value(target);
        }
        for (int k = 0; k < data_bytes; ++k) {
            // With two data bytes 0x1234 goes out as 12 34 in big endian order and as 34 12 in
            // little.
            const int shift = 8 * (device.data_big ? data_bytes - 1 - k : k);
            data.append(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    return data;
}

void CQvSimBridgeBoard::write_registers_locked(quint16 dev_addr, quint32 address, int count, int addr_bytes,
                                               int data_bytes, const QByteArray &data)
{
    SDevice &device = device_locked(dev_addr);
    const bool dsp_device = m_dsp_port && dev_addr == m_dsp_device;
    const bool dsp_data = dsp_device && address == m_dsp_data_reg;
    if (dsp_data)
        dsp_data_access_locked('W', count);
    for (int r = 0; r < count; ++r) {
        quint32 value = 0;
        for (int k = 0; k < data_bytes; ++k) {
            const quint32 b = byte_at(data, r * data_bytes + k);
            const int shift = 8 * (device.data_big ? data_bytes - 1 - k : k);
            value |= b << shift;
        }
        // DSP words go to the memory only, cut to 16 bits; the register map and the flash
        // controller do not see them.
        if (dsp_data) {
            m_dsp_memory[static_cast<int>(m_dsp_pointer)] = static_cast<quint16>(value);
            m_dsp_pointer = (m_dsp_pointer + 1) & 0xFFFF;
            continue;
        }
        const quint32 target = run_address(address, r, addr_bytes);
        // Stored before the flash controller is told, and in run order, so one run can set address
        // and data and then trigger the command behind them.
        device.registers[target] = value;
        flash_written_locked(dev_addr, target, value);
        // Compares each register of the run, so the pointer is also set when the address register
        // lies in the middle of one.
        if (dsp_device && target == m_dsp_addr_reg) {
            m_dsp_pointer = value & 0xFFFF;
            m_dsp_accesses.append(SQvSimDspAccess{'A', m_dsp_pointer, 1});
        }
    }
}

void CQvSimBridgeBoard::answer_application_locked(const SQvSimBridgeRequest &request, bool library)
{
    const quint8 command = request.command;
    const quint8 sub = request.sub_command;
    const QByteArray &p = request.payload;
    const auto once = m_once_replies.find(static_cast<quint16>(sub * 256 + command));
    if (once != m_once_replies.end()) {
        // Copied because erasing the entry ends the iterator.
        const QPair<quint8, QByteArray> reply = once.value();
        m_once_replies.erase(once);
        send_frame_locked(command, reply.first, reply.second, library);
        return;
    }
    const auto configured = m_replies.constFind(static_cast<quint16>(sub * 256 + command));
    if (configured != m_replies.constEnd()) {
        send_frame_locked(command, configured.value().first, configured.value().second, library);
        return;
    }
    // Here the command is the high byte, so the case labels read as command, then sub command.
    const quint16 pair = static_cast<quint16>(command * 256 + sub);
    switch (pair) {
    case 0x0101: send_frame_locked(0x01, 0x02, QByteArray(), library); return;
    case 0x0120: send_frame_locked(0x01, 0x21, m_identity_prefix + m_identity_text, library); return;
    case 0x3001:
        // The board restarts into its boot loader once the answer went out.
        send_frame_locked(0x30, 0x02, QByteArray(), library, EAfterAnswer::BootLoader);
        return;
    case 0x4001: answer_soc_locked(p, library); return;
    default: break;
    }
    // Other unknown requests stay unanswered and are not counted as bad frames.
    if (command != 0x10)
        return;
    if (!library && (sub == 0x01 || sub == 0x11)) {
        // Layout of the built-in request: device at 1, address width at 2, data width at 3, count
        // at 4, address at 6 and data from 10. The address field has room for four bytes, of which
        // only the given width is used.
        const quint16 dev_addr = byte_at(p, 1);
        const int addr_bytes = byte_at(p, 2);
        const int data_bytes = byte_at(p, 3);
        const int count = static_cast<int>(le16(p, 4));
        const bool valid =
            p.size() >= 10 && addr_bytes <= 4 && data_bytes >= 1 && data_bytes <= 4 && !m_absent.contains(dev_addr);
        const quint32 address = decode_address_locked(dev_addr, p.mid(6, addr_bytes));
        if (sub == 0x01) {
            if (!valid) {
                send_frame_locked(0x10, 0x30, QByteArray(), false);
                return;
            }
            QByteArray data = read_registers_locked(dev_addr, address, count, addr_bytes, data_bytes);
            if (m_next_read_bytes >= 0) {
                // The length is forced once: 4 data bytes with a setting of 6 get two bytes 0xAB
                // added, with a setting of 2 they are cut. The count in the head stays as
                // requested.
                data = data.left(m_next_read_bytes);
                data.append(QByteArray(m_next_read_bytes - data.size(), static_cast<char>(0xAB)));
                m_next_read_bytes = -1;
            }
            // The first ten bytes of the request come back in front of the data.
            send_frame_locked(0x10, 0x02, p.left(10) + data, false);
        } else {
            const QByteArray data = p.mid(10);
            // Too little data refuses the whole write before any register changes; surplus bytes
            // are ignored.
            if (!valid || data.size() < count * data_bytes) {
                send_frame_locked(0x10, 0x15, QByteArray(), false);
                return;
            }
            write_registers_locked(dev_addr, address, count, addr_bytes, data_bytes, data);
            send_frame_locked(0x10, 0x12, QByteArray(), false);
        }
        return;
    }
    if (library && (sub == 0x22 || sub == 0x23)) {
        // Layout of the library request: widths at 1 and 2, device at 4, count at 10, address at
        // 12 and data from 16.
        const int addr_bytes = byte_at(p, 1);
        const int data_bytes = byte_at(p, 2);
        const quint16 dev_addr = static_cast<quint16>(le16(p, 4));
        const int count = static_cast<int>(le16(p, 10));
        if (p.size() < 16 || addr_bytes > 4 || data_bytes < 1 || data_bytes > 4 || m_absent.contains(dev_addr))
            return;  // the device does not answer on the bus
        const quint32 address = decode_address_locked(dev_addr, p.mid(12, addr_bytes));
        if (sub == 0x22) {
            // The answer head takes 8 bytes: the first three of the request, a zero, the device
            // and the count.
            QByteArray head = p.left(3);
            head.append('\0');
            append16(head, dev_addr);
            append16(head, static_cast<quint32>(count));
            send_frame_locked(0x10, 0x22,
                              head + read_registers_locked(dev_addr, address, count, addr_bytes, data_bytes), true);
        } else {
            const QByteArray data = p.mid(16);
            // A short write is met with silence here, where the built-in format sends a refusal.
            if (data.size() < count * data_bytes)
                return;
            write_registers_locked(dev_addr, address, count, addr_bytes, data_bytes, data);
            send_frame_locked(0x10, 0x23, QByteArray(), true);
        }
    }
}

void CQvSimBridgeBoard::answer_soc_locked(const QByteArray &payload, bool library)
{
    constexpr int header_bytes = 21;
    if (payload.size() < header_bytes)
        return;
    // The request's header is returned as the head of the answer, with only the result byte
    // replaced. On a result other than 0 it is the whole answer.
    QByteArray reply = payload.left(header_bytes);
    reply[18] = static_cast<char>(m_soc_result);
    const quint32 write_bytes = le16(payload, 2);
    const quint32 read_bytes = le16(payload, 6);
    const quint32 address = le32(payload, 8);
    if (m_soc_result == 0) {
        // Only whole words that really arrived are stored: a length of 10 allows two words, but
        // with 4 bytes behind the header just one is written.
        const int words_in = qMin(static_cast<int>(write_bytes / 4), (payload.size() - header_bytes) / 4);
        for (int i = 0; i < words_in; ++i)
            m_soc_memory[address + 4u * static_cast<quint32>(i)] = le32(payload, header_bytes + 4 * i);
        // Reads after writing, so a request that does both at one address gets the new words back.
        // A length of 7 gives one word.
        for (quint32 i = 0; i < read_bytes / 4; ++i)
            append32(reply, m_soc_memory.value(address + 4u * i));
    }
    send_frame_locked(0x40, 0x02, reply, library);
}

void CQvSimBridgeBoard::handle_boot_locked(const QByteArray &report)
{
    const quint8 command = byte_at(report, 0);
    const int bytes = boot_command_bytes(command);
    if (bytes == 0) {
        ++m_bad_frames;
        return;
    }
    SQvSimBridgeRequest request;
    request.boot = true;
    request.command = command;
    // Cuts off the padding of the report, so the history holds just the command.
    request.payload = report.left(bytes);
    request.frame = request.payload;
    m_requests.append(request);
    if (m_unplug_on_request) {
        m_unplug_on_request = false;
        m_plugged = false;
        drop_connection_locked();
        m_events << false;
        return;
    }
    QByteArray reply;
    switch (command) {
    case 0xE0: {
        reply.append(static_cast<char>(0xE0));
        // With the command byte and the text this makes 25 bytes.
        reply.append(QByteArray("\x01\x00\x00\x00\x00\x00\x00", 7));
        QByteArray text = m_boot_text.left(k_boot_text_bytes);
        text.append(QByteArray(k_boot_text_bytes - text.size(), static_cast<char>(0xFF)));
        reply.append(text);
        break;
    }
    case 0xE1:
        // A failing erase keeps the old image and reports 0 in the second byte.
        if (!m_boot_failing) {
            m_flash.clear();
            m_flash_written = 0;
        }
        reply = QByteArray("\xE1", 1) + QByteArray(1, m_boot_failing ? '\0' : '\1');
        break;
    case 0xE2: {
        const quint32 address = le32(report, 4);
        const QByteArray chunk = report.mid(8, 32);
        // The last block that fits starts 32 bytes before the end. A block beyond it is not
        // stored, and the answer then carries the unchanged count and sum.
        if (address <= k_flash_bytes - 32) {
            const int end = static_cast<int>(address) + 32;
            // Gaps read as erased flash: a first block at 64 grows the image to 96 bytes, with
            // 0xFF in the first 64.
            if (m_flash.size() < end)
                m_flash.append(QByteArray(end - m_flash.size(), static_cast<char>(0xFF)));
            m_flash.replace(static_cast<int>(address), 32, chunk);
            // Counts bytes received since the erase, not the image size; a block sent twice counts
            // twice.
            m_flash_written += 32;
        }
        reply.append(QByteArray("\xE3\x00\x00\x00", 4));
        append32(reply, address);
        reply.append(QByteArray(20, '\0'));
        append32(reply, address);
        append32(reply, m_flash_written);
        append32(reply, image_checksum(m_flash));
        break;
    }
    case 0xE4: {
        const quint32 length = le32(report, 4);
        const quint32 word = le32(report, 8);
        // The length is compared first, as left() would quietly shorten an excessive one and the
        // sum might still match.
        const bool valid = !m_boot_failing && length <= static_cast<quint32>(m_flash.size())
                           && image_checksum(m_flash.left(static_cast<int>(length))) == word;
        reply = QByteArray("\xE4", 1) + QByteArray(1, valid ? '\1' : '\0');
        break;
    }
    case 0xE5:
        // The application starts once the answer went out.
        arm_answer_fault_locked(command, 0);
        queue_answer_locked(QByteArray("\xE5", 1), EAfterAnswer::Application);
        m_fault_armed = false;
        return;
    default: return;
    }
    // Boot commands have no sub command, so their faults are filed under 0.
    arm_answer_fault_locked(command, 0);
    queue_answer_locked(reply);
    m_fault_armed = false;
}

// Does the work of enter_boot_loader() or start_application() for a caller that already holds the
// lock. The events stay queued until emit_pending_events() runs.
void CQvSimBridgeBoard::restart_locked(bool boot_loader)
{
    drop_connection_locked();
    m_boot_mode = boot_loader;
    if (m_plugged)
        m_events << false << true;
}

void CQvSimBridgeBoard::send_frame_locked(quint8 command, quint8 sub_command, const QByteArray &payload, bool library,
                                          EAfterAnswer after)
{
    QByteArray frame;
    const int n = payload.size();
    if (library) {
        frame.append(static_cast<char>(0x51));
        frame.append(static_cast<char>(command));
        frame.append(static_cast<char>(sub_command));
        append16(frame, static_cast<quint32>(n));
        frame.append(payload);
        frame.append(static_cast<char>(sum8(frame, 1, 4 + n)));
    } else {
        // The body is built first because its CRC stands in front of it, at byte 10, while the
        // body starts at 12.
        QByteArray body;
        body.append(static_cast<char>(command));
        body.append(static_cast<char>(sub_command));
        append16(body, static_cast<quint32>(n));
        body.append(payload);
        frame.append(QByteArray("\x5A\x5A\x04\x01", 4));
        append16(frame, static_cast<quint32>(n + 10));
        frame.append(QByteArray(4, '\0'));
        append16(frame, crc16_arc(body, 0));
        frame.append(body);
    }
    queue_answer_locked(frame, after);
}

// Each answer passes here, in a fixed order: flash fault, fault for this command, dropping,
// corruption, then timing. An answer lost on the way leaves the settings of the later steps for
// the next one.
void CQvSimBridgeBoard::queue_answer_locked(QByteArray answer, EAfterAnswer after)
{
    m_last_answer = answer;
    if (m_flash_fault_active) {
        switch (m_flash_fault) {
        // This fault and the corrupting one stay active for each later answer until
        // set_flash_fault() is called; the unplugging one ends itself.
        case EQvSimFlashFault::NoAnswer: return;
        case EQvSimFlashFault::CorruptAnswer:
            // The command byte of a built-in frame: its check word no longer fits.
            if (answer.size() > 12)
                answer[12] = static_cast<char>(static_cast<quint8>(answer.at(12)) ^ 0xFF);
            break;
        case EQvSimFlashFault::Unplug:
            m_flash_fault_active = false;
            if (m_plugged) {
                m_plugged = false;
                drop_connection_locked();
                m_events << false;
            }
            return;
        case EQvSimFlashFault::None: break;
        }
    }
    if (m_fault_armed) {
        // Disarmed before use, so only one answer of the request is hit.
        m_fault_armed = false;
        switch (m_armed_fault) {
        case EQvSimAnswerFault::Lost:
            // The board did act on the request, so it restarts even though nobody sees the answer.
            if (after != EAfterAnswer::None)
                restart_locked(after == EAfterAnswer::BootLoader);
            return;
        case EQvSimAnswerFault::FlippedByte: {
            // Position of the command byte in each format: first in a boot answer, behind the
            // start byte in a library frame, at 12 in a built-in one.
            const int naming = m_boot_mode ? 0 : library_format_locked() ? 1 : 12;
            if (naming < answer.size())
                answer[naming] = static_cast<char>(static_cast<quint8>(answer.at(naming)) ^ 0x10);
            break;
        }
        case EQvSimAnswerFault::Garbled:
            for (char &byte : answer)
                byte = static_cast<char>(static_cast<quint8>(byte) ^ 0xA5);
            break;
        }
    }
    if (m_drop_answers > 0) {
        // Nothing goes out; a restart the answer announced happens now.
        --m_drop_answers;
        if (after != EAfterAnswer::None)
            restart_locked(after == EAfterAnswer::BootLoader);
        return;
    }
    if (m_corrupt_index >= 0) {
        if (m_corrupt_index < answer.size())
            answer[m_corrupt_index] =
                static_cast<char>(static_cast<quint8>(answer.at(m_corrupt_index)) ^ m_corrupt_mask);
        m_corrupt_index = -1;
    }
    // 0 is a valid delay, so only a negative value falls back to the latency.
    qint64 ready_at = now_ms() + (m_next_delay_ms >= 0 ? m_next_delay_ms : m_latency_ms);
    m_next_delay_ms = -1;
    const qint64 gap = m_next_gap_ms;
    m_next_gap_ms = 0;
    const qint64 rest_delay = m_next_rest_delay_ms;
    m_next_rest_delay_ms = 0;
    // Rounds up: 64 bytes take one report and 65 take two. An empty answer still sends one report
    // of zeros.
    const int reports = qMax(1, (answer.size() + k_report_data - 1) / k_report_data);
    for (int r = 0; r < reports; ++r) {
        SReport report;
        report.data = answer.mid(r * k_report_data, k_report_data);
        report.data.append(QByteArray(k_report_data - report.data.size(), '\0'));
        report.ready_at = ready_at;
        // The restart hangs on the first report, so reading that one ends the connection and drops
        // whatever is queued behind it.
        if (r == 0)
            report.after = after;
        m_answers.append(report);
        // With a gap of 5 and a rest delay of 100, three reports fall due 0, 105 and 110 ms after
        // the first due time.
        ready_at += gap + (r == 0 ? rest_delay : 0);
    }
    // The filler reports follow the answer's last report, one gap apart.
    for (int e = 0; e < m_extra_reports; ++e) {
        SReport report;
        report.data = QByteArray(k_report_data, static_cast<char>(k_report_filler));
        report.ready_at = ready_at;
        m_answers.append(report);
        ready_at += gap;
    }
    m_extra_reports = 0;
    // A reader may be asleep until a later deadline and must look at the queue again.
    m_answer_ready.notify_all();
}
