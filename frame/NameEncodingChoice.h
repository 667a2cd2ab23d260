// Reopening the open archive with a chosen character set for its stored names, the choice kept per archive.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CKestruneDoc;
class QInputDialog;
class QWidget;

class CNameEncodingChoice {
public:
    // The first choice of the question: the engine's own decoding (UTF-8 when valid, else code page 437).
    static QString AutomaticText();
    // Character sets offered in the question; any other name iconv knows may be typed.
    static QStringList CommonEncodings();

    // The choice kept for an archive, "" when none; keyed by the archive's absolute path in the profile.
    static QString Remembered(const QString& archivePath);
    static void Remember(const QString& archivePath, const QString& encoding);

    // From now on the document's engine decodes every archive it opens with that archive's kept choice.
    static void Install(CKestruneDoc& doc);

    // Asks for the character set and reopens the open archive with it. False when cancelled, refused (an
    // unknown name, with a message) or when no archive is open.
    static bool Reopen(CKestruneDoc& doc, QWidget* parent);

    // The question: choices, the current one, the answer; false on Cancel. Tests replace it.
    using AskFunction = std::function<bool(QWidget* parent, const QStringList& choices, const QString& current,
                                           QString& chosen)>;
    static AskFunction& AskHook();
    // The question's window as the default answer shows it (the current choice preselected).
    static std::unique_ptr<QInputDialog> Question(QWidget* parent, const QStringList& choices, const QString& current);
};
