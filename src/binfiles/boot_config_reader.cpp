/*
 * Turns the elements below an XML root into one SQvBootConfig. read() walks the root's children
 * and hands each known tag to a matching reader, which checks the attribute names before it
 * fetches typed values through the small helpers such as text, flag and number. A bad element ends
 * in fail(), which writes m_error and returns false; that false travels back up unchanged, so
 * nothing after it is looked at. Results gather in a local configuration that reaches the caller
 * only after the last child was read. Handler names are resolved against the table given to the
 * constructor.
 */
#include "binfiles/boot_config_reader.h"

#include "core/number_syntax.h"
#include "core/xml_operate.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Tags are compared as they stand, case included: "region" is no Region and is skipped at the root
// like a foreign child.
const QString k_template = QStringLiteral("Template");
const QString k_op = QStringLiteral("Op");
const QString k_region = QStringLiteral("Region");
const QString k_range = QStringLiteral("Range");
const QString k_value_table = QStringLiteral("ValueTable");
const QString k_address_range = QStringLiteral("AddressRange");
const QString k_size_class = QStringLiteral("SizeClass");
const QString k_start_address = QStringLiteral("StartAddress");
const QString k_expected_address = QStringLiteral("ExpectedAddress");
const QString k_boot_check = QStringLiteral("BootCheck");

// Step kinds a template operation may name.
constexpr quint32 k_last_step_kind = QV_STEP_READ_LIST;

QString role_name(EQvBootCallbackRole role)
{
    switch (role) {
    case EQvBootCallbackRole::Note: return QStringLiteral("answer note");
    case EQvBootCallbackRole::Error: return QStringLiteral("error handler");
    case EQvBootCallbackRole::End: return QStringLiteral("end handler");
    }
    return QString();
}

// An unsigned number of at most 32 bits: "0x" hexadecimal, "0b" binary or
// decimal (either case of the prefix letter).
constexpr SQvNumberSyntax k_unsigned{SQvNumberSyntax::Decimal | SQvNumberSyntax::HexPrefix
                                         | SQvNumberSyntax::HexUpperPrefix | SQvNumberSyntax::BinPrefix
                                         | SQvNumberSyntax::BinUpperPrefix,
                                     0xFFFFFFFFu, 0};

// The same, or "-" and decimal digits down to the lowest signed 32-bit number.
constexpr SQvNumberSyntax k_signed{k_unsigned.forms | SQvNumberSyntax::Negative, 0xFFFFFFFFu, 0x80000000u};

bool parse_unsigned(const QString &text, quint32 &value)
{
    return k_unsigned.read(text, &value);
}

}  // namespace

// The table is copied, so the caller's may go away or change afterwards without effect on this
// reader.
CQvBootConfigReader::CQvBootConfigReader(const QvBootCallbackTable &callbacks) : m_callbacks(callbacks) { }

bool CQvBootConfigReader::read_bytes(const QByteArray &bytes, SQvBootConfig *config)
{
    CQvXmlOperate xml{QString()};
    if (!xml.load_bytes(bytes)) {
        m_error = QStringLiteral("the file is no XML document");
        return false;
    }
    return read(xml.get_root(), config);
}

bool CQvBootConfigReader::read(const QDomElement &root, SQvBootConfig *config)
{
    // A reader may be used repeatedly: a message left from an earlier failure must not outlive a
    // good read.
    m_error.clear();
    SQvBootConfig read_config;
    // read_template stores by id, so a second template with the same id would silently replace the
    // first. This set catches it before that.
    QSet<int> template_ids;
    bool boot_check_seen = false;
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        bool ok = true;
        if (tag == k_template) {
            quint32 id = 0;
            if (!number(child, QStringLiteral("id"), true, id))
                return false;
            // With a count of 20, id 19 passes and 20 is refused. The test comes before the casts
            // to int, so that a value such as 0xFFFFFFFF cannot become the key -1.
            if (id >= quint32(QV_BOOT_TEMPLATE_COUNT))
                return fail(child, QStringLiteral("the id must be 0 to %1").arg(QV_BOOT_TEMPLATE_COUNT - 1));
            if (template_ids.contains(int(id)))
                return fail(child, QStringLiteral("template %1 is given twice").arg(id));
            template_ids.insert(int(id));
            ok = read_template(child, read_config);
        } else if (tag == k_region) {
            ok = read_region(child, read_config);
        } else if (tag == k_value_table) {
            ok = read_value_table(child, read_config);
        } else if (tag == k_address_range) {
            ok = read_address_range(child, read_config);
        } else if (tag == k_size_class) {
            ok = read_size_class(child, read_config);
        } else if (tag == k_start_address) {
            ok = read_kind_value(child, read_config.start_addresses);
        } else if (tag == k_expected_address) {
            ok = read_kind_value(child, read_config.expected_addresses);
        } else if (tag == k_boot_check) {
            ok = read_boot_check(child, read_config, boot_check_seen);
        }
        if (!ok)
            return false;
    }
    // The old contents are replaced as a whole, not merged: a root without a known element yields
    // a default configuration. With a null config the call only checks the document.
    if (config != nullptr)
        *config = read_config;
    return true;
}

