#pragma once
// The drivers as the shell's ports: the frame services present, resize and yield through
// DisplayPort, play through SoundPort, read keys through InputPort and record through
// CapturePort. The settings the drivers read are copied from the shell's own state (the
// preferences in appCore and the shell settings) each time they are needed, so the
// drivers keep no second copy that could drift.

#include "app/drivers/IDisplay.h"
#include "app/drivers/ISound.h"
#include "app/drivers/Input.h"

// Installs adapters over the given drivers into shellPorts (null leaves a port empty) and
// points the drivers' shell services (filter choice, blender, message painter, masks,
// trace log) at the shell's. Call before the display's startOutput.
void installDriverPorts(IDisplay* display, ISound* sound, Input* input);
// Removes the adapters again (before the drivers are deleted).
void removeDriverPorts();

// Copies the preferences and frame state the drivers read from the shell.
void syncDriverSettings();
