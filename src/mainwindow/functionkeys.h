#pragma once

#include <QString>
#include <Qt>

// What a function key or a Shift+Ctrl speed key does in the main window, decided from the key
// and its modifiers alone so the table can be read and tested in one place.
struct FunctionKeyAction {
    enum Kind {
        None,         // not ours: the key goes on to the control
        Command,      // `text` is a command key for the dispatcher
        TransmitText, // `text` goes into the transmit box
        CancelSend,   // the Cancel button, when it shows
        SaveImage,    // the bitmap save of a viewer: `viewer` 0 Image1, 1 Image2 (Image3 stays)
        SpeedStep,    // one serial speed up (`step` +1) or down (-1)
    };
    Kind kind = None;
    QString text;
    int viewer = 0;
    int step = 0;

    // Command keys are refused while a picture transfer owns the link.
    bool needsIdleLink() const { return kind == Command || kind == SpeedStep; }
};

// `key` is a Qt key code; only Shift, Ctrl and Alt count among the modifiers.
FunctionKeyAction FunctionKeyFor(int key, Qt::KeyboardModifiers modifiers);

// The serial speeds the speed keys step through, and the next one from `current` in
// `direction`: up from an unknown speed starts at 9600, the ends stay where they are.
int NextSerialSpeed(int current, int direction);