// Builds the job completely before storing it. Flags that are absent leave the defaults of
// SQvBootJobTemplate standing, while an absent handler name sets the handler to null.
bool CQvBootConfigReader::read_template(const QDomElement &element, SQvBootConfig &config)
{
    if (!check_attributes(element,
                          {QStringLiteral("id"), QStringLiteral("by_signal"), QStringLiteral("run_without_chip"),
                           QStringLiteral("on_error"), QStringLiteral("on_end")}))
        return false;
    SQvBootJobTemplate job;
    quint32 id = 0;
    if (!number(element, QStringLiteral("id"), true, id) || !flag(element, QStringLiteral("by_signal"), job.by_signal)
        || !flag(element, QStringLiteral("run_without_chip"), job.run_without_chip)
        || !callback(element, QStringLiteral("on_error"), EQvBootCallbackRole::Error, job.on_error)
        || !callback(element, QStringLiteral("on_end"), EQvBootCallbackRole::End, job.on_end))
        return false;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // Only elements are visited, so comments and blank text between the steps do no harm; an
        // element with another tag refuses the file.
        if (child.tagName() != k_op)
            return fail(child, QStringLiteral("a template holds Op elements only"));
        SQvBootOperation operation;
        if (!read_operation(child, operation))
            return false;
        job.operations.append(operation);
    }
    config.templates[int(id)] = job;
    return true;
}

bool CQvBootConfigReader::read_operation(const QDomElement &element, SQvBootOperation &operation)
{
    // Since every attribute of an Op may be left out, a misspelt name would otherwise pass as an
    // absent one: "adress" would quietly leave the address at its default. The name check turns
    // that into an error.
    if (!check_attributes(element, {QStringLiteral("enabled"), QStringLiteral("from_value_table"),
                                    QStringLiteral("from_address_table"), QStringLiteral("address"),
                                    QStringLiteral("kind"), QStringLiteral("on_answer"), QStringLiteral("control_type"),
                                    QStringLiteral("control_name"), QStringLiteral("data")})
        || !check_no_children(element))
        return false;
    if (!flag(element, QStringLiteral("enabled"), operation.enabled)
        || !flag(element, QStringLiteral("from_value_table"), operation.from_value_table)
        || !flag(element, QStringLiteral("from_address_table"), operation.from_address_table)
        || !number(element, QStringLiteral("address"), false, operation.address)
        || !number(element, QStringLiteral("kind"), false, operation.kind)
        || !callback(element, QStringLiteral("on_answer"), EQvBootCallbackRole::Note, operation.on_answer)
        || !text(element, QStringLiteral("control_type"), false, operation.control_type)
        || !text(element, QStringLiteral("control_name"), false, operation.control_name)
        || !words(element, QStringLiteral("data"), operation.data))
        return false;
    // number() accepts the full 32-bit range, so the upper bound is set here. A step kind added
    // behind QV_STEP_READ_LIST needs k_last_step_kind raised too, or its operations are refused.
    if (operation.kind > k_last_step_kind)
        return fail(element, QStringLiteral("the step kind must be 0 to %1").arg(k_last_step_kind));
    // text() neither trims nor changes case: "Edit" and " edit" are refused, while an absent or
    // empty type passes.
    if (!operation.control_type.isEmpty() && operation.control_type != QLatin1String("edit")
        && operation.control_type != QLatin1String("spin"))
        return fail(element, QStringLiteral("the control type must be \"edit\" or \"spin\""));
    return true;
}

// Regions and their ranges keep document order. A region joins the configuration only after its
// last range has been read.
bool CQvBootConfigReader::read_region(const QDomElement &element, SQvBootConfig &config)
{
    SQvBootRegion region;
    if (!check_attributes(element, {QStringLiteral("name"), QStringLiteral("start"), QStringLiteral("end")})
        || !text(element, QStringLiteral("name"), true, region.name)
        || !number(element, QStringLiteral("start"), true, region.start)
        || !number(element, QStringLiteral("end"), true, region.end))
        return false;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() != k_range)
            return fail(child, QStringLiteral("a region holds Range elements only"));
        SQvBootRange range;
        if (!check_attributes(child, {QStringLiteral("name"), QStringLiteral("start"), QStringLiteral("end")})
            || !check_no_children(child) || !text(child, QStringLiteral("name"), true, range.name)
            || !number(child, QStringLiteral("start"), true, range.start)
            || !number(child, QStringLiteral("end"), true, range.end))
            return false;
        region.ranges.append(range);
    }
    config.regions.append(region);
    return true;
}

