// kestrune-cli report: the archive's file list written as an HTML page.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "HtmlFileList.h"

int RunReportCommand(const ParsedArgs& args)
{
    args.ExpectPositional(2, 2);
    ArchiveSession session;
    session.Open(args.Positional()[0]);
    try {
        WriteHtmlFileList(session.Doc(), args.Positional()[1]);
    } catch (const CFileException& e) {
        throw CliUsageError(e.GetErrorMessage());
    }
    return exitOk;
}
