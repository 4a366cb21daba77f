#pragma once

#include "settingseditor/imagecommands.h"
#include "settingseditor/optioncommands.h"
#include "settingseditor/symbologycommands.h"
#include "settingseditor/systemcommands.h"

#include <QMainWindow>
#include <array>
#include <map>

struct ProgramSettings;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;
class QToolButton;

// What the settings window needs from the main window.
class SettingFormHost {
public:
    virtual ~SettingFormHost() = default;
    // Every command the window produces goes through the main window's dispatcher.
    virtual void ClickCommandMenu(const QString& key) = 0;
    // F1–F12 pressed in the window go through the main window's function-key map.
    virtual void FunctionKey(int key, Qt::KeyboardModifiers modifiers) = 0;
    // The main window's title, which the caption repeats.
    virtual QString applicationTitle() const = 0;
};

// "Settings": reader settings composed on five tabs and sent frame by frame with "Txd". The
// window only mirrors values into the command builders and hands their commands, one after
// the other, to the dispatcher. It never reads anything back from the reader. Loaded with the
// main window and only hidden, never destroyed, while the program runs.
class frmSetting : public QMainWindow {
    Q_OBJECT
public:
    frmSetting(const ProgramSettings& settings, SettingFormHost& host, QWidget* parent = nullptr);

    // The settings window's own activation: caption, and the camera items of the model
    // family when it changed since they were last built.
    void Activate();
    // What the main window's activation sets: which settings the model family has.
    void ApplyModelFamily();

    // Show beside the main window's right edge, or hide when shown. The window always opens
    // on the screen the main window is on.
    void Toggle(const QRect& mainFrame, int linkIconWidth);

    // Runs one command bar key.
    void RunKey(const QString& key);

    // The values of the controls, as the builders take them.
    SystemCommands::Operation operation() const;
    SystemCommands::Communication communication() const;
    SystemCommands::Camera camera() const;
    SymbologyCommands::Frame symbology(SymbologyCommands::Symbology s) const;
    OptionCommands::Sort sort() const;
    ImageCommands::Slot imageSlot(int slot) const;

