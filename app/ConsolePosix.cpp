#include "Console.h"

#include <cstdio>

namespace kadrix {

void TellUser(Answer answer, std::string_view utf8)
{
    std::FILE* stream = answer == Answer::Output ? stdout : stderr;
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

} // namespace kadrix
