// The four archive file commands of the window: copy, move, rename and delete the open archive's file,
// with their save dialog, rename dialog or question, and the errors in a message box.
#pragma once

class CKestruneDoc;
class QWidget;

// command: 32813 copy, 32814 move, 32815 rename, 32816 delete. Nothing happens while no archive is open.
void RunArchiveFileCommand(CKestruneDoc& doc, QWidget* frame, int command);
