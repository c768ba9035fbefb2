/*
 * Narrows a general SQvCommStep to the fields that register, SoC and boot accesses need, and makes
 * the communication types known to Qt's meta-type system. Stored answer pointers get their own
 * construct and destruct functions, which copy the record and share one locked table of copies.
 */
#include "comm/comm_types.h"

#include <QByteArray>

#include <mutex>
#include <new>
#include <unordered_map>

SQvRegBaseParam::SQvRegBaseParam(const SQvCommStep &step)
    : word_mode(step.word_mode),
      kind(static_cast<quint8>(step.kind)),
      addr_bytes(step.addr_bytes),
      data_bytes(step.data_bytes)
{
    // A read list brings its own entries, so word mode is forced on whatever the step says, and
    // the step's count, address and data are not taken over.
    if (step.kind == QV_STEP_READ_LIST) {
        word_mode = true;
        entry_count = step.entry_count;
        entries = step.entries;
    } else {
        count = step.count;
        address = step.address;
        data = step.data;
    }
}

SQvSocBaseParam::SQvSocBaseParam(const SQvCommStep &step)
    : address(step.address), count(step.count), data(step.data) { }

SQvBootBaseParam::SQvBootBaseParam(const SQvCommStep &step)
    : command(step.boot_command), length(step.count), address(step.address), word(step.boot_word)
{
    // The smaller of list size and array size bounds the copy, while length keeps the step's count
    // independently. Only the low byte of each value is kept: 0x1FF is stored as 0xFF.
    const int n = qMin(step.data.size(), QV_BOOT_DATA_BYTES);
    for (int i = 0; i < n; ++i)
        data[i] = static_cast<quint8>(step.data.at(i) & 0xFF);
}

namespace {

// The answer copies made for stored SQvCommRxParam* values, each with the
// storage that owns it. Only that storage frees the copy: a pointer that
// was stored as it is (QVariant::fromValue keeps pointers unchanged) is
// never freed through it.
std::mutex g_answer_copies_lock;
std::unordered_map<const SQvCommRxParam *, const void *> g_answer_copies;

// Qt passes the address of the storage, not of the record, hence the extra dereference.
void destruct_answer_pointer(void *where)
{
    SQvCommRxParam *record = *static_cast<SQvCommRxParam **>(where);
    if (record == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(g_answer_copies_lock);
        const auto it = g_answer_copies.find(record);
        if (it == g_answer_copies.end() || it->second != where)
            return;
        // The entry goes before the record is freed; otherwise another thread could get the same
        // address for a new copy while the old entry still stood.
        g_answer_copies.erase(it);
    }
    delete record;
}

// Stores a pointer to a new copy of the record the copied pointer refers
// to (null for no pointer or a null one).
void *construct_answer_pointer(void *where, const void *copy)
{
    SQvCommRxParam *record = nullptr;
    if (copy != nullptr) {
        const SQvCommRxParam *source = *static_cast<SQvCommRxParam *const *>(copy);
        if (source != nullptr) {
            record = new SQvCommRxParam(*source);
            std::lock_guard<std::mutex> lock(g_answer_copies_lock);
            g_answer_copies[record] = where;
        }
    }
    // The pointer is built in the storage Qt provided, the same address the table holds for the
    // later comparison in destruct_answer_pointer.
    return new (where) SQvCommRxParam *(record);
}

}  // namespace

int qv_answer_pointer_meta_type()
{
    // The static makes registration run once, even with concurrent first callers. The name must
    // already be in normalized form, and the construction and destruction flags make Qt call the
    // two functions instead of treating the pointer as plain bytes.
    static const int id = QMetaType::registerNormalizedType(
        QByteArrayLiteral("SQvCommRxParam*"), destruct_answer_pointer, construct_answer_pointer,
        int(sizeof(SQvCommRxParam *)),
        QMetaType::TypeFlags(QMetaType::NeedsConstruction | QMetaType::NeedsDestruction | QMetaType::MovableType
                             | QMetaType::WasDeclaredAsMetaType),
        nullptr);
    return id;
}

// Queued signals and calls look up argument types by name, so this has to run before the first of
// them is used.
void qv_register_comm_meta_types()
{
    qRegisterMetaType<EQvParentType>("EQvParentType");
    qRegisterMetaType<EQvMessageType>("EQvMessageType");
    qRegisterMetaType<EQvMessageValue>("EQvMessageValue");
    qRegisterMetaType<SQvCommRxParam>("SQvCommRxParam");
    qRegisterMetaType<SQvCommRxParam *>("SQvCommRxParam*");
    // A second name for the same pointer type, because a signature spelled with the alias is
    // looked up under that spelling.
    qRegisterMetaType<SQvCommRxParam *>("QvAnswerPtr");
    qRegisterMetaType<SQvCommQueueParam *>("SQvCommQueueParam*");
    qRegisterMetaType<SQvCommStep *>("SQvCommStep*");
    qRegisterMetaType<SQvRegBaseParam *>("SQvRegBaseParam*");
    qRegisterMetaType<SQvSocBaseParam *>("SQvSocBaseParam*");
    qRegisterMetaType<SQvBootBaseParam *>("SQvBootBaseParam*");
    qRegisterMetaType<SQvGlobalAdapterParam *>("SQvGlobalAdapterParam*");
    qRegisterMetaType<SQvSocAdapterParam *>("SQvSocAdapterParam*");
    qRegisterMetaType<SQvMessageParam *>("SQvMessageParam*");
    qRegisterMetaType<QList<quint32> *>("QList<quint32>*");
    qRegisterMetaType<QvAdapterParams *>("QMap<QString,quint16>*");
    qRegisterMetaType<SQvUsbHidTxParam *>("SQvUsbHidTxParam*");
    qRegisterMetaType<SQvUsbHidRxParam *>("SQvUsbHidRxParam*");
}
