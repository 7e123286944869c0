/* The greeting library of the sample product. */
#pragma once
#ifdef GREET_BUILD
#define GREET_API __declspec(dllexport)
#else
#define GREET_API __declspec(dllimport)
#endif

/* The greeting for a name. */
GREET_API const char* Greet(const char* name);
