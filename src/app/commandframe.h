#pragma once

#include <QByteArray>

struct LinkFlags;

// A command as every reader expects it: the header bytes, the command, the terminator bytes
// (`HeaderText`, `TerminatorText`). Every sender of a framed command (the transmit path, the
// captures, the servers' answers and the per-reader connections) goes through here, which is
// also where `LastSendTime` is stamped: the response time counts from this moment.
QByteArray FrameCommand(LinkFlags& link, const QByteArray& command);
