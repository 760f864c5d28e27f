/*
 * Runs the camera-facing commands of dorvelt. RunCameraCommand opens a CameraSession, which
 * connects using the parsed command line and the stored settings, and then hands the session to
 * Info, List, Save or Folder. Every camera call returns a SourceResult, and any result other than
 * kSourceOk goes through Failure, which prints a message and turns the result into an exit status.
 * Save resolves the picture selection against the camera's picture count, then fetches each
 * picture or thumbnail in turn and publishes it under the next free numbered name. The session's
 * destructor disconnects on every return path, including early failures and Ctrl-C.
 */
#include "tools/dorvelt/camera_commands.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_messages.h"
#include "camera/camera_models.h"
#include "camera/camera_photo_source.h"
#include "common/name_list.h"
#include "docfile/npx_file.h"
#include "tools/dorvelt/messages.h"
#include "tools/dorvelt/picture_files.h"
#include "tools/dorvelt/terminal_progress.h"
#include "ui/new_file.h"
#include "ui/settings.h"

namespace {

// Saved names count up to ZTC99998, as the acquisition window's save loop does.
constexpr int kLastSaveNumber = 99998;
// Prefixes of the published names: full pictures become ZTC00001 and so on, and thumbnails
// THM00001, with the number chosen by NewFile::PublishNumbered.
constexpr char kPicturePrefix[] = "ZTC";
constexpr char kThumbnailPrefix[] = "THM";

// The exit status for a failed source operation, after telling the user.
int Failure(PhotoSource& source, SourceResult result) {
    // The error is taken on both paths, so a cancelled call also collects the camera's pending
    // error, even though only "cancelled" is printed.
    uint32_t error = source.TakeLastError();
    if (result == kSourceCancelled) {
        PrintError("cancelled");
        return kExitCancelled;
    }
    PrintError(SourceFailureText(result, error));
    return kExitFailed;
}

// Maps the model byte's dialect to the word that info shows; kPlain breaks out of the switch and
// shares the final return.
const char* DialectName(uint8_t model) {
    switch (DialectOf(model)) {
        case Dialect::kX:
            return "X";
        case Dialect::kNamed:
            return "named";
        case Dialect::kPlain:
            break;
    }
    return "plain";
}

// Formats bytes as two-digit lowercase hex separated by single spaces: {0x01, 0xAB} gives "01 ab",
// and a count of 0 gives an empty string.
std::string Hex(const uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // Room for a separating space, two digits and the terminating NUL.
        char b[4];
        std::snprintf(b, sizeof b, "%s%02x", i ? " " : "", bytes[i]);
        text += b;
    }
    return text;
}

// A connected camera for the length of one command; the link is closed on every way out.
class CameraSession {
public:
    // connected_ is set only after a successful Connect, so a failed connect is never followed by
    // a disconnect.
    ~CameraSession() {
        if (connected_) camera_.Disconnect();
    }

    // Takes --port and --speed, or the stored choices where they are not given.
    int Connect(const CommandLine& line) {
        // Each unset option falls back to the stored page setting: "--speed 38400" with no --port
        // gives the stored port index and speed position 3.
        CameraPageSettings stored = ReadCameraPageSettings();
        CameraSettings settings{line.port.value_or(stored.portIndex),
                                line.speed.value_or(stored.speedIndex)};
        // A device path overrides any port index. The path is written into DORVELT_COM1, replacing
        // any existing value, and port 1 is selected so that the connection opens that device.
        if (!line.portDevice.empty()) {
            // A device given by its path stands in for COM1.
            setenv("DORVELT_COM1", line.portDevice.c_str(), 1);
            settings.port = 1;
        }
        camera_.SetConnection(&settings, sizeof settings);
        SourceResult r = camera_.Connect();
        if (r != kSourceOk) return Failure(camera_, r);
        // This is set before the interrupt check, so a Ctrl-C that arrives during the connect
        // still leaves the destructor to disconnect.
        connected_ = true;
        if (Interrupted()) return Failure(camera_, kSourceCancelled);
        return kExitOk;
    }

    CameraPhotoSource& Camera() { return camera_; }

    // The pictures the command line chose, as indexes; 0 or the exit status.
    int Chosen(const CommandLine& line, std::vector<int>& indexes) {
        uint16_t count = 0;
        SourceResult r = camera_.GetPictureCount(count);
        if (r != kSourceOk) return Failure(camera_, r);
        std::string error;
        if (!line.pictures.Resolve(count, indexes, error)) {
            PrintError(error);
            return kExitUsage;
        }
        return kExitOk;
    }

private:
    CameraPhotoSource camera_;
    bool connected_ = false;
};

int Info(CameraSession& session) {
    CameraPhotoSource& camera = session.Camera();
    CameraInfo info;
    uint16_t count = 0;
    SourceResult r = camera.GetInfo(info);
    if (r == kSourceOk) r = camera.GetPictureCount(count);
    if (r != kSourceOk) return Failure(camera, r);
    // The second identity byte is the model, which decides the dialect, whether facts are printed
    // and whether folders are listed.
    const uint8_t model = info.identity[1];
    std::printf("Model byte:      0x%02X (%s dialect)\n", model, DialectName(model));
    std::printf("Identity:        %s\n", Hex(info.identity, sizeof info.identity).c_str());
    std::printf("Pictures:        %u\n", count);
    // Models below kFirstFactsModel report no facts, so their facts bytes are not printed.
    if (model >= kFirstFactsModel)
        std::printf("Facts:           %s\n", Hex(info.facts, sizeof info.facts).c_str());
    else
        std::printf("Facts:           none (model without facts)\n");
    if (HasFolders(model)) {
        // strnlen bounds the name by the field size, so a name that fills the whole field without
        // a NUL is cut at the field's end.
        std::string folder(info.folderName, strnlen(info.folderName, sizeof info.folderName));
        std::printf("Current folder:  %s\n", folder.c_str());
        std::string folders;
        // Folder names from the information block are joined with ", "; an empty list prints
        // nothing after the label.
        for (const std::string& name : NameListOf(info.informationBlock))
            folders += (folders.empty() ? "" : ", ") + name;
        std::printf("Folders:         %s\n", folders.c_str());
    } else {
        std::printf("Current folder:  none (model without folders)\n");
    }
    return kExitOk;
}