// Works like read_region with the same child tag, but here a Range carries lower, upper and value,
// and a region's name, start or end on it is refused as unknown.
bool CQvBootConfigReader::read_value_table(const QDomElement &element, SQvBootConfig &config)
{
    SQvBootValueTable table;
    if (!check_attributes(element, {QStringLiteral("name")})
        || !text(element, QStringLiteral("name"), true, table.name))
        return false;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() != k_range)
            return fail(child, QStringLiteral("a value table holds Range elements only"));
        SQvBootValueRange range;
        if (!check_attributes(child, {QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("value")})
            || !check_no_children(child) || !number(child, QStringLiteral("lower"), true, range.lower)
            || !number(child, QStringLiteral("upper"), true, range.upper)
            || !number(child, QStringLiteral("value"), true, range.value))
            return false;
        table.ranges.append(range);
    }
    config.value_tables.append(table);
    return true;
}

bool CQvBootConfigReader::read_address_range(const QDomElement &element, SQvBootConfig &config)
{
    SQvBootAddressRange range;
    if (!check_attributes(element, {QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("address"),
                                    QStringLiteral("data")})
        || !check_no_children(element) || !number(element, QStringLiteral("lower"), true, range.lower)
        || !number(element, QStringLiteral("upper"), true, range.upper)
        || !number(element, QStringLiteral("address"), true, range.address)
        || !number(element, QStringLiteral("data"), true, range.data))
        return false;
    config.address_ranges.append(range);
    return true;
}

bool CQvBootConfigReader::read_size_class(const QDomElement &element, SQvBootConfig &config)
{
    SQvBootSizeClass size_class;
    if (!check_attributes(element, {QStringLiteral("kind"), QStringLiteral("lower"), QStringLiteral("upper")})
        || !check_no_children(element) || !text(element, QStringLiteral("kind"), true, size_class.kind)
        || !signed_number(element, QStringLiteral("lower"), true, size_class.lower)
        || !signed_number(element, QStringLiteral("upper"), true, size_class.upper))
        return false;
    config.size_classes.append(size_class);
    return true;
}

bool CQvBootConfigReader::read_kind_value(const QDomElement &element, QMap<QString, qint32> &table)
{
    QString kind;
    qint32 value = 0;
    if (!check_attributes(element, {QStringLiteral("kind"), QStringLiteral("value")}) || !check_no_children(element)
        || !text(element, QStringLiteral("kind"), true, kind)
        || !signed_number(element, QStringLiteral("value"), true, value))
        return false;
    // QMap::insert would overwrite the earlier value, so a repetition is refused before it. Kinds
    // compare as written: "Boot" and "boot" are two.
    if (table.contains(kind))
        return fail(element, QStringLiteral("the kind \"%1\" is given twice").arg(kind));
    table.insert(kind, value);
    return true;
}

// seen belongs to the loop in read(), because the configuration alone does not show whether a
// BootCheck element was already met.
bool CQvBootConfigReader::read_boot_check(const QDomElement &element, SQvBootConfig &config, bool &seen)
{
    if (seen)
        return fail(element, QStringLiteral("the boot check value is given twice"));
    seen = true;
    if (!check_attributes(element, {QStringLiteral("value"), QStringLiteral("base")}) || !check_no_children(element)
        || !number(element, QStringLiteral("value"), true, config.boot_check)
        || !number(element, QStringLiteral("base"), false, config.boot_check_base))
        return false;
    // Zero is a usable base, so the number alone cannot tell whether one was given. This flag
    // records it, and without it the base of the Boot image area applies.
    config.boot_check_base_set = element.hasAttribute(QStringLiteral("base"));
    return true;
}

// ---------------------------------------------------------------- attributes

bool CQvBootConfigReader::fail(const QDomElement &element, const QString &reason)
{
    m_error = QStringLiteral("%1 (line %2): %3").arg(element.tagName()).arg(element.lineNumber()).arg(reason);
    return false;
}

// Looks only at names that are present; whether a required one is missing is left to text, number
// and signed_number.
bool CQvBootConfigReader::check_attributes(const QDomElement &element, const QStringList &allowed)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.item(i).nodeName();
        if (!allowed.contains(name))
            return fail(element, QStringLiteral("unknown attribute \"%1\"").arg(name));
    }
    return true;
}

