/*
 * Starts the program by passing its arguments to run_main.
 */
#include "run_main.hpp"

int main(int argc, char** argv) {
  return fennowick::run_main(argc, argv);
}
