#ifndef QV_REGISTERS_VIRTUAL_REG_H
#define QV_REGISTERS_VIRTUAL_REG_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class CQvGlobalFunction;
class CQvVirtualRegField;
class QFormLayout;

// One virtual register: a name and the virtual fields that joined it by
// name, laid out `columns` fields to a row on the register's page. It
// holds no value of its own and never talks to the chip; get_data_bytes
// gives its byte image from its fields.
//
// GUI thread only. The register deletes its layout while that still
// exists; built again, it leaves the earlier layout to the page holding it.
class CQvVirtualReg : public QObject
{
    Q_OBJECT

public:
    CQvVirtualReg(QObject *parent, bool header, quint8 columns, CQvGlobalFunction *global_function);
    ~CQvVirtualReg() override;

    // Takes "name" when present; false only without a map.
    bool parse_attributes(const QMap<QString, QString> *attributes);
    // False for null.
    bool add_field(CQvVirtualRegField *field);
    // Rows of field widgets in a new form layout; false when no field built.
    bool create_layout();
    // The fields' values by ascending "order", len / 8 bytes each, least
    // significant byte first. Sorts the field list. False without fields or
    // without a list.
    bool get_data_bytes(QList<uchar> *bytes);

    QString get_name() const { return name; }
    bool is_header() const { return header; }
    quint8 get_columns() const { return columns; }
    QFormLayout *get_layout() const;
    QList<CQvVirtualRegField *> get_fields() const;

private:
    bool header = false;
    quint8 columns = 1;
    QString name;
    QPointer<QFormLayout> layout;
    QList<QPointer<CQvVirtualRegField>> fields;
    CQvGlobalFunction *global_function = nullptr;
};

#endif
