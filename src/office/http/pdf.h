#pragma once
// What the office serves beside its pages: a stored ticket as the one-page
// PDF of the command line, and the printed ticket's logo.
#include "store/buero_abfragen.h"
#include "tickets/mindestlast.h"

#include <mutex>
#include <string>

class Pdfwerkstatt {
public:
    // Made in memory from the stored text; throws on failure.
    std::string erzeugen(const Schein& schein, const Mindestlasten& mindestlast = {0, 0});

private:
    std::mutex mutex_;
};

// The logo as PNG, served as "/logo.png".
std::string Logo_png();
