#pragma once
// Checks that a file can serve as a destination: opens it if it exists, otherwise creates it
// empty. True when either worked; nothing stays open.
bool OpenOrCreateFile(const char* path);
