// toml++'s compiled part, built into the program instead of loaded from libtomlplusplus.so;
// every other file includes its headers with TOML_HEADER_ONLY=0.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
