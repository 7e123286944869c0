// make_silent FROM TO [INSTALL_FOLDER]: writes a copy of the installation program FROM that
// installs without the wizard, optionally into INSTALL_FOLDER. Used by the main job.
#include <stdio.h>

#include <string>

#include "silent_package.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: make_silent FROM TO [INSTALL_FOLDER]\n");
        return 2;
    }
    std::string error;
    if (!WriteSilentInstaller(argv[1], argv[2], argc > 3 ? argv[3] : "", &error)) {
        fprintf(stderr, "make_silent: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
