#pragma once

#include <QObject>
#include <functional>

class QPlainTextEdit;
class QTextEdit;
class QWidget;

// The two receive views: the plain view `txtRxData` and the control-code view `rtfRxData`.
// Exactly one is visible; both receive every chunk.
class RxViews : public QObject {
    Q_OBJECT
public:
    explicit RxViews(QWidget* parent);

    QPlainTextEdit* txtRxData = nullptr;
    QTextEdit* rtfRxData = nullptr;

    // Called with the plain view's text for the log file.
    std::function<void(const QString&)> logWriter;

    void ShowTxtData(const QString& text);
    void ShowRtfData(const QString& text);
    void showBoth(const QString& text) { ShowRtfData(text); ShowTxtData(text); }
    void SubShowControlCode();
    bool controlCodeShown() const;
    void clear();
};
