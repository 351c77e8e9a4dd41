// The line format of host-client scripts: one command a line, tokens separated by spaces, "quoted tokens"
// with
// \" \\ \n \r \t \0 escapes, ${NAME} replaced by the environment variable, # starting a comment.
#pragma once

#include <string>
#include <vector>

struct ScriptLine
{
    int number = 0;
    std::vector<std::string> tokens; // UTF-8
};

// Reads a script file; false with a message in `error` when it cannot be read or a line is malformed.
bool readScript(const std::wstring& path, std::vector<ScriptLine>& lines, std::string& error);
bool splitScriptLine(const std::string& text, std::vector<std::string>& tokens, std::string& error);