    // The colours the window paints with.
    static QColor lightCyan();
    static QColor lightRed();
    static QColor lightYellow();
    static QColor lightGrey();
    static QColor yellow();
    static QColor normalColor();
    // The colour a control of this window is painted with.
    static QColor colorOf(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The size the window opens with: its largest page without scrolling, within the screen.
    QSize defaultSize() const;
    struct SymbologyControls {
        QGroupBox* frame = nullptr;
        QRadioButton* enable = nullptr;
        QRadioButton* disable = nullptr;
        std::array<QLineEdit*, 2> read{};
        std::array<QLineEdit*, 2> edit{};
        std::map<QString, QCheckBox*> boxes;    // by role: "CheckDigits", "TransmitCD" ...
        std::array<QRadioButton*, 3> options{}; // Dark / Light, Output, UPC Output Digits
        QPushButton* txd = nullptr;
    };

    void buildMenus();
    void buildCommandBar();
    QWidget* buildSystemTab();
    QWidget* buildOperationFrame();
    QWidget* buildCommunicationFrame();
    QWidget* buildCameraFrame();
    QWidget* buildSymbologyTab(int page);
    QGroupBox* buildSymbologyFrame(SymbologyCommands::Symbology s);
    QGroupBox* buildBarcodeFrame(int page);
    QWidget* buildImageTab();
    QWidget* buildOptionTab();

    // Hands each command to the dispatcher with `busy` disabled and the hourglass shown, then
    // gives the focus back to `txd`.
    void sendAll(QWidget* busy, QPushButton* txd, const QStringList& commands);

    void enableChosen(SymbologyCommands::Symbology s, bool enabled);
    void symbologyTxd(SymbologyCommands::Symbology s);
    void barcodeChosen(int index);
    void barcodeTxd(int page);
    void agcChosen(int option, bool send);
    void flowChosen(int option, bool send);
    void lengthChosen(int option);
    void orderChosen(int option);
    void labelsChanged(QLineEdit* from);
    void codeBoxLeft(int label);
    void resetLabels();
    void paintYesNo(QCheckBox* box);
    void paintChoice(const std::array<QRadioButton*, 3>& options, int count);
    void rebuildCameraItems(int family);

    const ProgramSettings& m_settings;
    SettingFormHost& m_host;
    int m_cameraFamily = -1; // the tab control's tag: family the camera items were built for

    // Controls, under their program names (also their object names).
    QToolBar* tlbCmd = nullptr;
    QTabWidget* tabSetting = nullptr;

    QGroupBox* fraOperation = nullptr;
    QComboBox* cboReadError = nullptr;
    QGroupBox* fraSyncMode = nullptr;
    std::array<QRadioButton*, 4> optSyncMode{};
    QLineEdit* txtLabels = nullptr;
    QLineEdit* txtDecodeTimeout = nullptr;
    QLineEdit* txtRepetitionTime = nullptr;
    QGroupBox* fraMirror = nullptr;
    std::array<QRadioButton*, 4> optMirror{};
    QGroupBox* fraTestMode = nullptr;
    std::array<QRadioButton*, 2> optTestMode{};
    QLineEdit* txtTestReads = nullptr;
    QGroupBox* fraContinue = nullptr;
    std::array<QRadioButton*, 2> optContinue{};
    QLineEdit* txtReadInterval = nullptr;
    QLabel* lblIntervalUnit = nullptr;
    QPushButton* cmdTxdOperation = nullptr;

    QGroupBox* fraCommunication = nullptr;
    QComboBox* cboBaudRate = nullptr;
    QComboBox* cboFrame = nullptr;
    QGroupBox* fraFlow = nullptr;
    std::array<QRadioButton*, 2> optFlow{};
    QComboBox* cboHeader = nullptr;
    QComboBox* cboSeparator = nullptr;
    QComboBox* cboTerminator = nullptr;
    QGroupBox* fraBCC = nullptr;
    std::array<QRadioButton*, 4> optBCC{};
    QGroupBox* fraLength = nullptr;
    std::array<QRadioButton*, 3> optLength{};
    QPushButton* cmdTxdCommunication = nullptr;

    QGroupBox* fraCamera = nullptr;
    QGroupBox* fraSync = nullptr;
    std::array<QRadioButton*, 3> optSync{};
    QPushButton* cmdSyncOn = nullptr;
    QComboBox* cboIllumination = nullptr;
    QLabel* lblMaxImages = nullptr;
    QLineEdit* txtMaxImages = nullptr;
    QGroupBox* fraAGC = nullptr;
    std::array<QRadioButton*, 3> optAGC{};
    QGroupBox* fraSingleStep = nullptr;
    QLineEdit* txtGain = nullptr;
    QComboBox* cboShutter = nullptr;
    QGroupBox* fraSwing = nullptr;
    std::array<QLineEdit*, 8> txtSwingGain{};
    std::array<QComboBox*, 8> cboSwingShutter{};
    QPushButton* cmdTxdCamera = nullptr;

    QGroupBox* fraIPSingle = nullptr;
    QGroupBox* fraIPSwing = nullptr;
    QLabel* lblNoImageSettings = nullptr;
    std::array<QGroupBox*, ImageCommands::kSlots> fraSlot{};
    std::array<std::array<QComboBox*, ImageCommands::kSteps>, ImageCommands::kSlots> cboFilter{};
    QPushButton* cmdTxdIPSingle = nullptr;
    QPushButton* cmdTxdIPSwing = nullptr;

    std::array<QGroupBox*, 2> fraBarcode{};
    std::array<QRadioButton*, 6> optBarcode{};
    std::array<QCheckBox*, 4> chkSymHeadFoot{};
    std::array<QPushButton*, 2> cmdTxdBarcode{};
    QCheckBox* chkPostalKind = nullptr;

    QGroupBox* fraSort = nullptr;
    std::array<QRadioButton*, 4> optOrder{};
    QLineEdit* txtOptLabels = nullptr;
    std::array<QGroupBox*, 4> fraLabel{};
    std::array<QLineEdit*, 4> txtLabelDigit{};
    std::array<std::array<QLineEdit*, 2>, 4> txtLabelCode{};
    std::array<QLineEdit*, 4> txtLabelPreview{};
    std::array<QComboBox*, 4> cboLabelSymbol{};
    QPushButton* cmdTxdSort = nullptr;
    QPushButton* cmdReset = nullptr;
    QGroupBox* fraReserve = nullptr;

    std::array<SymbologyControls, SymbologyCommands::kSymbologyCount> m_symbologies{};
    int m_postalKind = 2;
};
