#ifndef QV_SENSOR_SENSOR_SEQUENCE_H
#define QV_SENSOR_SENSOR_SEQUENCE_H

#include "comm/comm_types.h"

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

class CQvXmlOperate;

// Map from answer-check handler name to the callback a step carries.
using QvRxHandlerMap = QMap<QString, FQvCommHandler>;

// The command sequences of the sensor configuration file ("Connect",
// "Reset"): every child node of a top-level element of the sequence's tag
// is one element, and each element becomes one communication step:
//
//     <Connect>
//         <Step comm_type="WRITE_REGS" init_position="0x10" offset_num="2"
//               comm_data_lst="0x1,0x2" delay="5" rx_handler="check_id"/>
//     </Connect>
//
// Attributes: "init_position" the first register, "offset_num" the
// register count, "comm_data_lst" the data words split at "," (empty parts
// give 0; no attribute gives one word 0), "delay" milliseconds (low 16
// bits), "comm_type" a keyword of the keyword map (the step kind; 0 when it
// is none), "rx_handler" the name of an answer check. Numbers are read by
// text_to_value. An element with fewer data words than registers is left
// out. Sequences may have any length.
//
// Pure functions of their arguments; any thread, as long as the XML object
// is not shared.
class CQvSensorSequence
{
public:
    // What a step takes from its launcher besides the element.
    struct SContext
    {
        QMap<QString, qint32> keywords = keyword_map();
        QvRxHandlerMap rx_handlers;
        quint8 addr_bytes = 0;
        quint8 data_bytes = 0;
        // Address distance of a step's consecutive registers.
        quint8 addr_step = 1;
        // The interface number of the link the steps go over (see
        // CQvRequestFit); -1 when none is known.
        int comm_type = -1;
    };

    // The 22 keywords of the sequence language and their numbers (step
    // kinds, and the numbering of the adapter parameters). Built once.
    static const QMap<QString, qint32> &keyword_map();

    // The child nodes of every top-level element with the tag in the
    // document as it was loaded, in document order (a node that is no
    // element, a comment, comes as a null element). The file is not read
    // again: what was loaded (and checked) is what the chip gets. Empty for
    // a document that was never loaded.
    static QList<QDomElement> get_sequence_elements(CQvXmlOperate *file, const QString &tag);

    // One step from one element; false when the element has fewer data
    // words than registers (step then undefined).
    static bool build_step(const QDomElement &element, const SContext &context, SQvCommStep *step);

    // One step per element that gives one, in element order. With error
    // given, a step whose number texts are not numbers (number_problem), a
    // register step that names a register or writes a value the widths
    // cannot carry (or beyond 32 bits), whose run of registers goes past
    // the last address ("offset_num" registers from the first, addr_step
    // apart), or that is more than one request of the link carries
    // (link_problem), refuses the whole sequence: no step, and *error says
    // which step (counting every element from 1) and why, as
    // "step 2 writes 0x12345, which does not fit 2 data bytes" or
    // "step 1 reads 2 registers from 0xFF, which do not fit 1 address bytes".
    // A width of 0 (not known yet) or of 4 checks 32 bits only; an address
    // width above 4 bytes no request carries: "step 1 reads 2 registers
    // from 0x10: an address of 5 bytes is wider than the 4 bytes of its
    // number" (CQvRequestFit::width_problem).
    static QList<SQvCommStep> build_steps(const QList<QDomElement> &elements, const SContext &context,
                                          QString *error = nullptr);

    // Why the numbers of an element are not what its text says: a
    // non-empty text of "init_position", "offset_num", "delay" or a part of
    // "comm_data_lst" that is no number of text_to_value's forms (ASCII
    // digits only; text_to_value would read it as 0), as "step 2 has the
    // data word 0x1G, which is not a number"; empty when every one is.
    static QString number_problem(const QDomElement &element);

    // Why the step of an element cannot reach the chip as written (see
    // build_steps); empty when it can.
    static QString width_problem(const QDomElement &element, const SQvCommStep &step, const SContext &context);

    // Why one request of the link of interface comm_type cannot carry the
    // step (CQvRequestFit), as "reads 300 registers from 0x0100, which one
    // request cannot carry"; empty when it can.
    static QString link_problem(const SQvCommStep &step, int comm_type);
    // The same for a list of steps, the first one named by its number from
    // 1: "step 2 reads ...".
    static QString link_problem(const QList<SQvCommStep> &steps, int comm_type);
};

#endif
