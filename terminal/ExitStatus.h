// The exit statuses kestrune-cli and the self-extractor share.
#pragma once

enum TerminalExit : int {
    exitOk = 0,         // everything succeeded
    exitSomeFailed = 1, // the command ran, some entries failed (each named on stderr)
    exitCannotRun = 2,  // bad arguments, archive cannot be opened, unknown name
};
