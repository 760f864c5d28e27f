#pragma once
// The picture file names of the named dialect: read from the camera's name list, renumbered
// when the link opens, and the source of each picture's status number.
#include <cstddef>
#include <cstdint>
#include <string_view>

// When every name of the list is exactly 12 characters long, characters 5 to 7 of the n-th
// name (n from 1) become n in three decimal digits; otherwise no name changes.
void RenumberNameList(char* list, std::size_t size);

// The camera's own number of a picture: the decimal digits from character 5 of its name on,
// less 1; 0 when there are none there or the number is 0.
int32_t PictureStatusNumber(std::string_view name);
