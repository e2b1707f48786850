#pragma once
// Percent-encoded text (URLs, form bodies): one decoder for the store's
// connection address and the office's forms.
#include <optional>
#include <string>
#include <string_view>

// "%41" -> "A"; with `plus_als_leer` a "+" is a blank (form bodies). nullopt
// for a "%" without two hex digits after it.
std::optional<std::string> url_dekodieren(std::string_view text, bool plus_als_leer = true);
