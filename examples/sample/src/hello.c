/* The sample product's program: prints the greeting of greet.dll. */
#include <stdio.h>
#include "greet.h"

int main(int argc, char** argv)
{
    puts(Greet(argc > 1 ? argv[1] : "world"));
    return 0;
}
