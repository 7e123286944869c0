/*
 * Formats the greeting into one static buffer, which each call overwrites.
 */
#include <stdio.h>
#include "greet.h"

static char g_text[256];

const char* Greet(const char* name)
{
    snprintf(g_text, sizeof g_text, "Hello, %s! Greetings from greet.dll.", name ? name : "world");
    return g_text;
}
