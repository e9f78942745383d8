/*
 * Pulls substrings out of reply text by counting occurrences of a marker.
 */
#include "common/text_fields.h"

namespace zvr {

QString GetValueAfter(const QString& text, const QString& key, const QString& endMark, int k) {
    if (key.isEmpty() || k < 1)
        return {};
    qsizetype pos = -1;
    for (int i = 0; i < k; ++i) {
        // Each search starts one past the previous find, so key "aa" in "aaa" is found at 0 and
        // then at 1.
        pos = text.indexOf(key, pos + 1);
        if (pos < 0)
            return {};
    }
    const qsizetype start = pos + key.size();
    const qsizetype end = endMark.isEmpty() ? -1 : text.indexOf(endMark, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString GetNthField(const QString& text, const QString& sep, int k) {
    return GetValueAfter(text, sep, sep, k);
}

} // namespace zvr
