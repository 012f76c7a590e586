/*
 * Never under wine here, so link tests are never skipped.
 */
#include "support/wine.hpp"

namespace fennowick::test {

bool under_wine() {
  return false;
}

}  // namespace fennowick::test
