#pragma once

// A command given to a benchmark as one argument: a program and its arguments separated by
// blanks.
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> commandWords(const char *text)
{
    std::istringstream stream(text);
    std::vector<std::string> result;
    for (std::string word; stream >> word;)
        result.push_back(word);
    return result;
}
