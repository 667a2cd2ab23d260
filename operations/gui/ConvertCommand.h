// "Convert to ZIP...": the open archive, of any format, written into a new ZIP archive through the progress
// dialog, which is then offered to be opened.
#pragma once

class CKestruneDoc;
class QWidget;

void RunConvertToZip(CKestruneDoc& doc, QWidget* frame);
