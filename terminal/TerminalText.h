// Text that carries outside bytes (entry names, comments, paths, messages) made safe for a terminal, so that
// a hostile name cannot set the title, clear the screen or fake a line. kestrune-cli and the self-extractor
// print every such text through here.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Control characters (C0 with line breaks and tabs, DEL, C1) and bytes that are not UTF-8 as \xNN, one
// per byte; keepLines leaves line feeds and tabs as they are (multi-line texts such as comments).
std::string TerminalSafe(std::string_view text, bool keepLines = false);

// Writes TerminalSafe(text) and a line feed to stream.
void PrintLine(std::FILE* stream, std::string_view text);
