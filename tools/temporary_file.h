// A temporary file beside the file it will replace, for writing through a rename (or a link).
#pragma once

#include <string>

// Makes a new empty file from pattern (a path ending in XXXXXX, which is filled in) with the
// mode a newly created file gets, not mkstemp's private 0600. Returns its open descriptor, or
// -1 with errno set and no file left behind.
int CreateTemporaryFile(std::string& pattern);
