// The templater named without its engine or context: headers that only pass it by
// reference include this, the files that build or read one include
// templates/variables.hpp.
#pragma once

namespace fennowick::templates::variables {

class Templater;

}  // namespace fennowick::templates::variables
