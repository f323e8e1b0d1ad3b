// History lists and single strings kept in the registry.
//
// A history list is stored as the string values "H0", "H1", ... of one key,
// most recent first; a list in memory is a vector of UTF-8 strings. Every
// routine reports failure by its result and never throws.
#pragma once

#include <string>
#include <vector>

#include "platform/Registry.h"

// Clears the list, then reads "H0", "H1", ... until one is missing or empty.
// False when the key does not exist (the list stays empty).
bool LoadMRUList(TRegRoot root, const std::string& key, std::vector<std::string>& list);
// Writes entry i as "H<i>" (the key is created when missing), then deletes
// "H<n>", "H<n+1>", ... as long as they exist. False at the first failure.
bool SaveMRUList(TRegRoot root, const std::string& key, const std::vector<std::string>& list);
// Writes one string value; the key is created when missing.
bool WriteRegString(TRegRoot root, const std::string& key, const std::string& name,
                    const std::string& text);
// The string value, or empty on any failure.
std::string ReadRegString(TRegRoot root, const std::string& key, const std::string& name);
// Puts the trimmed text at the top of the list: an entry equal to it without
// regard to case takes the new spelling and moves up; otherwise a full list
// (exactly `maximum` entries) loses its last entry first. Returns 0, or -1
// (and no change) for a blank text.
int AddToMRU(const std::string& text, std::vector<std::string>& list, int maximum);
