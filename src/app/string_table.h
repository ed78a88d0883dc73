#pragma once

// The built-in string table: the program's own text of a string id as stored ('_' not yet
// turned into '|'), or null for an unknown id. loadResourceString (language.h) is what
// callers use: it prefers the loaded language's text.
const char* builtinResourceString(int id);