bool CQvBootConfigReader::check_no_children(const QDomElement &element)
{
    const QDomElement child = element.firstChildElement();
    // The child is reported, not its parent, so the line number leads to the element that has to
    // go.
    if (!child.isNull())
        return fail(child, QStringLiteral("%1 holds no elements").arg(element.tagName()));
    return true;
}

bool CQvBootConfigReader::text(const QDomElement &element, const QString &name, bool required, QString &value)
{
    if (!element.hasAttribute(name)) {
        if (required)
            return fail(element, QStringLiteral("the attribute \"%1\" is missing").arg(name));
        return true;
    }
    // Stored without trimming. A required attribute must also be non-empty; an optional one may be
    // given empty and then replaces the default with an empty text.
    value = element.attribute(name);
    if (required && value.isEmpty())
        return fail(element, QStringLiteral("the attribute \"%1\" is empty").arg(name));
    return true;
}

bool CQvBootConfigReader::flag(const QDomElement &element, const QString &name, bool &value)
{
    // Absent means that the caller's default in value stands; the numeric readers keep the same
    // rule for optional attributes.
    if (!element.hasAttribute(name))
        return true;
    // Surrounding blanks are dropped before the comparison, so " true " reads as TRUE. An
    // attribute that is given but empty is an error, as is "1".
    const QString text = element.attribute(name).trimmed();
    if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        value = true;
    else if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        value = false;
    else
        return fail(element, QStringLiteral("\"%1\" must be TRUE or FALSE, not \"%2\"").arg(name, text));
    return true;
}

bool CQvBootConfigReader::number(const QDomElement &element, const QString &name, bool required, quint32 &value)
{
    if (!element.hasAttribute(name)) {
        if (required)
            return fail(element, QStringLiteral("the attribute \"%1\" is missing").arg(name));
        return true;
    }
    const QString text = element.attribute(name).trimmed();
    if (!parse_unsigned(text, value))
        return fail(element, QStringLiteral("\"%1\" is no 32-bit number: \"%2\"").arg(name, text));
    return true;
}

bool CQvBootConfigReader::signed_number(const QDomElement &element, const QString &name, bool required, qint32 &value)
{
    if (!element.hasAttribute(name)) {
        if (required)
            return fail(element, QStringLiteral("the attribute \"%1\" is missing").arg(name));
        return true;
    }
    const QString text = element.attribute(name).trimmed();
    quint32 bits = 0;
    if (!k_signed.read(text, &bits))
        return fail(element, QStringLiteral("\"%1\" is no signed 32-bit number: \"%2\"").arg(name, text));
    // The 32 bits are reread as two's complement: "0xFFFFFFFF" gives -1 and "0x80000000" the
    // lowest number, while "0x7FFFFFFF" stays positive.
    value = qint32(bits);
    return true;
}

// Appends to value without clearing it, so the caller hands in an empty list. After a failure the
// words before the bad one are already in it; read_template drops such an operation.
bool CQvBootConfigReader::words(const QDomElement &element, const QString &name, QList<quint32> &value)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    // "0x1, 2 3," splits into 0x1, 2 and 3: a run of blanks and commas counts as one separator,
    // and empty pieces at either end are skipped. An absent attribute gives no parts and so no
    // words.
    const QStringList parts = element.attribute(name).split(separators, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        quint32 word = 0;
        if (!parse_unsigned(part, word))
            return fail(element, QStringLiteral("\"%1\" holds no 32-bit number: \"%2\"").arg(name, part));
        value.append(word);
    }
    return true;
}

// Resolves a handler name to the function itself, so that an unknown name is found on reading and
// not when a job runs.
bool CQvBootConfigReader::callback(const QDomElement &element, const QString &name, EQvBootCallbackRole role,
                                   FQvCommHandler &value)
{
    const QString handler = element.attribute(name).trimmed();
    if (handler.isEmpty()) {
        value = nullptr;
        return true;
    }
    const auto found = m_callbacks.constFind(handler);
    if (found == m_callbacks.constEnd())
        return fail(element, QStringLiteral("\"%1\" names no %2: \"%3\"").arg(name, role_name(role), handler));
    // The roles share the type FQvCommHandler, so the compiler cannot keep them apart. This test
    // does: an end handler named in on_error is refused although it is in the table.
    if (found->role != role)
        return fail(element,
                    QStringLiteral("\"%1\" is no %2 but an %3").arg(handler, role_name(role), role_name(found->role)));
    value = found->handler;
    return true;
}
