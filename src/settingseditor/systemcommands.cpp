/*
 * Produces the command lines of the System tab from plain structs that the window fills.
 * OperationTxd, CommunicationTxd and CameraTxd send a whole frame, while the Clicked functions
 * send only the lines for one option change. SyncModeClicked reuses the same builder as
 * OperationTxd, so both produce the same SYNC lines. ListCode cuts list entries down to their
 * code. CameraItemsFor and FamilyPartsFor describe what each model family offers.
 */
#include "settingseditor/systemcommands.h"

namespace SystemCommands {

namespace {

QString Num(int n) { return QString::number(n); }

QStringList SyncModeCommands(int mode, const Operation& v)
{
    // The label count and decode timeout go out as typed, and the repetition time only in mode 1.
    // A mode outside 0..3, such as -1 for none, is sent as SYNCMODE=0; mode 1 gives four lines,
    // the others three.
    QStringList out{QStringLiteral("LABELS=") + v.labels, QStringLiteral("DECODELIM=") + v.decodeTimeout};
    if (mode == 1)
        out << QStringLiteral("TOTALLIM=") + v.repetitionTime;
    out << QStringLiteral("SYNCMODE=") + Num(mode >= 0 && mode <= 3 ? mode : 0);
    return out;
}

} // namespace

QString ListCode(const QString& entry)
{
    const int colon = entry.indexOf(QLatin1Char(':'));
    // No trimming is done, unlike ImageCommands' Code, and an empty entry is sent empty.
    return colon < 0 ? entry : entry.left(colon);
}

QStringList OperationTxd(const Operation& v)
{
    // Line order: BR, the SYNC block, MIRROR, TMN, TEST, then the continue lines.
    QStringList out{QStringLiteral("BR=") + ListCode(v.readErrorData)};
    out << SyncModeCommands(v.syncMode, v);
    out << QStringLiteral("MIRROR=") + Num(v.mirrorTag);
    out << QStringLiteral("TMN=") + v.testReads;
    // Only option 1 turns test mode on; 0 and -1 send TEST=0. TMN is sent in every case.
    out << QStringLiteral("TEST=") + Num(v.testMode == 1 ? 1 : 0);
    // With continueMode -1, or any value other than 0 and 1, neither continue nor stop is sent.
    if (v.continueMode == 1)
        out << QStringLiteral("contintvl=") + v.readInterval << QStringLiteral("continue");
    else if (v.continueMode == 0)
        out << QStringLiteral("stop");
    return out;
}

QStringList SyncModeClicked(int option, const Operation& v) { return SyncModeCommands(option, v); }

QStringList TestModeClicked(int option, const Operation& v)
{
    // Any nonzero option sends the read count and turns test mode on, whereas OperationTxd turns
    // it on only for option 1.
    if (option != 0)
        return {QStringLiteral("TMN=") + v.testReads, QStringLiteral("TEST=1")};
    return {QStringLiteral("TEST=0")};
}

QStringList ContinueModeClicked(int option, const Operation& v)
{
    if (option != 0)
        return {QStringLiteral("contintvl=") + v.readInterval, QStringLiteral("continue")};
    return {QStringLiteral("stop")};
}

QStringList MirrorClicked(int option) { return {QStringLiteral("MIRROR=") + Num(option)}; }

QStringList CommunicationTxd(const Communication& v)
{
    QStringList out;
    // Family 0 leaves out baud rate and frame; every other family value, including ones outside
    // 0..4, sends them.
    if (v.modelFamily != 0) {
        out << QStringLiteral("BAUD=") + ListCode(v.baudRate);
        out << QStringLiteral("FRAME=") + ListCode(v.frame);
    }
    out << QStringLiteral("RSCS=") + Num(v.flowTag);
    out << QStringLiteral("HEAD=") + ListCode(v.header);
    out << QStringLiteral("SEPA=") + ListCode(v.separator);
    out << QStringLiteral("TERM=") + ListCode(v.terminator);
    out << QStringLiteral("BCCTX=") + Num(v.bccTag);
    out << QStringLiteral("LENTX=") + Num(v.lengthTag);
    return out;
}

QStringList FlowControlClicked(int option) { return {QStringLiteral("RSCS=") + Num(option)}; }

QStringList CameraTxd(const Camera& v)
{
    QStringList out;
    if (v.syncShown)
        out << QStringLiteral("COMFROM=") + Num(v.syncTag);
    // LIGHT goes out whenever an entry is selected; it has no shown flag, unlike COMFROM and
    // MAXIMG.
    if (!v.illumination.isEmpty())
        out << QStringLiteral("LIGHT=") + ListCode(v.illumination);
    if (v.maxImagesShown && !v.maxImages.isEmpty())
        out << QStringLiteral("MAXIMG=") + v.maxImages;
    // When a single-step gain is present, AGC is sent twice: first the letter, then the gain value
    // under the same key.
    out << QStringLiteral("AGC=") + v.agc;
    if (v.singleStepShown && !v.gain.isEmpty())
        out << QStringLiteral("AGC=") + v.gain;
    if (v.singleStepShown && !v.shutter.isEmpty())
        out << QStringLiteral("SHUTT=") + ListCode(v.shutter);
    // Within each row an empty gain or shutter is left out on its own, so SWA3 can go out without
    // SWS3; row i is numbered i+1.
    if (v.swingEnabled) {
        for (int i = 0; i < 8; ++i) {
            if (!v.swingGain[i].isEmpty())
                out << QStringLiteral("SWA%1=").arg(i + 1) + v.swingGain[i];
            if (!v.swingShutter[i].isEmpty())
                out << QStringLiteral("SWS%1=").arg(i + 1) + ListCode(v.swingShutter[i]);
        }
    }
    return out;
}

QChar AgcLetter(int option)
{
    switch (option) {
    case 1: return QLatin1Char('E');
    case 2: return QLatin1Char('S');
    // Any option other than 1 or 2, including -1, gives 'D'.
    default: return QLatin1Char('D');
    }
}

QStringList AgcClicked(int option) { return {QStringLiteral("AGC=") + AgcLetter(option)}; }

QStringList ReadErrorDataEntries() { return {"0:non", "1:BR", "2:ERROR", "3:?"}; }

QStringList BaudRateEntries() { return {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}; }

QStringList FrameEntries()
{
    return {"0:7O1", "1:7O2", "2:7E1", "3:7E2", "4:8N1", "5:8N2", "6:8O1", "7:8O2", "8:8E1", "9:8E2"};
}

QStringList HeaderEntries() { return {"0:non", "1:[STX]", "2:[ESC]"}; }

QStringList SeparatorEntries() { return {"0:non", "1:&", "2:,", "3:[FS]", "4:[GS]", "5:[SP])"}; }

QStringList TerminatorEntries()
{
    return {"0:non", "1:[ETX]", "2:[ETX][CR]", "3:[CR][LF]", "4:[CR]", "5:[CR][TAB]", "6:[TAB][CR]"};
}

CameraItems CameraItemsFor(int modelFamily)
{
    CameraItems items;
    switch (modelFamily) {
    case 1:
        items.shutters = {"0:1/60", "1:1/125", "2:1/250", "3:1/500", "4:1/1000", "5:1/2000", "6:1/5000", "7:1/10000"};
        items.gain = QStringLiteral("200");
        items.illumination = {"0:OFF", "1:ON", "2:OFF", "3:ON", "4:ON", "5:ON", "6:ON"};
        items.maxImagesLabelShown = true;
        break;
    case 2:
    case 3:
        items.shutters = {"0:1/30",   "1:1/60",   "2:1/125",  "3:1/250", "4:1/500",
                          "5:1/1000", "6:1/2000", "7:1/5000", "8:1/15",  "9:1/8"};
        items.gain = QStringLiteral("190");
        items.illumination = {"0:OFF(AUTO)", "1:ON (AUTO)", "2:OFF", "3:ON"};
        break;
    // Family 4 leaves the current lists and gain in place; its other fields keep their defaults.
    case 4: items.rebuild = false; break;
    // Family 0 and unknown families get empty lists, a gain of 200 and a disabled illumination
    // list.
    default:
        items.gain = QStringLiteral("200");
        items.illuminationEnabled = false;
        break;
    }
    return items;
}

FamilyParts FamilyPartsFor(int modelFamily)
{
    FamilyParts p;
    switch (modelFamily) {
    // Values follow the field order: swing, SYNC mode 3, keep single processing, single shown,
    // swing shown, max images, sync options.
    case 1: p = {true, false, false, true, true, true, true}; break;
    case 2: p = {true, true, false, false, false, false, false}; break;
    case 3: p = {true, true, false, true, true, false, false}; break;
    case 4: p = {false, false, true, false, false, false, false}; break;
    default: break;
    }
    return p;
}

} // namespace SystemCommands
