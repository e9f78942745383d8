#pragma once

#include <QString>

namespace zvr {

// The text after the k-th occurrence of key (k counts from 1), up to the next endMark or to the
// end of text when none follows. Empty when key occurs fewer than k times. Case-sensitive.
// Occurrences may overlap: each search starts one character after the previous find.
// An empty key or k < 1 gives an empty text; an empty endMark takes the rest of the text.
// GetValueAfter("Read cnf 11=1200\r\n>", "11=", "\r\n") is "1200".
QString GetValueAfter(const QString& text, const QString& key, const QString& endMark, int k = 1);

// The text after the k-th occurrence of sep, up to the next sep or the end; empty when sep occurs
// fewer than k times. Same rules as GetValueAfter with sep as both key and end mark.
// GetNthField("STATUS\r\n0\r\n>", "\n", 1) is "0\r".
QString GetNthField(const QString& text, const QString& sep, int k);

} // namespace zvr
