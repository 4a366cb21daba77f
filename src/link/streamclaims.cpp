/*
 * Keeps one slot per endpoint in a shared table. Claiming an endpoint fills its slot with the
 * taker and a fresh ticket and sets the mirrored busy flag. Each ReceiveClaim holds only a weak
 * pointer and its ticket, so it can clear the slot only while the table lives and the slot still
 * bears that ticket. A newer claim or a revoke changes the slot and quietly disowns older holders.
 * Receive events go to whichever taker the slot names.
 */
#include "link/streamclaims.h"

#include <utility>

struct ReceiveClaim::Table {
    explicit Table(std::array<bool, StreamClaims::kEndpoints>& flags) : busy(flags) {}

    struct Slot {
        StreamTaker* taker = nullptr;
        quint64 ticket = 0;
    };
    std::array<bool, StreamClaims::kEndpoints>& busy;
    std::array<Slot, StreamClaims::kEndpoints> slots{};
    // Tickets start at 1 because a ticket of 0 marks a claim that holds nothing: default-made,
    // moved from or released.
    quint64 nextTicket = 1;

    static bool valid(int endpoint) { return endpoint >= 0 && endpoint < StreamClaims::kEndpoints; }
    void clear(int endpoint)
    {
        slots[size_t(endpoint)] = Slot{};
        busy[size_t(endpoint)] = false;
    }
};

ReceiveClaim::ReceiveClaim(std::weak_ptr<Table> table, int endpoint, quint64 ticket)
    : m_table(std::move(table)), m_endpoint(endpoint), m_ticket(ticket)
{}

// The source's ticket becomes 0, so its destructor releases nothing; only the new owner can clear
// the slot.
ReceiveClaim::ReceiveClaim(ReceiveClaim&& other) noexcept
    : m_table(std::move(other.m_table)), m_endpoint(other.m_endpoint), m_ticket(std::exchange(other.m_ticket, 0))
{}

ReceiveClaim& ReceiveClaim::operator=(ReceiveClaim&& other) noexcept
{
    if (this != &other) {
        // Whatever this claim held before is given back before it takes over the other claim.
        release();
        m_table = std::move(other.m_table);
        m_endpoint = other.m_endpoint;
        m_ticket = std::exchange(other.m_ticket, 0);
    }
    return *this;
}

ReceiveClaim::~ReceiveClaim() { release(); }

bool ReceiveClaim::held() const
{
    const auto table = m_table.lock();
    return table && m_ticket != 0 && Table::valid(m_endpoint) && table->slots[size_t(m_endpoint)].ticket == m_ticket;
}

void ReceiveClaim::release()
{
    if (held())
        m_table.lock()->clear(m_endpoint);
    // Ticket and table are dropped even when the claim no longer held the slot, so a second
    // release or the destructor does nothing.
    m_ticket = 0;
    m_table.reset();
}

StreamClaims::StreamClaims(std::array<bool, kEndpoints>& busyFlags)
    : m_table(std::make_shared<ReceiveClaim::Table>(busyFlags))
{
    // Every busy flag starts false, whatever the caller's array held.
    for (int e = 0; e < kEndpoints; ++e)
        m_table->clear(e);
}

StreamClaims::~StreamClaims()
{
    // Claims that outlive us release nothing (their table is gone); the flags are left clear.
    for (int e = 0; e < kEndpoints; ++e)
        m_table->clear(e);
}

ReceiveClaim StreamClaims::claim(int endpoint, StreamTaker& taker)
{
    if (!ReceiveClaim::Table::valid(endpoint))
        return ReceiveClaim();
    const quint64 ticket = m_table->nextTicket++;
    m_table->slots[size_t(endpoint)] = {&taker, ticket};
    m_table->busy[size_t(endpoint)] = true;
    return ReceiveClaim(m_table, endpoint, ticket);
}

bool StreamClaims::claimed(int endpoint) const
{
    return ReceiveClaim::Table::valid(endpoint) && m_table->slots[size_t(endpoint)].taker != nullptr;
}

bool StreamClaims::deliverReadable(int endpoint)
{
    if (!claimed(endpoint))
        return false;
    m_table->slots[size_t(endpoint)].taker->streamReadable(endpoint);
    return true;
}

bool StreamClaims::deliverOverrun(int endpoint)
{
    if (!claimed(endpoint))
        return false;
    m_table->slots[size_t(endpoint)].taker->streamOverrun(endpoint);
    return true;
}

void StreamClaims::revoke(int endpoint)
{
    if (ReceiveClaim::Table::valid(endpoint))
        m_table->clear(endpoint);
}
