/* A user tool for the kit's tests: writes its command line into the file named by its first
   argument, so that the test sees that the tool ran and with which arguments. */
#include <stdio.h>

int main(int argc, char** argv)
{
    FILE* f;
    int i;
    if (argc < 2)
        return 1;
    f = fopen(argv[1], "w");
    if (!f)
        return 2;
    for (i = 2; i < argc; ++i)
        fprintf(f, "%s%s", i > 2 ? " " : "", argv[i]);
    fclose(f);
    return 0;
}
