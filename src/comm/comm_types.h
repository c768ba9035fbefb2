#ifndef QV_COMM_COMM_TYPES_H
#define QV_COMM_COMM_TYPES_H

#include <QMetaType>

// Shared words of the communication layer: who asked for a job, the kinds
// of message box the communication object may ask a launcher to show, and
// the user's answer to such a box. The records themselves are declared here
// only by name; the communication layer defines them.

// Requester kind of a communication job. Every receiver of the end-of-job
// signal acts only on its own kind.
enum EQvParentType {
    QV_PARENT_COMM = 0,           // the communication object and the register pages
    QV_PARENT_LAUNCHER = 1,       // launchers
    QV_PARENT_REGISTER_BAR = 2,   // register bar
    QV_PARENT_QUICK_SETTING = 3,  // quick-setting page
    QV_PARENT_BOOTLOADER = 4,     // bootloader page
    QV_PARENT_DSP_MAP = 5,        // DSP map page
    QV_PARENT_SCRIPT = 6,         // register-script statements
    QV_PARENT_CUSTOM_GRAPH = 7,   // custom graph page
    QV_PARENT_PD_SCRIPT = 8       // reduced script statements
};

// Kind of a message box requested by the communication object.
enum EQvMessageType {
    QV_MESSAGE_QUESTION = 0,
    QV_MESSAGE_ERROR = 1,
    QV_MESSAGE_INFORMATION = 2
};

// The user's answer to a requested message box.
enum EQvMessageValue {
    QV_MESSAGE_ACCEPTED = 0,
    QV_MESSAGE_DECLINED = 1,
    QV_MESSAGE_NO_ANSWER = 2
};

Q_DECLARE_METATYPE(EQvParentType)
Q_DECLARE_METATYPE(EQvMessageType)
Q_DECLARE_METATYPE(EQvMessageValue)

struct SQvCommQueueParam;
struct SQvCommStep;
struct SQvCommRxParam;
struct SQvMessageParam;
struct SQvRegSyncRecord;
class CQvCommOperate;

#endif
