#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Tab "&System" of the settings window: its three frames as plain values, and the reader
// commands each "Txd" and each immediate-send option produces. No widgets here; the window
// copies its controls into these structs. Defaults are the window's start state.
namespace SystemCommands {

// The number before the colon of a list entry such as "2:ERROR" or "4:8N1"; a list entry
// without a colon ("9600") is sent whole.
QString ListCode(const QString& entry);

// Frame "Operation".
struct Operation {
    QString readErrorData = QStringLiteral("1:BR");
    QString labels = QStringLiteral("1"); // SYNC mode "Label number"
    QString decodeTimeout = QStringLiteral("100");
    QString repetitionTime = QStringLiteral("5000");
    int syncMode = 0;                           // selected SYNC mode option; -1 none
    int mirrorTag = 0;                          // Mirror Image frame tag
    QString testReads = QStringLiteral("10");   // Test mode "number of reads", as typed
    int testMode = 0;                           // -1 none
    int continueMode = 0;                       // -1 none
    QString readInterval = QStringLiteral("1"); // Continue mode "Read Interval", as typed
};
QStringList OperationTxd(const Operation& v);

// Options that send at once when clicked.
QStringList SyncModeClicked(int option, const Operation& v);
QStringList TestModeClicked(int option, const Operation& v);
QStringList ContinueModeClicked(int option, const Operation& v);
QStringList MirrorClicked(int option);

// Frame "Communication".
struct Communication {
    int modelFamily = 0;
    QString baudRate = QStringLiteral("9600");
    QString frame = QStringLiteral("4:8N1");
    int flowTag = 1; // 0 Disable, 1 Enable
    QString header = QStringLiteral("0:non");
    QString separator = QStringLiteral("2:,");
    QString terminator = QStringLiteral("3:[CR][LF]");
    int bccTag = 0;
    int lengthTag = 0; // 0 None, 1 4 digit, 2 5 digit
};
QStringList CommunicationTxd(const Communication& v);
QStringList FlowControlClicked(int option);

// Frame "Camera / Light / Capture". Each of the first items goes out only when its control
// is visible and holds something; the window says which are.
struct Camera {
    bool syncShown = false;
    int syncTag = 0;
    QString illumination; // selected entry, empty when the list is
    bool maxImagesShown = false;
    QString maxImages;
    QChar agc = QLatin1Char('D'); // 'D', 'E' or 'S'
    bool singleStepShown = true;
    QString gain;              // "Single Step Capture"
    QString shutter;           // selected entry
    bool swingEnabled = false; // the "SWING" option is enabled (model)
    std::array<QString, 8> swingGain{};
    std::array<QString, 8> swingShutter{};
};
QStringList CameraTxd(const Camera& v);
QStringList AgcClicked(int option);
// The AGC letter of option 0 "Disable", 1 "Enable", 2 "SWING".
QChar AgcLetter(int option);

// Lists of the window.
QStringList ReadErrorDataEntries();
QStringList BaudRateEntries();
QStringList FrameEntries();
QStringList HeaderEntries();
QStringList SeparatorEntries();
QStringList TerminatorEntries();

// The camera items of a model family: shutter and illumination lists and the gain a box
// starts with. `rebuild` false means the family leaves the items as they are.
struct CameraItems {
    bool rebuild = true;
    QStringList shutters;
    QString gain;
    QStringList illumination;
    bool illuminationEnabled = true;
    bool maxImagesLabelShown = false;
};
CameraItems CameraItemsFor(int modelFamily);

// Which settings a model family supports. Families outside 0..4 are treated as 0.
struct FamilyParts {
    bool swingEnabled = false;
    bool syncMode3Enabled = false;
    bool keepSingleImageProcessing = false; // leave its visibility as it is
    bool singleImageProcessingShown = false;
    bool swingImageProcessingShown = false;
    bool maxImagesShown = false;
    bool syncOptionsShown = false;
};
FamilyParts FamilyPartsFor(int modelFamily);

} // namespace SystemCommands
