#pragma once
// The one error of the central store: out of reach, refused, or a statement
// that failed. The text is German and never holds a password.
#include <stdexcept>

class ZentraleFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store answers, but not in time: a statement cancelled at its deadline,
// or no connection free because the others wait for theirs.
class ZentraleUeberlastet : public ZentraleFehler {
public:
    using ZentraleFehler::ZentraleFehler;
};
