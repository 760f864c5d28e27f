#pragma once
// Reads a document the way the window does: describe it, make an image like it, read into it,
// then the preview. Every outcome is allowed; only a crash or a sanitizer report is a finding.
#include "docfile/image_doc_file.h"
#include "raster/dib_raster.h"

inline void ReadLikeTheWindow(NPXImageDocFile& doc) {
    if (doc.EnsureInfo(0) == 0) {
        DibRaster image;
        if (image.Create(doc.GetColorModel(), doc.GetWidth(), doc.GetHeight(), doc.GetPalette()) ==
            0)
            doc.Read(&image, nullptr);
    }
    doc.LoadPreview();
}
