#pragma once

#include "app/appstate.h"
#include "commands/dispatcher.h"

#include <QStringList>
#include <functional>

// Records every action the dispatcher asks for as one line of text ("SendFramed TEST=STOP").
struct FakeHost : DispatchHost {
    explicit FakeHost(AppState& s) : state(s) {}

    AppState& state;
    QStringList calls;
    bool answerYes = false;
    bool topMostChecked = false;
    int familyAfterAbout = -1;                   // >= 0: the About box changes ModelFamily
    std::function<void()> onOpen;                // what opening the link does to LinkState

    void showViewSelect(int counter) override { calls << QStringLiteral("showViewSelect %1").arg(counter); }
    void logToggle() override { calls << "logToggle"; }
    void logClear() override { calls << "logClear"; }
    void execMacro() override { calls << "execMacro"; }
    void subSaveCommands(const QString& f) override { calls << "subSaveCommands " + f; }
    void fncSendTextFile(const QString& f, int mode) override
    {
        calls << QStringLiteral("fncSendTextFile %1%2").arg(f).arg(mode);
    }
    void fncSendBinary(const QString& f, int mode) override
    {
        calls << QStringLiteral("fncSendBinary %1%2").arg(f).arg(mode);
    }
    void SetBusyIndicator(int mode) override { calls << QStringLiteral("SetBusyIndicator %1").arg(mode); }
    void subSetupImager() override { calls << "subSetupImager"; }
    void subHistgram() override { calls << "subHistgram"; }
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
    void fncSetup_GetRet() override { calls << "fncSetup_GetRet"; }
    void SendFramed(const QString& t) override { calls << "SendFramed " + t; }
    void SendCommand(const QString& t) override { calls << "SendCommand " + t; }
};
