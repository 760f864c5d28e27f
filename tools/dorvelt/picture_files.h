#pragma once
// Pictures and thumbnails from the camera written into new files.
#include <string>

#include "tools/dorvelt/command_line.h"
#include "ui/new_file.h"

class NPXFile;

// Writes a camera picture into `out` in `format`: raw keeps the file as the camera delivered
// it, bmp and jpg decode it, colour-correct it when the correction is on and write it anew.
// `extension` receives the extension the new file should have (for raw, the one its content
// shows). False with a message when it fails; `pictureNumber` (from 1) names the picture in it.
bool WritePictureFile(NPXFile& picture, SaveFormat format, int pictureNumber, NewFile& out,
                      std::string& extension, std::string& error);

// Reads a picture file of any format of the format list and writes it into `out` as bmp or
// jpg; only camera files (.cam) are colour-corrected. False with a message when it fails.
bool ConvertPictureFile(NPXFile& picture, SaveFormat format, NewFile& out, std::string& error);
