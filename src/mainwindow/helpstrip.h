#pragma once

#include <QLabel>

// The function-key help `picHelp` under the terminal: shown while Shift and Ctrl are held
// together; a key with Alt leaves it as it is.
class HelpStrip : public QLabel {
    Q_OBJECT
public:
    explicit HelpStrip(QWidget* parent = nullptr);

    void follow(Qt::KeyboardModifiers mods);
};
