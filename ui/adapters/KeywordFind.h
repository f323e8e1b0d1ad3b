// The find test of the report adapters: the find text's keywords (blank
// separated, with the helper's case and whole-word settings) looked for in
// a record's texts one after the other; a record matches when any keyword
// is found in any of them.
#pragma once

#include <initializer_list>
#include <string>

class TRVFindHelper;

bool KeywordsFoundIn(const TRVFindHelper& helper, std::initializer_list<const std::string*> texts);
