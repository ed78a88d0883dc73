/*
 * Turns an indented text into a tree of menu nodes and walks the items of such a tree. The parser
 * reads one line at a time and keeps a stack of the child lists still open, so the indent of a
 * line alone decides which popup receives it. It is all or nothing: one bad line discards the
 * nodes read so far and gives an empty result. The built-in text goes through the same parser as
 * any other text, so it has to keep the same rules. No state is shared between calls except that
 * constant text.
 */
#include "app/menu_template.h"

#include <cstdlib>

namespace {

// One bad line here would empty the whole menu, so a new entry needs an even indent, a popup above
// it to hold it, and a number from 1 to 61439. Only the single space after the number is dropped:
// the extra spaces in entries such as 40289 stay in the text and set them in below the entry they
// belong to. The parser gives & no meaning and passes it on. Everything between the parentheses is
// data, so a C++ comment put there would be read as a menu line.
const char kMainMenu[] = R"(>&File
  57601 &Open GBA ROM...
  40135 Open &GBx ROM...
  >Rece&nt ROM
    57616 Open Recent ROM #&1
    57617 Open Recent ROM #&2
    57618 Open Recent ROM #&3
    57619 Open Recent ROM #&4
    57620 Open Recent ROM #&5
    57621 Open Recent ROM #&6
    57622 Open Recent ROM #&7
    57623 Open Recent ROM #&8
    57624 Open Recent ROM #&9
    57625 Open Recent ROM #1&0
    -
    40109 &Clear
    40162 &Lock
  -
  >&Load Game
    40045 Slot #&1
    40046 Slot #&2
    40047 Slot #&3
    40048 Slot #&4
    40049 Slot #&5
    40050 Slot #&6
    40051 Slot #&7
    40052 Slot #&8
    40053 Slot #&9
    40054 Slot #1&0
    -
    40423 &Current Slot
    40420 Most &Recent Slot
    40429 &Oldest Slot
    -
    40019 Load From &File...
    40116 Import &Battery File...
    40115 Import &Gameshark Snapshot...
    -
    40424 &Make 'Current' On Load
    40431 Make 'Recent' On &Load
    40393 &Auto Load Most Recent On Start
  >&Save Game
    40035 Slot #&1
    40036 Slot #&2
    40037 Slot #&3
    40038 Slot #&4
    40039 Slot #&5
    40040 Slot #&6
    40041 Slot #&7
    40042 Slot #&8
    40043 Slot #&9
    40044 Slot #1&0
    -
    40427 &Current Slot
    -
    57603 Save To &File...
    40118 Export &Battery File...
    40163 Export &Gameshark Snapshot...
    -
    40428 &Make 'Current' On Save
  >C&urrent Slot
    40440 Slot #&1
    40441 Slot #&2
    40442 Slot #&3
    40443 Slot #&4
    40444 Slot #&5
    40445 Slot #&6
    40446 Slot #&7
    40447 Slot #&8
    40448 Slot #&9
    40449 Slot #1&0
    -
    40430 &Increase Current Slot
    40416 &Decrease Current Slot
    42405 Show &Timestamps
  -
  40014 &Pause
  40137 &Frame Advance
  42410     &Account For Lag
  40258 Re&wind
  40262 Rewind Se&ttings...
  40018 &Reset
  -
  57602 &Close
  40100 Rom &Information...
  -
  40002 E&xit
>&Options
  >&Input
    >&Configure Controllers
      40199 Controller &1...
      40200 Controller &2...
      40201 Controller &3...
      40202 Controller &4...
      40103 &Motion Sensor...
    >&Use Controller
      40208 Controller &1
      40209 Controller &2
      40210 Controller &3
      40211 Controller &4
    40382 &Allow Left+Right / Up+Down
    >Auto-&Fire
      40366 &A
      40367 &B
      40368 &L
      40369 &R
      40370 &Start
      40371 Selec&t
      40372 &Up
      40373 &Down
      40374 L&eft
      40375 R&ight
      -
      40376 &Clear All
      42408 Account &For Lag
    >Auto-&Hold
      40399 &A
      40400 &B
      40410 &L
      40402 &R
      40403 &Start
      40404 Selec&t
      40405 &Up
      40406 &Down
      40407 L&eft
      40408 R&ight
      -
      40412 &Clear All
    40452 Customi&ze All Commands...
  >&Speed
    >Set &Speed
      40324 6% (Very Slow)
      40325 15%
      40326 25%
      40328 50% (Half Speed)
      40329 75%
      40331 100% (Normal Speed)
      40334 150%
      40335 200% (Double Speed)
      40336 300%
      40337 400%
      40338 600% (Very Fast)
      40221 &Other...
      -
      40364 &Increase
      40365 &Decrease
    >&Frame Skip
      40350 Skip &0 (Don't Skip Any Frames)
      40351 Skip &1 (Skip Every Other Frame)
      40352 Skip &2 (Skip 2 Out Of Every 3 Frames)
      40353 Skip &3
      40354 Skip &4
      40355 Skip &5
      40356 Skip &6
      40357 Skip &7
      40358 Skip &8
      40359 Skip &9 (Skip 9 Out Of Every 10 Frames)
    40158 &Turbo Mode
    40017 S&ynchronize Emulation Speed
    40289     Accurate Sound &Pitch
    40290     Accurate &Emulation Speed
  >&Video
    >&Render Method
      40228 &GDI
      40229 &DirectDraw
      40070     DDraw &Emulation Only
      40071     DDraw &Use Video Memory
      40192     DDraw &Triple Buffering
      40009     DDraw &VSync
      40230 Direct&3D
      40233     D3D &Nearest
      40234     D3D &Bilinear
      40231 &OpenGL
      40237     GL Ne&arest
      40238     GL B&ilinear
      40239     GL T&riangle
      40240     GL &Quads
    -
    40010 &1x Window Size
    40011 &2x Window Size
    40012 &3x Window Size
    40013 &4x Window Size
    -
    40076 Full Screen (320x240)
    40077 Full Screen (640x480)
    40164 Full Screen (800x600)
    40191 &Other Full Screen...
    40273 Full Screen &Max Scale...
    40089 Full Screen &Ignore Ratio
    40255 Full Screen &Auto Hide Menu
    40263 Full Screen &Hide Menu
    -
    >Graphics &Layers
      40127 BG 0
      40128 BG 1
      40129 BG 2
      40130 BG 3
      40131 OBJ
      40132 WIN 0
      40133 WIN 1
      40134 OBJ WIN
      -
      40033 &Disable SFX
  >Pixel &Filter
    >&Interframe Blending
      40188 &None
      40189 &Motion Blur
      40190 &Smart
    >&Miscellaneous 2x
      40078 &None
      40083 &TV Mode
      40122 &Motion Blur
      40186 &Bilinear
      40187 Bilinear Pl&us
      40223 Scan&lines
    >&2x Magnification
      40079 &2xSaI
      40081 &Super 2xSaI
      40082 Super &Eagle
      40121 &Pixelate 2x
      40160 &AdvanceMAME Scale2x
      40161 Simple 2&x
      40277 HQ2xS
      40276 HQ2x
      40275 LQ2x
    >&3x Magnification
      40279 HQ3xS
      40278 HQ3x
      40165 Simple 3&x
      40167 &Pixelate 3x
    >&4x Magnification
      40166 Simple 4&x
      40168 &Pixelate 4x
    -
    40093 &Disable MMX Optimizations
  >&Audio
    40022 &Disable
    40003 &Mute All Channels
    40378 Mute Frame &Advance
    42404 Mute When &Inactive
    40136 &Use Old Synchronization
    -
    40150 &Reverse Stereo
    40148 &Echo
    40149 &Low Pass Filter
    >&Volume
      40271 &.25x
      40270 .&5x
      40182 &1x
      40183 &2x
      40184 &3x
      40185 &4x
    >&Channels
      40024 &Enable All Channels
      40023 &Disable All Channels
      -
      40025 Channel &1
      40026 Channel &2
      40027 Channel &3
      40028 Channel &4
      40020 Direct Sound &A
      40021 Direct Sound &B
    -
    40067 &11 Khz
    40068 &22 Khz
    40069 &44 Khz
  >&Emulation
    40248 &Real Time Clock
    >Save &Type
      40169 &Automatic
      40170 &EEPROM
      40171 &SRAM
      40172 &Flash
      40173 EE&PROM+Sensor
      40264 &None
      -
      40174 Flash &64K
      40175 Flash &128K
      -
      40265 Enhanced &Detection
    40394 GBA &Lag Reduction
    40395 Use &Old Frame Timing
    40398     Use v20 &GB Frame Kludge
    40396 Use &GB Null Input Kludge
    -
    40029 &Use BIOS File
    40259 Skip BIOS &Intro
    40030 Select &BIOS File...
    40176 Automatic IPS &Patching
  >Gameboy &Mode
    40057 Automatic &Detection
    40059 Game Boy &Advance (GBA/AGB)
    40058 Game Boy &Color (GBC/CGB)
    40249 Game Boy Color + SGB b&orders
    40060 &Super Game Boy (SGB)
    40062 Game &Boy (GB)
    -
    40256 Border A&utomatic
    40034 Border Al&ways
    40108 GB &Printer
    -
    40063 &Real Colors
    40064 Ga&meboy Colors
    40147 Customi&ze Colors...
  >&Head-Up Display
    40397 &Text Display Options...
    40102 Disable Status &Messages
    >Show &Speed
      40195 None
      40196 Percentage
      40197 Detailed
      -
      40198 Transparent
    -
    40341 &Frame Counter
    40464     &Lag Counter
    42413     &Extra Counter
    42415     Extra Counter &Reset
    40342 &Input Display
  >&Preferences
    42402 Always On &Top
    42403 Enable &Background Input
    40123 Pause When &Inactive
    >Process &Priority
      40072 &Highest
      40073 &Above Normal
      40074 &Normal
      40075 &Below Normal
    >Relevant File &Naming
      42400 Prefer On-Disk &Archive Filename
      42401 Prefer Logical &ROM Filename
    40015 &Directories...
    40091 &Associate...
    >UI &Language
      40105 &System
      40106 &English
      40107 &Other...
>&Cheats
  40522 &RAM Search...
  40523 RAM &Watch...
  40031 Old &Cheat Search...
  40463 &Pause During Cheat Search
  -
  40084 &View Cheat List...
  40111 &Load Cheat List...
  40110 &Save Cheat List...
  40112 &Auto Save/Load Cheat List
  40117 Import &Gameshark Code File...
  40272 &Disable All Cheats
>&Tools
  >&Debug
    40151 &Disassemble...
    40156 &Logging...
    40266 &IO Viewer...
    40138 &Map Viewer...
    40143 Memory &Viewer...
    40144 &OAM Viewer...
    40139 &Palette Viewer...
    40146 &Tile Viewer...
    >&GDB
      40152 &Wait For Connection...
      40153 &Load And Wait...
      40155 &Break Into GDB
      40154 &Disconnect
    40247 &AGB Print
  >&Lua Scripting
    40467 &New Lua Script Window...
    40469 Close &All Script Windows
  >&Movie
    40253 &Play Movie...
    40387 &Watch From Beginning
    40251 Record &New Movie...
    40388 &Resume/Exit Recording
    40254 &Stop Movie
    -
    40385 Read-&Only Mode
    >Edit &Mode
      42441 &Next Mode
      42442 &Discard Mode
      42443 &Overwrite Mode
      42444 &Insert Mode
      42445 &XOR-Input Mode
    >When Movie &Ends
      40487 &Pause Emulator
      40490 &Close Movie
      40488 &Watch From Beginning
      40489 &Append If Modified
      40491 &Leave Open
    >Advanced &Tools
      40501 &Convert From ZUF 1.0
      40541 &Auto Convert Opened Movie
      40507 Fix &Header
      42450 &Insert 1 Frame
      42451 &Delete 1 Frame
      42452 I&nsert Frames...
      42453 D&elete Frames...
      40504 &Truncate At Current Frame
    42412 &Associate With Savestates
  -
  40177 Start/Stop &AVI Recording...
  42406 Pause/Resume AVI &Recording
  40124 Start/Stop &WAV Recording...
  -
  40432 Frame &Search
  40439 Frame Search Pre&v
  40438 Frame Search &End
  -
  40104 Screenshot &Capture...
  >Screenshot &Format
    40140 &PNG
    40141 &BMP
>&Help
  40261 &FAQ (Website)...
  40260 &Bug Report...
  -
  40001 &About...
)";

// Only spaces count. A tab belongs to the body, so a line indented with tabs is taken as level 0,
// where an item is refused. For an empty line or one of spaces only, the result equals the line's
// length, which the parser uses to detect blank lines.
size_t indentOf(const std::string& line) {
    size_t n = 0;
    while (n < line.size() && line[n] == ' ')
        n++;
    return n;
}

} // namespace

