/*
 * Defines the two global objects that the shell's services share.
 */
#include "app/AppCore.h"

#include "app/shell_ports.h"

AppCore appCore;
ShellPorts shellPorts;
