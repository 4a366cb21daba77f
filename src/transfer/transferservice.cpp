/*
 * Guards the single running transfer: begin refuses while one runs, clears the shared abort flag
 * and announces the lock, then returns a move-only Scope holding an OperationHold. The scope
 * relays total and progress signals and reads the abort flag that cancel raises. Whichever of
 * finish or the scope's destructor comes first releases the hold and calls end, which unlocks.
 */
#include "transfer/transferservice.h"

#include "app/appstate.h"

TransferService::TransferService(TransferControl& control, QObject* parent) : QObject(parent), m_control(control) {}

TransferService::~TransferService() = default;

std::optional<TransferService::Scope> TransferService::begin(const QString& status, qint64 total)
{
    if (m_running)
        return std::nullopt;
    m_running = true;
    m_control.TransferAbort = false;
    emit lockChanged(true);
    emit started(status, total);
    return Scope(this, m_control);
}

void TransferService::cancel()
{
    m_control.TransferAbort = true;
    if (m_running)
        emit cancelRequested();
}

void TransferService::end()
{
    m_running = false;
    emit lockChanged(false);
}

TransferService::Scope::Scope(TransferService* service, TransferControl& control) : m_service(service), m_hold(control)
{}

TransferService::Scope::Scope(Scope&& other) noexcept : m_service(other.m_service), m_hold(std::move(other.m_hold))
{
    // Nulling the moved-from scope's service keeps its destructor from ending the transfer a
    // second time.
    other.m_service = nullptr;
}

TransferService::Scope::~Scope() { finish(); }

void TransferService::Scope::setTotal(qint64 total)
{
    if (m_service)
        emit m_service->totalKnown(total);
}

void TransferService::Scope::progress(qint64 done)
{
    if (m_service)
        emit m_service->progressed(done);
}

bool TransferService::Scope::cancelled() const { return m_service && m_service->m_control.TransferAbort; }

void TransferService::Scope::finish()
{
    if (!m_service)
        return;
    TransferService* service = m_service;
    // Cleared before releasing and ending, so a later finish or the destructor returns at once.
    m_service = nullptr;
    m_hold.release();
    service->end();
}
