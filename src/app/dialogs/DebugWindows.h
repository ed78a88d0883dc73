#pragma once
// The entry points of the Tools > Debug windows. Each open call makes a new modeless window
// on the heap, owned by the parent, and shows it (several of one kind may be open); the
// logging window is the exception: one at most, brought to the front when open.

class wxWindow;

void openGbaDisassembly(wxWindow* parent);
void openGbDisassembly(wxWindow* parent);
void openGbaMemoryViewer(wxWindow* parent);
void openGbMemoryViewer(wxWindow* parent);
void openIoViewer(wxWindow* parent);
void showLoggingWindow(wxWindow* parent);
// The logging window, or null when none is open (tests).
wxWindow* loggingWindowHandle();
