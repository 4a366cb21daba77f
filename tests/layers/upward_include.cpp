// Compiled with the link layer's include root: the main window sits above it.
#include "mainwindow/frmterm.h"
