/*
 * Presents one picture of a PhotoSource as an image document by handing the work to an inner
 * document opened from a file that the source supplies. ReadInfo fetches the picture once, opens
 * it through the format list into `inner`, and copies its size, color model, palette, type code
 * and resolution. Read passes the sink to `inner`, then drops it along with the fetched file, so
 * the next description fetches again. LoadPreview works on a separately fetched thumbnail and
 * leaves `inner` and `file` alone. A copy shares the source pointer and index and clones any inner
 * document.
 */
#include "docfile/source_image_doc_file.h"

#include <new>

#include "common/app_progress.h"
#include "docfile/doc_file_types.h"
#include "raster/dib_raster.h"

namespace {

constexpr uint32_t kCamDocTypeCode = 0x10015;
constexpr int kNoPicture = 10;

// Clones a document that is known to be an image document.
std::unique_ptr<NPXImageDocFile> CloneImageDoc(const NPXImageDocFile& document) {
    // The static cast relies on the clone having the original's dynamic type; ownership moves from
    // the released base pointer to the returned one.
    std::unique_ptr<NPXDocumentFile> copy = document.Clone();
    return std::unique_ptr<NPXImageDocFile>(static_cast<NPXImageDocFile*>(copy.release()));
}

}  // namespace

// Starts with the source type code; ReadInfo replaces it with the inner document's code once the
// picture has been described.
NPXSourceImageDocFile::NPXSourceImageDocFile(PhotoSource* source, int32_t index)
    : NPXImageDocFile(kSourceDocTypeCode), photoSource(source), pictureIndex(index) {}

NPXSourceImageDocFile::~NPXSourceImageDocFile() = default;

// The inner document is cloned deeply; a failed clone leaves `inner` null, which CloneComplete
// then detects.
NPXSourceImageDocFile::NPXSourceImageDocFile(const NPXSourceImageDocFile& other)
    : NPXImageDocFile(other),
      inner(other.inner ? CloneImageDoc(*other.inner) : nullptr),
      photoSource(other.photoSource),
      pictureIndex(other.pictureIndex) {}

bool NPXSourceImageDocFile::CloneComplete(const NPXSourceImageDocFile& original) const {
    // Complete when the base part copied and the inner document was either cloned or absent in the
    // original.
    return NPXImageDocFile::CloneComplete(original) && (inner || !original.inner);
}

std::unique_ptr<NPXDocumentFile> NPXSourceImageDocFile::Clone() const {
    // Both a failed nothrow allocation and an incomplete copy return nullptr, so no caller
    // receives a partial clone.
    std::unique_ptr<NPXSourceImageDocFile> copy(new (std::nothrow) NPXSourceImageDocFile(*this));
    if (!copy || !copy->CloneComplete(*this)) return nullptr;
    return copy;
}

int NPXSourceImageDocFile::FetchPicture(std::unique_ptr<NPXFile>& picture,
                                        CProgressFunction* progress) {
    // Without a source or with index -1 this returns kNoPicture and leaves the state untouched.
    if (!photoSource || pictureIndex == -1) return kNoPicture;
    ProgressScope scope(progress);
    SourceResult result = photoSource->GetPicture(picture, pictureIndex, progress);
    // The source's last error becomes this document's state, while the caller still gets the
    // source's own result code.
    if (result != kSourceOk) SetState(static_cast<int32_t>(photoSource->TakeLastError()));
    return result;
}

int NPXSourceImageDocFile::OpenInner(const NPXFile* file,
                                     std::unique_ptr<NPXImageDocFile>& document) {
    // The opened document is released into `document` only once it proves to be an image document;
    // otherwise `opened` deletes it on return.
    std::unique_ptr<NPXDocumentFile> opened = CreateDocFileFor(file, 0x10000, 1, 1);
    // Every format of the image mask is an image document.
    auto* image = dynamic_cast<NPXImageDocFile*>(opened.get());
    // A failed open and a non-image document both report ImageNoMemory.
    if (!image) return ImageNoMemory;
    opened.release();
    document.reset(image);
    return 0;
}

int NPXSourceImageDocFile::FetchThumbnail(std::unique_ptr<NPXFile>& thumbnail) {
    if (!photoSource || pictureIndex == -1) return kNoPicture;
    SourceResult result = photoSource->GetThumbnail(thumbnail, pictureIndex);
    if (result != kSourceOk) SetState(static_cast<int32_t>(photoSource->TakeLastError()));
    return result;
}

