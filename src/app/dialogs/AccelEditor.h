#pragma once
// The "Accelerator Editor" (Options > Input > Customize All Commands...): every command of
// the menu as a tree, the selected command's keys, and a key-capture box whose combination
// Insert, Replace or the commit timer adds. It edits a working copy; the rules are
// AccelEditorModel's.

#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "app/accelerator_editor.h"
#include "app/key_capture.h"

class wxButton;
class wxGauge;
class wxListBox;
class wxStaticText;

// The key-capture box: takes every key it sees and shows the combination's name.
class KeyboardEdit : public wxTextCtrl {
public:
    KeyboardEdit(wxWindow* parent, wxWindowID id);
    // A key down that reached the dialog first (its key hook hands it on). True when the
    // shown text changed.
    bool takeKeyDown(const wxKeyEvent& event);
    KeyCapture& capture() { return capture_; }
    void resetKeyCombination();
    // Called after each key that changed the text.
    std::function<void()> onChange;

private:
    bool showText();
    void onKeyUp(wxKeyEvent& event);

    KeyCapture capture_;
};

class AccelEditor : public wxDialog {
public:
    AccelEditor(wxWindow* parent, const std::vector<MenuNode>& menu,
                const AcceleratorManager& manager);
    ~AccelEditor() override;

    // Runs the editor modally over the application's manager; when anything changed, the
    // manager takes the result, rebuilds its table and stores the bindings. True then.
    static bool run(wxWindow* parent, const std::vector<MenuNode>& menu,
                    AcceleratorManager& manager);

    AccelEditorModel& model() { return model_; }

private:
    void buildTree();
    int selectedCommand() const;
    std::vector<int> selectedKeys() const;
    void fillKeys(int select);
    void updateButtons();
    void onTreeSelection(wxTreeEvent& event);
    void onInsert();
    void onDelete();
    void onReplace();
    void onApply();
    void onCaptureChanged();
    void onTimer(wxTimerEvent& event);
    void stopCommit();
    void onCharHook(wxKeyEvent& event);
    void onListKeyUp(wxKeyEvent& event);
    void onListDoubleClick(wxMouseEvent& event);
    void readTimeout();

    AccelEditorModel model_;
    wxTreeCtrl* tree_ = nullptr;
    wxListBox* keys_ = nullptr;
    KeyboardEdit* keyBox_ = nullptr;
    wxTextCtrl* timeoutBox_ = nullptr;
    wxGauge* progress_ = nullptr;
    wxStaticText* assigned_ = nullptr;
    wxButton *insert_ = nullptr, *delete_ = nullptr, *replace_ = nullptr, *apply_ = nullptr;
    wxTimer timer_;
};
