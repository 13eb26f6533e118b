#pragma once
// The word search behind the station list's text search: every word of the search text must occur
// in a station's text, with numbers compared as numbers ("5" finds "Berth 05") and a punctuation
// character of the text stepped over where the word has none ("STJOHNS" finds "St.John's").

#include <QString>

#include <vector>

namespace pmx
{
// The words of a search text, upper-cased. A word is a run of A-Z, 0-9 and the search punctuation.
class CSearchWords : public std::vector<QString>
{
public:
    CSearchWords() = default;
    explicit CSearchWords(const QString& text);

    // True when every word matches the text (no words: true). The last word is tried first.
    bool MatchesAll(const QString& text) const;
};

// Whether the upper-case word occurs in the text, compared upper-cased. An empty text matches only an
// empty word; an empty word matches any other text.
bool MatchSearchWord(const QString& word, const QString& text);

// Moves a position in a zero-terminated text one character on: past the leading zeros of a number that
// starts there (to its first non-zero digit, or its last zero), then past one punctuation character
// that is not the next character looked for (next 0: none is skipped). Returns the character now under
// the position. At the terminating zero the position stays.
char16_t AdvanceSearchPosition(const char16_t*& position, char16_t next);

// ' " . , / \ ( ) ! ° and -.
bool IsSearchPunctuation(char16_t c);
} // namespace pmx
