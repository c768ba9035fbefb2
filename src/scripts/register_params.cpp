#include "scripts/register_params.h"

#include "scripts/script_language.h"

bool SQvRegisterParams::take(const QMap<QString, QString> *params, const QString &values_key)
{
    if (params == nullptr)
        return false;
    auto it = params->constFind(QStringLiteral("reg_addr"));
    if (it != params->constEnd())
        address = qv_script_number_or_flag(it.value(), &numbers_fit);
    it = params->constFind(QStringLiteral("reg_num"));
    if (it != params->constEnd())
        count = qv_clamp_reg_count(qv_script_number_or_flag(it.value(), &numbers_fit));
    it = params->constFind(values_key);
    if (it != params->constEnd())
        value_text = it.value();
    return true;
}

bool SQvRegisterParams::check()
{
    return numbers_fit && qv_parse_value_list(value_text, &values);
}

void SQvRegisterParams::reset()
{
    count = 1;
    address = 0;
    value_text.clear();
    numbers_fit = true;
}
