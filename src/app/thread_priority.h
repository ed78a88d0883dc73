#pragma once
// The "priority" setting applied to the calling thread: 0 highest, 1 above normal, 2
// normal, 3 below normal (nice -10, -5, 0, 5). Raising needs the right to do so and fails
// quietly without it; an unprivileged user cannot raise again what was lowered.

void setMainThreadPriority(int priority);
