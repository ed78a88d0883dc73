#pragma once
// A language file's [dialogs] texts applied to a dialog that is built: every dialog calls
// applyDialogTexts once its controls exist. "dialog.0" is the title; "dialog.control" the
// label of the button, check box, radio button or group box with that id (the stock OK and
// Cancel buttons answer to 1 and 2, the ids those buttons have in the dialog templates).
// Static texts with an id, edits and lists hold values the dialog fills, so they keep them.
// Without a language file, or without a text, the built-in one stays.

class wxWindow;

void applyDialogTexts(wxWindow* dialog, int dialogId);
