/*
 * Reopens the display when the chosen back-end differs from the running one, and stores the
 * display preferences for the next start.
 */
#include "app/render_method.h"

#include "app/AppCore.h"
#include "app/preferences.h"
#include "app/window_geometry.h"

bool changeRenderMethod(const DisplayReopenOps& ops) {
    AppCore& a = appCore;
    bool opened = true;
    const int running = ops.runningDriverType ? ops.runningDriverType() : -1;
    if (running >= 0 && running != a.renderMethod && ops.openDisplay) {
        // renderMethod is lowered before each retry, so the value written below is the one that
        // opened.
        while (!(opened = ops.openDisplay()) && a.renderMethod > 0)
            a.renderMethod--;
    }
    if (ops.refreshPicture) ops.refreshPicture();
    writeIntPreference("renderMethod", a.renderMethod);
    return opened;
}

void noteDisplayStartFailure() {
    if (!isFullScreenMode(appCore.videoMode) || appCore.videoMode > 7) return;
    writeIntPreference("video", 0);
    if (appCore.videoDriverGuidChosen) writeIntPreference("defaultVideoDriver", 1);
}
