// Tools > Backup Folder... in the window: the folder and the archive asked for, the backup run in the
// progress dialog on an engine of its own, the document's archive untouched.
#pragma once

class CKestruneDoc;
class QWidget;

void RunFolderBackupCommand(CKestruneDoc& doc, QWidget* frame);
