#pragma once
// Options > Input (which controller the keys drive, opposite directions, auto-fire and
// auto-hold) and Options > Speed (the speed list and its steps, frame skip, turbo and the
// synchronisation choices) without a toolkit. The controller set-up dialogs are the input
// set-up commands'.

#include "app/command_hooks.h"
#include "app/command_table.h"

void addInputSpeedCommands(CommandTable& table, const CommandHooks& hooks);

// The speed dialog's check of its box: true for 1..1000; otherwise it shows why and the
// dialog stays open.
bool acceptThrottleValue(long value);
