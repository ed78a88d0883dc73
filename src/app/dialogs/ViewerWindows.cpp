#include "app/dialogs/ViewerWindows.h"

#include "app/dialogs/GBMapView.h"
#include "app/dialogs/MapView.h"
#include "app/dialogs/OamView.h"
#include "app/dialogs/PaletteView.h"
#include "app/dialogs/TileView.h"
#include "services/system.h"

namespace {

template <class Gba, class Gb> void openViewer(wxWindow* parent) {
    wxDialog* window;
    if (machineKind == 1)
        window = new Gb(parent);
    else
        window = new Gba(parent);
    window->Show();
}

} // namespace

void openPaletteViewer(wxWindow* parent) {
    openViewer<PaletteView, GBPaletteView>(parent);
}
void openMapViewer(wxWindow* parent) {
    openViewer<MapView, GBMapView>(parent);
}
void openTileViewer(wxWindow* parent) {
    openViewer<TileView, GBTileView>(parent);
}
void openOamViewer(wxWindow* parent) {
    openViewer<OamView, GBOamView>(parent);
}
