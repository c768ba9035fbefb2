// The program as a whole, started as separate processes: one instance at a
// time through the shared-memory segment "VERBOLAN", the second start's
// "Information" box, the welcome line of the log, and a segment left behind
// by a killed instance, which must not lock the tool out.
//
// The program reads no command line; for these runs the environment
// variable QV_AUTO_ANSWER_DIALOGS makes it answer its own boxes with their
// default button and report them on standard error ("dialog: <title>:
// <text>"), so that nothing waits for a user.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include <memory>

#include "support/wait_until.h"
#include "support/test_paths.h"

namespace {

const QString program_dir = qv_program_dir();
const QString program = program_dir + QStringLiteral("/qelvan_gui_qt5");
const QString key = QStringLiteral("VERBOLAN");
const QString welcome = QStringLiteral("Welcome to start the application: Name-VERBOLAN Version-0.1.0 Release-User.");
const QString running_box = QStringLiteral("dialog: Information: The software is running.");
constexpr int start_timeout_ms = 120000;  // generous for sanitizer builds

// Attachments of the tool's segment, or -1 when there is no segment. Looks
// without attaching, so that a segment without attachments stays as it is.
int segment_attachments()
{
    QSharedMemory probe;
    probe.setKey(key);
    const QByteArray key_file = QFile::encodeName(probe.nativeKey());
    if (!QFile::exists(QString::fromLocal8Bit(key_file)))
        return -1;
    const key_t ipc_key = ftok(key_file.constData(), 'Q');
    if (ipc_key == -1)
        return -1;
    const int id = shmget(ipc_key, 0, 0);
    if (id == -1)
        return -1;
    shmid_ds state{};
    if (shmctl(id, IPC_STAT, &state) == -1)
        return -1;
    return static_cast<int>(state.shm_nattch);
}

// Qt names the key file of a shared-memory segment inside the temporary
// folder: the test and the programs it starts share a private one, so that
// a tool running on this machine, or a second run of this test, never meets
// this run's segment.
QTemporaryDir &private_temp_dir()
{
    static QTemporaryDir dir;
    return dir;
}

// Removes a segment that no process holds (what the program does at start).
void clear_stale_segment()
{
    QSharedMemory stale;
    stale.setKey(key);
    if (stale.attach(QSharedMemory::ReadOnly))
        stale.detach();
}

// The System V objects keyed by Qt's key files in the private temporary
// folder ("qipc_sharedmemory_*" segments, "qipc_systemsem_*" semaphores):
// a killed instance leaves its semaphore behind, and the folder's removal
// does not remove it from the kernel. With remove, the ones no process
// holds are removed; returns how many are left.
int private_ipc_objects(bool remove)
{
    int left = 0;
    QDirIterator files(private_temp_dir().path(), {QStringLiteral("qipc_*")}, QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        const key_t ipc_key = ftok(QFile::encodeName(path).constData(), 'Q');
        if (ipc_key == -1)
            continue;
        if (files.fileName().startsWith(QLatin1String("qipc_systemsem_"))) {
            const int id = semget(ipc_key, 0, 0);
            if (id != -1 && !(remove && semctl(id, 0, IPC_RMID) == 0))
                ++left;
        } else if (files.fileName().startsWith(QLatin1String("qipc_sharedmemory_"))) {
            const int id = shmget(ipc_key, 0, 0);
            shmid_ds state{};
            if (id != -1
                && !(remove && shmctl(id, IPC_STAT, &state) == 0 && state.shm_nattch == 0
                     && shmctl(id, IPC_RMID, nullptr) == 0))
                ++left;
        }
    }
    return left;
}

bool wait_for(const std::function<bool()> &condition, int timeout_ms)
{
    return qv_wait_until(condition, timeout_ms);
}

}  // namespace

class TestProgramEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void second_instance_shows_box_and_ends();
    void killed_instance_does_not_block_the_next_start();

private:
    // Starts the program in the scratch program folder.
    QProcess *start(bool auto_answer);
    QStringList log_files() const;
    QString log_files_text() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QList<QProcess *> m_processes;
};

