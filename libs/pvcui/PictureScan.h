#pragma once
// The scan that the date-time and span formatters share: a locale time or date picture read as runs of
// one repeated character.

#include <QString>
#include <QStringView>

namespace pvcui::detail
{
// Quoted text ('...', a doubled quote inside standing for one quote) and characters that are not letters
// collect in pending; each run of a letter outside quotes goes to onLetter(letter, count, end), end being
// the index just after the run. A run is handled only when another character follows it, so the run that
// ends the picture never is: callers append a space.
template <class OnLetter> void ScanPicture(QStringView picture, QString& pending, OnLetter&& onLetter)
{
    bool inQuote = false;
    const qsizetype size = picture.size();
    qsizetype start = 0;
    while (start < size)
    {
        const QChar c = picture[start];
        qsizetype end = start + 1;
        while (end < size && picture[end] == c)
            ++end;
        if (end >= size)
            break;
        qsizetype n = end - start;
        if (c == u'\'')
        {
            if (!inQuote)
            {
                --n;
                inQuote = true;
            }
            pending += QString(n / 2, u'\'');
            if (n % 2 == 1)
                inQuote = false;
        }
        else if (!c.isLetter() || inQuote)
            pending += picture.mid(start, n);
        else
            onLetter(c.unicode(), int(n), end);
        start = end;
    }
}

// The pending literal without its trailing white space.
inline void CutTrailingSpace(QString& pending)
{
    qsizetype size = pending.size();
    while (size > 0 && pending[size - 1].isSpace())
        --size;
    pending.truncate(size);
}
} // namespace pvcui::detail