// The stack holds one list for the menu bar and one for each popup open above the current line. In
// the built-in text, ">&File" at indent 0 opens level 1, "  57601 ..." goes into it, and "
// >Rece&nt ROM" opens level 2 for the lines with four spaces. The next line with two spaces drops
// level 2 again, so popups need no closing mark.
std::vector<MenuNode> parseMenuTemplate(const std::string& text) {
    std::vector<MenuNode> root;
    // The popup open at each level; level 0 is the menu bar.
    std::vector<std::vector<MenuNode>*> open{&root};
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line break ends at the end of the text. start then becomes size +
        // 1, which ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // A file with CRLF line ends would otherwise leave the \r in the item texts, and "-\r"
        // would not match the separator and would fail as an item.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t indent = indentOf(line);
        // This comes before the test for an odd indent, so a stray line of three spaces does no
        // harm. It also guarantees that the body below has at least one character.
        if (indent == line.size()) continue;
        if (indent % 2) return {};
        const size_t level = indent / 2;
        if (level >= open.size()) return {};
        // The level is below the stack's size here, so this can only shrink it. It has to happen
        // before a node is added: growing a list may move its nodes in memory, and pointers to the
        // child lists of those nodes would then dangle. Those are just the deeper entries removed
        // here. The lists that stay are not moved by an addition at this level.
        open.resize(level + 1);
        const std::string body = line.substr(indent);
        MenuNode node;
        if (body[0] == '>') {
            node.kind = MenuNode::Popup;
            node.text = body.substr(1);
            if (node.text.empty()) return {};
            open[level]->push_back(std::move(node));
            // The pointer is taken from the node inside the tree, after the move. The address of
            // the local node's children would be dead at the end of this pass.
            open.push_back(&open[level]->back().children);
            continue;
        }
        if (body == "-") {
            // The menu bar itself takes popups only, so separators are refused here and items by
            // the same level test below.
            if (level == 0) return {};
            node.kind = MenuNode::Separator;
        } else {
            char* after = nullptr;
            // "57601 &Open GBA ROM..." gives 57601 and leaves after at the space, so the text
            // starts one character later. A line without leading digits leaves after at the start
            // of the body and is refused. A number too large for long comes back as the type's
            // limit, which the range test rejects. Base 10 is fixed, so a leading zero does not
            // make the number octal.
            const long id = std::strtol(body.c_str(), &after, 10);
            if (level == 0 || after == body.c_str() || *after != ' ' || id <= 0 || id >= 0xF000)
                return {};
            node.id = int(id);
            node.text = after + 1;
        }
        open[level]->push_back(std::move(node));
    }
    // A text of blank lines only, or an empty one, also gets here with no nodes, so the caller
    // can't tell it from a refused one.
    return root;
}

// The string is built on the first call and lives until the program ends, so the reference may be
// kept.
const std::string& builtInMenuTemplate() {
    static const std::string text = kMainMenu; // not saved: constant
    return text;
}

// A popup is replaced by its contents at its own place: 40135 is followed by 57616 from the nested
// popup, and 40045 comes only after that popup is done. An empty popup gives no calls. The nodes
// are passed by reference, so visit must not keep them longer than the tree lives, and the lists
// must not change during the walk.
void walkMenuItems(const std::vector<MenuNode>& menu,
                   const std::function<void(const MenuNode&)>& visit) {
    for (const MenuNode& node : menu) {
        if (node.kind == MenuNode::Popup)
            walkMenuItems(node.children, visit);
        else if (node.kind == MenuNode::Item)
            visit(node);
    }
}
