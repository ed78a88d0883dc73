#pragma once

// The built-in string table: the text of a string id, or null for an unknown id.
const char* loadResourceString(int id);
