#pragma once
// The program's version as the About box, the bug report and the title show it.

constexpr const char kProgramVersion[] = "v24.4";
