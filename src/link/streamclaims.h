#pragma once

#include <QtGlobal>
#include <array>
#include <memory>

// Whoever takes a link endpoint's bytes for a while (a picture capture): while it holds the
// claim, the receive path shows nothing of that endpoint and hands it every receive event.
class StreamTaker {
public:
    virtual ~StreamTaker() = default;
    // Bytes are waiting at the endpoint; the taker reads them from its port or socket.
    virtual void streamReadable(int endpoint) = 0;
    // The RS-232C port overran while claimed: the block in flight is lost.
    virtual void streamOverrun(int endpoint) { Q_UNUSED(endpoint); }
};

class StreamClaims;

// A held claim on one endpoint. Releasing it (or destroying it, or moving another claim into
// it) hands the stream back once; a claim that was revoked meanwhile, because the link started
// that endpoint afresh or a newer claim took over, releases nothing.
class ReceiveClaim {
public:
    ReceiveClaim() = default;
    ReceiveClaim(ReceiveClaim&& other) noexcept;
    ReceiveClaim& operator=(ReceiveClaim&& other) noexcept;
    ReceiveClaim(const ReceiveClaim&) = delete;
    ReceiveClaim& operator=(const ReceiveClaim&) = delete;
    ~ReceiveClaim();

    void release();
    // Still the endpoint's current claim.
    bool held() const;
    int endpoint() const { return m_endpoint; }

private:
    friend class StreamClaims;
    struct Table;
    ReceiveClaim(std::weak_ptr<Table> table, int endpoint, quint64 ticket);

    std::weak_ptr<Table> m_table;
    int m_endpoint = -1;
    quint64 m_ticket = 0;
};

// The claims on the main link's three byte streams (0 RS-232C, 1 USB, 2 TCP client). The busy
// flags it is given (AppState::ImageTransferBusy) mirror the claims and are written nowhere
// else, so they can never disagree with who actually receives the bytes.
class StreamClaims {
public:
    static constexpr int kEndpoints = 3;
    explicit StreamClaims(std::array<bool, kEndpoints>& busyFlags);
    ~StreamClaims();
    StreamClaims(const StreamClaims&) = delete;
    StreamClaims& operator=(const StreamClaims&) = delete;

    // Takes `endpoint` for `taker` until the returned claim is released. An earlier claim on
    // the same endpoint is revoked. An endpoint out of range gives a claim that holds nothing.
    [[nodiscard]] ReceiveClaim claim(int endpoint, StreamTaker& taker);
    bool claimed(int endpoint) const;

    // Hand a receive event to the endpoint's taker; false when nobody claims it.
    bool deliverReadable(int endpoint);
    bool deliverOverrun(int endpoint);

    // The link opens the endpoint afresh: any claim on it ends without its holder.
    void revoke(int endpoint);

private:
    std::shared_ptr<ReceiveClaim::Table> m_table;
};
