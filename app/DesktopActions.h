// The file manager's actions on archives and files, run with their progress window and no main window:
//   kestrune --extract-here ARCHIVE...      each beside itself (in a new folder unless it has one top folder)
//   kestrune --extract-to DIR ARCHIVE...    each into DIR the same way
//   kestrune --extract-ask ARCHIVE...       asks for DIR first
//   kestrune --add-to ARCHIVE FILE...       adds the files (folders with everything beneath), names relative
//                                           to their folder; ARCHIVE is created when missing
//   kestrune --compress FILE...             the same into a new archive beside the first file
#pragma once

#include <QStringList>

#include <optional>

// The exit status of the action the arguments name (0 when every run ended clean), or none when they name
// no action (the window starts as usual).
std::optional<int> RunDesktopAction(const QStringList& arguments);
