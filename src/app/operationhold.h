#pragma once

struct TransferControl;

// Keeps the main window from being closed while an operation that pumps the event loop is on
// the stack (a speed change, a link open with its retries, a modal dialog, a transfer). Closing
// the window there would delete objects the pumped wait still uses; the window refuses the
// close and repeats it once the last hold is gone.
class OperationHold {
public:
    explicit OperationHold(TransferControl& control);
    OperationHold(OperationHold&& other) noexcept;
    OperationHold& operator=(OperationHold&&) = delete;
    OperationHold(const OperationHold&) = delete;
    OperationHold& operator=(const OperationHold&) = delete;
    ~OperationHold();

    // Ends the hold early; later calls and the destructor do nothing more.
    void release();

private:
    TransferControl* m_control;
};
