#ifndef QV_SCRIPTS_SCRIPT_META_TYPES_H
#define QV_SCRIPTS_SCRIPT_META_TYPES_H

// Registers the script records and the communication records the statements
// send and receive with Qt's meta-type system by their names ("EQvContextType",
// "EQvPDContextType", ...). Every statement constructor calls it; the work
// is done once.
void qv_register_script_meta_types();

#endif
