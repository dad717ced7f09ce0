#pragma once

#include <string>

namespace kadrix {

// The recent-files list as playback sees it.
class RecentFiles {
public:
    virtual ~RecentFiles() = default;
    virtual void Add(const std::string& name, int userData) = 0;
};

} // namespace kadrix
