// The icons of the tool dialogs by their resource numbers.
#pragma once

#include <QIcon>

// 141 OK, 172 Cancel/Close (the operation dialogs' pictures); 204 Browse and 161 Delete, which the
// program has no pictures of, from the style's standard icons.
QIcon ToolIcon(int number);
