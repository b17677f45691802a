#ifndef SAVO_VODARIZ_UTILS_H
#define SAVO_VODARIZ_UTILS_H

#include <string>
#include <vector>

// Opens a console of the process's own and sends standard output and standard error to it.
void OpenDebugConsole();

// The process's command-line arguments in UTF-8, the program name excluded. An argument that is
// not valid UTF-16 becomes an empty string at its place.
std::vector<std::string> ReadCommandLineArguments();

// The UTF-8 form of a NUL-terminated UTF-16 text of at most 32767 units; empty for a null text
// or one that is not valid UTF-16.
std::string ToUtf8(const wchar_t* text);

#endif
