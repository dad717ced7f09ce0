#include "Console.h"

#include <cstdio>

namespace kadrix {

void TellUser(Answer answer, std::string_view utf8)
{
    std::FILE* stream = answer == Answer::Output ? stdout : stderr;
    std::fprintf(stream, "%.*s", static_cast<int>(utf8.size()), utf8.data());
    std::fflush(stream);
}

} // namespace kadrix
