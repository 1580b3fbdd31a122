#include "keychain_store.h"

#include "api_exception.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace orvi {

namespace {

// Runs a job to its end; the job is ours to delete.
QCoro::Task<> run(QKeychain::Job *job) {
    job->setAutoDelete(false);
    // Some back ends fail inside start(): note a finish that comes before we wait for it.
    auto done = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [done] { *done = true; });
    job->start();
    if (!*done) co_await qCoro(job, &QKeychain::Job::finished);
}

// The reason only, never the key or the value.
SecureStoreError failure(const QKeychain::Job &job) {
    return SecureStoreError("secure store: " + job.errorString().toStdString());
}

} // namespace

KeychainStore::KeychainStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key) {
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) throw failure(*job);
    co_return job->textData();
}

QCoro::Task<> KeychainStore::write(QString key, QString value) {
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) throw failure(*job);
}

QCoro::Task<> KeychainStore::remove(QString key) {
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) throw failure(*job);
}

} // namespace orvi
