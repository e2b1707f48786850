#pragma once
// What a crash or a power cut left unfinished, put right at the next start
// before the window takes input: a weighing cut off is completed from its
// ticket or dropped, a void without its journal line and tickets without
// theirs are journalled, and one notice names what was done.
#include <filesystem>

class Dialogs;
class Ereignisbuch;

// Needs the journal. True when the yard list changed.
bool Unterbrochenes_nachholen(const std::filesystem::path& basis, Ereignisbuch& buch, Dialogs& dialogs);
