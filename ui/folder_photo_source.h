#pragma once
// A photo source whose pictures are the image files of one folder on disk, found by their
// extensions and checked by the document-file list.
#include <cstdint>
#include <string>
#include <vector>

#include "common/photo_source.h"

// The folder source's settings, exchanged whole by SetConnection and GetConnection.
struct FolderSettings {
    int16_t extensionCount = 4;
    char folder[260] = "C:\\";                              // ends with the path separator
    char extensions[4][20] = {"jpg", "bmp", "tif", "cam"};  // without the dot, in search order
};
static_assert(sizeof(FolderSettings) == 342);

class FolderPhotoSource : public PhotoSource {
public:
    FolderPhotoSource() = default;

    // Fails with last error 1 when the folder is missing or not a folder.
    SourceResult Connect() override;
    SourceResult Disconnect() override;
    SourceResult Reopen() override;
    uint32_t TakeLastError() override;
    SourceResult SetConnection(const void* settings, std::size_t size) override;
    SourceResult GetConnection(void* settings, std::size_t size) override;
    // A folder has nothing to tell.
    SourceResult GetInfo(CameraInfo& info) override;
    bool IsCamera() override { return false; }
    // Scans the folder afresh.
    SourceResult GetPictureCount(uint16_t& count) override;
    // A folder picture has no status.
    SourceResult GetPictureStatus(PictureStatus& status, int32_t index) override;
    // Stores the data as a new file "DSC" + number + the first extension.
    SourceResult AddPicture(int32_t unused, NPXFile& data) override;
    // A disk file on the picture; the folder source reports no progress.
    SourceResult GetPicture(std::unique_ptr<NPXFile>& picture, int32_t index,
                            CProgressFunction* progress) override;
    // A folder picture is its own thumbnail.
    SourceResult GetThumbnail(std::unique_ptr<NPXFile>& thumbnail, int32_t index) override;
    // Deletes the picture's file; the list stays as it is until the next scan.
    SourceResult ErasePicture(int32_t index) override;
    void SetLastError(uint32_t code) override { lastError_ = code; }
    ~FolderPhotoSource() override;
    virtual void ClearPictures();
    // The name for the next added picture, or an empty text when every number is taken.
    virtual std::string NewFileName();

private:
    std::string Folder() const;
    std::string Extension(int i) const;
    std::string FirstExtension() const;
    int ExtensionCount() const;
    const std::string* PictureAt(int32_t index);

    uint32_t lastError_ = 0;
    FolderSettings settings_;
    std::vector<std::string> pictures_;  // paths, in the order of the last scan
};