int List(CameraSession& session) {
    CameraPhotoSource& camera = session.Camera();
    uint16_t count = 0;
    SourceResult r = camera.GetPictureCount(count);
    if (r != kSourceOk) return Failure(camera, r);
    std::printf("Picture  Size         Flag  Extra  Kind\n");
    // Pictures are printed numbered from 1, while the camera is asked by zero-based index. Ctrl-C
    // is checked before each status request, and the size comes from the status kind, not from the
    // picture data.
    for (int i = 0; i < count; ++i) {
        if (Interrupted()) return Failure(camera, kSourceCancelled);
        PictureStatus status;
        r = camera.GetPictureStatus(status, i);
        if (r != kSourceOk) return Failure(camera, r);
        PictureSize size = PictureSizeOfKind(status.kind);
        std::printf("%7d  %4d x %-4d  0x%02X  0x%02X   %4u\n", i + 1, size.width, size.height,
                    status.flag, status.extra, status.kind);
    }
    return kExitOk;
}

// Fetches and saves the chosen pictures, or their thumbnails.
int Save(CameraSession& session, const CommandLine& line, bool thumbnails) {
    // The selection is resolved first, so a bad PICTURES argument stops the command before any
    // folder is made.
    std::vector<int> indexes;
    if (int status = session.Chosen(line, indexes)) return status;
    CameraPhotoSource& camera = session.Camera();
    const std::string folder = line.outDir.empty() ? "." : line.outDir;
    std::error_code made;
    // The default folder is the current directory. create_directories reports failure through the
    // error_code instead of throwing, and it succeeds when the folder already exists.
    std::filesystem::create_directories(folder, made);
    if (made) {
        PrintError("cannot make " + folder + ": " + made.message());
        return kExitFailed;
    }
    TerminalProgress progress(stderr, isatty(STDERR_FILENO));
    int saved = 0;
    for (std::size_t k = 0; k < indexes.size(); ++k) {
        if (Interrupted()) return Failure(camera, kSourceCancelled);
        const int number = indexes[k] + 1;
        NewFile out;
        if (int error = out.Create(folder)) {
            PrintError("cannot write into " + folder + ": " + SystemError(error));
            return kExitFailed;
        }
        // The temporary file is registered as partial while the picture is fetched and written,
        // and the registration is cleared before every way out of this iteration.
        SetPartialFile(out.TemporaryPath().c_str());
        std::unique_ptr<NPXFile> file;
        SourceResult r;
        // Thumbnails get no progress display; full pictures report progress under a label such as
        // "picture 4 (2 of 3)".
        if (thumbnails) {
            r = camera.GetThumbnail(file, indexes[k]);
        } else {
            progress.Begin("picture " + std::to_string(number) + " (" + std::to_string(k + 1) +
                           " of " + std::to_string(indexes.size()) + ")");
            r = camera.GetPicture(file, indexes[k], &progress);
            progress.End();
        }
        std::string extension, error, name;
        if (r != kSourceOk) {
            SetPartialFile(nullptr);
            return Failure(camera, r);
        }
        // Thumbnails are always written raw, whatever the format setting says.
        SaveFormat format = thumbnails ? SaveFormat::Raw : line.format;
        bool written = WritePictureFile(*file, format, number, out, extension, error);
        int publishError = 0;
        // Only a written file is published, under the chosen prefix, taking the first free number
        // up to 99998; name receives the final file name.
        if (written)
            publishError = out.PublishNumbered(thumbnails ? kThumbnailPrefix : kPicturePrefix,
                                               extension, kLastSaveNumber, name);
        SetPartialFile(nullptr);
        if (!written || publishError) {
            // The message comes from WritePictureFile when writing failed, and from the publish
            // error otherwise.
            PrintError(written ? "cannot save picture " + std::to_string(number) + " in " + folder +
                                     ": " + SystemError(publishError)
                               : error);
            return kExitFailed;
        }
        std::printf("%s %d -> %s\n", thumbnails ? "thumbnail" : "picture", number, name.c_str());
        // Flushed so that each saved name appears as soon as it is done, even when stdout is a
        // pipe.
        std::fflush(stdout);
        ++saved;
    }
    std::printf("Saved %d %s in %s\n", saved,
                thumbnails ? (saved == 1 ? "thumbnail" : "thumbnails")
                           : (saved == 1 ? "picture" : "pictures"),
                folder.c_str());
    return kExitOk;
}

int Folder(CameraSession& session, const CommandLine& line) {
    CameraPhotoSource& camera = session.Camera();
    SourceResult r = camera.ChangeFolder(line.folderName.c_str());
    if (r != kSourceOk) return Failure(camera, r);
    std::printf("Current folder:  %s\n", line.folderName.c_str());
    return kExitOk;
}

}  // namespace

// Connects before dispatching, so each command here needs a camera. Any command other than info,
// list, thumbnails and get is treated as folder.
int RunCameraCommand(const CommandLine& line) {
    CameraSession session;
    if (int status = session.Connect(line)) return status;
    if (line.command == "info") return Info(session);
    if (line.command == "list") return List(session);
    if (line.command == "thumbnails") return Save(session, line, true);
    if (line.command == "get") return Save(session, line, false);
    return Folder(session, line);
}
