// The cheat dialogs driven through their own controls, for the window tests: each dialog is
// shown modally, filled and clicked from inside its loop the way a user would, and the cheat
// engine checked afterwards. Without a main window; error boxes go to the headless shell.
//   cheat_dialogs_tool PROGRAM.gba PREFERENCES.ini
// Exit status 0 when every check passed; each failure is printed.
#include <cstdio>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/AppCore.h"
#include "app/cheat_dialogs.h"
#include "app/dialogs/AddCheat.h"
#include "app/dialogs/CheatEntry.h"
#include "app/dialogs/CheatList.h"
#include "app/dialogs/CheatSearch.h"
#include "app/dialogs/CodeFileChooser.h"
#include "app/rom_session.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "headless_shell.h"
#include "services/cheats.h"
#include "services/system.h"

namespace {

int failures = 0;

// Reports and goes on, so one run can show several failures. A step that needs a control to exist
// has to test for it itself.
void check(bool ok, const std::string& what) {
    if (ok) return;
    std::printf("FAILED: %s\n", what.c_str());
    failures++;
}

template <class T> T* control(wxWindow* dialog, int id) {
    return dynamic_cast<T*>(dialog->FindWindow(id));
}

// The event is processed before click returns, so a check on the next line sees its effect.
// Whether the button is enabled is not asked; the steps check that separately where it matters.
void click(wxWindow* dialog, int id) {
    wxWindow* w = dialog->FindWindow(id);
    if (!w) {
        check(false, "no control " + std::to_string(id));
        return;
    }
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(event);
}

// wxRadioButton::SetValue sends no event, so the one a user's click would cause is sent by hand.
void chooseRadio(wxWindow* dialog, int id) {
    auto* r = control<wxRadioButton>(dialog, id);
    if (!r) {
        check(false, "no radio " + std::to_string(id));
        return;
    }
    r->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    event.SetEventObject(r);
    event.SetInt(1);
    r->GetEventHandler()->ProcessEvent(event);
}

void setText(wxWindow* dialog, int id, const char* text) {
    if (auto* t = control<wxTextCtrl>(dialog, id))
        t->SetValue(text);
    else
        check(false, "no text box " + std::to_string(id));
}

// Runs the dialog modally; steps run inside its loop and must end it.
int runModal(wxDialog& dialog, std::function<void()> steps) {
    // CallAfter only queues the steps. They run once ShowModal has started its loop, when the
    // dialog is really modal.
    dialog.CallAfter([&dialog, steps] {
        steps();
        // A dialog the steps left open is a failure, not a hang.
        if (dialog.IsModal()) {
            check(false, std::string("dialog left open: ") + dialog.GetTitle().utf8_string());
            dialog.EndModal(-100);
        }
    });
    return dialog.ShowModal();
}

// Clears every row first, because setting a state adds to the selection and leaves the other rows
// as they are.
void selectOnly(wxListCtrl* list, std::initializer_list<long> rows) {
    for (long i = 0; i < list->GetItemCount(); i++)
        list->SetItemState(i, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    for (long row : rows)
        list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void runFrames(int n) {
    for (int i = 0; i < n; i++)
        activeMachine.runFrame(activeMachine.ticksPerCall);
}

void codeEntryAndList() {
    CheatEntry entry(nullptr, CHEAT_ENTRY_RAW);
    const int result = runModal(entry, [&] {
        setText(&entry, 1073, "02000100:11\r\n02000101:22 02000102:33");
        setText(&entry, 1074, "three");
        click(&entry, wxID_OK);
    });
    check(result == wxID_OK, "code entry closes with OK");
    check(gbaCheatCount == 3, "three codes entered");

    CheatEntry cancelled(nullptr, CHEAT_ENTRY_RAW);
    runModal(cancelled, [&] {
        setText(&cancelled, 1073, "02000103:44");
        click(&cancelled, wxID_CANCEL);
    });
    check(gbaCheatCount == 3, "Cancel adds nothing");

    CheatList list(nullptr, false);
    runModal(list, [&] {
        auto* rows = control<wxListCtrl>(&list, 1023);
        check(rows && rows->GetItemCount() == 3, "the list shows the table");
        // Ends the dialog at once, since the steps after it would use the null pointer.
        if (!rows) return list.EndModal(wxID_OK);
        check(!control<wxButton>(&list, 1062)->IsEnabled(), "Remove waits for a selection");
        // Row 1 stays unselected to show that the button leaves it alone. The event is sent by
        // hand so that the dialog has surely updated Remove before the check.
        selectOnly(rows, {0, 2});
        wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, 1023);
        rows->GetEventHandler()->ProcessEvent(selected);
        check(control<wxButton>(&list, 1062)->IsEnabled(), "Remove with a selection");
        click(&list, 1064); // Enable/Dis.
        check(!gbaCheatTable[0].enabled && gbaCheatTable[1].enabled && !gbaCheatTable[2].enabled,
              "Enable/Dis. flips every selected row");
        check(rows->GetItemText(0, 2) == "D" && rows->GetItemText(1, 2) == "E",
              "the Status column follows");
        check(!rows->IsItemChecked(0) && rows->IsItemChecked(1), "the check boxes follow");
        // Neighbouring rows make the order of removal matter: once row 1 is gone, the code with
        // 0x33 moves from row 2 to row 1, and a plain count upwards would miss it.
        selectOnly(rows, {1, 2});
        click(&list, 1062); // Remove
        check(gbaCheatCount == 1 && gbaCheatTable[0].value == 0x11, "Remove takes the selected");
        check(rows->GetItemCount() == 1, "the list refilled");
        click(&list, wxID_OK);
    });
}

void addCheat() {
    // The steps before left a code in the table. Emptying it and resetting the shell lets the
    // counts of 1 below be put down to this dialog.
    gbaCheatCount = 0;
    resetHeadlessShell();
    AddCheat dialog(nullptr, false, 0, false);
    const int result = runModal(dialog, [&] {
        // 02000001 is odd, so a 16-bit write is refused there while an 8-bit one is accepted.
        // Before the second OK only the size changes; the typed address and value stay.
        setText(&dialog, 1042, "02000001");
        setText(&dialog, 1041, "1f");
        chooseRadio(&dialog, 1029); // 16 bits
        click(&dialog, wxID_OK);
        check(dialog.IsModal(), "a misaligned address keeps the dialog open");
        check(headlessShell.errorIds.size() == 1 && headlessShell.errorIds[0] == 60,
              "message 60 for a misaligned half-word");
        chooseRadio(&dialog, 1028); // 8 bits
        click(&dialog, wxID_OK);
    });
    check(result == wxID_OK, "Add cheat closes once the cheat is added");
    check(gbaCheatCount == 1 && std::string(gbaCheatTable[0].codeText) == "02000001:1f",
          "Add cheat makes the raw write");

    AddCheat fromSearch(nullptr, false, 0x03000010, true);
    runModal(fromSearch, [&] {
        check(!control<wxTextCtrl>(&fromSearch, 1042)->IsEnabled(), "a given address is fixed");
        check(!control<wxRadioButton>(&fromSearch, 1029)->IsEnabled(), "so are the sizes");
        click(&fromSearch, wxID_CANCEL);
    });
}

void cheatSearch() {
    gbaCheatCount = 0;
    resetHeadlessShell();
    runFrames(2);
    CheatSearch dialog(nullptr, false, false);
    runModal(dialog, [&] {
        auto* rows = control<wxListCtrl>(&dialog, 1023);
        click(&dialog, 1024); // Start
        check(control<wxButton>(&dialog, 1025)->IsEnabled(), "Search after Start");
        chooseRadio(&dialog, 1026); // old value
        chooseRadio(&dialog, 1029); // 16 bits
        chooseRadio(&dialog, 1035); // greater than
        auto* updates = control<wxCheckBox>(&dialog, 1046);
        updates->SetValue(true);
        wxCommandEvent toggled(wxEVT_CHECKBOX, 1046);
        toggled.SetInt(1);
        updates->GetEventHandler()->ProcessEvent(toggled);
        // Each round runs one frame and then searches for values greater than the old ones. The
        // program's counter at 03000010 is expected to rise every time and so to stay in the list.
        for (int i = 0; i < 4; i++) {
            runFrames(1);
            click(&dialog, 1025); // Search
        }
        bool found = false;
        for (long i = 0; rows && i < rows->GetItemCount(); i++)
            found = found || rows->GetItemText(i, 0) == "03000010";
        check(found, "the search lists the program's counter");
        check(headlessShell.errorIds.empty(), "no message while candidates remain");
        for (long i = 0; rows && i < rows->GetItemCount(); i++)
            if (rows->GetItemText(i, 0) == "03000010") selectOnly(rows, {i});
        wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, 1023);
        rows->GetEventHandler()->ProcessEvent(selected);
        check(control<wxButton>(&dialog, 1440)->IsEnabled(), "Add cheat for a selected row");
        click(&dialog, wxID_OK);
    });
    // Read back after the dialog has closed: the 16-bit button is stored as size 1 and "greater
    // than" as compare 4.
    check(readCheatSearchForm(false).size == 1 && readCheatSearchForm(false).compare == 4 &&
              readCheatSearchForm(false).updates,
          "the choices are stored");
}

void codeFileChooser() {
    // The names are not in alphabetical order, so the test also shows that the answer is an index
    // into the list as given: sorted, row 1 would be B.
    CodeFileChooser dialog(nullptr, {"B", "A", "C"});
    int chosen = -5;
    // choose runs the modal loop itself, so runModal cannot be used, and nothing here ends a
    // dialog that the steps leave open.
    dialog.CallAfter([&] {
        auto* list = control<wxListBox>(&dialog, 1099);
        list->SetSelection(1);
        wxCommandEvent event(wxEVT_LISTBOX, 1099);
        event.SetInt(1);
        list->GetEventHandler()->ProcessEvent(event);
        check(control<wxButton>(&dialog, wxID_OK)->IsEnabled(), "OK once a game is chosen");
        click(&dialog, wxID_OK);
    });
    chosen = dialog.choose();
    check(chosen == 1, "choosing A of B, A, C gives 1");
}

class ToolApp : public wxApp {
public:
    // All the work happens here: the modal dialogs bring their own loops, so no main loop is
    // needed. Returning false stops wxWidgets before OnRun, even when every check passed.
    bool OnInit() override {
        if (argc < 3) {
            std::printf("usage: cheat_dialogs_tool PROGRAM.gba PREFERENCES.ini\n");
            failures = 1;
            return false;
        }
        // Each run starts from the default choices.
        appCore.preferencesPath = argv[2].utf8_string();
        // This deletes the file given as the second argument, so it must not be a preferences file
        // anyone wants to keep.
        std::remove(appCore.preferencesPath.c_str());
        appCore.romFileName = argv[1].utf8_string();
        soundOff = 1;
        if (!openRomFile(false)) {
            std::printf("FAILED: the program does not open\n");
            failures = 1;
            return false;
        }
        cheatsEnabled = 1;
        // codeEntryAndList expects an empty cheat table, while addCheat and cheatSearch empty it
        // themselves, so it runs first.
        codeEntryAndList();
        addCheat();
        cheatSearch();
        codeFileChooser();
        closeRomFile(false);
        return false;
    }
    int OnRun() override { return failures; }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(ToolApp);

int main(int argc, char** argv) {
    // The result of wxEntry says nothing about the checks, since OnInit returns false in any case.
    // The exit status comes from failures instead, which OnInit also sets when an argument is
    // missing or the program does not open.
    wxEntry(argc, argv);
    if (failures == 0) std::printf("all cheat dialog checks passed\n");
    return failures ? 1 : 0;
}
