#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct ProgramSettings;
struct ReplyCaptureState;

// Preparing a network reader: the MAC-address rules of the entry box, and the panel's steps
// as one passive sequence each.
namespace provisioning {

// The fixed first half of the MAC-address command.
inline constexpr const char* kMacPrefix = "ORVANEMAC=02-7B-C4-";

// The verdict on the MAC box (its last three bytes, "XX-XX-XX").
struct MacCheck {
    bool valid = false;
    QString message;   // for message line 0; empty for an empty box
    int selStart = -1; // the offending characters, when a rule failed
    int selLength = 0;
    bool wrongLength = false;
};
MacCheck CheckMac(const QString& box);

// "ORVANEMAC=02-7B-C4-" + box + suffix.
QString MacCommand(const QString& box, const QString& suffix);

// Message line 1 while the MAC box is full: whether the IP box's last number is the MAC's last
// byte (the reader's factory address). Empty when the MAC box is not full.
QString FactoryAddressLine(const QString& ipBox, const QString& macBox);

} // namespace provisioning

// What the steps ask of the window: the main link and the dispatcher.
class ProvisioningHost {
public:
    virtual ~ProvisioningHost() = default;
    virtual void closeLink() = 0;
    // Sets the link kind (and its parameters) and opens it.
    virtual void openRs232c(int comPort) = 0;
    virtual void openUdp() = 0;
    virtual void openTcp(const QString& host, int port) = 0;
    // A key through the command dispatcher.
    virtual void dispatch(const QString& key) = 0;
    // A captured reply into both receive views.
    virtual void showReply(const QString& text) = 0;
};

// The panel's five steps. Each is a list of actions with the pauses between them, run on one
// timer; the replies arrive meanwhile through the reply capture. One step at a time.
class ProvisioningSteps : public QObject {
    Q_OBJECT
public:
    enum class Step { Rs232c, MacAddress, Reset, UdpClient, TcpClient };
    Q_ENUM(Step)
    enum class Outcome { Done, Success, Failure };
    Q_ENUM(Outcome)

    ProvisioningSteps(ProvisioningHost& host, const ProgramSettings& settings, ReplyCaptureState& capture,
                      QObject* parent = nullptr);

    bool running() const { return m_running; }

    // Each returns false (and runs nothing) while another step runs.
    bool rs232c(int comPort);
    bool macAddress(const QString& macBox, bool defaults);
    bool reset();
    bool udpClient();
    bool tcpClient(const QString& host, int port);

signals:
    // Success and Failure are the colour of the step's button; Done leaves it as it is.
    void finished(ProvisioningSteps::Step step, ProvisioningSteps::Outcome outcome);

private:
    struct Action {
        int pauseMs; // before the action
        std::function<void()> run;
    };
    bool start(Step step, QList<Action> actions);
    void next();

    ProvisioningHost& m_host;
    const ProgramSettings& m_settings;
    ReplyCaptureState& m_capture;
    QTimer m_timer;
    QList<Action> m_actions;
    Step m_step = Step::Rs232c;
    Outcome m_outcome = Outcome::Done;
    bool m_running = false;
};