void TestProgramEntry::initTestCase()
{
    QVERIFY(private_temp_dir().isValid());
    qputenv("TMPDIR", QFile::encodeName(private_temp_dir().path()));
    QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(private_temp_dir().path()).canonicalPath());
}

void TestProgramEntry::init()
{
    QVERIFY2(QFile::exists(program), qPrintable(program));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    for (const QString &folder : {QStringLiteral("Layout"), QStringLiteral("Document"), QStringLiteral("Resource")}) {
        QVERIFY(QDir(m_dir->path()).mkpath(folder));
        QDirIterator files(program_dir + QLatin1Char('/') + folder, QDir::Files);
        while (files.hasNext()) {
            files.next();
            QVERIFY(QFile::copy(files.filePath(), m_dir->filePath(folder + QLatin1Char('/') + files.fileName())));
        }
    }
    clear_stale_segment();
    QCOMPARE(segment_attachments(), -1);
}

void TestProgramEntry::cleanup()
{
    for (QProcess *process : qAsConst(m_processes)) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
        delete process;
    }
    m_processes.clear();
    clear_stale_segment();
    private_ipc_objects(true);
    m_dir.reset();
}

void TestProgramEntry::cleanupTestCase()
{
    // Nothing of this run outlives it.
    QCOMPARE(private_ipc_objects(false), 0);
}

QProcess *TestProgramEntry::start(bool auto_answer)
{
    auto *process = new QProcess;
    m_processes << process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (auto_answer)
        environment.insert(QStringLiteral("QV_AUTO_ANSWER_DIALOGS"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("QV_AUTO_ANSWER_DIALOGS"));
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(m_dir->path());
    process->start(program, QStringList());
    return process;
}

QStringList TestProgramEntry::log_files() const
{
    QStringList paths;
    QDirIterator files(m_dir->filePath(QStringLiteral("Log")), {QStringLiteral("*.txt")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        paths << files.next();
    return paths;
}

QString TestProgramEntry::log_files_text() const
{
    QString text;
    for (const QString &path : log_files()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void TestProgramEntry::second_instance_shows_box_and_ends()
{
    QProcess *first = start(false);
    QVERIFY(first->waitForStarted());
    QVERIFY2(wait_for([] { return segment_attachments() >= 1; }, start_timeout_ms), "first instance not up");
    QVERIFY(wait_for([this] { return log_files_text().contains(welcome); }, start_timeout_ms));

    QProcess *second = start(true);
    QVERIFY(second->waitForFinished(start_timeout_ms));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(second->readAllStandardError());
    QVERIFY2(errors.contains(running_box), qPrintable(errors));
    QCOMPARE(errors.count(QStringLiteral("dialog: ")), 1);

    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(segment_attachments() >= 1);
    // The second start built its window too, with a log file of its own that
    // holds its welcome line although it never ran an event loop.
    const QStringList files = log_files();
    QCOMPARE(files.size(), 2);
    for (const QString &path : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(QString::fromUtf8(file.readAll()).contains(welcome), qPrintable(path));
    }
}

void TestProgramEntry::killed_instance_does_not_block_the_next_start()
{
    QProcess *first = start(false);
    QVERIFY(first->waitForStarted());
    QVERIFY(wait_for([] { return segment_attachments() >= 1; }, start_timeout_ms));
    first->kill();
    QVERIFY(first->waitForFinished(10000));
    // The killed instance left its segment behind, held by nobody. The
    // kernel drops the attachment while it tears the process down, which may
    // end a moment after the process was reaped.
    QVERIFY2(wait_for([] { return segment_attachments() == 0; }, 10000), "segment still attached after the kill");

    QProcess *next = start(true);
    QVERIFY(next->waitForStarted());
    QVERIFY2(wait_for([] { return segment_attachments() >= 1; }, start_timeout_ms), "next instance not up");
    QVERIFY(!next->waitForFinished(2000));
    QCOMPARE(next->state(), QProcess::Running);
    QVERIFY(!QString::fromLocal8Bit(next->readAllStandardError()).contains(QStringLiteral("dialog: ")));
}

QTEST_MAIN(TestProgramEntry)
#include "test_program_entry.moc"
