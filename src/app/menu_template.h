#pragma once
// The main menu as data: a template text (built in, or replaced by a language file) read
// into a tree of popups, items and separators that the window turns into its menu bar.

#include <functional>
#include <string>
#include <vector>

struct MenuNode {
    enum Kind { Item, Popup, Separator };
    Kind kind = Item;
    int id = 0; // items only
    std::string text;
    std::vector<MenuNode> children; // popups only
};

// Template lines: two spaces of indent per level; ">Text" opens a popup holding the lines
// indented below it, "-" is a separator, "ID Text" an item. Blank lines are skipped. A line
// that fits none of these, or is indented deeper than a popup allows, makes the result
// empty (the caller falls back to the built-in menu).
std::vector<MenuNode> parseMenuTemplate(const std::string& text);

// The built-in main menu.
const std::string& builtInMenuTemplate();

// Visits every item (not popups or separators) depth first, in menu order.
void walkMenuItems(const std::vector<MenuNode>& menu,
                   const std::function<void(const MenuNode&)>& visit);
