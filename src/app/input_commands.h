#pragma once
// The key and controller setup commands, without a toolkit: Options > Input > Configure
// Controllers 1-4 and Motion Sensor, Customize All Commands (the accelerator editor, after
// which the menu shows the new shortcuts), and the two window commands that only keys
// reach, Minimize and Maximize.

#include "app/command_hooks.h"
#include "app/command_table.h"

void addInputSetupCommands(CommandTable& table, const CommandHooks& hooks);
