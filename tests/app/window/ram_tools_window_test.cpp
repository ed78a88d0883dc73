// The RAM Search and RAM Watch windows over a running GBA program, under an X server: they
// open, follow the frames, take watches from the search, close with the game and come back.
// Exit status 0 when every check held and the toolkit asserted nothing.

#include <cstdio>
#include <string>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "app/dialogs/RamSearch.h"
#include "app/dialogs/RamWatch.h"
#include "app/frame_services.h"
#include "app/open_game.h"
#include "app/ram_search.h"
#include "app/ram_watch.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "headless_shell.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "FAILED: %s\n", what);
    failures++;
}

void settle() {
    for (int i = 0; i < 5; i++) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

void runFrames(int n) {
    for (int i = 0; i < n; i++) {
        activeMachine.runFrame(activeMachine.ticksPerCall);
        refreshToolWindows();
    }
    settle();
}

// The open tool window whose title starts so.
wxWindow* toolWindow(const char* title) {
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetLabel().StartsWith(title)) return w;
    return nullptr;
}

// A control of a tool window by its id (the window's resource id, less 30000 above 32767).
template <class T> T* control(const char* window, int id) {
    wxWindow* parent = toolWindow(window);
    return parent ? dynamic_cast<T*>(wxWindow::FindWindowById(id, parent)) : nullptr;
}

void click(const char* window, int id) {
    wxButton* b = control<wxButton>(window, id);
    check(b != nullptr, "button exists");
    if (!b) return;
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(b);
    b->ProcessWindowEvent(e);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s program.gba\n", argv[0]);
        return 2;
    }
    wxApp::SetInstance(new wxApp);
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "no toolkit\n");
        return 2;
    }
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                          const wxString& msg) {
        std::fprintf(stderr, "toolkit assert %s:%d %s %s\n", file.utf8_str().data(), line,
                     cond.utf8_str().data(), msg.utf8_str().data());
        failures++;
    });
    resetHeadlessShell();
    auto* main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(480, 320));
    main->Show();
    if (!openGameFile(argv[1])) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    installRamTools(main);
    runFrames(2);

    openRamSearch(main);
    settle();
    check(ramSearchWindowOpen(), "RAM Search opens");
    auto* candidates = control<wxListCtrl>(" RAM Search", 11133);
    check(candidates && candidates->GetItemCount() == candidateCount && candidateCount > 0,
          "the list shows every candidate");
    runFrames(3);
    if (candidates) check(candidates->GetItemText(0, 0) == "00000000", "rows have texts");

    // Search for the bytes that are 0 now.
    if (auto* value = control<wxTextCtrl>(" RAM Search", 11090)) value->SetValue("0");
    check(searchOperandValid, "the typed operand is read");
    const int before = candidateCount;
    click(" RAM Search", 11134);
    settle();
    check(candidateCount > 0 && candidateCount < before, "Search narrows the list");
    check(searchUndoState == 1, "Search can be undone");
    click(" RAM Search", 11152);
    check(candidateCount == before && searchUndoState == 2, "Undo brings the rows back");

    // Two rows to the watch list: the RAM Watch window opens.
    if (candidates) {
        candidates->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        candidates->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    settle();
    click(" RAM Search", 11139);
    settle();
    check(watchEntries.size() == 2, "two watches added");
    check(ramWatchWindowOpen(), "RAM Watch opens");
    auto* watches = control<wxListCtrl>(" RAM Watch", 12171);
    check(watches && watches->GetItemCount() == 2, "the watch list shows them");
    click(" RAM Watch", 13405);
    check(watchEntries.size() == 3 && watchEntries[2].size == 'S', "Separator appends one");
    runFrames(3);

    // File > Close: the list is dropped (unchanged, so nothing is asked) and both windows
    // shut, to come back after the next open.
    watchesModified = false;
    check(closeRamTools(), "the tools close");
    settle();
    check(!ramSearchWindowOpen() && !ramWatchWindowOpen(), "both windows shut");
    check(watchEntries.empty(), "the watch list is cleared");
    reopenRamTools();
    settle();
    check(ramSearchWindowOpen() && ramWatchWindowOpen(), "both windows come back");
    check(candidateCount > 0, "with a fresh search");
    runFrames(2);

    // A dropped list replaces the one shown.
    const std::string path = "/tmp/zub-ram-tools-" + std::to_string(getpid()) + ".wch";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs("\n1\n00000\t03000010\tw\tu\t0\tcounter\n", f);
        std::fclose(f);
    }
    check(dropWatchFile(main, path), "a dropped list loads");
    std::remove(path.c_str());
    settle();
    check(watchEntries.size() == 1 && watchEntries[0].notes == "counter", "the dropped list");
    runFrames(1);
    check(watchEntries[0].value == readLe16(iramBuffer + 0x10), "its value follows the game");

    closeRamSearchWindow();
    closeRamWatchWindow();
    settle();
    check(ramSearchView == nullptr && ramWatchView == nullptr, "closed windows leave no view");
    runFrames(1);
    closeGame();
    main->Destroy();
    settle();
    std::printf("%s\n", failures ? "FAIL" : "OK");
    return failures ? 1 : 0;
}
