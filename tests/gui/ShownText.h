// ShownText: a widget text as it is drawn, without the "&" that marks its Alt+letter key.
#pragma once

#include <QString>

// One "&" marks the letter after it and is not drawn; "&&" is drawn as one "&".
inline QString ShownText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            shown += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            shown += QLatin1Char('&');
            ++i;
        }
    }
    return shown;
}
