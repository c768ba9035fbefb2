#include "comm/comm_types.h"

SQvRegBaseParam::SQvRegBaseParam(const SQvCommStep &step)
    : word_mode(step.word_mode),
      kind(static_cast<quint8>(step.kind)),
      addr_bytes(step.addr_bytes),
      data_bytes(step.data_bytes)
{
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
    : address(step.address), count(step.count), data(step.data)
{
}

SQvBootBaseParam::SQvBootBaseParam(const SQvCommStep &step)
    : command(step.boot_command), length(step.count), address(step.address), word(step.boot_word)
{
    const int n = qMin(step.data.size(), QV_BOOT_DATA_BYTES);
    for (int i = 0; i < n; ++i)
        data[i] = static_cast<quint8>(step.data.at(i) & 0xFF);
}

void qv_register_comm_meta_types()
{
    qRegisterMetaType<EQvParentType>("EQvParentType");
    qRegisterMetaType<EQvMessageType>("EQvMessageType");
    qRegisterMetaType<EQvMessageValue>("EQvMessageValue");
    qRegisterMetaType<SQvCommRxParam>("SQvCommRxParam");
    qRegisterMetaType<SQvCommRxParam *>("SQvCommRxParam*");
    qRegisterMetaType<SQvCommQueueParam *>("SQvCommQueueParam*");
    qRegisterMetaType<SQvCommStep *>("SQvCommStep*");
    qRegisterMetaType<SQvRegBaseParam *>("SQvRegBaseParam*");
    qRegisterMetaType<SQvSocBaseParam *>("SQvSocBaseParam*");
    qRegisterMetaType<SQvBootBaseParam *>("SQvBootBaseParam*");
    qRegisterMetaType<SQvGlobalAdapterParam *>("SQvGlobalAdapterParam*");
    qRegisterMetaType<SQvSocAdapterParam *>("SQvSocAdapterParam*");
    qRegisterMetaType<SQvMessageParam *>("SQvMessageParam*");
    qRegisterMetaType<SQvUsbHidTxParam *>("SQvUsbHidTxParam*");
    qRegisterMetaType<SQvUsbHidRxParam *>("SQvUsbHidRxParam*");
}
