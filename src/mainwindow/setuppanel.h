#pragma once

#include "commands/setupreport.h"

#include <QWidget>
#include <array>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// The setup panel `picSetup`: the setup test's settings, its result in one of two result sets
// kept side by side, the swing settings and the image filter settings. It only shows; the
// buttons ask for keys, which the window presses through the dispatcher.
class SetupPanel : public QWidget {
    Q_OBJECT
public:
    explicit SetupPanel(QWidget* parent);

    // The result set later fetches write into (0 or 1); choosing the other one shows its grids
    // where the current ones were.
    int resultSet() const { return m_set; }
    void chooseResultSet(int set);
    // A fetched result into the chosen set.
    void showResult(const setupreport::Result& result);
    void setStartTime(const QString& text);
    // Sizes the shown grids to their frames.
    void fitGrids();

signals:
    void commandKey(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QTableWidget* makeGrid(QGroupBox* frame, const QString& name, int rows, const QStringList& headers,
                           const QStringList& rowLabels);

    int m_set = 0;
    QGroupBox* fraSettings = nullptr;
    QGroupBox* fraResult = nullptr;
    QGroupBox* fraSwing = nullptr;
    QLineEdit* txtMaxTest = nullptr;
    QComboBox* cmbGain = nullptr;
    QLineEdit* txtGain = nullptr;
    QComboBox* cmbShutt = nullptr;
    QButtonGroup* optResult = nullptr;
    QLabel* lblSetupStart = nullptr;
    std::array<QTableWidget*, 2> fgrSettings{};
    std::array<QTableWidget*, 2> fgrResult{};
    QTableWidget* fgrSwing = nullptr;
};
