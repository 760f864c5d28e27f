#pragma once
// What the user is told when a picture document fails to read or save.
#include <cstdint>
#include <string>

// The message for a document that ended in `state` (an EImageError value) while picture
// number `pictureNumber` (counted from 1) was read or saved; none for success and cancel.
std::string DocumentErrorMessage(int32_t state, int pictureNumber);
