#pragma once
// The reason of an errno in German words ("kein Speicherplatz mehr"), as the
// file layer's messages give it.
#include <string>

std::string Fehlergrund(int fehlernummer);
