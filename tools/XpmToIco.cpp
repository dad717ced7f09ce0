// usage: XpmToIco IMAGE.xpm ICON.ico
#include "IconFile.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: XpmToIco IMAGE.xpm ICON.ico\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        std::stringstream xpm;
        xpm << in.rdbuf();
        if (!in)
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const std::string ico = kadrix::IcoFromXpm(xpm.str());
        std::ofstream out(argv[2], std::ios::binary);
        out.write(ico.data(), static_cast<std::streamsize>(ico.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "XpmToIco: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
