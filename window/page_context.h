#pragma once
// What the pages of the acquisition window work with: the TWAIN source, the photo sources, the
// progress hub and the prompts, and the name of the application using the source.
#include <functional>
#include <string>

class CameraPhotoSource;
class FolderPhotoSource;
class NPDataSource;
class ProgressHub;
class PromptService;

struct PageContext {
    NPDataSource& dataSource;
    CameraPhotoSource& camera;
    FolderPhotoSource& folder;
    ProgressHub& hub;
    PromptService& prompts;
    std::function<std::string()> applicationName;
};
