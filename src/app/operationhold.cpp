/*
 * Raises TransferControl::OperationDepth for each live hold and lowers it once, on release or
 * destruction; a move passes the hold on.
 */
#include "app/operationhold.h"

#include "app/appstate.h"

OperationHold::OperationHold(TransferControl& control) : m_control(&control) { ++m_control->OperationDepth; }

OperationHold::OperationHold(OperationHold&& other) noexcept : m_control(other.m_control) { other.m_control = nullptr; }

OperationHold::~OperationHold() { release(); }

void OperationHold::release()
{
    if (m_control) {
        --m_control->OperationDepth;
        m_control = nullptr;
    }
}
