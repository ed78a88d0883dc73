#pragma once
// The entry points of the Tools > Debug video memory viewers: each makes a new modeless
// window on the heap, owned by the parent, and shows it (several of one kind may be open).

class wxWindow;

void openGbaPaletteViewer(wxWindow* parent);
void openGbPaletteViewer(wxWindow* parent);
void openGbaMapViewer(wxWindow* parent);
void openGbMapViewer(wxWindow* parent);
void openGbaTileViewer(wxWindow* parent);
void openGbTileViewer(wxWindow* parent);
void openGbaOamViewer(wxWindow* parent);
void openGbOamViewer(wxWindow* parent);
