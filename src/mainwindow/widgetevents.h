#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMouseEvent;
class QWidget;

// Accepts drags that carry files on the watched widgets and reports the first local file
// dropped on any of them.
class FileDropFilter : public QObject {
    Q_OBJECT
public:
    explicit FileDropFilter(QObject* parent) : QObject(parent) {}
    void watch(QWidget* target);

signals:
    void fileDropped(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Runs `handler` for every mouse press on `target` and swallows the press: for labels and
// panels that act as buttons.
void OnMousePress(QWidget* target, std::function<void(QMouseEvent*)> handler);

// Lets the user drag `frame` around inside its parent with the left button.
void MakeDraggable(QWidget* frame);
