#pragma once

#include "app/codepage.h"
#include "transfer/srecord.h"

#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// What the firmware frame needs of the program around it.
class FirmwareHost {
public:
    virtual ~FirmwareHost() = default;
    // The "変換元ファイル" open dialog, several files allowed; empty when cancelled.
    virtual QStringList chooseSourceFiles() = 0;
    // Runs the script with the macro interpreter; false when it could not start. The frame
    // hears the end through FirmwareFrame::scriptEnded().
    virtual bool runScript(const QString& text) = 0;
    // A problem the user should read (a file that could not be read or written, a refused name).
    virtual void warn(const QString& text) = 0;
    virtual CodePage codePage() const = 0;
};

// The frame "ファイル設定": turns reader program files into S-record files beside them and
// builds the macro that loads each into the reader's flash, then runs that macro. A large file
// is converted in slices on a timer, so the window stays live and the record bar moves.
class FirmwareFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit FirmwareFrame(FirmwareHost& host, QWidget* parent = nullptr);
    ~FirmwareFrame() override;

    static inline const QString kCaption = QString::fromUtf8("ファイル設定");
    static inline const QString kDialogTitle = QString::fromUtf8("変換元ファイル");
    static QStringList dialogFilters();

    // "変換" (replace the script) and "追加" (append to it).
    void convert(bool append);
    // "転送": runs the script.
    void transfer();
    // The run of the script has ended (whatever ended it).
    void scriptEnded();

    // The script as the interpreter reads it: lines ended by CR LF.
    QString script() const;
    bool converting() const { return m_converter.has_value() || !m_queue.isEmpty(); }
    bool transferring() const { return m_transferring; }

signals:
    // A choice of files has been converted, stopped by a failure or cancelled.
    void conversionFinished();

private:
    void startNext();
    void beginFile(const QString& path);
    void convertSlice();
    void finishFile();
    void endChoice();
    void setButtonsEnabled(bool on);
    void appendBlock(const QString& block);

    FirmwareHost& m_host;
    QPushButton* cmdConvert0 = nullptr;
    QPushButton* cmdConvert1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* cmdMacroTextClear = nullptr;
    QLineEdit* txtInputFile = nullptr;
    QLineEdit* txtOutputFile = nullptr;
    QLineEdit* txtHeaderData = nullptr;
    QPlainTextEdit* txtMacro = nullptr;
    QProgressBar* pgrConv0 = nullptr;
    QProgressBar* pgrConv1 = nullptr;

    // The choice being converted: the files still to do, and the one under way.
    QStringList m_queue;
    int m_fileCount = 0;
    int m_fileNumber = 0;
    bool m_cursorSet = false;
    QString m_source;
    QString m_output;
    QString m_readerName;
    std::optional<srecord::Converter> m_converter;
    QTimer m_sliceTimer;
    bool m_transferring = false;
};
