// Compiled with the link layer's include root: the shared basics below it are in reach.
#include "app/commandframe.h"
#include "app/linkkind.h"
#include "network/readerserver.h"
