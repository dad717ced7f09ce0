#pragma once

#include <cstdlib>
#include <memory>

namespace kadrix {

// An answer of the X server, as xcb hands it over: malloc'ed, the caller's to
// free; null where the server sent an error or the connection broke.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> TakeReply(T* reply)
{
    return XcbReply<T>(reply, &std::free);
}

} // namespace kadrix
