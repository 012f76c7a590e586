// The CLI11 classes that headers of the command line name, declared
// without the library, so that a header naming them stays light.
#pragma once

namespace CLI {
class App;
class Option;
class ParseError;
}  // namespace CLI
