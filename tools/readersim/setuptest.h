#pragma once

#include <QByteArray>

// The reader's setup test: started by "TEST=SETUP", "TEST=SETUP2" or "TEST=SETUP_ZQIM70",
// stopped by "TEST=STOP", and its result fetched with "?TESTIP". The result is a fixed text of
// CR-ended lines: the shutter, gain and check count, a few filter settings lines, a report
// block of 30 lines of which 12 read the code, and "Decode version = " with the version.
class SetupTestSim {
public:
    enum class Ending {
        Complete, // the reply ends with the decode version line
        Never,    // the version line never comes (a reader that stops half-way)
    };

    // `upper` is the command in upper case. True when it is one of the setup test's commands
    // (or the simulator's "SIM:TESTIP=END|NOEND"); `out` is then what to send, unframed.
    bool handle(const QByteArray& upper, QByteArray& out);

    void setEnding(Ending ending) { m_ending = ending; }
    Ending ending() const { return m_ending; }
    // The test that runs: "SETUP", "SETUP2", "SETUP_ZQIM70", or empty.
    QByteArray running() const { return m_running; }

    // The "?TESTIP" reply; `complete` adds the decode version line.
    static QByteArray Reply(bool complete = true);
    // One report line in its fixed columns.
    static QByteArray ReportLine(int gain, int shutter, int ok, const int (&filters)[5], quint32 score, quint32 time,
                                 quint32 quality);

private:
    Ending m_ending = Ending::Complete;
    QByteArray m_running;
};
