// CLI11 defines its default help formatter and its configuration-file reader
// in its headers, and every CLI::App is created holding one of each (the
// tree replaces the formatter and never reads a configuration file). They
// are compiled here, once, so every other file includes only <CLI/App.hpp>.
#include <CLI/Config.hpp>
#include <CLI/Formatter.hpp>
