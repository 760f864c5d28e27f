/*
 * Converts each named picture file into a BMP or JPEG file beside it or in the output folder, one
 * file at a time, continuing after failures. Each conversion refuses a target that already exists,
 * writes into a new file created in the target's folder, and publishes that file under the target
 * name only once the conversion has succeeded.
 */
#include "tools/dorvelt/convert_command.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "docfile/disk_file.h"
#include "platform/file.h"
#include "tools/dorvelt/camera_commands.h"
#include "tools/dorvelt/messages.h"
#include "tools/dorvelt/picture_files.h"
#include "ui/new_file.h"

namespace {

// NAME.EXT beside the file, or in `outDir`.
std::string TargetFor(const std::string& file, const std::string& outDir, SaveFormat format) {
    std::filesystem::path path(file);
    std::filesystem::path folder = outDir.empty() ? path.parent_path() : std::filesystem::path(outDir);
    // A bare name has no parent. For example, "p1.cam" with no output folder gives "./p1.jpg",
    // while "shots/p1.cam" gives "shots/p1.jpg".
    if (folder.empty()) folder = ".";
    return (folder / path.stem()).string() + (format == SaveFormat::Bmp ? ".bmp" : ".jpg");
}

bool ConvertOne(const std::string& file, const CommandLine& line) {
    const std::string target = TargetFor(file, line.outDir, line.format);
    PathInfo existing;
    // This is checked first so that no decoding work is done for a target that would be refused
    // anyway.
    if (LookUpPath(target, &existing)) {
        PrintError(target + " exists; it is not replaced");
        return false;
    }
    NewFile out;
    if (int error = out.Create(std::filesystem::path(target).parent_path().string())) {
        PrintError("cannot write " + target + ": " + SystemError(error));
        return false;
    }
    NPXDiskFile picture(file);
    std::string error;
    if (!ConvertPictureFile(picture, line.format, out, error)) {
        PrintError(file + ": " + error);
        return false;
    }
    // An EEXIST from the publish means the target appeared after the first check; it is reported
    // the same way and is still not replaced.
    if (int failure = out.Publish(target)) {
        PrintError(failure == EEXIST ? target + " exists; it is not replaced"
                                     : "cannot write " + target + ": " + SystemError(failure));
        return false;
    }
    std::printf("%s -> %s\n", file.c_str(), target.c_str());
    return true;
}

}  // namespace

int RunConvert(const CommandLine& line) {
    if (!line.outDir.empty()) {
        std::error_code made;
        // create_directories reports no error for a folder that already exists, so only a real
        // failure stops the run before any file is tried.
        std::filesystem::create_directories(line.outDir, made);
        if (made) {
            PrintError("cannot make " + line.outDir + ": " + made.message());
            return kExitFailed;
        }
    }
    int failed = 0;
    // The loop always continues, so one bad file does not prevent the rest; a single failure is
    // enough to give kExitFailed.
    for (const std::string& file : line.files) failed += ConvertOne(file, line) ? 0 : 1;
    return failed ? kExitFailed : kExitOk;
}
