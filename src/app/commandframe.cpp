/*
 * Builds the bytes sent for one command, header then command then terminator, stamping the send
 * time before anything else.
 */
#include "app/commandframe.h"

#include "app/appstate.h"
#include "app/tickcount.h"

QByteArray FrameCommand(LinkFlags& link, const QByteArray& command)
{
    link.LastSendTime = TickCount();
    QByteArray bytes;
    bytes.reserve(link.HeaderText.size() + command.size() + link.TerminatorText.size());
    bytes += link.HeaderText;
    bytes += command;
    bytes += link.TerminatorText;
    return bytes;
}
