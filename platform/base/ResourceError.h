#pragma once

#include <stdexcept>

// A resource built into the program (a script, a picture, a data file) that is not there. Thrown
// by the resource table of pos/resources and by the picture loader of platform/ui alike, so one
// catch covers both.
class EResNotFound : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
