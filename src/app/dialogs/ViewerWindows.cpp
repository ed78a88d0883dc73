/*
 * Opens each kind of viewer through one template, so the functions differ only in the window class
 * they name.
 */
#include "app/dialogs/ViewerWindows.h"

#include "app/dialogs/GBMapView.h"
#include "app/dialogs/MapView.h"
#include "app/dialogs/OamView.h"
#include "app/dialogs/PaletteView.h"
#include "app/dialogs/TileView.h"

namespace {

// Window needs a constructor that takes just the parent. The pointer is not kept, and Show returns
// at once, leaving the window to run on the application's event loop.
template <class Window> void openViewer(wxWindow* parent) {
    (new Window(parent))->Show();
}

} // namespace

void openGbaPaletteViewer(wxWindow* parent) {
    openViewer<PaletteView>(parent);
}
void openGbPaletteViewer(wxWindow* parent) {
    openViewer<GBPaletteView>(parent);
}
void openGbaMapViewer(wxWindow* parent) {
    openViewer<MapView>(parent);
}
void openGbMapViewer(wxWindow* parent) {
    openViewer<GBMapView>(parent);
}
void openGbaTileViewer(wxWindow* parent) {
    openViewer<TileView>(parent);
}
void openGbTileViewer(wxWindow* parent) {
    openViewer<GBTileView>(parent);
}
void openGbaOamViewer(wxWindow* parent) {
    openViewer<OamView>(parent);
}
void openGbOamViewer(wxWindow* parent) {
    openViewer<GBOamView>(parent);
}
