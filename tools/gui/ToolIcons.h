// The icons of the tool dialogs by their resource numbers.
#pragma once

#include <QIcon>

// Pictures the tool dialogs have beyond the numbered ones, numbered here past them.
enum : int {
    kExportIcon = 1002,    // the download-time calculator's Export to HTML
    kCalculateIcon = 1004, // and its Calculate
};

// 141 OK, 172 Cancel/Close (the operation dialogs' pictures); 204 Browse and 161 Delete, which the
// program has no pictures of, from the style's standard icons; the program's own pictures above.
QIcon ToolIcon(int number);
