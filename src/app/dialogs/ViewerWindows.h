#pragma once
// The Tools > Debug viewer items: each opens a new modeless viewer of the loaded machine's
// kind (several may be open at once), owned by parent and destroyed when closed.

class wxWindow;

void openPaletteViewer(wxWindow* parent);
void openMapViewer(wxWindow* parent);
void openTileViewer(wxWindow* parent);
void openOamViewer(wxWindow* parent);
