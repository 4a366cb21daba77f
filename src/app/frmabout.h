#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
struct ProgramSettings;

// The version window. A hidden password field appears with the first key typed into the box
// and can switch developer flags; the model pictures pick the reader model family.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(ProgramSettings& settings, QWidget* parent = nullptr);

    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;
    std::array<QLabel*, 10> picModel{};

    // Applies the password rules of "OK" to the settings.
    static void ApplyPassword(const QString& password, ProgramSettings& s);
    // Model family chosen by model picture `index`.
    static int ModelFamilyForPicture(int index);

    void clickModel(int index);
    void clickOK();
    void clickSystemInfo();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The first printable key typed into the box starts the hidden password field.
    bool revealPassword(QKeyEvent* e);

    ProgramSettings& m_settings;
};
