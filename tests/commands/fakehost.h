/*
 * Test double for the dispatcher's host. Each override appends one text line to calls, so a test
 * can compare the exact sequence of requested actions. A few overrides also change the shared
 * AppState to mimic side effects. Return values such as the terminate confirmation and the
 * top-most state come from public fields the test sets beforehand.
 */
#pragma once

#include "app/appstate.h"
#include "commands/dispatcher.h"

#include <QStringList>
#include <functional>

// Records every action the dispatcher asks for as one line of text ("SendFramed TEST=STOP").
struct FakeHost : DispatchHost {
    explicit FakeHost(AppState& s) : state(s) {}

    // Held by reference, so the fixture's AppState must outlive this host. showAboutBox,
    // fncComm_Close and the onOpen callback write into it.
    AppState& state;
    QStringList calls;
    bool answerYes = false;
    bool topMostChecked = false;
    // Negative values leave ModelFamily untouched, so the About box has no effect unless a test
    // sets this.
    int familyAfterAbout = -1;    // >= 0: the About box changes ModelFamily
    std::function<void()> onOpen; // what opening the link does to LinkState

    void showViewSelect(int counter) override { calls << QStringLiteral("showViewSelect %1").arg(counter); }
    void fncShowProperties() override { calls << "fncShowProperties"; }
    QString programName() const override { return QStringLiteral("Veltrim"); }
    bool confirmTerminate(const QString& q) override
    {
        calls << "confirmTerminate " + q;
        return answerYes;
    }
    void closeMainWindow() override { calls << "closeMainWindow"; }
    void showAboutBox() override
    {
        calls << "showAboutBox";
        if (familyAfterAbout >= 0)
            state.settings.ModelFamily = familyAfterAbout;
    }
    bool alwaysOnTop() const override { return topMostChecked; }
    void setTopMost(bool on) override { calls << QStringLiteral("setTopMost %1").arg(on); }
    void Activate() override { calls << "Activate"; }
    void fncComm_Open() override
    {
        // The current SerialSettings value is recorded with the call, so a test can check which
        // link settings were in force when the open was requested.
        calls << "fncComm_Open " + state.settings.SerialSettings;
        if (onOpen)
            onOpen();
    }
    void fncComm_Close() override
    {
        calls << "fncComm_Close";
        state.LinkState = QStringLiteral("NG");
    }
    void setStartTime(const QString& t) override { calls << "setStartTime " + t; }
    void SendFramed(const QString& t) override { calls << "SendFramed " + t; }
    void SendCommand(const QString& t) override { calls << "SendCommand " + t; }
    void reportNotAvailable(const QString& key) override { calls << "reportNotAvailable " + key; }
};
