#ifndef QV_TESTS_REGISTERS_LAYOUT_RIG_H
#define QV_TESTS_REGISTERS_LAYOUT_RIG_H

#include "core/text_cipher.h"
#include "log_recorder.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "support/test_paths.h"

// Takes the jobs a page posts, as the communication queue would: keeps a
// copy of each record and deletes the posted one.
class CQvJobCatcher
{
public:
    QList<SQvCommQueueParam> jobs;
    QList<bool> starts;

    template <typename Sender>
    void listen(Sender *sender)
    {
        QObject::connect(
            sender, QOverload<SQvCommQueueParam *, bool>::of(&Sender::m_start_comm), &context,
            [this](SQvCommQueueParam *job, bool start) { take(job, start); }, Qt::DirectConnection);
    }

    // Kept as a queue that has run the job leaves it: without the guard
    // through which the registers hear that it is gone.
    void take(SQvCommQueueParam *job, bool start)
    {
        jobs.append(*job);
        jobs.last().owner_guard.reset();
        starts.append(start);
        delete job;
    }

private:
    QObject context;
};

// A register layout as a chip launcher makes it (42-byte bursts, 10 bytes
// of overhead, two bar columns), with the register configuration files
// written into a temporary folder.
class CQvLayoutRig
{
public:
    CQvLogRecorder log;
    QTemporaryDir folder;
    QMap<QString, quint16> adapter_params{{QStringLiteral("ui_protocol"), 3}, {QStringLiteral("dev_addr"), 0x34}};
    std::unique_ptr<CQvAutoLayout> layout;
    CQvJobCatcher catcher;

    explicit CQvLayoutRig(bool debug_mode = false, quint8 page_columns = 2, quint8 create_missing = 1)
    {
        layout = std::make_unique<CQvAutoLayout>(
            nullptr, nullptr, &adapter_params, 42, 10, 1, 2, page_columns, debug_mode ? 1 : 0, log.global(),
            QStringLiteral(".\\Resource\\fold.ico"), QStringLiteral(".\\Resource\\unfold.ico"),
            QStringLiteral(".\\Resource\\set.ico"), QStringLiteral(".\\Resource\\download.ico"),
            QStringLiteral(".\\Resource\\upload.ico"), create_missing, 1);
        catcher.listen(layout.get());
    }

    // Writes a file into the folder (enciphered as a whole when asked) and
    // returns its path.
    QString write(const QString &name, const QString &text, bool enciphered = false)
    {
        const QString path = folder.path() + QLatin1Char('/') + name;
        QString body = text;
        if (enciphered) {
            cipher_text(true, text, body);
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return QString();
        }
        file.write(body.toUtf8());
        return path;
    }

    static QString read_fixture(const QString &name)
    {
        QFile file(qv_test_data_dir() + QStringLiteral("/") + name);
        if (!file.open(QIODevice::ReadOnly)) {
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }

    bool load(const QStringList &paths, const QMap<QString, QString> &digests = {}, bool block_write = true,
              bool show_base_addr = false)
    {
        message.clear();
        return layout->load_reg_cfg(paths, digests, message, block_write, show_base_addr);
    }

    CQvChipRegister *reg(const QString &name) const
    {
        for (CQvChipRegister *r : layout->get_registers()) {
            if (r->get_name() == name) {
                return r;
            }
        }
        return nullptr;
    }

    CQvChipRegField *field(const QString &name) const { return layout->get_flds_by_name({name}).value(name, nullptr); }

    QString message;
};

// A register configuration file from its parts.
inline QString reg_cfg(const QString &basic, const QString &groups, const QString &registers, const QString &fields)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chip>\n<BasicCfg>%1</BasicCfg>\n"
                          "<Groups>%2</Groups>\n<Registers>%3</Registers>\n<Fields>%4</Fields>\n</Chip>\n")
        .arg(basic, groups, registers, fields);
}

#endif
