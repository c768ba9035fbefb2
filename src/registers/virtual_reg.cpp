/*
 * Collects virtual fields under one named register, sets their widgets out in rows and joins their
 * values into a run of bytes. The fields are held by QPointer, so one that was deleted elsewhere
 * reads as null and is passed over. get_layout gives null until create_layout has run, while
 * get_data_bytes needs no widgets. Its sort changes the list that a later create_layout walks.
 */
#include "registers/virtual_reg.h"

#include "core/convert.h"
#include "registers/virtual_reg_field.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QWidget>

#include <algorithm>

CQvVirtualReg::CQvVirtualReg(QObject *parent, bool header_arg, quint8 columns_arg,
                             CQvGlobalFunction *global_function_arg)
    : QObject(parent), header(header_arg), columns(columns_arg), global_function(global_function_arg)
{
}

CQvVirtualReg::~CQvVirtualReg()
{
    // A page that took the layout and died has set this pointer to null, and deleting null does
    // nothing.
    delete layout.data();
}

bool CQvVirtualReg::parse_attributes(const QMap<QString, QString> *attributes)
{
    if (attributes == nullptr) {
        return false;
    }
    const auto found = attributes->constFind(QStringLiteral("name"));
    if (found != attributes->constEnd()) {
        name = found.value();
    }
    return true;
}

bool CQvVirtualReg::add_field(CQvVirtualRegField *field)
{
    if (field == nullptr) {
        return false;
    }
    fields.append(field);
    return true;
}

QList<CQvVirtualRegField *> CQvVirtualReg::get_fields() const
{
    // A field destroyed since it was added still has its place here as null, so callers check each
    // entry.
    QList<CQvVirtualRegField *> list;
    list.reserve(fields.size());
    for (const QPointer<CQvVirtualRegField> &field : fields) {
        list.append(field.data());
    }
    return list;
}

bool CQvVirtualReg::create_layout()
{
    // A further build replaces the layout; one that a page took stays there.
    if (!layout.isNull() && layout->parentWidget() == nullptr) {
        delete layout.data();
    }
    layout = new QFormLayout;
    // No columns would leave no place for a field: one per row then.
    const int per_row = qMax(1, int(columns));
    int counter = 0;
    bool result = false;
    QGridLayout *grid = nullptr;
    for (const QPointer<CQvVirtualRegField> &pointer : qAsConst(fields)) {
        CQvVirtualRegField *field = pointer.data();
        if (field == nullptr || !field->create_layout()) {
            continue;
        }
        // With three per row, counter goes 0, 1, 2, 3; at 3 the remainder is 0 again, a new grid
        // opens and counter restarts at 1. Fields that built nothing are not counted and leave no
        // gap.
        const int column = counter % per_row;
        if (column == 0) {
            grid = new QGridLayout;
            for (int c = 0; c < per_row; ++c) {
                grid->setColumnStretch(c, 1);
            }
            grid->setHorizontalSpacing(2);
            layout->addRow(grid);
            counter = 1;
        } else {
            ++counter;
        }
        grid->addWidget(field->get_placed_widget(), 0, column, 1, 1);
        result = true;
    }
    return result;
}

bool CQvVirtualReg::get_data_bytes(QList<uchar> *bytes)
{
    if (fields.isEmpty() || bytes == nullptr) {
        return false;
    }
    // Fields of equal order keep their list order.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const QPointer<CQvVirtualRegField> &a, const QPointer<CQvVirtualRegField> &b) {
                         const int left = a.isNull() ? 0 : a->get_order();
                         const int right = b.isNull() ? 0 : b->get_order();
                         return left < right;
                     });
    for (const QPointer<CQvVirtualRegField> &field : qAsConst(fields)) {
        if (field.isNull()) {
            continue;
        }
        // A len of 16 gives two bytes, 12 gives one, and anything below 8 gives none, so such a
        // field adds nothing to the image.
        const quint8 count = quint8((field->get_len() / 8) & 0xFFu);
        if (count == 0) {
            continue;
        }
        QByteArray image(count, '\0');
        value_to_bytes(field->get_value(), count, reinterpret_cast<quint8 *>(image.data()), false);
        for (const char byte : qAsConst(image)) {
            bytes->append(uchar(byte));
        }
    }
    return true;
}

QFormLayout *CQvVirtualReg::get_layout() const
{
    return layout.data();
}
