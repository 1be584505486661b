// Writes the man page: the template given, its @SYNOPSIS@ and @OPTIONS@
// made from the command line's option table, so that the page and --help
// cannot drift apart.
// Usage: pidmodel_manpage TEMPLATE > pid-controller-model.1
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/options.h"

namespace {

void Replace(std::string& text, const std::string& marker, const std::string& with)
{
    const auto at = text.find(marker);
    if (at != std::string::npos) {
        text.replace(at, marker.size(), with);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pidmodel_manpage TEMPLATE\n";
        return 2;
    }
    std::ifstream file(argv[1]);
    std::stringstream page;
    page << file.rdbuf();
    if (!file) {
        std::cerr << "pidmodel_manpage: cannot read " << argv[1] << '\n';
        return 2;
    }
    std::string text = page.str();
    Replace(text, "@SYNOPSIS@\n", pidmodel::ManPageSynopsis());
    Replace(text, "@OPTIONS@\n", pidmodel::ManPageOptions());
    std::cout << text;
    return std::cout.good() ? 0 : 2;
}
