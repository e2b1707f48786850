#pragma once
// The simulated terminal on a pseudo-terminal, as the program meets a real
// one on its serial line.
#include "simulator/terminal.h"

#include <string>

// Opens the pseudo-terminal (raw, 9600 baud) and, with `link`, a symbolic
// link to its device; false after telling why on stderr.
bool Pseudoterminal_oeffnen(Terminal& t, const std::string& link, std::string& geraet);

// Prints the device's path, then answers the commands on it and the console
// lines on stdin until "ende", SIGINT, SIGTERM or SIGHUP; removes the link.
void Terminal_betreiben(Terminal& t, const std::string& geraet, const std::string& link);
