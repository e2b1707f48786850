#pragma once
// The one error of the central store: out of reach, refused, or a statement
// that failed. The text is German and never holds a password.
#include <stdexcept>

class ZentraleFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