int NPXSourceImageDocFile::OpenInnerAgain(const NPXFile* file,
                                          std::unique_ptr<NPXImageDocFile>& document) {
    // Same as OpenInner here, but a separate virtual, so a subclass can change how thumbnails open
    // without changing how pictures open.
    return OpenInner(file, document);
}

int NPXSourceImageDocFile::DescribeFromSource(NPXImageDocFile& document) {
    return document.EnsureInfo(0);
}

int NPXSourceImageDocFile::ReadInfo() {
    // Fetch and open happen only when no file is attached: a failed fetch keeps the state the
    // fetch set, and a failed open records its own result.
    if (!file) {
        std::unique_ptr<NPXFile> fetched;
        if (int result = FetchPicture(fetched, AppProgress())) return result;
        if (int result = OpenInner(fetched.get(), inner)) return SetState(result);
        // The document takes the fetched file only after a successful open, so a failed open frees
        // it along with `fetched`.
        file = fetched.release();
    }
    // A document left without its inner one (a failed open earlier) fetches afresh next time.
    if (!inner) {
        DestroyFile();
        return SetState(ImageGeneralError);
    }
    // The inner state is copied, but the caller gets the inner result itself, the same code
    // EnsureInfo gave.
    if (int result = inner->EnsureInfo(0)) return SetState(inner->GetState()), result;
    width = inner->GetWidth();
    height = inner->GetHeight();
    colorModel = inner->GetColorModel();
    // Cleared first, so a picture without a palette never keeps one from an earlier description.
    palette.reset();
    if (const Palette* innerPalette = inner->GetPalette()) {
        // The document gets its own copy, so the palette never points into `inner`, which Read
        // destroys.
        palette.reset(new (std::nothrow) Palette(*innerPalette));
        if (!palette) {
            // A failed copy also drops the fetched file, so the next EnsureInfo starts again from
            // the fetch.
            DestroyFile();
            return SetState(ImageNoMemory);
        }
    }
    typeCode = inner->GetTypeCode();
    inner->GetResolution(1, &xResolution, &yResolution);
    return SetState(ImageOK);
}

int NPXSourceImageDocFile::LoadPreview() {
    std::unique_ptr<NPXFile> thumbnail;
    // The thumbnail is a separate fetch; `inner` and the attached file are not touched by any step
    // of the preview.
    if (int result = FetchThumbnail(thumbnail)) return result;
    std::unique_ptr<NPXImageDocFile> opened;
    if (int result = OpenInnerAgain(thumbnail.get(), opened)) return SetState(result);
    if (int result = DescribeFromSource(*opened)) return result;

    std::unique_ptr<DibRaster> preview(new (std::nothrow) DibRaster);
    if (!preview) return SetState(ImageNoMemory);
    // The camera branch needs all three: the camera type code, a successful preview load and an
    // image. Otherwise the whole thumbnail file is decoded and used as the preview.
    if (opened->GetTypeCode() == kCamDocTypeCode && opened->LoadPreview() == 0 &&
        opened->GetImage()) {
        // A camera file carries its own thumbnail.
        if (int result = preview->CopyFrom(*opened->GetImage())) return SetState(result);
    } else {
        // Other formats have no thumbnail worth the name: the preview is the whole picture.
        if (int result = preview->Create(opened->GetColorModel(), opened->GetWidth(),
                                         opened->GetHeight(), opened->GetPalette())) {
            // Create's out-of-memory code becomes ImageNoMemory; any other failure becomes
            // ImageFailed.
            return SetState(result == kImageNoMemory ? ImageNoMemory : ImageFailed);
        }
        if (int result = opened->Read(preview.get(), nullptr)) {
            SetState(opened->GetState());
            return result;
        }
    }
    // The preview replaces the document's image only on full success; on any earlier return
    // `preview` frees it.
    SetImage(std::move(preview));
    return SetState(ImageOK);
}

int NPXSourceImageDocFile::Read(RasterImage* sink, CProgressFunction* progress) {
    // There is no inner document before ReadInfo or after an earlier Read, so nothing can be read.
    if (!inner) {
        SetState(ImageGeneralError);
        return ImageFailed;
    }
    int result = inner->Read(sink, progress);
    SetState(inner->GetState());
    // Dropped after every read, whether or not it succeeded, so the next EnsureInfo fetches and
    // opens the picture again.
    DropInner();
    return result;
}

int NPXSourceImageDocFile::Write(RasterImage*, CProgressFunction*) {
    SetState(ImageUnsupported);
    return ImageFailed;
}

void NPXSourceImageDocFile::DropInner() {
    inner.reset();
    DestroyFile();
    palette.reset();
    // Clearing `described` makes the document describe itself anew on its next use.
    described = 0;
}
