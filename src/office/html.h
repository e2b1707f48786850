#pragma once
// Text helpers of the office server: HTML escaping and the pieces of an HTTP
// request (query strings, form bodies, cookies). All texts are UTF-8.
#include "base/url_text.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

// Escapes & < > " ' so that a text shows as it is, in element content and in
// quoted attribute values alike. Bytes that are no valid UTF-8 become U+FFFD.
std::string html(std::string_view text);

std::string url_kodieren(std::string_view text);

// "a=1&b=2" into a map; later duplicates are ignored. nullopt when an escape
// is broken.
std::optional<std::map<std::string, std::string>> felder_lesen(std::string_view text);

// The value of one cookie from a Cookie header; empty when it is not there.
std::string cookie_wert(std::string_view kopf, std::string_view name);

// "1234567" -> "1.234.567", "-5" -> "-5".
std::string tausender(long long zahl);
