/*
 * Makes the script and communication records known to Qt by name, as queued signals and slots need
 * for their arguments.
 */
#include "scripts/script_meta_types.h"

#include "comm/comm_types.h"
#include "scripts/script_types.h"

#include <QMetaType>

void qv_register_script_meta_types()
{
    // The initialiser of a local static runs once, even when threads call together; later calls
    // find it done.
    static const bool registered = [] {
        qv_register_comm_meta_types();
        qRegisterMetaType<EQvContextType>("EQvContextType");
        qRegisterMetaType<EQvPDContextType>("EQvPDContextType");
        qRegisterMetaType<SQvContextParam *>("SQvContextParam*");
        qRegisterMetaType<SQvPDContextParam *>("SQvPDContextParam*");
        qRegisterMetaType<SQvReadGrammarMsg *>("SQvReadGrammarMsg*");
        return true;
    }();
    Q_UNUSED(registered);
}
